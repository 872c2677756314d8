// The whole game loop as a player meets it, through the App's real services
// and screens and raw input events: the home screen's PLAY, the world map's
// PLAY, the pause key, a level-up picked by number key, the run's end on the
// results screen, and the way back to the home screen.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "heroes/loadout_picker.hpp"
#include "menus/hero_select.hpp"
#include "menus/home_screen.hpp"
#include "menus/stage_select.hpp"
#include "menus/world_map.hpp"
#include "modes/modes.hpp"
#include "online/online.hpp"
#include "run/run_scene.hpp"
#include "support/test_folder.hpp"
#include "ui/boot_credits.hpp"
#include "ui/error_overlay.hpp"
#include "ui/overlay.hpp"
#include "ui/placeholder_screen.hpp"
#include "ui/results_screen.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/toast.hpp"

namespace fw {
namespace {

// A button's text as the player reads it (translated when the button
// translates its text).
std::string shown(const Button& b, const Translations& tr) {
    return b.auto_translate() && !b.text().empty() ? tr.tr(b.text()) : b.text();
}

// What the player reads: the shown texts of the visible labels and buttons
// under `node` that hold something shaped like a key (upper-case words joined
// by "_"), alone or inside a longer text.
void raw_keys_under(const Node* node, const Translations& tr, std::vector<std::string>& out) {
    static const std::regex KEY("\\b[A-Z][A-Z0-9]*(_[A-Z0-9]+)+\\b");
    if (auto* c = dynamic_cast<const Control*>(node); c && !c->is_visible_in_tree()) return;
    std::string text;
    if (auto* l = dynamic_cast<const Label*>(node)) text = l->display_text();
    if (auto* b = dynamic_cast<const Button*>(node)) text = shown(*b, tr);
    if (std::regex_search(text, KEY)) out.push_back(text);
    for (size_t i = 0; i < node->get_child_count(); ++i) raw_keys_under(node->get_child(i), tr, out);
}

class RunFlowTest : public ::testing::Test {
protected:
    RunFlowTest() : folder("fw_run_flow") {}

    // With `signs_in`, the headless App signs in at start-up as a windowed
    // one does (and, with no server, fails to).
    void boot(bool signs_in = false) {
        if (signs_in) ::setenv("FERNWHISK_AUTOLOGIN", "1", 1);
        AppOptions o;
        o.headless = true;
        set_log_echo(false);
        app = std::make_unique<App>(o, Files(FW_SOURCE_ROOT, folder.user()));
        set_log_echo(true);
        ::unsetenv("FERNWHISK_AUTOLOGIN");
        app->set_display({}, {}, Vec2(640.0, 360.0));
        // The chooser's input lock reads this clock; frames in lockstep take no real time.
        app->run_ui().msec_clock = [this] { return now_ms; };
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            app->loop().iteration(1.0 / 60.0);
            now_ms += 17;
        }
    }
    void click(const Button& b) {
        const Vec2 at = b.global_rect().center();
        app->input().parse_input(InputEvent::mouse_button(MouseButton::LEFT, at, true));
        app->input().parse_input(InputEvent::mouse_button(MouseButton::LEFT, at, false));
    }
    void tap(Key k) {
        app->input().parse_input(InputEvent::key(k, true));
        app->input().parse_input(InputEvent::key(k, false));
    }
    void tap(JoyButton b) {
        app->input().parse_input(InputEvent::joy_button(b, true));
        app->input().parse_input(InputEvent::joy_button(b, false));
    }
    template <class T>
    T* screen() const {
        return dynamic_cast<T*>(app->router().current());
    }
    std::vector<std::string> raw_keys_shown() const {
        std::vector<std::string> out;
        raw_keys_under(app->tree().root(), app->translations(), out);
        return out;
    }

