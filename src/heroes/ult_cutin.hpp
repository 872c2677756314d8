#pragma once
// UltCutin: the banner that plays when an ultimate is cast: a dark band
// across the middle of the screen with a bar in the hero's colour, the
// hero's portrait in its equipped palette sliding in from the left and the
// ultimate's name from the right, a white flash, then a fade. On screen
// layer 50; it keeps animating while the game is paused and frees itself
// when done (0.94 s). With reduced motion it only fades in, holds and fades
// out (0.95 s), with no slide and no flash.
//
// The timeline is a pure function of the elapsed time, so a picture or a
// test can look at any moment of it.

#include <memory>
#include <string>

#include "contracts/defs.hpp"
#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Control;
class Label;
class UiKit;

class UltCutin : public CanvasLayer {
public:
    static constexpr int LAYER = 50;
    static constexpr double BAND_H = 120.0;
    static constexpr double PORTRAIT = 112.0;
    static constexpr double GROW = 0.12;
    static constexpr double SLIDE = 0.22;
    static constexpr double HOLD = 0.3;
    static constexpr double FLASH_UP = 0.05;
    static constexpr double FLASH_DOWN = 0.2;
    static constexpr double FADE_OUT = 0.25;
    static constexpr double CALM_IN = 0.15;
    static constexpr double CALM_HOLD = 0.6;
    static constexpr double CALM_OUT = 0.2;

    struct Inputs {
        std::shared_ptr<const HeroDef> hero;
        MaterialRef mat;
        std::string title;
        TextureRef portrait;
        bool reduced_motion = false;
    };

    // What the cut-in shows at one moment of its timeline.
    struct Frame {
        double band_scale = 1.0;  // the band's height, as a part of its full height
        double portrait_x = 0.0;
        double title_x = 0.0;
        double flash = 0.0;  // the white layer's alpha
        double alpha = 1.0;  // the whole cut-in's
    };

    UltCutin(const UiKit& kit, Inputs inputs);

    static double duration(bool reduced_motion);
    static Frame frame_at(double t, double width, bool reduced_motion);

    double elapsed() const { return _t; }
    const Frame& frame() const { return _frame; }
    const Inputs& inputs() const { return _in; }
    Label* title_label() const { return _title; }

protected:
    void _ready() override;
    void _process(double dt) override;

private:
    void _apply();

    const UiKit& _kit;
    Inputs _in;
    double _t = 0.0;
    Frame _frame;
    Control* _root = nullptr;
    Control* _stage = nullptr;
    Label* _title = nullptr;
};

}  // namespace fw
