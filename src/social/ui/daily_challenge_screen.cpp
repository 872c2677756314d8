/*
 * Draws the day's challenge with the chosen hero, the player's best score and the top list, and
 * starts the run with the day's seed. _build lays out both columns with the Play button disabled,
 * then starts _load, which fetches the seed record and after it the leaderboard. The seed record
 * is kept in _daily, where play() reads it. Callbacks and the loading coroutine reach the screen
 * through a weak reference, so they can end quietly once it is gone.
 */
#include "social/ui/daily_challenge_screen.hpp"

#include <memory>

#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/core/local_date.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "meta/meta.hpp"
#include "online/online.hpp"
#include "safety/safety.hpp"
#include "social/ui/social_ui.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_mock.hpp"

namespace fw {

DailyChallengeScreen::DailyChallengeScreen(SocialUi& social)
    : UIScreen(social.ui.events, run_screen_services(social.ui), "DailyChallengeScreen"), _s(social) {}

void DailyChallengeScreen::_setup() {
    title_text = "Daily Challenge";
}

// Takes the saved hero, else the first hero id listed, else the default of Save. The middle step
// covers a missing save as well as an empty entry, so the label and the run get an id in either
// case.
std::string DailyChallengeScreen::hero() const {
    const RunUiServices& ui = _s.ui;
    std::string id = ui.save ? ui.save->get_value("selected_hero").as_string() : std::string();
    if (id.empty()) {
        const std::vector<std::string> heroes = UiMock(ui.data, ui.save, ui.translations).hero_ids();
        id = heroes.empty() ? std::string(Save::DEFAULT_HERO) : heroes.front();
    }
    return id;
}

void DailyChallengeScreen::_build() {
    const UiKit& kit = _s.ui.kit;
    const RunUiServices& ui = _s.ui;
    auto columns = kit.hbox(16);
    columns->set_size_flags_vertical(SIZE_EXPAND_FILL);

    auto left_panel = kit.panel("DarkPanel");
    left_panel->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto left = kit.vbox(8);
    // The local date stands in until _load brings the day from the server, which may differ from
    // the device's.
    auto day = kit.label(fill_texts("Today: %s", {local_date()}), 18, UiTheme::GOLD);
    day->set_name("Day");
    day->set_auto_translate(false);
    _day = left->add_child(std::move(day));
    left->add_child(
        kit.wrap("Same seed for everyone. One chance to climb the board; retries allowed, best score counts.", 14));
    const std::string hero_name = UiMock(ui.data, ui.save, ui.translations).hero_name(hero());
    auto hero_label = kit.label(fill_texts("Hero: %s", {hero_name}), 16);
    hero_label->set_auto_translate(false);
    left->add_child(std::move(hero_label));
    // Reading the record also starts a new day's record when the day changed.
    const int64_t best = ui.meta ? ui.meta->challenge_state().get("best").as_int(0) : 0;
    auto best_label = kit.label(fill_texts("Best today: %s", {fmt_num(static_cast<double>(best))}), 16);
    best_label->set_name("Best");
    best_label->set_auto_translate(false);
    left->add_child(std::move(best_label));
    // A plain this in the button actions could outlive the screen; the weak reference gives null
    // then and the press does nothing.
    WeakRef<DailyChallengeScreen> self(this);
    auto change = kit.button("Change Hero", [self] {
        if (DailyChallengeScreen* s = self.get()) s->nav("hero_select");
    });
    change->set_name("ChangeHero");
    left->add_child(std::move(change));
    auto play_b = kit.button(
        "Play",
        [self] {
            if (DailyChallengeScreen* s = self.get()) s->play();
        },
        "GreenButton");
    play_b->set_name("Play");
    // Until the day's seed is known there is nothing to play: a run with no
    // seed would not be the day's run.
    play_b->set_disabled(true);
    _play = left->add_child(std::move(play_b));
    // Play is the default button even while disabled; _load enables this same widget later through
    // _play.
    default_button = _play;
    left_panel->add_child(std::move(left));
    columns->add_child(std::move(left_panel));

    auto right_panel = kit.panel("DarkPanel");
    right_panel->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto right = kit.vbox(6);
    right->add_child(kit.label("Today's Top", 18, UiTheme::GOLD));
    _top = add_scrolled_list(kit, *right, "Top", 2);
    right_panel->add_child(std::move(right));
    columns->add_child(std::move(right_panel));
    content->add_child(std::move(columns));
    // Started last because _load fills _day, _play and _top, which must point to their widgets by
    // then.
    _load().detach();
}

Task<void> DailyChallengeScreen::_load() {
    WeakRef<DailyChallengeScreen> self(this);
    // Taken before the first wait, so that the second request need not go through a screen that
    // may be gone by then.
    Online& online = _s.online;
    Var daily = co_await online.get_daily_seed();
    // After a wait, members are reached through the fresh pointer s and not through this, since
    // the screen may have been closed meanwhile.
    DailyChallengeScreen* s = self.get();
    if (!s) co_return;
    s->_daily = daily;
    const std::string day = daily.get("day").as_string();
    // A reply without a day leaves the local date standing.
    if (s->_day && !day.empty()) s->_day->set_text(fill_texts("Today: %s", {day}));
    if (s->_play) s->_play->set_disabled(false);
    Var records = co_await online.fetch_leaderboard(BOARD, TOP);
    // The pointer is fetched again because the second wait gives the screen another chance to go
    // away; the earlier s proves nothing any more.
    s = self.get();
    if (s) s->draw_top(records);
}

void DailyChallengeScreen::draw_top(const Var& records) {
    if (!_top) return;
    clear(*_top);
    const UiKit& kit = _s.ui.kit;
    // Filtering comes before the test for emptiness, so a board whose rows are all filtered out
    // shows the message instead of a blank list.
    const Var rows = _s.safety.filter(records);
    if (rows.empty()) {
        _top->add_child(kit.label("No scores yet. Be the first!", 14, UiTheme::DIM));
        return;
    }
    for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(TOP); ++i) {
        const Var& r = rows.at(i);
        const std::string name = r.get("name").as_string().empty() ? std::string("Player") : r.get("name").as_string();
        // The rank comes from the record, not from the row's position. If the filter removes rank
        // 2 of three, the list reads 1 and 3, and the remaining players keep their true places.
        auto line = kit.label(fill_texts("%d. %s  %s", {std::to_string(r.get("rank").as_int(0)), name,
                                                        fmt_num(static_cast<double>(r.get("score").as_int(0)))}),
                              14);
        line->set_auto_translate(false);
        _top->add_child(std::move(line));
    }
}