    // From the home screen to the world map by its Play button; null, and
    // a failure, when it does not open.
    ModesWorldMap* open_world_map() {
        HomeScreen* home = screen<HomeScreen>();
        if (!home || !home->play_button) {
            ADD_FAILURE() << "no home screen with its Play button";
            return nullptr;
        }
        click(*home->play_button);
        frames(5);
        ModesWorldMap* map = screen<ModesWorldMap>();
        EXPECT_NE(map, nullptr) << "Play opened no world map";
        return map;
    }
    // From the home screen through the world map into a run, by clicks.
    void play_from_home() {
        ModesWorldMap* map = open_world_map();
        ASSERT_NE(map, nullptr);
        ASSERT_NE(map->play_button, nullptr);
        click(*map->play_button);
        frames(5);
    }

    test::TestFolder folder;
    std::unique_ptr<App> app;
    int64_t now_ms = 1000;
};

TEST_F(RunFlowTest, PlayPausePickALevelUpLoseAndReturnHome) {
    boot();
    frames(3);
    ASSERT_NO_FATAL_FAILURE(play_from_home());
    ASSERT_NE(screen<RunScene>(), nullptr);
    Game& game = app->game();
    ASSERT_EQ(game.state(), Game::State::RUN);
    Overlay& overlay = app->overlay();
    EXPECT_NE(overlay.hud.get(), nullptr);
    // No raw key anywhere along the way: HUD, pause, chooser, results.
    EXPECT_EQ(raw_keys_shown(), std::vector<std::string>{}) << "HUD";

    // The pause key opens the pause menu and stops the world; again resumes.
    frames(60);
    tap(Key::ESCAPE);
    frames(2);
    ASSERT_NE(overlay.modal.get(), nullptr);
    EXPECT_EQ(overlay.modal.get()->kind, "pause");
    EXPECT_TRUE(app->tree().is_paused());
    EXPECT_EQ(raw_keys_shown(), std::vector<std::string>{}) << "pause";
    const double paused_at = game.run_time;
    frames(30);
    EXPECT_DOUBLE_EQ(game.run_time, paused_at);
    tap(Key::ESCAPE);
    frames(2);
    EXPECT_EQ(overlay.modal.get(), nullptr);
    EXPECT_EQ(game.state(), Game::State::RUN);
    EXPECT_FALSE(app->tree().is_paused());

    // A level-up waits for the player; key 1 takes the first card.
    game.add_xp(game.xp_next - game.xp);
    frames(2);
    ASSERT_EQ(game.state(), Game::State::LEVELUP);
    ASSERT_NE(overlay.chooser.get(), nullptr);
    int picked = 0;
    app->events().connect_by_name("levelup_picked", [&picked] { ++picked; });
    frames(30);
    EXPECT_EQ(raw_keys_shown(), std::vector<std::string>{}) << "level-up chooser";
    tap(Key::KEY_1);
    frames(2);
    EXPECT_EQ(game.state(), Game::State::RUN);
    EXPECT_EQ(overlay.chooser.get(), nullptr);
    EXPECT_EQ(picked, 1);

    // The run's end leads to the results, and the menu button home.
    game.end_run("death");
    frames(5);
    ResultsScreen* results = screen<ResultsScreen>();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(overlay.hud.get(), nullptr);
    EXPECT_EQ(raw_keys_shown(), std::vector<std::string>{}) << "results";
    ASSERT_NE(results->menu_button, nullptr);
    click(*results->menu_button);
    frames(5);
    EXPECT_NE(screen<HomeScreen>(), nullptr);
    EXPECT_EQ(app->router().current_path(), HomeScreen::PATH);
}

TEST_F(RunFlowTest, TheFailedStartUpSignInLeavesHomeClearAndEnterSpaceOrPadAPlay) {
    boot(true);
    frames(3);
    HomeScreen* home = screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    // The sign-in failed (there is no server): a quiet notice in English, no dialog.
    EXPECT_FALSE(app->errors().is_open());
    const Toast::Item* notice = app->toast().current();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text, app->translations().tr(ErrorOverlay::QUIET_LOGIN_TEXT));
    EXPECT_NE(notice->text, ErrorOverlay::QUIET_LOGIN_TEXT);
    EXPECT_EQ(raw_keys_shown(), std::vector<std::string>{});

