#pragma once
// ResumePrompt: the offer of an unfinished run, drawn over everything while
// Resume holds it open; it also drives Resume every frame. A full-screen dim
// that takes the pointer, and a centred dark panel with the offer's title,
// its line and two buttons. The prompt follows Resume's state every frame,
// so it appears when the start-up check opens the offer and goes when a
// button or a new run closes it. While it is up, Resume has the keyboard and
// pad focus: a key meant for the offer must not press the screen's Play
// below, which would start a new run over the unfinished one. When it goes,
// the focus returns to where it was.

#include <string>

#include "engine/core/object.hpp"
#include "engine/ui/control.hpp"

namespace fw {

class Button;
class Label;
class Resume;
class UiKit;

class ResumePrompt : public Control {
public:
    static constexpr double DIM_ALPHA = 0.6;
    static constexpr double BUTTON_W = 140.0;
    static constexpr double BUTTON_H = 44.0;

    ResumePrompt(Resume& resume, const UiKit& kit);

    // Whether the offer is on screen now.
    bool showing() const { return visible(); }
    Button* discard_button() const { return _discard; }
    Button* resume_button() const { return _resume_btn; }
    Label* line_label() const { return _line; }

protected:
    void _ready() override;
    void _process(double dt) override;

private:
    void _build();
    void _answer(void (Resume::*action)());
    void _sync_focus(bool open);
    void _sync();

    Resume& _resume;
    const UiKit& _kit;
    Label* _title = nullptr;
    Label* _line = nullptr;
    Button* _discard = nullptr;
    Button* _resume_btn = nullptr;
    // What had the focus when the offer opened.
    WeakRef<Control> _focus_before;
};

}  // namespace fw
