#pragma once
// DailyLoginScreen (screen "daily_login"): the login-gift calendar with the
// player's streak, and today's claim. Days already taken are tinted green;
// a gift that can be claimed pulses.

#include <cstdint>
#include <vector>

#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Control;
class Label;
struct MenuServices;

class DailyLoginScreen : public UIScreen {
public:
    static constexpr const char* PATH = "scenes/ui/daily_login";
    static constexpr int COLUMNS = 4;
    static constexpr Vec2 PANEL_SIZE{110.0, 80.0};
    static constexpr double PULSE_HALF_S = 0.5;
    static constexpr double PULSE_PEAK = 1.3;
    static const Color TAKEN_TINT;

    explicit DailyLoginScreen(MenuServices& services);

    // The calendar day shown as today's: the next gift when it can be
    // claimed, else the one taken today (wrapping to the end).
    static int64_t highlighted(int64_t next_day, bool can_claim, int64_t length);
    // "Streak: 3 days", "Streak: 1 day".
    static std::string streak_text(int64_t streak);

    Label* streak_label = nullptr;
    Button* claim_button = nullptr;
    // The day panels in calendar order.
    const std::vector<Control*>& day_panels() const { return _panels; }
    bool day_taken(size_t i) const { return i < _taken.size() && _taken[i]; }
    // The pulsing day, -1 when none pulses.
    int64_t pulsing() const { return _pulse; }

protected:
    void _setup() override;
    void _build() override;
    void _process(double dt) override;

private:
    void claim();

    MenuServices& _m;
    std::vector<Control*> _panels;
    std::vector<bool> _taken;
    int64_t _pulse = -1;
    double _t = 0.0;
};

}  // namespace fw
