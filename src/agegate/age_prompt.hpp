#pragma once
// AgePrompt: the birth-year question over the whole screen (layer 110, below
// the update gate only). It holds a pause of its own while shown, so closing
// it never releases another layer's pause.

#include "engine/scene/canvas_item.hpp"

namespace fw {

class AgeGate;
class Button;
class LineEdit;
class UiKit;

class AgePrompt : public CanvasLayer {
public:
    static constexpr int LAYER = 110;
    static constexpr const char* PAUSE = "age_gate";
    static constexpr int FIELD_MAX = 4;

    AgePrompt(AgeGate& gate, const UiKit& kit);

    LineEdit* field() const { return _field; }
    Button* continue_button() const { return _continue; }
    // Presses Continue when it is enabled; true when the year was taken.
    bool confirm();

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;

private:
    void _edited();

    AgeGate& _gate;
    LineEdit* _field = nullptr;
    Button* _continue = nullptr;
    bool _done = false;
};

}  // namespace fw
