/*
 * Lets a test fire a weapon and read back what it struck. WeaponRig owns the world, the events, a
 * seeded random source and a stat block, and services() lends the weapon pointers to the first
 * three. A test adds foes, builds a weapon from JSON with make(), then steps time with frames();
 * damage and statuses land in the world's public lists. make() must come before arm() or frames(),
 * since both dereference the weapon.
 */
#pragma once
// A run world double for weapon tests: enemies are points with ids, queries
// scan them, and every hit is recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/stats.hpp"
#include "engine/data/var.hpp"
#include "weapons/combat_weapon.hpp"
#include "weapons/weapon_factory.hpp"

namespace fw::test {

class WeaponWorld : public WorldAPI {
public:
    struct Hit {
        int32_t id;
        DamageInfo info;
    };
    struct Status {
        int32_t id;
        std::string name;
        double time;
    };

    // Ids count up from 1 in the order of adding, and clearing foes does not restart them.
    int32_t add(Vec2 pos) {
        const int32_t id = _next++;
        foes[id] = pos;
        return id;
    }
    void move(int32_t id, Vec2 pos) { foes[id] = pos; }

    bool is_alive(int32_t id) const override { return foes.count(id) > 0; }
    // An unknown id reads as the origin, the same as a foe standing there; is_alive tells the two
    // apart.
    Vec2 entity_pos(int32_t id) const override {
        auto it = foes.find(id);
        return it == foes.end() ? Vec2{} : it->second;
    }
    // The rim counts as inside, and ids come out in ascending order because foes is an ordered
    // map.
    std::vector<int32_t> query_radius(Vec2 c, double r, int mask = MASK_ENEMY) const override {
        std::vector<int32_t> out;
        if (!(mask & MASK_ENEMY)) return out;
        for (const auto& [id, p] : foes)
            if (p.distance_to(c) <= r) out.push_back(id);
        ++queries;
        return out;
    }
    int32_t query_nearest(Vec2 c, double r, int mask = MASK_ENEMY) const override {
        int32_t best = NO_ID;
        double bd = 0.0;
        for (int32_t id : query_radius(c, r, mask)) {
            const double d = foes.at(id).distance_to(c);
            // The strict comparison leaves a tie with the lower id.
            if (best == NO_ID || d < bd) {
                best = id;
                bd = d;
            }
        }
        return best;
    }
    // Foes have no health: a struck one stays in the map and can be hit again, and the full amount
    // is reported as dealt.
    double damage(int32_t id, const DamageInfo& info) override {
        hits.push_back({id, info});
        return info.amount;
    }
    void apply_status(int32_t id, const std::string& status, double duration, double = 1.0) override {
        statuses.push_back({id, status, duration});
    }
    int enemy_count() const override { return static_cast<int>(foes.size()); }

    int hits_on(int32_t id) const {
        return static_cast<int>(std::count_if(hits.begin(), hits.end(), [id](const Hit& h) { return h.id == id; }));
    }
    int distinct_hit() const {
        std::vector<int32_t> ids;
        for (const auto& h : hits)
            if (std::find(ids.begin(), ids.end(), h.id) == ids.end()) ids.push_back(h.id);
        return static_cast<int>(ids.size());
    }

    std::map<int32_t, Vec2> foes;
    std::vector<Hit> hits;
    std::vector<Status> statuses;
    mutable int queries = 0;

private:
    int32_t _next = 1;
};

// Text that does not parse fails the test without stopping it; the record is then built from an
// empty dict.
inline std::shared_ptr<const WeaponDef> weapon_def(std::string_view json) {
    auto v = Var::parse(json);
    EXPECT_TRUE(v.has_value()) << json;
    return from_dict<WeaponDef>(v ? *v : Var::dict());
}

// A weapon at the origin in the double world, about to fire on its next frame.
struct WeaponRig {
    // The weapon is declared after everything it points to, so it is destroyed first.
    WeaponWorld world;
    Events events;
    Rng rng{7};
    StatBlockRef stats = StatBlock::create();
    std::unique_ptr<CombatWeapon> weapon;

    WeaponServices services() {
        WeaponServices s;
        s.world = &world;
        s.events = &events;
        s.rng = &rng;
        return s;
    }

    // A second call destroys the earlier weapon, so references returned before it dangle.
    CombatWeapon& make(std::string_view json, int64_t level = 1, bool with_stats = true) {
        weapon = std::make_unique<CombatWeapon>(services());
        weapon->setup(weapon_def(json), level, with_stats ? stats : nullptr);
        return *weapon;
    }
    // Frames of 1/60 s.
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) weapon->update(dt);
    }
    // Skips the first half second so the next frame fires.
    void arm() { weapon->set_fire_timer(0.0); }
};

}  // namespace fw::test
