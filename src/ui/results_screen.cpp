/*
 * Shows the outcome of a run, records it with the progression service when that has not been done
 * yet, and offers the ways onward. _setup settles the result record and the reward numbers, and
 * _build then lays out the summary and side columns from them, so _setup has to come first. The
 * record in res is shared by the summary, the reward doubling and the sharing hook. Buttons hold a
 * weak reference to the screen, and those that leave it go through _leave, which may play an
 * advert before navigating.
 */
#include "ui/results_screen.hpp"

#include <algorithm>
#include <cctype>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "meta/meta.hpp"
#include "monetize/ads.hpp"
#include "monetize/offer_event.hpp"
#include "ui/cosmetic_menus.hpp"
#include "ui/router.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

// The run configuration the start screens attach to the run. Game carries
// none yet, so a record without rewards keeps its own map and heat (or none).
Var run_config(const RunUiServices& s) {
    return s.game.run_cfg;
}

}  // namespace

ResultsScreen::ResultsScreen(RunUiServices& services)
    : UIScreen(services.events, run_screen_services(services), "ResultsScreen"), _s(services) {}

// Stands in when the screen is opened without a record. It has no rewards, map or heat, so _setup
// completes it through fill_unrecorded.
Var ResultsScreen::default_result() {
    return Var::dict({{"outcome", "death"},
                      {"hero", "hedgehog"},
                      {"stage", 1},
                      {"time_s", 0.0},
                      {"score", 0},
                      {"seeds", 0},
                      {"kills", 0}});
}

// Adds the fields a record needs before it is handed to record_run: outcome "win" with time_s
// 312.5 gives won true and time 312.5. The record's own map and heat win over the run
// configuration, and an empty map name and heat 0 are the last resort.
void ResultsScreen::fill_unrecorded(Var& result, const Var& run_cfg) {
    result["won"] = result.get("outcome").as_string() == "win";
    result["time"] = result.get("time_s").as_real(0.0);
    const Var& map = result.get("map");
    result["map"] = map.is_null() ? run_cfg.get("map", Var("")) : map;
    const Var& heat = result.get("heat");
    result["heat"] = heat.is_null() ? run_cfg.get("heat", Var(0)) : heat;
}

// Without a translation service the English fallback is used as it is.
std::string ResultsScreen::tr_or(std::string_view key, std::string_view fallback) const {
    return _s.translations ? UiText(*_s.translations).tr_or(key, fallback) : std::string(fallback);
}

// Reads the current gold, hxp and doubled, so it serves both the first build and the refresh after
// doubling. With 120 gold and 40 XP it gives "Gold: +120" and "Hero XP: +40" on two lines, plus a
// third once doubled.
std::string ResultsScreen::rewards_text() const {
    std::string out = fill_numbers(tr_or("RES_GOLD", "Gold: +%d"), {gold});
    out += "\n" + fill_numbers(tr_or("RES_HERO_XP", "Hero XP: +%d"), {hxp});
    if (doubled) out += "\n" + tr_or("RES_DOUBLED", "Rewards doubled!");
    return out;
}

void ResultsScreen::_setup() {
    // The base title, back button and currency display are turned off; make_summary adds its own
    // headline inside the content.
    title_text.clear();
    show_back = false;
    show_currency = false;

    res = (args.is_dict() && !args.empty()) ? args : default_result();
    // The presence of "rewards" marks a run that is already recorded. Such a record is only
    // displayed, so it is not recorded a second time here.
    if (!res.has("rewards")) {
        fill_unrecorded(res, run_config(_s));
        if (_s.meta) {
            _s.meta->record_run(res);
            // A daily run also hands in its score as a challenge result, in addition to the normal
            // record.
            if (res.get("mode").as_string() == "daily") _s.meta->record_challenge(res.get("score").as_int(0));
        } else {
            log_warning("ResultsScreen: no progression service; the run's rewards are not paid");
        }
    }
    // Read after recording, from the same record that was passed to record_run.
    const Var& rewards = res.get("rewards");
    gold = rewards.get("gold").as_int(0);
    hxp = rewards.get("hero_xp").as_int(0);
    doubled = rewards.get("doubled").as_bool(false);
    _events.music_request.emit("results");
}

void ResultsScreen::_build() {
    auto row = _s.kit.hbox(12);
    // The row takes the full height; across, the summary panel expands while the side column asks
    // only for its minimum width.
    row->set_size_flags_vertical(SIZE_EXPAND_FILL);
    row->add_child(make_summary());
    row->add_child(make_side());
    content->add_child(std::move(row));
}

