// The run scene built the way the router builds it, in a real App over the
// packaged catalogue with a temporary user folder.

#include "run/run_scene.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/fx.hpp"
#include "modes/modes.hpp"
#include "player/player.hpp"
#include "ui/router.hpp"

namespace fs = std::filesystem;

namespace {

// One tick is a sixtieth of a second, so the tick counts below read as time: 60 ticks are one
// second, 170 about 2.83.
constexpr double DT = 1.0 / 60.0;

// Gives each test its own user folder and a headless App with a fixed random seed, plus helpers
// that open the run scene and drive it tick by tick. Tests share no saves, snapshots or run state.
class RunSceneTest : public ::testing::Test {
protected:
    RunSceneTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test name and process id together keep the folders apart, even when several test
        // processes run at the same time.
        user = fs::temp_directory_path() / (std::string("fw_run_") + info->test_suite_name() + "_" + info->name() +
                                            "_" + std::to_string(::getpid()));
        fs::remove_all(user);
        fs::create_directories(user);
        app = make_app(user);
    }
    ~RunSceneTest() override {
        // The App must go before its folder. Members are destroyed only after this body, so
        // without the reset the folder would be removed under a living App.
        app.reset();
        fs::remove_all(user);
    }

    // Static and given its folder, so a test can build further Apps beside the fixture's own; the
    // lockstep test does. Log echo is off only while the App is constructed.
    static std::unique_ptr<fw::App> make_app(const fs::path& dir) {
        fw::AppOptions o;
        o.headless = true;
        fw::set_log_echo(false);
        auto a = std::make_unique<fw::App>(o, fw::Files(FW_SOURCE_ROOT, dir));
        fw::set_log_echo(true);
        a->rng().seed(4242);
        return a;
    }

    // Built by the registered factory and added under the root, as a screen.
    static fw::RunScene* open(fw::App& a, fw::Var args = fw::Var::dict()) {
        auto node = a.scenes().load(fw::Main::RUN_SCENE);
        auto* scene = dynamic_cast<fw::RunScene*>(node.get());
        if (!scene) return nullptr;
        // The arguments must be in place before add_child, because the run has already begun from
        // them by the time open() returns.
        scene->args = args;
        // Ownership passes to the tree. The returned pointer does not own the scene and dangles
        // once the scene is freed and the tree flushed.
        a.tree().root()->add_child(std::move(node));
        return scene;
    }
    fw::RunScene* open(fw::Var args = fw::Var::dict()) { return open(*app, args); }

    fw::Game& game() { return app->game(); }

    // Jumps to the end of the stage and kills its miniboss and boss until the
    // clear begins.
    void reach_clear(fw::RunScene& s) {
        // A fatal assertion leaves only this helper, not the test that called it, so a caller
        // carries on after a failure here.
        const fw::StageDef* st = s.director().stage();
        ASSERT_NE(st, nullptr);
        // The clock is only ever moved forward; a stage already past its duration keeps its time.
        if (game().stage_time < st->duration) game().stage_time = st->duration;
        // Bosses appear during ticks, so their ids are read afresh on each pass and count only
        // when above zero and alive. The bound of 2000 ticks, some 33 seconds, turns a clear that
        // never comes into a failure.
        for (int i = 0; i < 2000 && s.phase() == fw::RunScene::Phase::PLAY; ++i) {
            for (int64_t id : {s.director().miniboss_id(), s.director().boss_id()})
                if (id > 0 && s.sim().is_alive(static_cast<int32_t>(id)))
                    s.sim().kill(static_cast<int32_t>(id), "test");
            // The phase is checked again after the kills so that the helper stops as soon as the
            // clear has begun, with none of the clear's time spent beyond that tick.
            if (s.phase() == fw::RunScene::Phase::PLAY) step(s);
        }
        ASSERT_EQ(s.phase(), fw::RunScene::Phase::CLEAR);
    }
    // One host tick with the hero kept unhurt and any level-up taken at once.
    void step(fw::RunScene& s) {
        // Renewed before each tick, since the time runs down; one second far outlasts the single
        // tick that follows.
        if (fw::Player* p = s.player()) p->invuln_left = 1.0;
        // Taking a choice can lead straight to another level-up, so this loops until the state
        // changes or no choices are left. Always taking the first keeps runs repeatable.
        while (game().state() == fw::Game::State::LEVELUP && game().choices.size() > 0)
            game().pick_levelup(game().choices.at(0));
        s.tick(DT);
    }
    void ticks(fw::RunScene& s, int n) {
        for (int i = 0; i < n; ++i) step(s);
    }

