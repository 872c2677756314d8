/*
 * Casts skill records straight through Skills::cast and checks what they do to the hero, to the
 * enemies in HeroWorld and to the sound requests. The record's id picks the effect, its other
 * entries override defaults, and the stats scale the result. A record with an effects entry takes
 * another path and is handed to the SpellCaster. Most results are there as soon as the cast
 * returns; starfall also needs frames of the tree, because its later stars wait on timers.
 */
#include "player/skills.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/hero_fixture.hpp"

namespace fw::test {
namespace {

// Keeps the ids in call order, so a test can tell which record arrived and that it arrived once.
// It applies no effect, so any change on the hero would come from the built-in skills.
class RecordingCaster : public SpellCaster {
public:
    void cast(Player&, const Var& record) override { ids.push_back(record.get("id").as_string()); }
    std::vector<std::string> ids;
};

class SkillsTest : public HeroTest {
protected:
    // Other sounds on the same event are ignored. Call it before the first cast, as earlier
    // requests are not counted.
    void count_sounds() {
        events.sfx_request.connect([this](const std::string& name, Vec2) {
            if (name == "skill") ++sounds;
        });
    }
    // Frames of game time; the tree's timers carry the starfall waits.
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) tree.frame(dt, dt);
    }
    int sounds = 0;
};

// The effects list is empty on purpose: the presence of the entry decides the path, not its
// content. The id "curl" also names a built-in skill, so unchanged invulnerability, no hits and no
// sound show that it did not run as well.
TEST_F(SkillsTest, ARecordWithEffectsGoesOnlyToTheSpellCaster) {
    HeroWorld& w = make_world();
    w.place(1, {10.0, 0.0});
    RecordingCaster caster;
    PlayerServices s = services();
    s.spells = &caster;
    Player& p = spawn_with(s);
    count_sounds();
    Skills::cast(p, Var::dict({{"id", "curl"}, {"effects", Var::array()}}));
    EXPECT_EQ(caster.ids, std::vector<std::string>{"curl"});
    EXPECT_EQ(p.invuln_left, 0.0);
    EXPECT_TRUE(w.hits.empty());
    EXPECT_EQ(sounds, 0);

    // Without an interpreter such a record casts nothing at all.
    Player& bare = spawn();
    Skills::cast(bare, Var::dict({{"id", "shell"}, {"effects", Var::array()}}));
    EXPECT_EQ(bare.shield, 0.0);
}

// Curl lasts 3 s by default and 6 with the factor 2, and haste takes its own 1.5 s to 3. Each cast
// asks for the skill sound once.
TEST_F(SkillsTest, SelfEffectsScaleWithDuration) {
    game->stats->set_base(Stat::DURATION, 2.0);
    Player& p = spawn();
    count_sounds();

    Skills::cast(p, Var::dict({{"id", "curl"}}));
    EXPECT_EQ(p.invuln_left, 6.0);
    EXPECT_EQ(p.reflect_left, 6.0);

    // Cleared so that the value read after the next cast is shell's own 0.5 and not what curl left
    // behind.
    p.invuln_left = 0.0;
    Skills::cast(p, Var::dict({{"id", "shell"}}));
    EXPECT_EQ(p.shield, 40.0);
    EXPECT_EQ(p.invuln_left, 0.5);

    Skills::cast(p, Var::dict({{"id", "haste"}, {"duration", 1.5}, {"params", Var::dict({{"mult", 2.0}})}}));
    EXPECT_EQ(p.speed_boost, 2.0);
    EXPECT_EQ(p.speed_boost_left, 3.0);
    EXPECT_EQ(sounds, 3);
}

// From 20 of 100 points the default heal restores 35, which gives 55, and 10 points of shield come
// on top.
TEST_F(SkillsTest, HealWithoutParamsHealsAThirdAndAddsShield) {
    Player& p = spawn();
    p.hp = 20.0;
    Skills::cast(p, Var::dict({{"id", "heal"}}));
    EXPECT_DOUBLE_EQ(p.hp, 55.0);
    EXPECT_EQ(p.shield, 10.0);
}

// The damage is dealt in the cast itself, before any tick has moved the hero, so it must be
// centred on the computed landing point 40 px ahead. Enemy 2 is 30 px from there and is hit, while
// enemy 1 is right beside the hero but 37 px from the landing and is spared. The damage is 20 *
// 1.5 = 30.
TEST_F(SkillsTest, DashHitsOnlyAroundTheLandingPoint) {
    HeroWorld& w = make_world();
    w.place(1, {3.0, 0.0});   // on the way, 37 px from the landing point
    w.place(2, {70.0, 0.0});  // 30 px past it
    w.place(3, {-20.0, 0.0});
    game->stats->set_base(Stat::DAMAGE, 1.5);
    Player& p = spawn();
    Skills::cast(p, Var::dict({{"id", "dash"}}));
    EXPECT_EQ(p.dash_left, Skills::DASH_TIME);
    EXPECT_EQ(p.dash_dir, Vec2(1.0, 0.0));
    EXPECT_EQ(p.invuln_left, 0.4);
    ASSERT_EQ(w.hits.size(), 1u);
    EXPECT_EQ(w.hits[0].id, 2);
    EXPECT_EQ(w.hits[0].info.amount, 30.0);
    EXPECT_EQ(w.hits[0].info.source, "skill");
    EXPECT_EQ(w.hits[0].info.knockback, 150.0);
    EXPECT_NEAR(w.hits[0].info.dir.x, 1.0, 1e-9);
}