// The caller receives ownership of the panel. The label members set here are borrowed pointers
// into it.
std::unique_ptr<Control> ResultsScreen::make_summary() {
    const UiKit& kit = _s.kit;
    auto panel = kit.panel();
    panel->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto stack = kit.vbox(4);

    const bool win = res.get("outcome").as_string() == "win";
    title_label = stack->add_child(
        kit.label(win ? "Victory!" : "Run Over", 32, win ? UiTheme::GOOD : UiTheme::BAD, HAlign::CENTER, true));
    // The mode the player chose (story, event, the boss rush...) rather than
    // the run's own mode, which is "solo" for most of them.
    std::string mode_name;
    if (const std::string chosen = res.get("mode_id").as_string(); !chosen.empty()) {
        // A mode_id of "boss_rush" looks up "MODE_BOSS_RUSH", and the capitalized id is shown when
        // there is no translation. The conversion goes through unsigned char because toupper is
        // undefined for negative values.
        std::string key = "MODE_" + chosen;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
        mode_name = tr_or(key, capitalized_words(chosen));
    } else {
        const std::string mode = res.get("mode").as_string();
        mode_name = capitalized_words(mode.empty() ? std::string("solo") : mode);
    }
    const std::string subtitle = hero_display_name(_s, res.get("hero").as_string("hedgehog")) + "  -  " + mode_name;
    subtitle_label = stack->add_child(kit.label(subtitle, 16, UiTheme::GEM, HAlign::CENTER));

    auto grid = kit.grid(2, 4);
    // Adds a name and value pair to the two-column grid and returns the value's label, so the
    // caller can keep a pointer to it.
    auto add_stat = [&](const char* name, std::string value) {
        grid->add_child(kit.label(name, 16, UiTheme::DIM));
        return grid->add_child(kit.label(std::move(value), 16));
    };
    stage_value =
        add_stat("Stage", format("%lld / %d", static_cast<long long>(res.get("stage").as_int(1)), Game::STAGE_COUNT));
    time_value = add_stat("Time", fmt_time(res.get("time_s").as_real(0.0)));
    kills_value = add_stat("Kills", std::to_string(res.get("kills").as_int(0)));
    seeds_value = add_stat("Seeds", std::to_string(res.get("seeds").as_int(0)));
    stack->add_child(std::move(grid));

    const bool best = res.get("rewards").get("new_best").as_bool(false);
    const std::string score = "Score " + fmt_num(res.get("score").as_real(0.0)) + (best ? "  NEW BEST!" : "");
    score_label = stack->add_child(kit.label(score, 22, UiTheme::GOLD, HAlign::CENTER, true));

    panel->add_child(std::move(stack));
    return panel;
}

