/*
 * Runs the spawn director inside a small simulated world and checks which enemies it brings out,
 * when, and with what flags and health. Stages come from the definitions a test registers or, when
 * none fits, from generated defaults; load_stage turns one into a sorted event list that world
 * ticks then play at 60 per second. Spawns are seen through the enemy_spawned event, which fills
 * two parallel lists of definition names and ids. Most timeline tests set the base rate to zero,
 * so that the steady trickle does not mix with the events under test.
 */
#include "core/spawn_director.hpp"

#include <gtest/gtest.h>

#include "enemy_sim_fixture.hpp"

namespace fw::testing {
namespace {

// Each test gets a fixed cast: grumble and puff of the normal tier, one elite, one miniboss and
// one boss.
class SpawnDirectorTest : public EnemyWorldTest {
protected:
    SpawnDirectorTest() {
        enemy("grumble", Var::dict({{"hp", 10}, {"weight", 3.0}}));
        // The minimum stage keeps puff out of random picks on stages 1 and 2, so there a normal
        // pick can only be grumble.
        enemy("puff", Var::dict({{"hp", 6}, {"min_stage", 3}}));
        enemy("brute", Var::dict({{"tier", "elite"}, {"hp", 100}}));
        enemy("warden", Var::dict({{"tier", "miniboss"}, {"hp", 400}}));
        boss("king", Var::dict({{"hp", 1000}}));
        world->sim.set_player({{0, 0}, false});
        spawned.clear();
        // The listener hangs on the fixture's events, not on the world, so it keeps recording when
        // a test replaces the world.
        events.enemy_spawned.connect([this](int64_t id, const std::string& def, Vec2) {
            spawned.push_back(def);
            ids.push_back(id);
        });
    }
    // Looked up through world on each call, because the replay test replaces the world and a
    // stored reference would dangle.
    SpawnDirector& dir() { return world->director; }
    void kill_all() {
        // Walks a copy of the ids, since killing may change the list it came from.
        for (int32_t id : std::vector<int32_t>(world->enemies().ids())) world->sim.kill(id, "test");
    }
    // Builds one timeline entry. The three named fields overwrite the same keys in extra, and an
    // empty enemy leaves the choice to the director.
    static Var ev(double t, const char* type, const char* enemy = "", Var extra = Var::dict()) {
        extra["t"] = t;
        extra["type"] = type;
        extra["enemy"] = enemy;
        return extra;
    }

