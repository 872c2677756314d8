/*
 * Shows the daily reward calendar as a grid of day panels with one claim button. _build works out
 * once which days are taken and which one waits, and _process then only animates the waiting
 * panel. A claim pays through Meta and navigates to this same screen, so the new state is read
 * afresh instead of being patched into the old widgets. Day indexes count from 0; the labels add
 * 1.
 */
#include "menus/daily_login_screen.hpp"

#include <cmath>

#include "core/save.hpp"
#include "engine/text/text_format.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "menus/menu_services.hpp"
#include "meta/meta.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

// Keeps green at full strength and lowers red and blue to 0.6, so a taken day looks green.
const Color DailyLoginScreen::TAKEN_TINT = Color(0.6, 1.0, 0.6);

DailyLoginScreen::DailyLoginScreen(MenuServices& services)
    : UIScreen(services.ui.events, run_screen_services(services.ui), "DailyLoginScreen"), _m(services) {}

// While a claim is open, the next day is the one to show. Afterwards the next day has moved on, so
// this steps back to the day just claimed, wrapping at the start: with 7 days, next day 3 gives 2,
// and 0 gives 6. The length is added before the second remainder because -1 % 7 is -1 in C++.
int64_t DailyLoginScreen::highlighted(int64_t next_day, bool can_claim, int64_t length) {
    if (can_claim || length <= 0) return next_day;
    return ((next_day - 1) % length + length) % length;
}

std::string DailyLoginScreen::streak_text(int64_t streak) {
    return fill_texts("Streak: %d day%s", {std::to_string(streak), streak == 1 ? "" : "s"});
}

void DailyLoginScreen::_setup() {
    title_text = "Daily Reward";
    const Var& back = args.get("back");
    if (back.is_string() && !back.as_string().empty()) back_to = back.as_string();
}

void DailyLoginScreen::_build() {
    UiKit& kit = _m.ui.kit;
    Meta* meta = _m.ui.meta;
    // Without Meta the calendar is empty, so no panels are made and the claim button is disabled.
    const Var calendar = meta ? meta->daily_def() : Var::array();
    const int64_t length = static_cast<int64_t>(calendar.size());
    const bool can = meta && meta->daily_can_claim();
    const int64_t next = meta ? meta->daily_next_day() : 0;
    const int64_t hi = highlighted(next, can, length);
    const int64_t streak = _m.ui.save ? _m.ui.save->get_value("daily").get("streak").as_int(0) : 0;

    auto streak_l = kit.label(streak_text(streak), 20, UiTheme::GOLD, HAlign::CENTER, true);
    streak_l->set_auto_translate(false);
    streak_l->set_name("Streak");
    streak_l->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    streak_label = content->add_child(std::move(streak_l));

    auto center = std::make_unique<CenterContainer>("GridCenter");
    center->set_size_flags_vertical(SIZE_EXPAND_FILL);
    auto grid = kit.grid(COLUMNS, 8);
    grid->set_name("Days");
    _panels.clear();
    // Runs parallel to _panels; both are indexed by day.
    _taken.assign(static_cast<size_t>(length), false);
    for (int64_t i = 0; i < length; ++i) {
        const Var& reward = calendar.at(static_cast<size_t>(i));
        auto panel = kit.panel();
        panel->set_name("Day_" + std::to_string(i + 1));
        panel->set_custom_minimum_size(PANEL_SIZE);
        auto col = kit.vbox(2);
        col->set_alignment(BoxAlignment::CENTER);
        auto day = kit.label(fill_numbers("Day %d", {i + 1}), 14, UiTheme::TEXT, HAlign::CENTER, true);
        day->set_auto_translate(false);
        col->add_child(std::move(day));
        // A reward may name its kind in "type" or carry a "gems" amount directly; either one gives
        // the gem colour, anything else gold.
        const bool gems = reward.get("type").as_string() == "gems" || reward.get("gems").as_int(0) > 0;
        auto square = kit.swatch(gems ? UiTheme::GEM : UiTheme::GOLD, {14.0, 14.0});
        square->set_size_flags_horizontal(SIZE_SHRINK_CENTER);
        col->add_child(std::move(square));
        auto text = kit.label(reward_text(reward), 12, UiTheme::DIM, HAlign::CENTER);
        text->set_auto_translate(false);
        col->add_child(std::move(text));
        panel->add_child(std::move(col));
        // Days before the highlighted one are taken. The highlighted day itself is taken only when
        // its claim is spent and a streak exists. With day 3 waiting, indexes 0 and 1 are tinted;
        // once it is claimed, 0 to 2 are. After the last of 7 days the highlight is 6, so the
        // whole calendar is tinted.
        const bool taken = i < hi || (i == hi && !can && streak > 0);
        _taken[static_cast<size_t>(i)] = taken;
        if (taken) panel->set_modulate(TAKEN_TINT);
        _panels.push_back(grid->add_child(std::move(panel)));
    }
    center->add_child(std::move(grid));
    content->add_child(std::move(center));
    // -1 means no panel pulses, which also covers an empty calendar.
    _pulse = can && hi >= 0 && hi < length ? hi : -1;

    auto bottom = std::make_unique<CenterContainer>("ClaimCenter");
    WeakRef<DailyLoginScreen> self(this);
    auto b = kit.button(can ? "Claim" : "Come back tomorrow",
                        [self] {
                            if (DailyLoginScreen* s = self.get()) s->claim();
                        },
                        can ? "GreenButton" : "GreyButton", {220.0, 44.0});
    b->set_name("Claim");
    b->set_disabled(!can);
    claim_button = bottom->add_child(std::move(b));
    // The button becomes the default only when it can be pressed.
    if (can) default_button = claim_button;
    content->add_child(std::move(bottom));
    set_process(true);
}

void DailyLoginScreen::_process(double dt) {
    _t += dt;
    // The size test keeps the index valid if there are fewer panels than expected.
    if (_pulse < 0 || static_cast<size_t>(_pulse) >= _panels.size()) return;
    // Up to 1.3 x over half a second and back, for as long as it waits.
    const double phase = std::fmod(_t, 2.0 * PULSE_HALF_S) / PULSE_HALF_S;
    // Folds a phase running from 0 to 2 into a rise and fall between 0 and 1. A quarter second in,
    // the phase is 0.5 and the brightness 1.15; at three quarters the phase is 1.5 and the
    // brightness 1.15 again.
    const double k = phase <= 1.0 ? phase : 2.0 - phase;
    const double v = 1.0 + (PULSE_PEAK - 1.0) * k;
    // This overwrites the panel's modulation each frame. It does not clash with the taken tint,
    // because a day that can still be claimed never gets one.
    _panels[static_cast<size_t>(_pulse)]->set_modulate(Color(v, v, v));
}

void DailyLoginScreen::claim() {
    if (!_m.ui.meta) return;
    const Var reward = _m.ui.meta->claim_daily();
    // The reward's text is shown only when Meta returned a filled dictionary; otherwise the toast
    // is the bare word.
    toast(reward.is_dict() && !reward.empty() ? fill_texts("Claimed %s", {reward_text(reward)}) : "Claimed!");
    // With its own arguments, so "back" survives the rebuild.
    nav("daily_login", args.is_dict() ? args : Var::dict());
}

}  // namespace fw