// Builds the column from top to bottom in the order shown. Several entries depend on optional
// services or hooks and are left out when these are absent.
std::unique_ptr<Control> ResultsScreen::make_side() {
    const UiKit& kit = _s.kit;
    auto side = kit.vbox(6);
    side->set_custom_minimum_size({SIDE_MIN_WIDTH, 0.0});

    const Color ink = color_of(INLAY_INK);
    auto inlay = kit.panel("InnerPanel");
    auto inlay_stack = kit.vbox(4);
    inlay_stack->add_child(kit.label("Rewards", 18, ink, HAlign::LEFT, true));
    rewards_label = inlay_stack->add_child(kit.label(rewards_text(), 16, ink));
    inlay->add_child(std::move(inlay_stack));
    side->add_child(std::move(inlay));
    // The hook may also return nothing, in which case no card is added.
    if (_s.offer_card)
        if (auto card = _s.offer_card(OfferEvent::CONTEXT_RUN_END))
            offer_card = WeakRef<Control>(side->add_child(std::move(card)));

    WeakRef<ResultsScreen> self(this);
    // Adverts never play on the web or while the remote flag has them off,
    // so the offer is not made there.
    if (!is_web(_s.display().platform) && (!_s.ads || _s.ads->ads_available())) {
        double_button = side->add_child(kit.button("Double rewards (ad)",
                                                   [self] {
                                                       if (ResultsScreen* s = self.get()) s->double_rewards().detach();
                                                   },
                                                   "YellowButton", {0.0, 36.0}));
    }
    // Makes a press handler holding its own copies of the target and arguments. Detaching lets the
    // leave task run on without the handler waiting for it.
    auto leave = [self](std::string screen, Var a) {
        return [self, screen = std::move(screen), a] {
            if (ResultsScreen* s = self.get()) s->_leave(screen, a).detach();
        };
    };
    const std::string hero = res.get("hero").as_string("hedgehog");
    play_button = side->add_child(
        kit.button("Play Again", leave("stage_select", Var::dict({{"hero", hero}})), "GreenButton", {0.0, 40.0}));
    default_button = play_button;

    // The run's cosmetic drops, when it brought any.
    if (_s.cosmetics) _s.cosmetics->add_drop_card(side.get());

    // In co-op, one row per other player of the room, each with its report button.
    coop_rows = 0;
    // The rows need both a co-op record and the peer hook. When no report control is supplied, the
    // row still shows the player's name, and coop_rows counts it.
    if (res.get("mode").as_string() == "coop" && _s.coop_peers) {
        for (const auto& [user_id, name] : _s.coop_peers()) {
            auto row = kit.hbox(6);
            row->add_child(kit.label(name, 14));
            if (_s.report_button)
                if (std::unique_ptr<Control> report = _s.report_button(user_id, name, "coop"))
                    row->add_child(std::move(report));
            side->add_child(std::move(row));
            ++coop_rows;
        }
    }

    auto buttons = kit.hbox(4);
    const Vec2 small{70.0, 32.0};
    garden_button = buttons->add_child(kit.button(tr_or("HUB_GARDEN", "Garden"), leave("hub", Var::dict()), {}, small));
    // Until the garden is built the router would show its placeholder, which
    // has no way back to these results.
    garden_button->set_disabled(!_s.scenes || !Main::resolve(*_s.scenes, "hub", Var()));
    // Sharing leaves the screen as it is and never shows an advert.
    share_button = buttons->add_child(kit.button(
        tr_or("RES_SHARE", "Share"),
        [self] {
            if (ResultsScreen* s = self.get()) s->share();
        },
        "GreyButton", small));
    share_button->set_disabled(!_s.share_run);
    menu_button =
        buttons->add_child(kit.button(tr_or("RES_MENU", "Menu"), leave("title", Var::dict()), "GreyButton", small));
    side->add_child(std::move(buttons));
    return side;
}

// The headline sits in the content, so the base value alone would not cover it, and the overlay's
// toasts could land on the labels. With a subtitle ending at y 110, the toast column starts at
// 118, given its gap of 8.
double ResultsScreen::title_area_bottom() const {
    double bottom = UIScreen::title_area_bottom();
    for (const Label* l : {title_label, subtitle_label})
        if (l && l->is_visible_in_tree()) bottom = std::max(bottom, l->global_rect().end().y);
    return bottom;
}

Task<void> ResultsScreen::double_rewards() {
    // Refuses a record that is already doubled, a second press while an advert is running, and a
    // call without the services it needs.
    if (doubled || _ad_running || !_s.ads || !_s.meta) co_return;
    _ad_running = true;
    const bool watched = co_await _s.ads->show_rewarded(OfferEvent::PLACEMENT_DOUBLE_SEEDS);
    _ad_running = false;
    // An advert that was not watched to its reward changes nothing, so the player can try again.
    // The doubled flag is checked anew because time has passed during the wait.
    if (!watched || doubled) co_return;
    doubled = true;
    _s.meta->double_run_rewards(res);
    // The shown amounts are kept in step with the stored ones: 120 gold and 40 XP become 240 and
    // 80.
    gold *= 2;
    hxp *= 2;
    if (rewards_label) rewards_label->set_text(rewards_text());
}

// Returns what the sharing hook returns, or an empty string when there is no hook.
std::string ResultsScreen::share() {
    if (!_s.share_run) return "";
    return _s.share_run(res);
}

// The parameters are taken by value because the coroutine may be suspended during an advert, after
// the caller's own strings are gone.
Task<void> ResultsScreen::_leave(std::string screen, Var screen_args) {
    if (_leaving) co_return;
    // Set before the wait and not cleared here, so pressing another button during the advert
    // cannot navigate twice.
    _leaving = true;
    if (_s.ads && _s.ads->should_show_interstitial()) co_await _s.ads->show_interstitial();
    nav(screen, screen_args);
}

// The factory captures the services by reference, so they must outlive the registration.
void register_results_scene(ResourceLoader& scenes, RunUiServices& services) {
    scenes.register_scene(ResultsScreen::SCENE_PATH,
                          [&services]() -> std::unique_ptr<Node> { return std::make_unique<ResultsScreen>(services); });
}

}  // namespace fw
