// The trailer autopilot: its options, the level-up answer, one level per
// boost window, the revive, the log's format, and a run that leaves the
// player's folder as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "player/player.hpp"
#include "support/test_folder.hpp"
#include "tools/tool.hpp"
#include "tools/trailer/demo.hpp"

namespace fs = std::filesystem;

namespace fw {

// Declared outside the unnamed namespace so that it names the tool's own entry point in fw;
// inside, it would declare a different function private to this file.
int tool_trailer_demo(App& app, const ToolArgs& args);

namespace {

TEST(TrailerOptions, DefaultsGivenValuesAndBareFlags) {
    const fs::path def = "/u/trailer_events.json";
    const TrailerOptions none = trailer_options(ToolArgs(), def);
    EXPECT_DOUBLE_EQ(none.seconds, 75.0);
    EXPECT_DOUBLE_EQ(none.title, 5.0);
    EXPECT_EQ(none.hero, "hedgehog");
    EXPECT_EQ(none.seed, 4242);
    EXPECT_EQ(none.events, def);
    EXPECT_FALSE(none.boost);

    // A key counts the same with or without leading dashes: "--title" sets title just as "seconds"
    // sets seconds.
    const TrailerOptions given = trailer_options(ToolArgs(Var::dict({{"seconds", "30"},
                                                                     {"--title", "2"},
                                                                     {"hero", "fox"},
                                                                     {"seed", "7"},
                                                                     {"events", "t.json"},
                                                                     {"boost", "true"}})),
                                                 def);
    EXPECT_DOUBLE_EQ(given.seconds, 30.0);
    EXPECT_DOUBLE_EQ(given.title, 2.0);
    EXPECT_EQ(given.hero, "fox");
    EXPECT_EQ(given.seed, 7);
    EXPECT_EQ(given.events, fs::path("t.json"));
    EXPECT_TRUE(given.boost);

    // An empty hero means the default one; a value that is no number keeps
    // the default time; any non-empty boost value turns it on.
    const TrailerOptions odd =
        trailer_options(ToolArgs(Var::dict({{"hero", ""}, {"seconds", "soon"}, {"boost", "0"}})), def);
    EXPECT_EQ(odd.hero, "hedgehog");
    EXPECT_DOUBLE_EQ(odd.seconds, 75.0);
    EXPECT_TRUE(odd.boost);
}

TEST(TrailerPick, AWeaponOrAnEvolutionFirstElseTheFirstChoice) {
    const Var stat = Var::dict({{"type", "stat"}, {"id", "might"}, {"evolve", false}});
    const Var trinket = Var::dict({{"type", "trinket"}, {"id", "clover"}, {"evolve", false}});
    const Var weapon = Var::dict({{"type", "weapon"}, {"id", "thorns"}, {"evolve", false}});
    const Var evolve = Var::dict({{"type", "stat"}, {"id", "bloomstorm"}, {"evolve", true}});
    // The weapon in the first case stands last and still wins over the two before it. In the
    // second the evolution wins although its type is "stat", because the evolve flag counts and
    // not the type. The third has neither, so its first entry is taken.
    const struct {
        Var choices;
        std::string want;
    } cases[] = {
        {Var::array({stat, trinket, weapon}), "thorns"},
        {Var::array({stat, evolve, weapon}), "bloomstorm"},
        {Var::array({trinket, stat}), "clover"},
    };
    for (const auto& c : cases) EXPECT_EQ(trailer_pick(c.choices).get("id").as_string(), c.want) << c.choices.dump();
    // An empty list and a null offer both give a null pick instead of reading a first element that
    // is not there.
    EXPECT_TRUE(trailer_pick(Var::array()).is_null());
    EXPECT_TRUE(trailer_pick(Var()).is_null());
}

// Runs the pilot inside a real headless App that reads the source tree but keeps its user files in
// a temporary folder. pilot() hangs a TrailerPilot in the scene tree and until() turns the main
// loop, so the pilot plays by ordinary ticks.
class TrailerRun : public ::testing::Test {
protected:
    TrailerRun() : folder("fw_trailer") {
        AppOptions o;
        o.headless = true;
        set_log_echo(false);
        app = std::make_unique<App>(o, Files(FW_SOURCE_ROOT, folder.user()));
        set_log_echo(true);
        app->set_display({}, {}, Vec2(640.0, 360.0));
    }
    // The app goes first, while the folder it keeps its files in still exists.
    ~TrailerRun() override { app.reset(); }

    // The tree owns the pilot, so the reference is good only while the node stays in the app's
    // tree.
    TrailerPilot& pilot(TrailerOptions o) {
        return *app->tree().root()->add_child(std::make_unique<TrailerPilot>(app->game(), app->events(), o));
    }
    void until(TrailerPilot& p, double t) {
        // Steps of a sixtieth of a second until the pilot's clock reaches t. The 1e-9 absorbs
        // rounding in the summed steps, which could otherwise cost one tick more. The cap of 20000
        // ticks, about 333 seconds, ends the loop for a pilot whose clock stands still; the tests
        // then fail on done() instead of hanging.
        for (int i = 0; i < 20000 && p.time() < t - 1e-9 && !p.done(); ++i) app->loop().iteration(1.0 / 60.0);
    }

