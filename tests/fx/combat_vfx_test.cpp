// The combat effects: the boom limit, kill waves by catalogue tier, light
// columns by rarity, environment waves, status marks and magnet streaks.

#include "fx/combat_vfx.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "contracts/data.hpp"
#include "contracts/rarity.hpp"
#include "engine/scene/particles_2d.hpp"
#include "fx/fx_fixture.hpp"
#include "fx/hero_vfx.hpp"

namespace fw {
namespace {

// Runs the effects against a small catalogue made here: two enemy tiers, one boss and three chest
// rarities. Expected values then depend on these definitions and not on the packaged data.
class CombatVfxTest : public test::FxTest {
protected:
    void SetUp() override {
        data = std::make_unique<Data>(*files);
        // Only these three kinds are emptied, so an id that isn't added below is certain to be
        // unknown to the effects.
        for (const char* kind : {"enemies", "bosses", "containers"}) data->defs[kind].clear();
        for (std::string tier : {"normal", "elite"}) {
            auto def = std::make_shared<EnemyDef>();
            def->id = "kind_" + tier;
            def->tier = tier;
            data->defs["enemies"].put(def);
        }
        auto boss = std::make_shared<BossDef>();
        boss->id = "big_boss";
        data->defs["bosses"].put(boss);
        for (std::string rarity : {"rare", "epic", "legendary"}) {
            auto c = std::make_shared<ContainerDef>();
            c->id = "chest_" + rarity;
            c->rarity = rarity;
            data->defs["containers"].put(c);
        }
        fx = tree.root()->add_child(std::make_unique<Fx>(events, *settings, *game, nullptr, data.get()));
        // A fixed seed makes the random parts of the effects the same on each run.
        fx->rng.seed(7);
    }
    CombatVfx& cv() { return *fx->combat_vfx(); }
    // Redraws the layer now and returns how many commands it recorded.
    size_t redraw() {
        cv().queue_redraw();
        cv().update_draw_list();
        return cv().draw_list().size();
    }
    std::unique_ptr<Data> data;
};

TEST_F(CombatVfxTest, SixBoomsAtOnceAndTheSeventhShowsNothing) {
    // The pool position is taken first because it shows whether the seventh boom was dropped
    // entirely: its star burst must be missing as well as its ring.
    const int before = fx->hero_vfx()->next_pool();
    for (int i = 0; i < 7; ++i) cv().boom({10.0 * i, 0.0}, 40.0);
    EXPECT_EQ(cv().effects().size(), 6u);
    EXPECT_EQ(fx->hero_vfx()->next_pool(), before + 6) << "one star burst per boom";
    EXPECT_DOUBLE_EQ(cv().effects().back().ttl, 0.32);
    // Once they have run out, booms come again.
    run_for(0.4);
    EXPECT_TRUE(cv().effects().empty());
    cv().boom({}, 40.0);
    EXPECT_EQ(cv().effects().size(), 1u);
}

TEST_F(CombatVfxTest, KillWavesFollowTheCatalogueTier) {
    const struct {
        const char* def;
        bool wave;
        double ttl, r;
        int rays;
        Color c;
    } cases[] = {
        {"big_boss", true, 0.7, 140.0, 12, RARITY_COLOR_EPIC},
        {"kind_elite", true, 0.45, 56.0, 0, Fx::ACCENT},
        {"kind_normal", false, 0, 0, 0, {}},
        {"unknown", false, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        // Earlier waves are still in the list because no time passes between the cases, so the
        // check is on growth and not on the total.
        const size_t before = cv().effects().size();
        events.enemy_killed.emit(1, c.def, {5.0, 5.0}, "cap");
        ASSERT_EQ(cv().effects().size(), before + (c.wave ? 1 : 0)) << c.def;
        // With no new wave, back() would be the one from an earlier case.
        if (!c.wave) continue;
        const auto& e = cv().effects().back();
        EXPECT_EQ(e.k, CombatVfx::Kind::WAVE);
        EXPECT_DOUBLE_EQ(e.ttl, c.ttl);
        EXPECT_DOUBLE_EQ(e.r, c.r);
        EXPECT_EQ(e.rays, c.rays);
        // Compared as 8-bit channels, so tiny differences between float colours don't matter.
        EXPECT_EQ(e.c.to_rgba8(), c.c.to_rgba8()) << c.def;
    }
}

TEST_F(CombatVfxTest, LightColumnsByRarity) {
    const struct {
        const char* def;
        double ttl, w;
        int rays;
        Color c;
    } cases[] = {
        {"chest_legendary", 1.4, 30.0, 10, RARITY_COLOR_LEGENDARY},
        {"chest_rare", 1.0, 18.0, 0, RARITY_COLOR_RARE},
        {"chest_epic", 1.4, 30.0, 0, RARITY_COLOR_EPIC},
        {"missing", 1.0, 18.0, 0, RARITY_COLOR_COMMON},
    };
    for (const auto& c : cases) {
        events.container_opened.emit(c.def, 0, Var());
        // Each event adds one column at the end of the list, so back() is the one for this case.
        const auto& e = cv().effects().back();
        EXPECT_EQ(e.k, CombatVfx::Kind::BEAM) << c.def;
        EXPECT_DOUBLE_EQ(e.ttl, c.ttl) << c.def;
        EXPECT_DOUBLE_EQ(e.w, c.w) << c.def;
        EXPECT_EQ(e.rays, c.rays) << c.def;
        EXPECT_EQ(e.c.to_rgba8(), c.c.to_rgba8()) << c.def;
        EXPECT_EQ(e.p, Vec2()) << "no player: the world origin";
    }
}

TEST_F(CombatVfxTest, EnvironmentSoundsMakeWavesAndOtherSoundsNothing) {
    events.sfx_request.emit("env_fire", {3.0, 4.0});
    events.sfx_request.emit("env_boom", {});
    events.sfx_request.emit("enemy_die", {});
    // Three sounds but two effects: enemy_die adds nothing, and the list keeps the order of the
    // requests, so fire is at 0 and boom at 1.
    ASSERT_EQ(cv().effects().size(), 2u);
    EXPECT_EQ(cv().effects()[0].c.to_rgba8(), Color::from_hex("ff8a4a").to_rgba8());
    EXPECT_EQ(cv().effects()[0].rays, 6);
    EXPECT_DOUBLE_EQ(cv().effects()[0].r, 48.0);
    EXPECT_DOUBLE_EQ(cv().effects()[0].ttl, 0.4);
    EXPECT_EQ(cv().effects()[1].c.to_rgba8(), Color::from_hex("f2eaf1").to_rgba8());
}

TEST_F(CombatVfxTest, CritNumbersGetAGoldStarAndTheListDropsItsOldest) {
    fx->damage_number({0.0, 50.0}, 20.0, true);
    ASSERT_EQ(cv().effects().size(), 1u);
    EXPECT_EQ(cv().effects()[0].k, CombatVfx::Kind::STAR);
    // The star sits 10 px above the number it belongs to: 50 - 10 = 40.
    EXPECT_EQ(cv().effects()[0].p, Vec2(0.0, 40.0));
    // With the star from the damage number that makes 41 for a list of 32, so the nine oldest go:
    // that first star and those at x 0 to 7. The front is then the one at x = 8.
    for (int i = 0; i < 40; ++i) cv().crit_star({static_cast<double>(i), 0.0});
    EXPECT_EQ(cv().effects().size(), 32u);
    EXPECT_EQ(cv().effects().front().p.x, 8.0);
}

TEST_F(CombatVfxTest, MarksOnlyInTheGrownViewAndAtMostNinety) {
    test::FxWorld& w = make_world();
    // 100 afflicted enemies in view, then one 30 px outside and one 20 px
    // outside (inside the 24 px margin).
    int32_t id = 1;
    // There have to be more enemies here than STATUS_CAP, or the cap isn't reached. The long
    // status time keeps the marks from running out.
    for (; id <= 100; ++id) w.add_enemy(id, {5.0 * id, 100.0}).status["burn"].time = 9.0;
    w.add_enemy(id++, {-30.0, 100.0}).status["poison"].time = 9.0;
    redraw();
    EXPECT_EQ(cv().marked(), CombatVfx::STATUS_CAP);

    // Empties the table so that the ids can be used again. The view is checked separately because
    // with the cap full an enemy wrongly marked outside it wouldn't show in the count.
    w.enemies().retire_all();
    w.enemies().recycle();
    w.add_enemy(1, {-30.0, 100.0}).status["poison"].time = 9.0;
    w.add_enemy(2, {-20.0, 100.0}).status["poison"].time = 9.0;
    w.add_enemy(3, {50.0, 100.0});  // no status
    redraw();
    // Only the one at -20 counts: -30 is beyond the margin, and the third is in view but has no
    // status.
    EXPECT_EQ(cv().marked(), 1);
}

TEST_F(CombatVfxTest, MarksStandStillUnderReducedMotion) {
    test::FxWorld& w = make_world();
    EnemyState& st = w.add_enemy(1, {100.0, 100.0});
    st.status["burn"].time = 9.0;
    st.status["poison"].time = 9.0;
    // Gathers each position the layer draws at. Some commands keep theirs in the point list and
    // others in the rectangle, so both are needed to notice movement in either kind.
    auto points = [&] {
        redraw();
        std::vector<Vec2> pts;
        for (const auto& c : cv().draw_list().commands()) {
            for (Vec2 p : cv().draw_list().points(c)) pts.push_back(p);
            pts.push_back(c.rect.position);
        }
        return pts;
    };
    const auto moving0 = points();
    run_for(0.1);
    EXPECT_NE(points(), moving0) << "the flames and bubbles move";
    set("reduced_motion", true);
    const auto still0 = points();
    run_for(0.1);
    // Compared exactly: under reduced motion no drawn position may depend on the time at all.
    EXPECT_EQ(points(), still0);
}

TEST_F(CombatVfxTest, StreaksFollowMagnetisedPickupsButNotUnderReducedEffects) {
    test::FxWorld& w = make_world();
    for (int i = 0; i < 130; ++i) {
        Pick p;
        p.pos = {10.0 + i, 20.0};
        // The first pickup isn't magnetised, which leaves 129 here and 130 with the one on the
        // player. TRAIL_CAP must not grow beyond that, or this test no longer reaches it.
        p.mag = i != 0;
        w.picks().push_back(p);
    }
    // A pickup on the player (the origin here) draws nothing rather than a
    // line of no direction.
    Pick on_player;
    on_player.mag = true;
    // Put at the front so that it is reached before the cap ends the loop; at the back it might
    // never be looked at.
    w.picks().insert(w.picks().begin(), on_player);
    const size_t empty = redraw();
    EXPECT_EQ(cv().streaked(), CombatVfx::TRAIL_CAP);
    for (const auto& c : cv().draw_list().commands()) {
        for (Vec2 p : cv().draw_list().points(c)) {
            // Normalising a zero-length direction could give NaN, which would show up here as a
            // point that isn't finite.
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
    // Each streak takes two commands. The pickup on the player uses up a place under the cap but
    // draws nothing, hence one streak fewer.
    EXPECT_EQ(empty, 2u * (CombatVfx::TRAIL_CAP - 1));
    set("reduced_effects", true);
    EXPECT_EQ(redraw(), 0u);
}

}  // namespace
}  // namespace fw