    struct Case {
        const char* how;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"Enter", [this] { tap(Key::ENTER); }},
        {"Space", [this] { tap(Key::SPACE); }},
        {"the pad's A", [this] { tap(JoyButton::A); }},
        {"Enter after a click beside Play took the focus away",
         [this] {
             app->input().parse_input(InputEvent::mouse_button(MouseButton::LEFT, Vec2(5.0, 300.0), true));
             app->input().parse_input(InputEvent::mouse_button(MouseButton::LEFT, Vec2(5.0, 300.0), false));
             tap(Key::ENTER);
         }},
    };
    Game& game = app->game();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        home = screen<HomeScreen>();
        ASSERT_NE(home, nullptr);
        // Also after coming back from a run: the focus is not left with the
        // button that led here.
        EXPECT_EQ(app->ui_context().focus_owner(), home->play_button) << "PLAY waits for Enter";
        c.press();
        frames(5);
        // The world map's PLAY takes the same key.
        ModesWorldMap* map = screen<ModesWorldMap>();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(app->ui_context().focus_owner(), map->play_button) << "the map's PLAY waits for Enter";
        c.press();
        frames(5);
        ASSERT_NE(screen<RunScene>(), nullptr);
        EXPECT_EQ(game.state(), Game::State::RUN);
        // Back home the way a player goes: the results' Menu.
        game.end_run("death");
        frames(5);
        ResultsScreen* results = screen<ResultsScreen>();
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(app->ui_context().focus_owner(), results->play_button) << "Play Again waits for Enter";
        click(*results->menu_button);
        frames(5);
    }
}

TEST_F(RunFlowTest, ASignInSomeoneAsksForKeepsTheRetryAndCloseDialog) {
    boot(true);
    frames(3);
    ErrorOverlay& errors = app->errors();
    ASSERT_FALSE(errors.is_open());
    // A sign-in asked for after start-up (a service that needs the server, or
    // the player) fails too: that one asks, in English.
    app->online().login_guest().detach();
    frames(2);
    ASSERT_TRUE(errors.is_open());
    ASSERT_NE(errors.retry_button(), nullptr);
    ASSERT_NE(errors.close_button(), nullptr);
    EXPECT_EQ(shown(*errors.retry_button(), app->translations()), "Retry");
    EXPECT_EQ(shown(*errors.close_button(), app->translations()), "Close");
    EXPECT_EQ(raw_keys_shown(), std::vector<std::string>{});
    // Retry signs in again, which fails again: the dialog asks again.
    click(*errors.retry_button());
    frames(3);
    ASSERT_TRUE(errors.is_open());
    click(*errors.close_button());
    frames(3);
    EXPECT_FALSE(errors.is_open());
    EXPECT_NE(screen<HomeScreen>(), nullptr);
}

TEST_F(RunFlowTest, EveryHomeMenuHasItsScreenAndANameWithoutOneStillLeadsBack) {
    boot();
    frames(3);
    // The garden is built now, so the results lead there.
    ASSERT_NO_FATAL_FAILURE(play_from_home());
    app->game().end_run("death");
    frames(5);
    ResultsScreen* results = screen<ResultsScreen>();
    ASSERT_NE(results, nullptr);
    ASSERT_NE(results->garden_button, nullptr);
    EXPECT_FALSE(results->garden_button->disabled());
    click(*results->menu_button);
    frames(5);
    HomeScreen* home = screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    for (const char* present : {"hero_select", "shop", "battle_pass", "hub", "clan", "friends", "leaderboards"}) {
        SCOPED_TRACE(present);
        ASSERT_TRUE(home->menu_buttons.contains(present));
        EXPECT_FALSE(home->menu_buttons.at(present)->disabled());
    }
    // The party slots lead to the co-op lobby.
    ASSERT_FALSE(home->party_slots.empty());
    EXPECT_FALSE(home->party_slots.front()->disabled());
    click(*home->party_slots.front());
    frames(5);
    EXPECT_EQ(app->router().current_path(), "scenes/ui/lobby");
    app->events().navigate.emit("title", Var::dict());
    frames(5);

    // A name without a screen, asked for all the same, still leads back.
    for (Key back : {Key::NONE, Key::ESCAPE}) {
        SCOPED_TRACE(back == Key::NONE ? "Back button" : "Escape");
        app->events().navigate.emit("guild_hall", Var::dict());
        frames(5);
        auto* stub = screen<PlaceholderScreen>();
        ASSERT_NE(stub, nullptr);
        EXPECT_EQ(app->router().current_path(), "");
        EXPECT_EQ(stub->label->text(), "Fernwhisk - guild_hall (stub)");
        ASSERT_NE(stub->back_button, nullptr);
        EXPECT_EQ(app->translations().tr(stub->back_button->text()), "Back");
        if (back == Key::NONE)
            click(*stub->back_button);
        else
            tap(back);
        frames(5);
        EXPECT_NE(screen<HomeScreen>(), nullptr);
    }
}