    fs::path user;
    std::unique_ptr<fw::App> app;
};

TEST_F(RunSceneTest, StartUpBuildsTheWorldAndStartsASoloRunOfTheSelectedHero) {
    // No arguments are passed to open() below, so the hero has to come from this saved value.
    app->save().set_value("selected_hero", fw::Var("fox"));
    std::vector<std::string> seen;
    // The handlers are connected before the scene opens because these events fire while it starts
    // up; connected later, they would miss them.
    app->events().stage_started.connect([&](int64_t i) { seen.push_back("started:" + std::to_string(i)); });
    app->events().stage_intro.connect(
        [&](int64_t i, const std::string&) { seen.push_back("intro:" + std::to_string(i)); });
    app->events().music_request.connect([&](const std::string& m) { seen.push_back("music:" + m); });

    fw::RunScene* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(game().state(), fw::Game::State::RUN);
    EXPECT_EQ(game().hero_id, "fox");
    EXPECT_EQ(game().mode, "solo");
    EXPECT_NE(game().run_seed, 0);
    EXPECT_EQ(game().world(), s);
    // Comparing the whole list pins the order as well as the events, and shows that each came
    // exactly once.
    EXPECT_EQ(seen, (std::vector<std::string>{"started:1", "intro:1", "music:run"}));

    EXPECT_EQ(s->layer_names(), (std::vector<std::string>{"ground", "entities", "proj", "fx"}));
    ASSERT_NE(s->camera(), nullptr);
    EXPECT_TRUE(s->camera()->is_current());
    ASSERT_NE(s->overlay(), nullptr);
    EXPECT_EQ(s->overlay()->process_mode(), fw::Node::ProcessMode::ALWAYS);

    // The hero stands in the entities layer; its weapons are in the run's loadout.
    fw::Player* p = s->player();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_parent()->name(), "entities");
    EXPECT_EQ(game().player(), p);
    ASSERT_FALSE(p->weapons.empty());
    for (const auto& [id, w] : p->weapons) EXPECT_EQ(game().weapons.get(id).as_int(), 1) << id;

    // Enemy and boss ids in one sorted list.
    const auto& ids = s->def_ids();
    ASSERT_FALSE(ids.empty());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // The index is the position in the sorted id list, so adding or removing a definition shifts
    // the numbers of those after it. An unknown id gives -1.
    EXPECT_EQ(s->def_index("grumble"), std::find(ids.begin(), ids.end(), "grumble") - ids.begin());
    EXPECT_GE(s->def_index("brambleking"), 0);
    EXPECT_EQ(s->def_index("nobody"), -1);
}

TEST_F(RunSceneTest, ArgumentsStartARunAndARunInProgressGoesOn) {
    // Named hero: a new run with the given mode, seed and map.
    open(fw::Var::dict({{"hero_id", "fox"}, {"seed", 77}, {"map_id", "meadow"}}))->queue_free();
    // queue_free() only marks the scene, and the flush deletes it. The run itself lives in the
    // App's Game, so it outlasts the scene and is still in progress when the next one opens.
    app->tree().flush();
    EXPECT_EQ(game().hero_id, "fox");
    EXPECT_EQ(game().run_seed, 77);
    EXPECT_EQ(game().map_id, "meadow");

    // No hero named while that run goes on: it is not restarted.
    game().score = 123;
    // The score of 123 is a marker: a restarted run would not keep it. Seed and map must likewise
    // stay as the first scene set them.
    fw::RunScene* s = open();
    EXPECT_EQ(game().run_seed, 77);
    EXPECT_EQ(game().score, 123);
    EXPECT_EQ(game().map_id, "meadow");
    EXPECT_NE(s->player(), nullptr);
}