    test::TestFolder folder;
    std::unique_ptr<App> app;
};

TEST_F(TrailerRun, BoostGrantsOneLevelPerWindowAndEveryOfferIsAnswered) {
    TrailerOptions o;
    // Nine seconds take in the boost windows at 4 and 8 seconds, with time left to answer the
    // second offer.
    o.seconds = 9.0;
    o.title = 0.5;
    o.boost = true;
    o.events = folder.user() / "log.json";
    TrailerPilot& p = pilot(o);
    until(p, 9.0);
    ASSERT_TRUE(p.done());
    EXPECT_EQ(p.exit_code(), 0);
    int at4 = 0, at8 = 0, offers_left_open = 0;
    for (const auto& e : p.entries()) {
        // The count spans 0.2 s, or 12 ticks, so a grant repeated on neighbouring ticks would push
        // it above 1.
        if (e.k == "level_up" && e.t >= 4.0 && e.t < 4.2) ++at4;
        if (e.k == "level_up" && e.t >= 8.0 && e.t < 8.2) ++at8;
    }
    // A tenth of a second spans six ticks; the grant comes in one of them.
    EXPECT_EQ(at4, 1);
    EXPECT_EQ(at8, 1);
    // LEVELUP is the state of a run waiting for a choice, so still being in it at the end means an
    // offer went unanswered.
    if (app->game().state() == Game::State::LEVELUP) ++offers_left_open;
    EXPECT_EQ(offers_left_open, 0);
    // A lower bound, so levels gained besides the two granted ones do not break the test.
    EXPECT_GE(app->game().level, 3);
}

TEST_F(TrailerRun, TheLogHoldsTheTimesAndKindsInHundredths) {
    TrailerOptions o;
    o.seconds = 4.0;
    o.title = 1.0;
    // The folder "sub" does not exist yet, so saving the log has to create it.
    o.events = folder.user() / "sub" / "log.json";
    TrailerPilot& p = pilot(o);
    until(p, 4.0);
    ASSERT_TRUE(p.done());
    const auto text = read_file(o.events);
    ASSERT_TRUE(text.has_value());
    const auto log = Var::parse(*text);
    ASSERT_TRUE(log.has_value());
    EXPECT_DOUBLE_EQ(log->get("seconds").as_real(), 4.0);
    EXPECT_DOUBLE_EQ(log->get("title").as_real(), 1.0);
    const Var& events = log->get("events");
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.at(0).get("k").as_string(), "run");
    // Times count from the start of the title, not of the run, so the run's entry stands at about
    // 1.0. The tolerance covers one tick of 0.0167 s.
    EXPECT_NEAR(events.at(0).get("t").as_real(), 1.0, 0.02);
    std::set<std::string> kinds;
    for (size_t i = 0; i < events.size(); ++i) {
        const double t = events.at(i).get("t").as_real();
        // A time of 1.02 gives 102 and passes, while a raw tick time such as 61/60 gives 101.67
        // and fails. The 1e-6 is for binary fractions that cannot hold hundredths exactly.
        EXPECT_NEAR(t * 100.0, std::round(t * 100.0), 1e-6) << t;
        kinds.insert(events.at(i).get("k").as_string());
    }
    EXPECT_TRUE(kinds.count("stage_started")) << text->substr(0, 400);
}

TEST_F(TrailerRun, TheRunStartsOnceAndARevivedHeroComesBackWhole) {
    int runs = 0;
    Connection c = app->events().run_started.connect([&](const std::string&, const std::string&, int64_t) { ++runs; });
    TrailerOptions o;
    o.seconds = 60.0;
    o.title = 0.2;
    o.events = folder.user() / "log.json";
    TrailerPilot& p = pilot(o);
    // The title ends at 0.2 s, which leaves 0.8 s of ticks in which a second start would show.
    until(p, 1.0);
    EXPECT_EQ(runs, 1);
    Player* hero = app->game().player();
    ASSERT_NE(hero, nullptr);
    // The hero is put down by hand and the offer emitted directly. No tick runs before the checks,
    // so the pilot has to accept the revive inside the signal itself.
    hero->hp = 0.0;
    hero->dead = true;
    app->events().revive_offered.emit();
    EXPECT_FALSE(hero->dead);
    EXPECT_DOUBLE_EQ(hero->hp, hero->max_hp);
    // The handler refers to the local counter, and the app with its events outlives this function,
    // so the link is cut before the counter goes.
    c.disconnect();
}

TEST_F(TrailerRun, TheToolLeavesThePlayersFolderAloneAndAnUnwritableLogFails) {
    const fs::path user = folder.user();
    auto listing = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(user)) names.insert(e.path().string());
        return names;
    };
    // Taken after the app is built, so files made at its start-up count as already there. The log,
    // erased from the second listing, is the one new path allowed.
    const auto before = listing();
    const fs::path log = user / "t.json";
    EXPECT_EQ(
        tool_trailer_demo(*app, ToolArgs(Var::dict({{"seconds", "2"}, {"title", "0.5"}, {"events", log.string()}}))),
        0);
    auto after = listing();
    after.erase(log.string());
    EXPECT_EQ(after, before);
    // "plain" is an ordinary file, so no folder of that name can be made for the log. Writing
    // fails whatever rights the user has, and the tool must report it with status 1.
    ASSERT_TRUE(write_file_atomic(user / "plain", "x"));
    EXPECT_EQ(tool_trailer_demo(
                  *app, ToolArgs(Var::dict(
                            {{"seconds", "1"}, {"title", "0.5"}, {"events", (user / "plain" / "t.json").string()}}))),
              1);
}

}  // namespace
}  // namespace fw