TEST_F(RunFlowTest, TheStageSelectStartsOneRunOnThePickedMapAndKeepsItsChoice) {
    boot();
    frames(3);
    // A remembered map that is locked now falls back to the first one.
    app->save().set_value("last_map", 3);
    app->events().navigate.emit("stage_select", Var::dict({{"hero", "hedgehog"}}));
    frames(5);
    auto* select = screen<StageSelectScreen>();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(app->router().current_path(), StageSelectScreen::PATH);
    ASSERT_GE(select->tiles.size(), 2u);
    const std::string first = select->map_id();
    EXPECT_FALSE(first.empty());
    ASSERT_NE(select->start_button, nullptr);
    EXPECT_FALSE(select->pick(1)) << "the second map waits for the first";
    EXPECT_EQ(select->map_id(), first);
    // Uncleared, the heat stays at its floor.
    select->step_heat(+5);

    std::vector<std::string> started;
    app->events().run_started.connect([&started](const std::string& hero, const std::string& mode, int64_t) {
        started.push_back(hero + ":" + mode);
    });
    click(*select->start_button);
    frames(5);
    ASSERT_NE(screen<RunScene>(), nullptr);
    // The run screen alone starts the run: one run_started for one Start Run.
    EXPECT_EQ(started, std::vector<std::string>{"hedgehog:solo"});
    Game& game = app->game();
    EXPECT_EQ(game.map_id, first);
    // Written under both names: the results read "map", others "biome".
    EXPECT_EQ(game.run_cfg.get("map").as_string(), first);
    EXPECT_EQ(game.run_cfg.get("biome").as_string(), first);
    EXPECT_EQ(game.run_cfg.get("heat").as_int(-1), 1);
    EXPECT_EQ(app->save().get_value("last_map").as_int(-1), 0);
    // The pick is the modes' selection: an uncleared map is the story.
    EXPECT_EQ(app->modes().selected.get("mode").as_string(), "story");
    EXPECT_EQ(app->modes().selected.get("map").as_string(), first);
}

