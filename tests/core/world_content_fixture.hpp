#pragma once
// Stand-ins for the enemy simulation and the hero, for the run world's
// pickups, projectiles, containers and hazards.

#include <cstdint>
#include <string>
#include <vector>

#include "contracts/damage.hpp"
#include "core/projectiles.hpp"

namespace fw::testing {

// Enemies in a flat list; a scan returns all of them in list order, as a
// spatial hash scan of one crowded cell would.
class FakeEnemies : public EnemyQueries {
public:
    int32_t nearest(Vec2 centre, double radius) const override {
        int32_t best = -1;
        double best_d2 = 0.0;
        for (const EnemyHit& e : list) {
            const double d2 = e.pos.distance_squared_to(centre);
            const double reach = radius + e.radius;
            if (e.dying || d2 > reach * reach) continue;
            if (best < 0 || d2 < best_d2) {
                best = e.id;
                best_d2 = d2;
            }
        }
        return best;
    }
    Vec2 position(int32_t id) const override {
        for (const EnemyHit& e : list)
            if (e.id == id) return e.pos;
        return {};
    }
    void scan(Vec2, double, std::vector<EnemyHit>& out) const override {
        out.insert(out.end(), list.begin(), list.end());
    }
    double damage(int32_t id, const DamageInfo& info) override {
        hits.push_back(id);
        last = info;
        return info.amount;
    }

    std::vector<EnemyHit> list;
    std::vector<int32_t> hits;
    DamageInfo last;
};

class FakeTarget : public HitTarget {
public:
    void take_damage(const DamageInfo& info) override { taken.push_back(info); }
    std::vector<DamageInfo> taken;
};

}  // namespace fw::testing
