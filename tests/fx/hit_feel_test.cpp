#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contracts/damage.hpp"
#include "contracts/data.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/particles_2d.hpp"
#include "fx/fx_fixture.hpp"

namespace fw {
namespace {

using test::FxTest;

class HitFeelTest : public FxTest {
protected:
    void SetUp() override {
        make_fx();
        make_world();
    }
    void hit(int32_t id, bool crit = false) {
        DamageInfo info = DamageInfo::make(5.0, "sword", {1.0, 0.0}, 0.0, crit);
        feel().on_enemy_damaged(id, info);
    }
    // Ring emitters used since the last call.
    int sprays() {
        const int used = (fx->next_part() - _mark + Fx::PART_CAP) % Fx::PART_CAP;
        _mark = fx->next_part();
        return used;
    }

private:
    int _mark = 0;
};

TEST_F(HitFeelTest, TheSeventhOrdinaryHitInAWindowMakesNoSparkButACritStillDoes) {
    world->add_enemy(1, {10.0, 10.0});
    step();
    for (int i = 0; i < 6; ++i) hit(1);
    EXPECT_EQ(sprays(), 6);
    hit(1);
    EXPECT_EQ(sprays(), 0);
    hit(1, true);
    EXPECT_EQ(sprays(), 1);
    EXPECT_EQ(fx->emitter(fx->next_part() - 1)->color(), HitFeel::CRIT_COL);
    // A new window opens after 50 ms.
    run_for(0.06, 0.01);
    hit(1);
    EXPECT_EQ(sprays(), 1);
    // Hits on a missing enemy or without a world do nothing at all.
    hit(99);
    game->set_world(nullptr);
    hit(1);
    EXPECT_EQ(sprays(), 0);
}

TEST_F(HitFeelTest, HitstopGateKeepsAGapOfRealTime) {
    world->add_enemy(1, {0.0, 0.0});
    int stops = 0;
    double last_left = 0.0;
    auto poll = [&] {
        if (fx->hitstop_left() > last_left) ++stops;
        last_left = fx->hitstop_left();
    };
    hit(1, true);
    poll();
    run_for(0.1, 0.01);  // frozen for part of this; the gate's clock is real time
    poll();
    hit(1, true);
    poll();
    EXPECT_EQ(stops, 1);
    run_for(0.2, 0.01);
    poll();
    hit(1, true);
    poll();
    EXPECT_EQ(stops, 2);
    EXPECT_NEAR(feel().last_stop(), 0.3, 0.011);
}

TEST_F(HitFeelTest, ReducedMotionKeepsSparksAndShakeButNoFreezes) {
    set("reduced_motion", true);
    world->add_enemy(1, {0.0, 0.0}, "elite");
    hit(1, true);
    feel().on_enemy_killed(1, "kind_elite", {0.0, 0.0});
    events.player_damaged.emit(2.0, "bat");
    EXPECT_EQ(fx->hitstop_left(), 0.0);
    EXPECT_GT(sprays(), 0);
    EXPECT_GT(fx->shake_amplitude(), 0.0);
}

// Ordinary enemies flash solid white until the crowd grows, then brighten
// within a budget; strong enemies and fresh crits always flash white.
TEST_F(HitFeelTest, FlashColourFollowsTierCrowdAndBudget) {
    const Color base{0.5, 0.4, 0.3, 0.8};
    EnemyState& plain = world->add_enemy(1, {0.0, 0.0});
    EnemyState& elite = world->add_enemy(2, {0.0, 0.0}, "elite");
    EnemyState& critted = world->add_enemy(3, {0.0, 0.0});
    plain.flash = elite.flash = critted.flash = HitFeel::FLASH;

    step();  // 3 enemies: no crowd
    EXPECT_EQ(feel().flash_col(plain, base), HitFeel::WHITE);

    world->count = 120;
    step();
    ASSERT_DOUBLE_EQ(feel().crowd, 1.0);
    const Color soft = base.lerp(Color(1.9, 1.9, 1.9, base.a), 0.4);
    EXPECT_EQ(feel().flash_col(plain, base), soft);
    EXPECT_EQ(feel().flash_col(elite, base), HitFeel::WHITE);
    hit(3, true);
    EXPECT_EQ(feel().flash_col(critted, base), HitFeel::WHITE);
    plain.flash = 0.0;
    EXPECT_EQ(feel().flash_col(plain, base), base);

    // The budget: 24 softened flashes per frame, then none until the next frame.
    plain.flash = HitFeel::FLASH;
    run_for(0.06);  // the crit's strong mark has run out (real time)
    int softened = 0;
    for (int i = 0; i < 30; ++i) softened += feel().flash_col(critted, base) == soft ? 1 : 0;
    EXPECT_EQ(softened, HitFeel::FLASH_CAP);
    EXPECT_EQ(feel().flash_col(elite, base), HitFeel::WHITE);  // strong ones are outside the budget
    step();
    EXPECT_EQ(feel().flash_col(plain, base), soft);
}

class FixedSprites : public Object, public KillSpriteSource {
public:
    TextureRef texture = Texture::from_image(Image::create(4, 4, Color(0.2, 0.4, 0.6, 1.0)));
    TextureRef tex(const EnemyDef&, const Color&) override { return texture; }
    double enemy_px(const EnemyDef&) override { return 12.0; }
};

class HitFeelKillTest : public HitFeelTest {
protected:
    void SetUp() override {
        HitFeelTest::SetUp();
        data = std::make_unique<Data>(*files);
        data->defs["enemies"].clear();
        for (std::string tier : {"normal", "elite"}) {
            auto def = std::make_shared<EnemyDef>();
            def->id = "kind_" + tier;
            def->tier = tier;
            data->defs["enemies"].put(def);
        }
        // A hub whose hit feel reads this catalogue.
        fx->queue_free();
        tree.flush();
        fx = tree.root()->add_child(std::make_unique<Fx>(events, *settings, *game, nullptr, data.get()));
        feel().set_sprites(&sprites, &sprites);
    }
    std::unique_ptr<Data> data;
    FixedSprites sprites;
};

TEST_F(HitFeelKillTest, PopsAreRateLimitedCappedAndShatterIntoTwoBursts) {
    for (int i = 0; i < 8; ++i) feel().on_enemy_killed(i, "kind_normal", {0.0, 0.0});
    EXPECT_EQ(feel().pop_count(), 6u);  // two beyond the window's six made nothing
    // An elite pops regardless, with its text.
    feel().on_enemy_killed(9, "kind_elite", {0.0, 40.0});
    EXPECT_EQ(feel().pop_count(), 7u);
    EXPECT_EQ(last_text()->text, "POP!");
    EXPECT_EQ(last_text()->pos, Vec2(0.0, 22.0));

    const int before = fx->next_part();
    // Pops age in game time: the elite's hit-stop holds them first.
    run_for(0.04, 0.01);
    EXPECT_EQ(feel().pop_count(), 7u);
    run_for(0.08, 0.01);
    EXPECT_EQ(feel().pop_count(), 0u);
    EXPECT_EQ((fx->next_part() - before + Fx::PART_CAP) % Fx::PART_CAP, 14);  // 7 pops x 2 bursts
    // Shards take the kind's sampled colour, lightened.
    const Color shard = Color(0.2, 0.4, 0.6, 1.0).lightened(0.15);
    const Color got = fx->emitter((before + 12) % Fx::PART_CAP)->color();
    EXPECT_NEAR(got.r, shard.r, 0.01);
    EXPECT_NEAR(got.b, shard.b, 0.01);
}

TEST_F(HitFeelKillTest, TheTwentyFifthLivePopShattersAtOnce) {
    for (int i = 0; i < 24; ++i) {
        feel().on_enemy_killed(i, "kind_elite", {0.0, 0.0});
    }
    ASSERT_EQ(feel().pop_count(), 24u);
    const int before = fx->next_part();
    feel().on_enemy_killed(30, "kind_elite", {0.0, 0.0});
    EXPECT_EQ(feel().pop_count(), 24u);
    // Two shard bursts plus nothing else from the ring (the text is no emitter).
    EXPECT_EQ((fx->next_part() - before + Fx::PART_CAP) % Fx::PART_CAP, 2);
    // An unknown kind has no sprite: it shatters at once in its hash tint.
    feel().on_enemy_killed(31, "mystery", {0.0, 0.0});
    EXPECT_EQ(feel().pop_count(), 24u);
}

class Wielder : public Object, public RecoilTarget {
public:
    Vec2 recoil;
    void set_recoil(Vec2 offset) override { recoil = offset; }
};

TEST_F(HitFeelTest, SwingsLeaveTrailsAndALandedOneRecoils) {
    Wielder w;
    feel().swing({0.0, 0.0}, 0.0, 1.0, 20.0, false, &w, &w);
    EXPECT_EQ(feel().trail_count(), 1u);
    EXPECT_EQ(w.recoil, Vec2{});
    feel().swing({0.0, 0.0}, 0.0, 1.0, 20.0, true, &w, &w);
    EXPECT_NEAR(w.recoil.x, -HitFeel::RECOIL, 1e-9);
    step(0.04);
    EXPECT_NEAR(w.recoil.x, -HitFeel::RECOIL * 0.5, 1e-9);
    step(0.05);
    EXPECT_EQ(w.recoil, Vec2{});
    EXPECT_EQ(feel().trail_count(), 2u);
    step(0.02);
    EXPECT_EQ(feel().trail_count(), 0u);  // trails live 0.1 s
    for (int i = 0; i < 8; ++i) feel().swing({0.0, 0.0}, 0.0, 1.0, 20.0, false);
    EXPECT_EQ(feel().trail_count(), 6u);

    set("reduced_motion", true);
    feel().swing({0.0, 0.0}, 0.0, 1.0, 20.0, true, &w, &w);
    EXPECT_EQ(w.recoil, Vec2{});
}

}  // namespace
}  // namespace fw