TEST_F(RunSceneTest, ResumeReadsTheSnapshotOnlyWhenItIsAnObject) {
    struct Case {
        const char* file;  // null: no snapshot file
        int64_t seed;
        const char* hero;
    };
    // The arguments always ask for seed 5 and the hedgehog, while the one usable snapshot holds
    // seed 31 and the fox, so the result tells which source won. "[1, 2]" is valid JSON but an
    // array, and so falls back to the arguments just like broken text or no file.
    const Case cases[] = {
        {R"({"hero":"fox","mode":"solo","seed":31,"map":"meadow"})", 31, "fox"},
        {"[1, 2]", 5, "hedgehog"},
        {"not json", 5, "hedgehog"},
        {nullptr, 5, "hedgehog"},
    };
    for (const Case& c : cases) {
        // Clears what the previous case wrote; removing a file that does not exist is no error.
        fs::remove(user / fw::RunScene::SNAP_PATH);
        if (c.file) {
            ASSERT_TRUE(app->files().write_user(fw::RunScene::SNAP_PATH, c.file));
        }
        fw::RunScene* s = open(fw::Var::dict({{"resume", true}, {"hero", "hedgehog"}, {"seed", 5}}));
        EXPECT_EQ(game().run_seed, c.seed) << (c.file ? c.file : "none");
        EXPECT_EQ(game().hero_id, c.hero) << (c.file ? c.file : "none");
        // The scene goes, but its run stays in progress. The next case still gets a fresh run
        // because its arguments name a hero.
        s->queue_free();
        app->tree().flush();
    }
    EXPECT_FALSE(fw::RunScene::has_snapshot(app->files()));
    // Even an empty object counts as a snapshot here, so has_snapshot() does not promise that
    // there is a hero or seed to resume.
    ASSERT_TRUE(app->files().write_user(fw::RunScene::SNAP_PATH, "{}"));
    EXPECT_TRUE(fw::RunScene::has_snapshot(app->files()));
    fw::RunScene::clear_snapshot(app->files());
    EXPECT_FALSE(fw::RunScene::has_snapshot(app->files()));
}

TEST_F(RunSceneTest, TickRunsOnlyInARunWithALivingHero) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", "hedgehog"}, {"seed", 9}}));
    // This is the only tick of the test that may count. The later ones are refused for a pause, a
    // dead hero and an ended run, so the count stays at 1 and the run time at one DT.
    s->tick(DT);
    EXPECT_EQ(s->tick_count(), 1);
    EXPECT_NEAR(game().run_time, DT, 1e-12);
    EXPECT_NEAR(game().stage_time, DT, 1e-12);
    // The terrain follows the run in every state.
    EXPECT_NE(app->elevation().cur(), nullptr);

    game().pause();
    s->tick(DT);
    EXPECT_EQ(s->tick_count(), 1);
    game().resume();

    // Set directly, without take_damage(), so the run's state stays RUN and the hero's death alone
    // stops the tick.
    s->player()->dead = true;
    s->tick(DT);
    EXPECT_EQ(s->tick_count(), 1);
    s->player()->dead = false;

    game().end_run("quit");
    // With the terrain cleared by hand, finding it again after the tick proves that the tick put
    // it back, although the run has ended and no time was counted.
    app->elevation().clear();
    s->tick(DT);
    EXPECT_EQ(s->tick_count(), 1);
    EXPECT_NE(app->elevation().cur(), nullptr);
    EXPECT_NEAR(game().run_time, DT, 1e-12);
}

