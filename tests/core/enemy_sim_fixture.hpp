/*
 * Lets tests play the enemy rules without a whole run. Calls on the world interface go to the
 * simulation, which reports back through the same object: drops land in a list and hits on the
 * player in the hero's log. Tests register definitions by id, spawn enemies and advance time
 * through ticks, then read the records or the logs.
 */
#pragma once
// A run world reduced to its enemies: a WorldAPI that forwards the enemy
// operations to an EnemySim and a SpawnDirector over a hand-made catalogue,
// with a recording hero and a drop log.

#include <memory>
#include <string>
#include <vector>

#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "core/enemy_sim.hpp"
#include "core/spawn_director.hpp"
#include "run_rules_fixture.hpp"

namespace fw::testing {

// Keeps hits in order of arrival and has no health, so the hero cannot die however many it takes.
class HitLog : public HitTarget {
public:
    void take_damage(const DamageInfo& info) override { hits.push_back(info); }
    std::vector<DamageInfo> hits;
};

// The defaulted equality lets whole drop lists be compared; amounts must match exactly.
struct Drop {
    std::string kind;
    double amount;
    bool operator==(const Drop&) const = default;
};

class SimWorld : public WorldAPI, public DropSink {
public:
    // Members are built in declaration order, so sim receives *this before hero and drops exist.
    // The links are made in the body, once every member stands. They point into this object, so it
    // must stay at one address.
    SimWorld(Game& game, const Data& data, Events& events, Elevation& elevation, Rng& global_rng)
        : sim(*this, game, data, events, elevation, global_rng), director(game, data, events) {
        sim.set_drops(this);
        sim.set_director(&director);
        director.set_world(this);
    }

    int32_t spawn_enemy(const std::string& def_id, Vec2 pos, const Var& options = {}) override {
        return sim.spawn(def_id, pos, options);
    }
    void despawn(int32_t id) override { sim.despawn(id); }
    bool is_alive(int32_t id) const override { return sim.is_alive(id); }
    Vec2 entity_pos(int32_t id) const override { return sim.entity_pos(id); }
    std::vector<int32_t> query_radius(Vec2 c, double r, int mask = MASK_ENEMY) const override {
        return sim.query_radius(c, r, mask);
    }
    int32_t query_nearest(Vec2 c, double r, int mask = MASK_ENEMY) const override {
        return sim.query_nearest(c, r, mask);
    }
    std::vector<int32_t> query_rect(const Rect2& rect, int mask = MASK_ENEMY) const override {
        return sim.query_rect(rect, mask);
    }
    double damage(int32_t id, const DamageInfo& info) override { return sim.damage(id, info); }
    void apply_knockback(int32_t id, Vec2 dir, double force) override { sim.apply_knockback(id, dir, force); }
    void apply_status(int32_t id, const std::string& s, double d, double p = 1.0) override {
        sim.apply_status(id, s, d, p);
    }
    int enemy_count() const override { return sim.count(); }
    Vec2 random_spawn_point(double margin = 32.0) override { return sim.random_spawn_point(margin); }
    // A 640 x 360 view centred on the player: at (0, 0) it runs from (-320, -180) to (320, 180).
    Rect2 view_rect() const override { return {sim.player().pos - Vec2{320, 180}, {640, 360}}; }
    Vec2 player_pos() const override { return sim.player().pos; }
    Vec2 nearest_player_pos(Vec2 pos) const override { return sim.nearest_player_pos(pos); }
    HitTarget* local_player() override { return &hero; }

    // The position is discarded, so tests can check what dropped but not where.
    void drop(const std::string& kind, Vec2, double amount) override { drops.push_back({kind, amount}); }

    // One host tick of the enemy part, in the run scene's order.
    void tick(Game& game, double dt = 1.0 / 60.0) {
        // Counting comes first, so the first update sees tick 1. The director runs before the hash
        // is rebuilt, so that enemies it spawns are already there for the rebuild.
        ++ticks;
        game.run_time += dt;
        game.stage_time += dt;
        director.update(dt);
        sim.rebuild_hash();
        sim.update(dt, ticks);
    }

    EnemySim sim;
    SpawnDirector director;
    HitLog hero;
    std::vector<Drop> drops;
    int64_t ticks = 0;
};

class EnemyWorldTest : public RunRulesTest {
protected:
    EnemyWorldTest() {
        world = std::make_unique<SimWorld>(*game, *data, events, elevation, global_rng);
        start();
    }
    // The world refers to elevation, global_rng and objects of the base class, so it is destroyed
    // before them.
    ~EnemyWorldTest() override { world.reset(); }

    void enemy(const std::string& id, Var fields = Var::dict()) {
        fields["id"] = id;
        data->defs["enemies"].put(from_dict<EnemyDef>(fields));
    }
    void boss(const std::string& id, Var fields = Var::dict()) {
        fields["id"] = id;
        // The tier is filled in only when absent, so a test can register another tier here.
        if (!fields.has("tier")) fields["tier"] = "boss";
        data->defs["bosses"].put(from_dict<BossDef>(fields));
    }
    void stage(Var fields) { data->defs["stages"].put(from_dict<StageDef>(fields)); }
    // The id must name a record in the pool, because the result of find is dereferenced directly.
    EnemyState& rec(int32_t id) { return *world->enemies().find(id); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world->tick(*game);
    }

    Elevation elevation;
    Rng global_rng{7};
    std::unique_ptr<SimWorld> world;
};

}  // namespace fw::testing