    std::vector<std::string> spawned;
    std::vector<int64_t> ids;
};

TEST_F(SpawnDirectorTest, DefaultStagesFollowTheIndex) {
    struct Row {
        int64_t i;
        double difficulty, base_rate;
        int64_t cap, first_wave, last_wave;
    };
    // The rows are linear in the index: difficulty is 1 + 0.45 * (i - 1), the base rate 1.4 + 0.3
    // * i, the cap 150 + 50 * i and the first wave 10 + 3 * i. For stage 3 that gives 1.9, 2.3,
    // 300 and 19. The last wave is 14 larger than the first.
    for (const Row& r : {Row{1, 1.0, 1.7, 200, 13, 27}, Row{3, 1.9, 2.3, 300, 19, 33}, Row{5, 2.8, 2.9, 400, 25, 39}}) {
        auto st = SpawnDirector::default_stage(r.i, "meadow");
        EXPECT_EQ(st->id, "gen_" + std::to_string(r.i));
        EXPECT_NEAR(st->difficulty, r.difficulty, 1e-12);
        EXPECT_NEAR(st->spawn_budget.get("base_rate").as_real(), r.base_rate, 1e-12);
        EXPECT_EQ(st->spawn_budget.get("cap").as_int(), r.cap);
        EXPECT_EQ(st->timeline.at(0).get("count").as_int(), r.first_wave);
        EXPECT_EQ(st->timeline.at(7).get("count").as_int(), r.last_wave);
        EXPECT_DOUBLE_EQ(st->timeline.at(7).get("t").as_real(), 116.0);
    }
    // Loaded: the elite at 100, the miniboss at 108 and, on stage 5, the boss at 144.
    dir().load_stage(5, "nowhere");
    // Eight generated waves and three added events. The added ones are sorted in by time, at
    // entries 6, 8 and 10, not put at the end.
    ASSERT_EQ(dir().events().size(), 11u);
    EXPECT_EQ(dir().events()[6].get("type").as_string(), "elite");
    EXPECT_DOUBLE_EQ(dir().events()[8].get("t").as_real(), 108.0);
    EXPECT_EQ(dir().events()[8].get("type").as_string(), "miniboss");
    EXPECT_DOUBLE_EQ(dir().events()[10].get("t").as_real(), 144.0);
    EXPECT_TRUE(dir().needs_boss());
    // The last term is 0.2 for each point of difficulty above 1: stage 5 has 2.8, which gives 0.36
    // and 2.36 in all.
    EXPECT_NEAR(dir().damage_mult(), 1.0 + 1.0 + 0.2 * 1.8, 1e-12);
}

TEST_F(SpawnDirectorTest, StageLookupPrefersTheMapThenAnyMap) {
    stage(Var::dict({{"id", "shore_2"}, {"index", 2}, {"biome", "shore"}}));
    // The biome is grass, so only the id ties this stage to the map name meadow.
    stage(Var::dict({{"id", "meadow_2"}, {"index", 2}, {"biome", "grass"}}));
    dir().load_stage(2, "meadow");
    EXPECT_EQ(dir().stage()->id, "meadow_2");
    dir().load_stage(2, "shore");
    EXPECT_EQ(dir().stage()->id, "shore_2");
    dir().load_stage(2, "frost");
    // No stage 2 belongs to frost, so any stage of that index will do, and the one registered
    // first is taken.
    EXPECT_EQ(dir().stage()->id, "shore_2");
    dir().load_stage(3, "frost");
    // No stage has index 3, and a stage of another index is not borrowed; a default is generated.
    EXPECT_EQ(dir().stage()->id, "gen_3");
}

TEST_F(SpawnDirectorTest, BossRulesDependOnTheStageAndItsTimeline) {
    struct Case {
        int64_t index;
        const char* boss;
        bool boss_event;
        bool needs_boss;
        int boss_events;
    };
    const Case cases[] = {
        {3, "king", false, false, 0},  // a named boss without an event is not waited for
        {3, "", true, false, 1},       // an event without a named boss spawns but does not hold the stage
        {5, "king", false, true, 1},   // the last stage always gets its boss
        {3, "king", true, true, 1},
    };
    for (const Case& c : cases) {
        // The cases share the id s, so the previous stage has to go before the next is registered.
        data->defs["stages"].clear();
        Var timeline = Var::array();
        if (c.boss_event) timeline.push_back(ev(10, "boss", "king"));
        stage(Var::dict(
            {{"id", "s"}, {"index", c.index}, {"duration", 100.0}, {"boss", c.boss}, {"timeline", timeline}}));
        dir().load_stage(c.index, "");
        int n = 0;
        for (const Var& e : dir().events())
            if (e.get("type").as_string() == "boss") {
                ++n;
                if (!c.boss_event) {
                    // Reached only by the stage 5 case, whose boss the director adds itself, at 80
                    // of the stage's 100 seconds.
                    EXPECT_DOUBLE_EQ(e.get("t").as_real(), 80.0);
                }
            }
        EXPECT_EQ(dir().needs_boss(), c.needs_boss) << c.index << c.boss;
        EXPECT_EQ(n, c.boss_events) << c.index << c.boss;
    }
}

TEST_F(SpawnDirectorTest, StageEndsAfterItsDurationOnceTheMinibossDied) {
    // The miniboss is due at 3 seconds, after the duration of 2, so the stage has to wait for an
    // enemy that has not appeared yet.
    stage(Var::dict({{"id", "s"},
                     {"index", 1},
                     {"duration", 2.0},
                     {"spawn_budget", Var::dict({{"base_rate", 0.0}, {"per_second_growth", 0.0}})},
                     {"timeline", Var::array({ev(3.0, "miniboss", "warden")})}}));
    dir().load_stage(1, "");
    std::vector<std::string> said;
    events.announce.connect([&](const std::string& s) { said.push_back(s); });
    ticks(150);  // 2.5 s: past the duration, the miniboss not yet out
    EXPECT_FALSE(dir().stage_over());
    // 190 ticks in all, about 3.17 seconds, so the event at 3 seconds has just fired.
    ticks(40);
    ASSERT_GT(dir().miniboss_id(), 0);
    EXPECT_EQ(said, (std::vector<std::string>{"ANNOUNCE_MINIBOSS"}));
    EXPECT_TRUE(world->enemies().find(static_cast<int32_t>(dir().miniboss_id()))->is_miniboss());
    EXPECT_FALSE(dir().stage_over());
    int defeated = 0;
    events.miniboss_defeated.connect([&](const std::string&) { ++defeated; });
    kill_all();
    // Read without another tick: the miniboss's death alone is enough to end the stage.
    EXPECT_TRUE(dir().stage_over());
    EXPECT_EQ(defeated, 1);
}

TEST_F(SpawnDirectorTest, TimelineEventsSpawnWithTheirMultipliers) {
    stage(Var::dict(
        {{"id", "s"},
         {"index", 2},
         {"difficulty", 2.0},
         {"duration", 100.0},
         {"spawn_budget", Var::dict({{"base_rate", 0.0}, {"per_second_growth", 0.0}})},
         {"timeline",
          Var::array({ev(0, "elite", "grumble"), ev(0, "boss", "puff"),
                      ev(0, "spawn", "", Var::dict({{"count", 2}, {"params", Var::dict({{"speed_mul", 0.5}})}})),
                      ev(0, "miniboss", "grumble", Var::dict({{"params", Var::dict({{"hp_scale", 2.0}})}}))})}}));
    dir().load_stage(2, "");
    // All four events are due at 0 and fire in this one tick in timeline order, so ids holds the
    // elite, the boss, the two plain spawns and the miniboss.
    world->tick(*game);
    const double m = dir().hp_mult();
    ASSERT_EQ(ids.size(), 5u);
    auto& e = *world->enemies().find(static_cast<int32_t>(ids[0]));
    EXPECT_EQ(e.flags, EnemyState::FLAG_ELITE);
    // Base health 10, times 3 for an elite, times the stage's own multiplier. The grumble is of
    // the normal tier; the event type makes it elite.
    EXPECT_NEAR(e.max_hp, 10 * 3 * m, 1e-9);
    auto& b = *world->enemies().find(static_cast<int32_t>(ids[1]));
    EXPECT_EQ(b.flags, EnemyState::FLAG_BOSS);
    // A boss gets 25 times its base of 6. Naming puff works on stage 2 although its minimum stage
    // is 3.
    EXPECT_NEAR(b.max_hp, 6 * 25 * m, 1e-9);
    EXPECT_EQ(dir().boss_id(), ids[1]);
    for (int k : {2, 3}) {
        auto& s = *world->enemies().find(static_cast<int32_t>(ids[k]));
        EXPECT_DOUBLE_EQ(s.speed_mul, 0.5);
        EXPECT_EQ(s.def->tier, "normal");
    }
    auto& mb = *world->enemies().find(static_cast<int32_t>(ids[4]));
    // Both factors apply: the event's hp_scale of 2 and the miniboss's own 10, on a base of 10.
    EXPECT_NEAR(mb.max_hp, 10 * 2 * 10 * m, 1e-9);
    EXPECT_EQ(mb.flags, EnemyState::FLAG_MINIBOSS);
}

TEST_F(SpawnDirectorTest, WavesSpawnAtTheirInterval) {
    stage(Var::dict({{"id", "s"},
                     {"index", 1},
                     {"spawn_budget", Var::dict({{"base_rate", 0.0}, {"per_second_growth", 0.0}})},
                     {"timeline", Var::array({ev(0, "wave", "", Var::dict({{"count", 4}, {"interval", 0.5}}))})}}));
    dir().load_stage(1, "");
    ticks(1);
    EXPECT_EQ(spawned.size(), 1u);
    // 46 ticks are about 0.77 seconds: the spawns at 0 and 0.5 are out, the third is due at 1.0.
    ticks(45);
    EXPECT_EQ(spawned.size(), 2u);
    ticks(120);
    EXPECT_EQ(spawned.size(), 4u);
    // The wave is dropped once its fourth spawn is out, so finished waves do not pile up.
    EXPECT_TRUE(dir().waves().empty());
    // One pick for the whole wave, from the normal tier of stage 1.
    EXPECT_EQ(std::count(spawned.begin(), spawned.end(), spawned[0]), 4);
    EXPECT_EQ(spawned[0], "grumble");
}

TEST_F(SpawnDirectorTest, TrickleGrowsUnderTheCapWithoutPilingUp) {
    stage(Var::dict({{"id", "s"},
                     {"index", 1},
                     {"spawn_budget", Var::dict({{"base_rate", 30.0}, {"per_second_growth", 0.0}, {"cap", 5}})}}));
    dir().load_stage(1, "");
    ticks(600);  // ten seconds held at the cap
    EXPECT_EQ(world->sim.count(), 5);
    // The spawn credit must stay at one or below while the cap blocks it; otherwise ten seconds of
    // credit would burst out after the kill.
    EXPECT_LE(dir().acc(), 1.0);
    kill_all();
    ticks(1);  // nothing saved up while full: at most one spawn
    EXPECT_LE(world->sim.count(), 1);
    // Half a second at this rate is enough to fill the field to 5 again.
    ticks(30);
    EXPECT_EQ(world->sim.count(), 5);
}

TEST_F(SpawnDirectorTest, TrickleCapOfCompetitiveRunsIgnoresTheDevice) {
    const int low_device = 180;
    // A second director beside the world's own, given the device limit by address; the others in
    // this file run on the world's.
    SpawnDirector low(*game, *data, events, nullptr, &low_device);
    low.load_stage(5, "");  // stage cap 400
    // The smaller of the stage's 400 and the device's 180 applies.
    EXPECT_EQ(low.trickle_cap(), 180);
    game->start_run("fox", "daily", 3);
    // A daily run gets the same 250 on any device, here above the device limit and below the stage
    // cap.
    EXPECT_EQ(low.trickle_cap(), 250);
    game->start_run("fox", "solo", 3);
    low.load_stage(1, "");
    EXPECT_EQ(low.trickle_cap(), 180);
}

TEST_F(SpawnDirectorTest, TimedElitesBecomeChampionsAtLeastEverySixth) {
    dir().load_stage(1, "");
    int64_t streak = 0, longest = 0, elites = 0;
    // Stops at twelve elites; the bound of 900 simulated seconds only keeps a failing run from
    // looping on.
    for (int i = 0; i < 900 * 60 && elites < 12; ++i) {
        const int64_t before = dir().elites_spawned(), champs = dir().champions_spawned();
        game->stage_time = 0.0;  // keep the stage going
        world->tick(*game);
        kill_all();
        // Most ticks bring no timed elite and must not touch the streak.
        if (dir().elites_spawned() == before) continue;
        ++elites;
        streak = dir().champions_spawned() > champs ? 0 : streak + 1;
        longest = std::max(longest, streak);
    }
    EXPECT_EQ(elites, 12);
    // Five plain elites in a row are the most allowed, so the sixth is a champion at the latest.
    EXPECT_LE(longest, 5);
    EXPECT_GT(dir().champions_spawned(), 0);
    // The guarantee alone would not stop every elite from being a champion; this shows that plain
    // ones still occur.
    EXPECT_LT(dir().champions_spawned(), 12);
}

TEST_F(SpawnDirectorTest, TimedEliteSpawnsForcedWithAffixFlags) {
    class OneAffix : public EliteHooks {
    public:
        int affix_count() const override { return 1; }
        // The affix is stored plus one from bit 4 up: affix 0 gives 16, and a champion adds 128.
        // Reading it back with affix() gives 0 again.
        int flags_for(int a, bool champion) const override {
            return EnemyState::FLAG_ELITE | ((a + 1) << 4) | (champion ? 128 : 0);
        }
        void on_spawn(EnemyState&, WorldAPI&) override { ++spawns; }
        int spawns = 0;
    } hooks;
    // The director and the simulation each hold their own pointer to the hooks, so both have to be
    // set.
    dir().set_elites(&hooks);
    world->sim.set_elites(&hooks);
    dir().load_stage(1, "");
    // Fills the field to the enemy cap, so the elite can appear only if its spawn is forced past
    // that cap.
    for (int i = 0; i < Game::ENEMY_CAP; ++i) world->sim.spawn("grumble", {0, 300});
    game->stage_time = 0.0;
    for (int i = 0; i < 40 * 60 && dir().elites_spawned() == 0; ++i) world->tick(*game);
    ASSERT_EQ(dir().elites_spawned(), 1);
    // The loop stops right after the tick that brought the elite, so the last recorded id is taken
    // to be its.
    const EnemyState& e = *world->enemies().find(static_cast<int32_t>(ids.back()));
    EXPECT_EQ(e.affix(), 0);
    EXPECT_TRUE(e.is_elite());
    EXPECT_EQ(hooks.spawns, 1);
    // The base is grumble's 10, not the 100 of brute, and the factor is 8 for a champion or 3 for
    // a plain elite.
    EXPECT_NEAR(e.max_hp, 10 * (e.is_champion() ? 8 : 3) * dir().hp_mult(), 0.1);
}

TEST_F(SpawnDirectorTest, BossAnnouncedOncePerEnemyId) {
    // A boss brain that announces its own appearance and defeat first.
    class Brain : public EnemyBehavior {
    public:
        Brain(Events& e, SpawnDirector& d) : ev(e), dir(d) {}
        void init(EnemyState& st, WorldAPI&) override {
            // A claim succeeds once per enemy id. The brain claims while the boss is being set up,
            // so only one of the two parties emits the event.
            if (dir.announcements().claim_spawn(st.id)) ev.boss_spawned.emit(st.def->id, st.id);
        }
        void on_death(EnemyState& st, WorldAPI&) override {
            if (dir.announcements().claim_defeat(st.id)) ev.boss_defeated.emit(st.def->id);
        }
        Events& ev;
        SpawnDirector& dir;
    };
    class Brains : public EnemyBehaviors {
    public:
        explicit Brains(std::shared_ptr<EnemyBehavior> b) : brain(std::move(b)) {}
        std::shared_ptr<EnemyBehavior> get_behavior(const std::string& name) override {
            return name == "boss" ? brain : nullptr;
        }
        std::shared_ptr<EnemyBehavior> brain;
    } brains(std::make_shared<Brain>(events, dir()));
    world->sim.set_behaviors(&brains);
    boss("oracle", Var::dict({{"hp", 500}, {"behavior", "boss"}}));
    // The event names no enemy, so the boss named by the stage is used.
    stage(Var::dict({{"id", "s"}, {"index", 5}, {"boss", "oracle"}, {"timeline", Var::array({ev(0, "boss")})}}));
    dir().load_stage(5, "");
    int appeared = 0, defeated = 0;
    events.boss_spawned.connect([&](const std::string& def, int64_t) {
        EXPECT_EQ(def, "oracle");
        ++appeared;
    });
    events.boss_defeated.connect([&](const std::string&) { ++defeated; });
    ticks(1);
    kill_all();
    EXPECT_EQ(appeared, 1);
    EXPECT_EQ(defeated, 1);
    EXPECT_TRUE(dir().boss_dead());
}

TEST_F(SpawnDirectorTest, SameSeedReplaysTheSameStage) {
    auto play = [&](int64_t seed) {
        game->start_run("fox", "solo", seed);
        // A fresh world after start_run, so no enemies, waves or counters carry over from the
        // previous play.
        world = std::make_unique<SimWorld>(*game, *data, events, elevation, global_rng);
        // The new world does not have the player the constructor placed in the old one.
        world->sim.set_player({{0, 0}, false});
        dir().load_stage(3, "");
        spawned.clear();
        std::vector<std::pair<std::string, Vec2>> out;
        auto c = events.enemy_spawned.connect([&](int64_t, const std::string& d, Vec2 p) { out.emplace_back(d, p); });
        for (int i = 0; i < 60 * 40; ++i) {
            world->tick(*game);
            // Clearing the field every 1.5 seconds leaves room for new spawns and brings kills
            // into the comparison.
            if (i % 90 == 0) kill_all();
        }
        // The listener writes to the local list by reference, so it must be gone before play
        // returns.
        c.disconnect();
        return std::make_pair(out, game->score);
    };
    auto a = play(11);
    auto b = play(11);
    // Guards the comparison below: two empty or very short runs would also be equal.
    ASSERT_GT(a.first.size(), 50u);
    EXPECT_EQ(a, b);
    // A different seed must change the spawns, which shows that the seed is really used.
    EXPECT_NE(a.first, play(12).first);
}

}  // namespace
}  // namespace fw::testing