TEST_F(RunSceneTest, OneTickWorksInItsFixedOrder) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", "hedgehog"}, {"seed", 9}}));
    fw::Player* p = s->player();
    const fw::Vec2 at = p->position();
    // An enemy touching the hero, ready to bite; another struck by a bolt in
    // flight; an experience pickup under the hero's feet.
    const int32_t biter = s->spawn_enemy("grumble", at + fw::Vec2{2.0, 0.0});
    s->sim().enemies().find(biter)->contact_cd = 0.0;
    s->sim().enemies().find(biter)->hp = 1e6;  // outlives the hero's answering quills
    // At 150 units this enemy is too far off to bite, so the only contact event comes from the
    // first one.
    const fw::Vec2 far = at + fw::Vec2{150.0, 0.0};
    s->spawn_enemy("grumble", far);
    // The bolt starts on the enemy's own position, so it strikes within the same tick without
    // having to travel.
    s->fire_projectile(fw::Var::dict({{"pos", fw::Var::array({far.x, far.y})}, {"damage", 1.0}, {"life", 1.0}}));
    s->spawn_pickup("xp", at, 1.0, fw::Var::dict({{"mag", true}}));

    std::vector<std::string> order;
    app->events().player_damaged.connect([&](double, const std::string&) { order.push_back("contact"); });
    // The hedgehog's passive answers the bite with quills of its own; only
    // the bolt counts here.
    app->events().enemy_damaged.connect([&](int64_t, const fw::DamageInfo& info, double) {
        // Without this filter the quills' damage would add extra "projectile" entries and hide the
        // order being checked.
        if (info.source != "passive") order.push_back("projectile");
    });
    app->events().pickup_collected.connect([&](const std::string&, double, fw::Vec2) { order.push_back("pickup"); });
    s->tick(DT);
    // All three events fall within one tick. Moving a step of the tick, or letting one act twice,
    // changes this list.
    EXPECT_EQ(order, (std::vector<std::string>{"contact", "projectile", "pickup"}));
}

TEST_F(RunSceneTest, StageClearDespawnsWithoutRewardsAndDrawsPickupsIn) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", "hedgehog"}, {"seed", 9}}));
    // The pickup lies far from the hero, and both bolts are far off with 99 seconds to live.
    // Whatever changes about them at the clear is therefore the clear's doing, not collection or
    // expiry.
    s->spawn_pickup("xp", s->player_pos() + fw::Vec2{400.0, 0.0}, 1.0);
    s->fire_projectile(fw::Var::dict({{"pos", fw::Var::array({0.0, 900.0})}, {"hostile", true}, {"life", 99.0}}));
    s->fire_projectile(fw::Var::dict({{"pos", fw::Var::array({0.0, -900.0})}, {"life", 99.0}}));

    // The end of the stage: its timeline has run out; the miniboss falls.
    game().stage_time = s->director().stage()->duration;
    // With the clock at the stage's duration, this tick brings out the miniboss. Time alone does
    // not clear the stage, so the phase is still PLAY.
    step(*s);
    ASSERT_EQ(s->phase(), fw::RunScene::Phase::PLAY);
    ASSERT_GT(s->director().miniboss_id(), 0);
    // Killed before the kill handler is connected and before the counts are taken, so its own
    // reward and drops are not mistaken for something the clear gave.
    s->sim().kill(static_cast<int32_t>(s->director().miniboss_id()), "test");
    ASSERT_GT(s->enemy_count(), 0);

    int kills_seen = 0;
    app->events().enemy_killed.connect(
        [&](int64_t, const std::string&, fw::Vec2, const std::string&) { ++kills_seen; });
    std::vector<std::string> said;
    app->events().announce.connect([&](const std::string& t) { said.push_back(t); });
    int64_t cleared = 0;
    // The mode's scoring counts the clear itself; what follows must add nothing.
    int64_t score = -1;
    // The score is read inside the event, after the clear's own points are in. Anything added
    // later in the same tick, such as points for despawned enemies, would break the comparison
    // below.
    app->events().stage_cleared.connect([&](int64_t i) {
        cleared = i;
        score = game().score;
    });
    const int64_t kills = game().kills;
    const size_t picks = s->picks().size();
    step(*s);

    ASSERT_EQ(s->phase(), fw::RunScene::Phase::CLEAR);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(said, (std::vector<std::string>{"Stage clear!"}));
    EXPECT_EQ(s->enemy_count(), 0);
    EXPECT_EQ(kills_seen, 0);
    EXPECT_EQ(game().kills, kills);
    EXPECT_EQ(game().score, score);
    // The same number of pickups means that the despawned enemies dropped nothing; the one 400
    // units away must now be drawn in too.
    ASSERT_EQ(s->picks().size(), picks);
    for (const fw::Pick& pk : s->picks()) EXPECT_TRUE(pk.mag);
    // Two bolts were in flight: the clear removes the hostile one and leaves the hero's.
    ASSERT_EQ(s->projs().size(), 1u);
    EXPECT_FALSE(s->projs()[0].hostile);

    // During the clear nothing new enters.
    const double t0 = game().stage_time;
    // One second, well inside the three-second clear, so the stage number must not change. The
    // stage clock goes on running all the same.
    ticks(*s, 60);
    EXPECT_EQ(s->enemy_count(), 0);
    EXPECT_GT(game().stage_time, t0);
    EXPECT_EQ(game().stage, 1);
}

