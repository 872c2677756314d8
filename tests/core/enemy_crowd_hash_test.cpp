// A seeded crowd played for a few hundred ticks must end where it always
// did, bit for bit: the guard of every change to how the crowd is stored or
// walked. The recorded hash changes only with a deliberate change of the
// enemy rules (then record the new one and say why in the commit).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numbers>

#include "enemy_sim_fixture.hpp"
#include "engine/rng/rng.hpp"

namespace fw::testing {
namespace {

uint64_t fnv(uint64_t h, uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xff;
        h *= 1099511628211ull;
    }
    return h;
}

uint64_t bits(double d) {
    uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

class EnemyCrowdHashTest : public EnemyWorldTest {
protected:
    EnemyCrowdHashTest() {
        enemy("grumble", Var::dict({{"hp", 30}, {"speed", 60}, {"damage", 5}, {"radius", 6}, {"xp", 2}}));
        enemy("puffbat", Var::dict({{"hp", 20}, {"speed", 85}, {"damage", 3}, {"radius", 4}, {"xp", 1}}));
        enemy("mudblob", Var::dict({{"hp", 60}, {"speed", 35}, {"damage", 8}, {"radius", 9}, {"xp", 3}}));
        enemy("brute", Var::dict({{"tier", "elite"}, {"hp", 120}, {"speed", 45}, {"radius", 8}, {"xp", 3}}));
        enemy("warden", Var::dict({{"tier", "miniboss"}, {"hp", 400}, {"speed", 40}, {"radius", 12}}));
        world->sim.set_player({{0, 0}});
    }

    // Positions and hit points of every live enemy in spawn order, with the ids.
    uint64_t crowd_hash() {
        uint64_t h = 1469598103934665603ull;
        for (int32_t id : world->enemies().ids()) {
            const EnemyState& st = rec(id);
            h = fnv(h, static_cast<uint64_t>(id));
            h = fnv(h, bits(st.pos.x));
            h = fnv(h, bits(st.pos.y));
            h = fnv(h, bits(st.hp));
        }
        return h;
    }
};

TEST_F(EnemyCrowdHashTest, ASeededCrowdEndsWhereItAlwaysDid) {
    const char* kinds[] = {"grumble", "puffbat", "mudblob", "grumble", "puffbat", "mudblob", "brute"};
    Rng place(2024);
    const Var forced = Var::dict({{"force", true}});
    for (int i = 0; i < 900; ++i) {
        const double a = place.randf_range(0.0, 2.0 * std::numbers::pi);
        const Vec2 at = Vec2::from_angle(a) * place.randf_range(30.0, 700.0);
        ASSERT_GT(world->sim.spawn(kinds[i % 7], at, forced), 0);
    }
    world->sim.spawn("warden", {150, 40}, forced);
    // Hits with knockback and statuses now and then, kills that free records
    // for new spawns, and a player who walks: every part of the tick counts.
    for (int t = 0; t < 360; ++t) {
        world->sim.set_player({{std::cos(t * 0.02) * 80.0, std::sin(t * 0.02) * 80.0}});
        if (t % 20 == 0) {
            const auto& ids = world->enemies().ids();
            for (size_t k = static_cast<size_t>(t % 7); k < ids.size(); k += 37) {
                DamageInfo hit = DamageInfo::make(12.0, "test", Vec2{1, 0}, 40.0, false);
                if (k % 3 == 0) {
                    hit.status = "burn";
                    hit.status_time = 2.0;
                }
                world->sim.damage(ids[k], hit);
            }
            for (int i = 0; i < 15; ++i) {
                const double a = place.randf_range(0.0, 2.0 * std::numbers::pi);
                world->sim.spawn(kinds[i % 7], Vec2::from_angle(a) * 400.0, forced);
            }
        }
        world->tick(*game);
    }
    EXPECT_GT(game->kills, 0);
    EXPECT_EQ(crowd_hash(), 17832472123344173784ull) << "live " << world->enemies().size() << ", kills " << game->kills;
}

}  // namespace
}  // namespace fw::testing