TEST_F(RunFlowTest, HeroesLeadThroughTheHeroScreensAndTheStageSelectIntoARunOfThePickedHeroAndMap) {
    boot();
    frames(3);
    // A second hero is owned and the first map was won, so the second opens.
    const std::vector<std::string> hero_ids = app->data().ids("heroes");
    ASSERT_GE(hero_ids.size(), 2u);
    const std::string hero = hero_ids[1] == "hedgehog" ? hero_ids[0] : hero_ids[1];
    app->save().unlock_hero(hero);
    const std::string first = app->modes().map_list().at(0).get("id").as_string();
    const std::string second = app->modes().map_list().at(1).get("id").as_string();
    app->save().set_value("cleared_maps", Var::dict({{first, 1}}));
    // Past the first run, which would be the tutorial on the first map.
    app->modes().skip_tutorial();
    std::vector<std::string> started;
    app->events().run_started.connect(
        [&started](const std::string& h, const std::string& mode, int64_t) { started.push_back(h + ":" + mode); });

    // Home's Heroes opens the hero kit's loadout; its Start leads on to the
    // stage select with the hero.
    HomeScreen* home = screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(home->menu_buttons.contains("hero_select"));
    click(*home->menu_buttons.at("hero_select"));
    frames(5);
    auto* loadout = screen<LoadoutPicker>();
    ASSERT_NE(loadout, nullptr);
    EXPECT_EQ(loadout->hero_id, "hedgehog");
    ASSERT_NE(loadout->start_button, nullptr);
    click(*loadout->start_button);
    frames(5);
    auto* select = screen<StageSelectScreen>();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->hero(), "hedgehog");

    // Back reaches the hero select, where another hero is picked and played.
    ASSERT_NE(select->back_button, nullptr);
    click(*select->back_button);
    frames(5);
    auto* heroes = screen<HeroSelectScreen>();
    ASSERT_NE(heroes, nullptr);
    EXPECT_EQ(app->router().current_path(), HeroSelectScreen::PATH);
    EXPECT_EQ(heroes->selected(), "hedgehog");
    const auto at = std::find(hero_ids.begin(), hero_ids.end(), hero) - hero_ids.begin();
    ASSERT_LT(static_cast<size_t>(at), heroes->hero_buttons.size());
    click(*heroes->hero_buttons[static_cast<size_t>(at)]);
    frames(2);
    EXPECT_EQ(heroes->selected(), hero);
    ASSERT_NE(heroes->action_button, nullptr);
    click(*heroes->action_button);
    frames(5);
    EXPECT_EQ(app->save().get_value("selected_hero").as_string(), hero);
    select = screen<StageSelectScreen>();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->hero(), hero);

    // The second map, then Start Run: one run of that hero on that map.
    ASSERT_GE(select->tiles.size(), 2u);
    click(*select->tiles[1]);
    frames(2);
    EXPECT_EQ(select->map_id(), second);
    ASSERT_NE(select->start_button, nullptr);
    click(*select->start_button);
    frames(5);
    ASSERT_NE(screen<RunScene>(), nullptr);
    EXPECT_EQ(started, std::vector<std::string>{hero + ":solo"});
    EXPECT_EQ(app->game().map_id, second);
    EXPECT_EQ(app->game().state(), Game::State::RUN);
}

TEST_F(RunFlowTest, AnAchievementToastOverTheCreditsCoversNoneOfTheirLines) {
    boot();
    frames(3);
    app->events().navigate.emit("credits", Var::dict({{"back", "settings"}}));
    frames(5);
    ASSERT_NE(app->router().current(), nullptr);
    EXPECT_EQ(app->router().current_path(), CreditsScreen::SCENE_PATH);
    // What a run the credits ended leaves behind.
    app->events().achievement_unlocked.emit("first_blood");
    frames(2);
    auto* toast = dynamic_cast<Control*>(app->tree().root()->find_child("EventToast"));
    ASSERT_NE(toast, nullptr);
    const Rect2 notice = toast->global_rect();
    EXPECT_GT(notice.size.y, 0.0);
    EXPECT_LE(notice.end().y, 360.0);
    Node* lines = app->router().current()->find_child("Lines");
    ASSERT_NE(lines, nullptr);
    for (size_t i = 0; i < lines->get_child_count(); ++i) {
        auto* line = dynamic_cast<Label*>(lines->get_child(i));
        if (!line || line->text().empty()) continue;
        SCOPED_TRACE(line->text());
        const Rect2 r = line->global_rect();
        EXPECT_TRUE(r.end().y <= notice.position.y || r.position.y >= notice.end().y)
            << "line " << r.position.y << ".." << r.end().y << ", notice " << notice.position.y << ".."
            << notice.end().y;
        // Every line still fits the 640 x 360 canvas.
        EXPECT_LE(r.end().y, 360.0) << notice.position.y << " " << notice.end().y << " " << r.position.y;
    }
}