TEST_F(RunSceneTest, ClearedStagesHealOnEntryAndTheFifthWins) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", "hedgehog"}, {"seed", 12}}));
    fw::Player* p = s->player();
    // Stage 1 starts at full health: no heal is owed there.
    EXPECT_DOUBLE_EQ(p->hp, p->max_hp);
    std::vector<int64_t> intros;
    app->events().stage_intro.connect([&](int64_t i, const std::string&) { intros.push_back(i); });

    std::vector<double> heals;
    app->events().player_healed.connect([&](double amount) { heals.push_back(amount); });
    // Covers the stages that lead to another one; the last is cleared separately below because it
    // ends the run instead.
    for (int64_t stage = 1; stage < fw::Game::STAGE_COUNT; ++stage) {
        reach_clear(*s);
        // 170 ticks are about 2.83 seconds, just short of the clear's three, so the stage must
        // still be the old one.
        ticks(*s, 170);
        EXPECT_EQ(game().stage, stage) << "the clear lasts three seconds";
        // Nothing else may heal in the tick that enters the next stage.
        int n = 0;
        // The remaining ticks are taken one by one to catch the one that enters the next stage.
        // The limit of 20 reaches 190 ticks in all, past the 180 that make three seconds.
        while (game().stage == stage && n++ < 20) {
            s->picks().clear();
            // Low health leaves room for the whole heal; near full health it could be cut off at
            // the maximum. With a maximum of 100, the expected heal would be 30.
            p->hp = 10.0;
            // Emptied before each tick, so after the loop the list holds only the heals of the
            // tick that changed the stage.
            heals.clear();
            step(*s);
        }
        ASSERT_EQ(game().stage, stage + 1);
        EXPECT_EQ(s->phase(), fw::RunScene::Phase::PLAY);
        EXPECT_EQ(heals, (std::vector<double>{0.3 * p->max_hp})) << "entering stage " << stage + 1;
    }
    EXPECT_EQ(intros, (std::vector<int64_t>{2, 3, 4, 5}));

    // Planted so that its absence after the win shows that winning removes the snapshot.
    ASSERT_TRUE(app->files().write_user(fw::RunScene::SNAP_PATH, "{}"));
    // A mode's scoring formula replaces the run's own points at the end; with
    // no mode active the bonus itself shows in the result.
    app->modes().active = fw::Var::dict();
    int64_t score = -1;
    app->events().stage_cleared.connect([&](int64_t) { score = game().score; });
    reach_clear(*s);
    // As between stages, the run is still on after 2.83 seconds of the last clear; the next 20
    // ticks carry it past three seconds and into the win.
    ticks(*s, 170);
    EXPECT_EQ(game().state(), fw::Game::State::RUN);
    ticks(*s, 20);
    EXPECT_EQ(game().state(), fw::Game::State::ENDED);
    EXPECT_TRUE(s->ended());
    EXPECT_EQ(game().last_result().get("outcome").as_string(), "win");
    // The score was captured when the clear was announced, so the difference is exactly the
    // winning bonus of 2000.
    EXPECT_EQ(game().score, score + 2000);
    EXPECT_EQ(game().last_result().get("score").as_int(), score + 2000);
    EXPECT_FALSE(fw::RunScene::has_snapshot(app->files()));
    const int64_t done = s->tick_count();
    // Ticks after the end are accepted but not counted, so a host that keeps ticking does no harm
    // to the count.
    ticks(*s, 10);
    EXPECT_EQ(s->tick_count(), done);
}

