/*
 * Follows trinket hooks from the script path that selects them to the healing, damage and slowing
 * they cause, then checks the packaged trinket records. The fixture makes a hook through the
 * factory and attaches it to a run's game, events and tree; emitted kills and hurts, or passing
 * frames, then set it off. Results are read back from the call list of the fake hero and the lists
 * of the recording world. Hero and world are handed to the game late in some tests, because hooks
 * must cope with their absence. The last test plays the packaged evolutions through a real Game.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "contracts/world_api.hpp"
#include "core/run_rules_fixture.hpp"
#include "support/test_folder.hpp"
#include "trinkets/trinket_factory.hpp"
#include "trinkets/trinket_hooks.hpp"

namespace fw {
namespace {

TEST(TrinketHooks, ScriptPathsNameTheirKind) {
    auto stats = StatBlock::create();
    // The folder and extension around a name are ignored, so "hooks/kill_nova.hook" means the same
    // as "kill_nova". An empty and an unknown path both give NONE, for which the factory returns
    // null.
    for (auto [path, kind] : {std::pair{"", TrinketHookKind::NONE},
                              {"wobble", TrinketHookKind::NONE},
                              {"kill_heal", TrinketHookKind::KILL_HEAL},
                              {"hooks/kill_nova.hook", TrinketHookKind::KILL_NOVA},
                              {"slow_aura", TrinketHookKind::SLOW_AURA},
                              {"thorns", TrinketHookKind::THORNS}}) {
        EXPECT_EQ(hook_kind_of(path), kind) << path;
        auto def = from_dict<TrinketDef>(Var::dict({{"id", "x"}, {"script_path", path}}));
        auto hook = TrinketFactory::make_hook(def, 3, stats);
        EXPECT_EQ(hook != nullptr, kind != TrinketHookKind::NONE) << path;
        if (hook) {
            EXPECT_EQ(hook->level, 3);
            EXPECT_EQ(hook->def, def);
            EXPECT_EQ(hook->stats, stats);
        }
    }
}

// A world that records the hits and statuses its enemies would take.
class RecordingWorld : public WorldAPI {
public:
    // Answers with the same two enemies whatever is asked, so one strike leaves two records. The
    // radius is kept to show how far the hook reached, and is mutable because the query is const.
    std::vector<int32_t> query_radius(Vec2, double radius, int) const override {
        last_radius = radius;
        return {7, 8};
    }
    double damage(int32_t id, const DamageInfo& info) override {
        hits.push_back(std::to_string(id) + ":" + std::to_string(static_cast<int>(info.amount)) + ":" + info.source);
        return info.amount;
    }
    // std::to_string writes six decimals, as in "7:slow:0.800000:0.400000", so the test builds its
    // expected text the same way.
    void apply_status(int32_t id, const std::string& status, double duration, double power) override {
        statuses.push_back(std::to_string(id) + ":" + status + ":" + std::to_string(duration) + ":" +
                           std::to_string(power));
    }
    mutable double last_radius = 0.0;
    std::vector<std::string> hits;
    std::vector<std::string> statuses;
};

class TrinketHookTest : public testing::RunRulesTest {
protected:
    // The caller owns the hook and must keep the pointer for as long as the hook is to react.
    std::unique_ptr<TrinketHook> hook(const char* script, int64_t level) {
        auto def = from_dict<TrinketDef>(Var::dict({{"id", "charm"}, {"script_path", script}}));
        auto h = TrinketFactory::make_hook(def, level, game->stats);
        h->attach(*game, events, tree);
        return h;
    }
    void kill(int n) {
        for (int i = 0; i < n; ++i) events.enemy_killed.emit(i, "slug", Vec2{}, "wand");
    }
    testing::FakeHero hero;
    RecordingWorld world;
};

TEST_F(TrinketHookTest, KillHealHealsEveryFewKillsWithAFloorOfEight) {
    game->set_hero(&hero, &hero);
    // Level 1 heals 2 on the 22nd kill, level 6 heals 12 on the 8th, and level 9 heals 18 but
    // still needs 8 kills.
    for (auto [level, kills] : {std::pair{1, 22}, {6, 8}, {9, 8}}) {
        hero.calls.clear();
        auto h = hook("kill_heal", level);
        // One kill short shows that the heal does not come early.
        kill(kills - 1);
        EXPECT_TRUE(hero.calls.empty()) << level;
        kill(1);
        EXPECT_EQ(hero.calls, (std::vector<std::string>{"heal:" + std::to_string(2 * level)})) << level;
    }

    // Without a hero the count goes on, and the first kill after it returns heals.
    game->set_hero(nullptr, nullptr);
    hero.calls.clear();
    auto h = hook("kill_heal", 6);
    // Ten kills pass the eight needed at level 6. The overdue heal is held back, and the eleventh
    // kill gives it once.
    kill(10);
    game->set_hero(&hero, &hero);
    kill(1);
    EXPECT_EQ(hero.calls, (std::vector<std::string>{"heal:12"}));
}

TEST_F(TrinketHookTest, NovaAndThornsStrikeEnemiesAroundTheHero) {
    auto nova = hook("kill_nova", 2);
    auto thorns = hook("thorns", 3);
    kill(25);  // neither hero nor world yet
    // With no hero to strike around and no world to strike in, the thorns must do nothing.
    events.player_damaged.emit(5.0, "slug");
    EXPECT_TRUE(world.hits.empty());

    game->set_hero(&hero, &hero);
    game->set_world(&world);
    kill(1);  // the count passed 20 meanwhile
    EXPECT_EQ(world.hits, (std::vector<std::string>{"7:20:trinket:charm", "8:20:trinket:charm"}));
    EXPECT_DOUBLE_EQ(world.last_radius, 86.0);
    // The strike put the count back to zero. Had it taken off just 20 of the 26 kills, the 6 left
    // over would have brought another strike after 14 more.
    kill(19);
    EXPECT_EQ(world.hits.size(), 2u);

    world.hits.clear();
    events.player_damaged.emit(5.0, "slug");
    EXPECT_EQ(world.hits, (std::vector<std::string>{"7:24:trinket:charm", "8:24:trinket:charm"}));
    EXPECT_DOUBLE_EQ(world.last_radius, 58.0);
    // The world belongs to this fixture and is destroyed before the base fixture's game, so the
    // game must let go of it first.
    game->clear_world(&world);
}

TEST_F(TrinketHookTest, SlowAuraPulsesEveryHalfSecond) {
    auto aura = hook("slow_aura", 2);
    game->set_hero(&hero, &hero);
    game->set_world(&world);
    frames(0.75);  // a pulse at once, then one every 0.5 s
    // Within 0.75 s the pulses fall at 0 and 0.5 s and the next is due at 1.0 s. Two pulses on two
    // enemies make four records, and stopping midway between pulses keeps frame rounding out of
    // the count.
    EXPECT_EQ(world.statuses.size(), 2u * 2u);
    EXPECT_EQ(world.statuses[0], "7:slow:" + std::to_string(0.8) + ":" + std::to_string(0.4));
    EXPECT_DOUBLE_EQ(world.last_radius, 62.0);
    game->clear_world(&world);
}

TEST(TrinketPackaged, TheFourteenTrinketsAndTheirEvolutions) {
    set_log_echo(false);
    Files files(FW_SOURCE_ROOT, test::unique_temp_path("fw_trinket_test_user"));
    Data data(files);
    set_log_echo(true);
    EXPECT_EQ(data.ids("trinkets"),
              (std::vector<std::string>{"clover_luck", "dew_vial", "feather_quiver", "golden_bell", "heart_petal",
                                        "honey_jar", "magnet_acorn", "moon_ribbon", "pebble_charm", "seed_pouch",
                                        "snail_shell", "spare_gear", "star_lens", "swift_boots"}));
    for (const auto& rec : data.all("trinkets")) {
        const auto& t = static_cast<const TrinketDef&>(*rec);
        SCOPED_TRACE(t.id);
        EXPECT_GE(t.max_level, 1);
        EXPECT_FALSE(t.mods.empty());
        // A trinket may have no per-level bonuses, but the stats named in either list must be
        // known ones.
        for (const Var& list : {t.mods, t.per_level}) {
            for (const Var& m : list.as_array()) EXPECT_TRUE(Stat::is_stat(m.get("stat").as_string()));
        }
    }
    EXPECT_TRUE(data.missing_references().empty());

    // Every packaged evolution can happen in a run.
    Events events;
    SceneTree tree;
    testing::FixedStats progression;
    Game game(events, tree, progression, nullptr, &data);
    for (const auto& rec : data.all("evolutions")) {
        const auto& e = static_cast<const EvolutionDef&>(*rec);
        SCOPED_TRACE(e.id);
        // A new run for each evolution, so that nothing collected for the one before can help.
        game.start_run("fox", "solo", 1);
        auto w = data.weapon(e.weapon);
        ASSERT_NE(w, nullptr);
        // One grant per level brings the weapon from absent to its top level; the trinket needs a
        // single grant.
        for (int64_t i = 0; i < w->max_level; ++i) game.grant("weapon", e.weapon);
        game.grant("trinket", e.trinket);
        game.evolve(e.weapon);
        EXPECT_TRUE(game.has_weapon(e.result_weapon));
        // The evolved weapon takes the place of its base instead of joining it.
        EXPECT_FALSE(game.has_weapon(e.weapon));
    }
}

}  // namespace
}  // namespace fw