void DailyChallengeScreen::play() {
    // Without a seed record a press does nothing, so no run starts with the seed's fallback of 0.
    if (_daily.empty()) return;
    const std::string h = hero();
    const std::vector<std::string> biomes = UiMock(_s.ui.data, _s.ui.save, _s.ui.translations).biome_ids();
    const std::string biome = biomes.empty() ? std::string() : biomes.front();
    const int64_t seed = _daily.get("seed").as_int(0);
    // Hero and mode go both into run_cfg and into the screen's arguments; biome and heat are set
    // in run_cfg alone, and the seed travels in the arguments alone. A change to the hero or mode
    // has to be made in both.
    _s.ui.game.run_cfg = Var::dict({{"hero", h}, {"mode", "daily"}, {"biome", biome}, {"heat", 1}});
    // The run screen starts the run from these arguments; starting it here
    // as well would spend the day's ranked attempt on a run never played.
    nav("run", Var::dict({{"hero", h}, {"mode", "daily"}, {"seed", seed}}));
}

void register_daily_challenge_scene(ResourceLoader& scenes, SocialUi& social) {
    // The social bundle is held by reference and must outlive the registration, as the screens
    // made here keep using it.
    scenes.register_scene(DailyChallengeScreen::SCENE_PATH, [&social]() -> std::unique_ptr<Node> {
        return std::make_unique<DailyChallengeScreen>(social);
    });
}

}  // namespace fw