TEST_F(RunSceneTest, DeathEndsASoloRun) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", "hedgehog"}, {"seed", 3}}));
    fw::Player* p = s->player();
    // Marks a large number of revives as used. The test still allows for a hero who waits for a
    // decision, and both paths must end in the same result.
    p->revives_used = 1000;
    fw::DamageInfo hit;
    hit.amount = 1e9;
    hit.source = "test";
    for (int i = 0; i < 10 && !p->dead; ++i) {
        // Both protection timers are reset before each hit, or a hit could be ignored after the
        // one before it. Up to ten hits allow for a first one that does not kill.
        p->iframes_left = p->invuln_left = 0.0;
        p->take_damage(hit);
    }
    ASSERT_TRUE(p->dead);
    if (p->awaiting_revive) {
        // Waiting for the revive decision: the run is still on, the world stands.
        EXPECT_EQ(game().state(), fw::Game::State::RUN);
        const int64_t before = s->tick_count();
        // The hero is dead although the run's state is RUN, so this tick must not count; the run
        // ends only when the revive is declined.
        s->tick(DT);
        EXPECT_EQ(s->tick_count(), before);
        p->decline_revive();
    }
    EXPECT_EQ(game().state(), fw::Game::State::ENDED);
    EXPECT_EQ(game().last_result().get("outcome").as_string(), "death");
}

TEST_F(RunSceneTest, CameraGlidesJumpsAndShowsTheEffectsShake) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", "hedgehog"}, {"seed", 3}}));
    fw::Camera2D* cam = s->camera();
    fw::Player* p = s->player();
    const fw::Vec2 start = cam->position();
    p->set_position(start + fw::Vec2{100.0, 0.0});
    s->frame(DT);
    // Smoothing by an exponential of the time step: at 1/60 s, k is 1 - e^-0.2, about 0.181, so
    // the camera covers some 18 of the 100 units in one frame.
    const double k = 1.0 - std::exp(-12.0 * DT);
    EXPECT_NEAR(cam->position().x, start.x + 100.0 * k, 1e-9);
    // The camera stands about 18 units along, so the hero is now some 382 away. At that distance
    // it jumps, and the position must match exactly rather than nearly.
    p->set_position(start + fw::Vec2{400.0, 0.0});
    s->frame(DT);
    EXPECT_EQ(cam->position(), p->position());

    app->fx().shake(5.0, 0.5);
    // The whole tree's frame runs here, not just the scene's, so the camera's shake is compared
    // after the effects and the scene have both had their frame.
    app->tree().frame(DT, DT);
    EXPECT_EQ(cam->shake(), app->fx().shake_offset());
    EXPECT_NE(cam->shake(), fw::Vec2{});

    // The view is the viewport's size, shrunk by zoom, around the camera:
    // the random shake is left out, what else the offset holds counts.
    cam->set_zoom({2.0, 2.0});
    // At zoom 2 the view covers half the viewport's width. A shake is still active, yet the middle
    // must fall on the camera's own position.
    const fw::Rect2 v = s->view_rect();
    EXPECT_DOUBLE_EQ(v.size.x, cam->viewport_size().x / 2.0);
    EXPECT_DOUBLE_EQ(v.position.x + v.size.x / 2.0, cam->global_position().x);
    // Added to the present offset rather than replacing it, so the only difference between the two
    // views is the 30 units.
    cam->set_offset(cam->offset() + fw::Vec2{30.0, 0.0});
    EXPECT_DOUBLE_EQ(s->view_rect().position.x, v.position.x + 30.0);
}

