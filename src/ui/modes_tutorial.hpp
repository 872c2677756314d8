#pragma once
// ModesTutorial: the hints of the tutorial run, one at a time. Each step of
// the mode data may wait hidden for a named global event (`trigger`), and
// ends on another one (`until`), when the player has walked more than 40 px
// from where it stood when the hint showed ("moved"), or after its timeout.
// A hidden step waits at most TRIGGER_WAIT seconds. After the last step, or
// on its Skip button, the tutorial is recorded as done through Modes, which
// takes the overlay away.
//
// Modes makes it at a tutorial run's start (through the hook the App sets)
// and removes it at the next start, at the run's end and on skip_tutorial.
// It is a drawing layer at order 30 that keeps running while the game is
// paused, so a level-up choice does not stop its clock.

#include <string>
#include <vector>

#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Button;
class Label;
class Modes;
class PanelContainer;
struct RunUiServices;

class ModesTutorial : public CanvasLayer {
public:
    static constexpr int LAYER = 30;
    static constexpr double TRIGGER_WAIT = 90.0;
    static constexpr double DEFAULT_TIMEOUT = 15.0;
    static constexpr double MOVED_DISTANCE = 40.0;
    static constexpr double PANEL_TOP = 96.0;
    static constexpr double PANEL_MIN_WIDTH = 420.0;

    // Both must outlive the overlay. The steps are read from Modes when the
    // overlay enters the tree.
    ModesTutorial(RunUiServices& services, Modes& modes);

    int step_index() const { return _index; }
    bool step_shown() const { return _shown; }
    double step_clock() const { return _clock; }
    // The hint's text and frame (borrows, present once in the tree).
    Label* hint() const { return _hint; }
    PanelContainer* panel() const { return _panel; }
    Button* skip_button() const { return _skip; }

    // A global event by name, as the bus delivers it (public for tools).
    void on_event(const std::string& name);

protected:
    void _ready() override;
    void _process(double dt) override;

private:
    const Var& step() const;
    void advance();
    void finish();
    void update_panel();
    bool player_position(Vec2& out) const;
    bool gone() const;

    RunUiServices& _s;
    Modes& _modes;
    Var _steps = Var::array();
    int _index = -1;
    bool _shown = false;
    double _clock = 0.0;
    bool _has_origin = false;
    Vec2 _origin;
    PanelContainer* _panel = nullptr;
    Label* _hint = nullptr;
    Button* _skip = nullptr;
};

}  // namespace fw