TEST_F(RunFlowTest, TheWorldMapPicksOpenMapsStepsHeatWithinTheClearedOneAndRefusesALockedMode) {
    boot();
    frames(3);
    std::vector<std::string> toasts;
    app->events().toast.connect([&toasts](const std::string& text) { toasts.push_back(text); });
    Modes& modes = app->modes();
    const std::string first = modes.map_list().at(0).get("id").as_string();
    // The first map was cleared at heat 2; the second is open, the third not.
    app->save().set_value("cleared_maps", Var::dict({{first, 2}}));
    ModesWorldMap* map = open_world_map();
    ASSERT_NE(map, nullptr);
    // 800 x 450 drawn on the 640 x 360 canvas.
    EXPECT_DOUBLE_EQ(map->layout_scale(), 0.8);
    ASSERT_GE(map->islands.size(), 3u);

    map->pick_map(0);
    EXPECT_EQ(modes.selected.get("map").as_string(), first);
    map->pick_map(2);
    EXPECT_EQ(toasts.size(), 1u) << "a locked map answers with a toast";
    EXPECT_EQ(modes.selected.get("map").as_string(), first);

    struct Step {
        int by;
        const char* mode;
        int64_t heat;
    };
    for (const Step& st : {Step{+1, "dream", 1}, Step{+1, "dream", 2}, Step{+1, "dream", 2}, Step{-1, "dream", 1},
                           Step{-1, "story", 0}, Step{-1, "story", 0}}) {
        map->step_heat(st.by);
        SCOPED_TRACE(st.heat);
        EXPECT_EQ(modes.selected.get("mode").as_string(), st.mode);
        if (std::string(st.mode) == "dream") {
            EXPECT_EQ(modes.selected.get("heat").as_int(-1), st.heat);
        }
    }

    // The boss rush waits for every map: PLAY refuses with a toast and stays.
    modes.select("rush");
    toasts.clear();
    EXPECT_FALSE(map->start());
    EXPECT_EQ(toasts.size(), 1u);
    frames(3);
    EXPECT_EQ(screen<ModesWorldMap>(), map);
    EXPECT_EQ(app->game().state(), Game::State::MENU);
}

TEST_F(RunFlowTest, WorldMapIslandsAndTheirLabelsStayClearOfTheButtonsInSmallWindows) {
    boot();
    frames(3);
    ModesWorldMap* map = open_world_map();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->islands.size(), map->map_labels.size());
    ASSERT_GE(map->islands.size(), 5u);
    constexpr double R = ModesWorldMap::R;
    for (Vec2 window : {Vec2(640.0, 360.0), Vec2(800.0, 450.0)}) {
        SCOPED_TRACE(::testing::Message() << window.x << " x " << window.y);
        map->set_size(window);
        map->relayout();
        // What a player reads, in the base layout's units: each island's
        // painted shape (at most 1.4 R across and 0.95 R up or down from its
        // centre) and its label's text (the locked ones say what opens them).
        std::vector<std::pair<std::string, Rect2>> marks;
        for (size_t i = 0; i < map->islands.size(); ++i) {
            const Vec2 c = map->island_centre(i);
            marks.emplace_back("island " + std::to_string(i), Rect2(c - Vec2(1.4 * R, 0.95 * R), {2.8 * R, 1.9 * R}));
            const Label* l = map->map_labels[i];
            const Rect2 box = l->rect();
            const double w = std::max(box.size.x, l->combined_minimum_size().x);
            marks.emplace_back("label " + l->text(),
                               Rect2(Vec2(box.center().x - w / 2.0, box.position.y), {w, box.size.y}));
        }
        const std::pair<const char*, Control*> controls[] = {
            {"title", map->title},     {"back", map->back_button},     {"daily", map->daily_button},
            {"ad", map->ad_button},    {"weekly", map->weekly_button}, {"rush", map->rush_button},
            {"info", map->info},       {"minus", map->minus_button},   {"plus", map->plus_button},
            {"heat", map->heat_label}, {"play", map->play_button}};
        for (const auto& [what, rect] : marks) {
            EXPECT_GE(rect.position.x, 0.0) << what;
            EXPECT_LE(rect.end().y, 390.0) << what << " runs into the bottom bar";
            for (const auto& [name, c] : controls) {
                ASSERT_NE(c, nullptr) << name;
                EXPECT_FALSE(rect.intersects(c->rect())) << what << " lies under " << name;
            }
        }
        // No island covers another's label.
        for (size_t a = 0; a < marks.size(); a += 2) {
            for (size_t b = 1; b < marks.size(); b += 2) {
                if (b != a + 1) {
                    EXPECT_FALSE(marks[a].second.intersects(marks[b].second))
                        << marks[a].first << " / " << marks[b].first;
                }
            }
        }
    }
}