TEST_F(RunSceneTest, LeavingDropsTheTerrainUnpausesAndForgetsTheWorld) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", "hedgehog"}, {"seed", 3}}));
    s->tick(DT);
    ASSERT_NE(app->elevation().cur(), nullptr);
    // Left paused on purpose: the check that the tree is not paused afterwards means something
    // only if leaving has a pause to lift.
    game().pause();
    s->queue_free();
    // The scene leaves the tree in this flush, so s must not be used from here on.
    app->tree().flush();
    EXPECT_EQ(app->elevation().cur(), nullptr);
    EXPECT_FALSE(app->tree().is_paused());
    EXPECT_EQ(game().world(), nullptr);
}

TEST_F(RunSceneTest, AppRequestsPauseAndAskForThePausePopup) {
    open(fw::Var::dict({{"hero", "hedgehog"}, {"seed", 3}}));
    // Found through the Game, as code that holds no pointer to the scene would reach it.
    auto* s = dynamic_cast<fw::RunScene*>(game().world());
    ASSERT_NE(s, nullptr);
    std::string popup;
    app->events().popup_requested.connect([&](const std::string& k, const fw::Var&) { popup = k; });
    s->on_back_request();
    EXPECT_EQ(popup, "pause");
    s->on_app_paused();
    EXPECT_EQ(game().state(), fw::Game::State::PAUSED);
    // Emptied so that a second request would show. Once the game is paused, going back must not
    // ask for the popup again.
    popup.clear();
    s->on_back_request();
    EXPECT_EQ(popup, "");
}

// What a lockstep run leaves behind, for comparing two runs.
std::string fingerprint(fw::App& a, fw::RunScene& s) {
    const fw::Game& g = a.game();
    // Totals come first, then the place of each enemy and pickup in stored order, then health and
    // tick count. Two runs match only if their lists are in the same order too.
    std::string out = fw::format("%lld %lld %lld %lld %lld %d|", static_cast<long long>(g.score),
                                 static_cast<long long>(g.kills), static_cast<long long>(g.xp),
                                 static_cast<long long>(g.seeds), static_cast<long long>(g.level), s.enemy_count());
    // Six decimals bring out small drifts in movement long before they change a kill or a score.
    s.enemies().for_each([&](const fw::EnemyState& e) { out += fw::format("%d:%.6f,%.6f;", e.id, e.pos.x, e.pos.y); });
    for (const fw::Pick& pk : s.picks()) out += fw::format("%.6f,%.6f;", pk.pos.x, pk.pos.y);
    // A missing hero is written as -1, so it cannot be confused with one at zero health.
    out += fw::format("|%.6f|%lld", s.player() ? s.player()->hp : -1.0, static_cast<long long>(s.tick_count()));
    return out;
}

TEST_F(RunSceneTest, TheSameSeedGivesTheSameRunInLockstep) {
    // Each call builds its own App in its own folder and returns plain text, so nothing of the run
    // outlives the call and no save carries over to the next.
    auto play = [](const fs::path& dir, int64_t seed) {
        auto a = make_app(dir);
        // Starts the run through the navigation event, not open(), so the path a screen change
        // takes is covered as well.
        a->events().navigate.emit("run", fw::Var::dict({{"hero", "hedgehog"}, {"seed", seed}}));
        a->run(900);
        auto* s = dynamic_cast<fw::RunScene*>(a->game().world());
        return s ? fingerprint(*a, *s) : std::string("no run scene");
    };
    // The fixture's App is dropped first, so only one App exists at any time during the
    // comparison.
    app.reset();
    const std::string first = play(user / "a", 555);
    const std::string second = play(user / "b", 555);
    const std::string other = play(user / "c", 556);
    // Two runs that both failed to open would compare equal, so the placeholder text is ruled out
    // first.
    EXPECT_NE(first, "no run scene");
    EXPECT_EQ(first, second);
    // A neighbouring seed must differ; otherwise a fingerprint that ignored the run would pass the
    // equality check.
    EXPECT_NE(first, other);
}

}  // namespace
