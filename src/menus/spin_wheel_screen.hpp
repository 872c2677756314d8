#pragma once
// SpinWheelScreen (screen "spin_wheel"): the daily prize wheel. When the
// animated wheel scene is packaged the screen embeds it and leaves the whole
// interaction to it; otherwise it builds the simple drawn `Wheel` below.
// Either way `spin` of Meta decides and pays the prize before anything
// turns; the wheel only shows it.
//
// A press sets busy at once, with both buttons off, so a second press during
// the advert or the spin cannot start another; an advert not watched clears
// busy again and changes nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"
#include "engine/ui/control.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Label;
struct MenuServices;

// The simple drawn wheel: slices, bulbs, a pointer that kicks at every slice
// boundary, ghost wheels while it turns fast, and a particle burst.
class Wheel : public Control {
public:
    static constexpr double MIN_SIDE = 260.0;
    static constexpr double PULL_BACK = 0.5;
    static constexpr double PULL_S = 0.45;
    static constexpr double RUN_S = 4.2;
    static constexpr double SETTLE_S = 0.7;
    static constexpr size_t MAX_PARTS = 240;
    static const std::vector<Color>& SLICE_COLOURS();
    static const Color JACKPOT_COLOUR;

    struct Part {
        Vec2 pos, vel;
        double life = 0.0;
        Color colour;
        bool coin = false;
    };

    explicit Wheel(Var slots, std::function<double()> random01);

    // The resting angle for slot idx from a wheel at `start`: slot idx centred
    // under the pointer, at least six full turns ahead.
    static double target_angle(double start, int64_t idx, int64_t n);
    // The slot under the pointer for a wheel angle.
    static int64_t slice_at(double rot, int64_t n);

    // Starts the three-step turn to slot idx; `done` runs when it rests.
    void spin_to(int64_t idx, std::function<void()> done);
    // A burst of n particles from the centre.
    void burst(int n);

    double rot() const { return _rot; }
    double speed() const { return _speed; }
    bool spinning() const { return _phase > 0; }
    double flash() const { return _flash; }
    double pointer_kick() const { return _kick; }
    size_t part_count() const { return _parts.size(); }
    int64_t slot_count() const { return static_cast<int64_t>(_slots.size()); }
    void set_flash(double f) { _flash = f; }
    // Called with the speed when the pointer passes a slice boundary.
    std::function<void(double speed)> tick_cb;

protected:
    Vec2 _get_minimum_size() const override { return {MIN_SIDE, MIN_SIDE}; }
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    void draw_face(DrawList& list, Vec2 c, double r, double rot, double alpha, bool texts);

    Var _slots;
    std::function<double()> _random;
    double _rot = 0.0, _prev_rot = 0.0, _speed = 0.0, _t = 0.0;
    int64_t _last_slice = -1;
    double _kick = 0.0, _flash = 0.0;
    std::vector<Part> _parts;
    // 0 idle, 1 pull-back, 2 run, 3 settle.
    int _phase = 0;
    double _phase_t = 0.0, _from = 0.0, _to = 0.0, _final = 0.0;
    std::function<void()> _done;
};

class SpinWheelScreen : public UIScreen {
public:
    static constexpr const char* PATH = "scenes/ui/spin_wheel";
    static constexpr const char* SPECTACLE_PATH = "scenes/spectacle/spin_wheel";
    static constexpr const char* INTRO = "Spin once a day for free, or watch an ad to spin again!";

    explicit SpinWheelScreen(MenuServices& services);

    // The embedded animated wheel, or null when the simple wheel is shown.
    Node* embedded = nullptr;
    Wheel* wheel = nullptr;
    Label* text = nullptr;
    Button* spin_button = nullptr;
    Button* ad_button = nullptr;
    bool busy() const { return _busy; }

    // A press of "SPIN!" (false) or "Spin again (ad)" (true).
    Task<void> spin(bool via_ad);

protected:
    void _setup() override;
    void _build() override;

private:
    void update_buttons();
    void landed(const Var& reward);

    MenuServices& _m;
    bool _busy = false;
};

}  // namespace fw