// Every map cleared at heat 10 (the cleared level 11), with no run records:
// the islands read the heat won, and the info text of the top heat, which
// lists every heat level, stays inside the bottom bar in small windows.
TEST_F(RunFlowTest, AtTheTopHeatTheWorldMapsTextsStayInTheWindowAndIslandsReadTheClearedHeat) {
    boot();
    frames(3);
    Modes& modes = app->modes();
    Var cleared = Var::dict();
    for (size_t i = 0; i < modes.map_list().size(); ++i) cleared[modes.map_list().at(i).get("id").as_string()] = 11;
    app->save().set_value("cleared_maps", cleared);
    ModesWorldMap* map = open_world_map();
    ASSERT_NE(map, nullptr);
    ASSERT_FALSE(map->map_labels.empty());
    for (const Label* l : map->map_labels) EXPECT_NE(l->text().find("Heat 10"), std::string::npos) << l->text();

    const std::string first = modes.map_list().at(0).get("id").as_string();
    struct Case {
        int64_t heat;
        bool shortened;  // the whole text no longer fits at the smallest size
    };
    for (const Case& c : {Case{1, false}, Case{10, true}}) {
        modes.select("dream", first, c.heat);
        for (Vec2 window : {Vec2(640.0, 360.0), Vec2(800.0, 450.0)}) {
            SCOPED_TRACE(::testing::Message() << "heat " << c.heat << ", " << window.x << " x " << window.y);
            map->set_size(window);
            map->relayout();
            const Label& info = *map->info;
            ASSERT_NE(info.text().find(std::to_string(c.heat) + ". "), std::string::npos) << info.text();
            const double drawn = static_cast<double>(info.visible_lines().size() * info.line_height());
            EXPECT_LE(drawn, info.size().y) << "the text runs out of its box";
            EXPECT_LE(info.rect().end().y, window.y / map->layout_scale()) << "the box leaves the window";
            EXPECT_EQ(info.line_count() > static_cast<int>(info.visible_lines().size()), c.shortened);
            // What is cut stays readable in the tooltip.
            EXPECT_EQ(info.tooltip_text(), c.shortened ? info.text() : std::string());
        }
    }
}

TEST_F(RunFlowTest, AWorldMapNameWithoutAScreenShowsTheMapOnItsOwnLayerUntilTheNextNavigation) {
    boot();
    frames(3);
    auto layer_map = [this]() -> ModesWorldMap* {
        for (size_t i = 0; i < app->tree().root()->get_child_count(); ++i) {
            Node* n = app->tree().root()->get_child(i);
            if (Node* host = n->find_child("ModesWorldMapLayer", true))
                if (host->get_child_count() > 0) return dynamic_cast<ModesWorldMap*>(host->get_child(0));
        }
        return nullptr;
    };
    app->events().navigate.emit("mode_select", Var::dict());
    frames(5);
    EXPECT_NE(screen<PlaceholderScreen>(), nullptr);
    ASSERT_NE(layer_map(), nullptr) << "the map comes up over the router's placeholder";
    // Not over a world map screen the router shows itself.
    app->events().navigate.emit("world_map", Var::dict({{"scene", Modes::WORLD_MAP_SCENE}}));
    frames(5);
    EXPECT_NE(screen<ModesWorldMap>(), nullptr);
    EXPECT_EQ(layer_map(), nullptr);
    app->events().navigate.emit("title", Var::dict());
    frames(5);
    EXPECT_NE(screen<HomeScreen>(), nullptr);
    EXPECT_EQ(layer_map(), nullptr);
}

}  // namespace
}  // namespace fw