// Twelve shots go round the three enemies in range, four each. The fourth at 300 px gets none and
// must not use up a share.
TEST_F(SkillsTest, VolleySpreadsItsShotsOverTheTargetsInRange) {
    HeroWorld& w = make_world();
    w.place(1, {100.0, 0.0});
    w.place(2, {0.0, 200.0});
    w.place(3, {-250.0, 0.0});
    w.place(4, {300.0, 0.0});  // out of range
    Player& p = spawn();
    Skills::cast(p, Var::dict({{"id", "volley"}}));
    EXPECT_EQ(w.hits_on(1), 4);
    EXPECT_EQ(w.hits_on(2), 4);
    EXPECT_EQ(w.hits_on(3), 4);
    EXPECT_EQ(w.hits_on(4), 0);
    EXPECT_EQ(w.hits[0].info.knockback, 60.0);
}

// At area 1 the nova's edge lies between 70 and 90 px, so a factor of 1.5 can reach 110 but not
// 130. Damage is 20 * 2 = 40, and the ultimate multiplies that by ten to 400.
TEST_F(SkillsTest, AnEmptyRecordIsANovaScaledByAreaAndDamage) {
    HeroWorld& w = make_world();
    w.place(1, {110.0, 0.0});
    w.place(2, {130.0, 0.0});
    game->stats->set_base(Stat::AREA, 1.5);
    game->stats->set_base(Stat::DAMAGE, 2.0);
    Player& p = spawn();
    count_sounds();
    Skills::cast(p, Var::dict());
    ASSERT_EQ(w.hits.size(), 1u);
    EXPECT_EQ(w.hits[0].id, 1);
    EXPECT_EQ(w.hits[0].info.amount, 40.0);
    EXPECT_FALSE(w.hits[0].info.crit);
    EXPECT_EQ(sounds, 1);

    // The clearing ultimate reaches everything for ten times the damage.
    Skills::cast(p, Var::dict({{"id", "ultimate_clear"}}));
    EXPECT_EQ(w.hits_on(2), 1);
    EXPECT_EQ(w.hits.back().info.amount, 400.0);
}

TEST_F(SkillsTest, StarfallLandsOnAWideningScheduleWhileThePlayerLives) {
    HeroWorld& w = make_world();
    Player& p = spawn();
    // Each star asks the world for enemies within 40 px, so counting queries of that radius counts
    // landings even with no enemy placed.
    auto stars = [&] {
        int n = 0;
        for (double r : w.query_radii) n += r == 40.0 ? 1 : 0;
        return n;
    };
    Skills::cast(p, Var::dict({{"id", "starfall"}}));
    EXPECT_EQ(stars(), 1);
    frames(6);  // 0.1 s
    EXPECT_EQ(stars(), 1);
    frames(2);  // 0.133 s
    EXPECT_EQ(stars(), 2);
    // A dead hero's stars keep landing.
    p.dead = true;
    frames(15);  // 0.383 s
    EXPECT_EQ(stars(), 3);
    // The paused game does not stop them either.
    tree.set_pause(true);
    frames(24);  // 0.783 s
    EXPECT_EQ(stars(), 4);
    tree.set_pause(false);

    // Once the player is gone the rest never lands.
    tree.root()->remove_child(player_node);
    player_node = nullptr;
    frames(240);
    EXPECT_EQ(stars(), 4);
}

// Each landing is timed from the cast: 0.36 s is 21.6 frames, so frame 22. If the wait of 0.24 s
// began on frame 8, where the star before it landed, it would end on frame 23, and the error would
// grow with every star.
TEST_F(SkillsTest, StarfallKeepsItsScheduleFromTheCastWithoutDrifting) {
    // Stars at 0, 0.12, 0.36, 0.72, 1.2, 1.8, 2.52 and 3.36 s land on the
    // first frame at or after their time; 1.2 and 1.8 s are whole frames.
    HeroWorld& w = make_world();
    Player& p = spawn();
    std::vector<int> landed;
    size_t seen = 0;
    int frame = 0;
    auto note = [&] {
        // Continues from the last query already seen, so each star is noted once, with the frame
        // in which it landed. Frame 0 stands for the cast itself.
        for (; seen < w.query_radii.size(); ++seen)
            if (w.query_radii[seen] == 40.0) landed.push_back(frame);
    };
    Skills::cast(p, Var::dict({{"id", "starfall"}}));
    note();
    for (frame = 1; frame <= 240; ++frame) {
        frames(1);
        note();
    }
    EXPECT_EQ(landed, (std::vector<int>{0, 8, 22, 44, 72, 108, 152, 202}));
}

}  // namespace
}  // namespace fw::test
