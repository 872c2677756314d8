#pragma once
// The enemy world of the core tests with the real behaviours plugged in: a
// registry over the test's generator, a feedback hub whose shake and bursts
// a test can read, and helpers to find and step the warnings and shots the
// behaviours leave in the world (a world without layers keeps them as its
// own children).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/enemy_sim_fixture.hpp"
#include "core/settings.hpp"
#include "enemies/enemy_projectile.hpp"
#include "enemies/registry.hpp"
#include "enemies/spell_fx.hpp"
#include "enemies/telegraph.hpp"
#include "fx/fx.hpp"

namespace fw::testing {

class KitWorld : public SimWorld {
public:
    using SimWorld::SimWorld;
    BossAnnouncements* boss_announcements() override { return &director.announcements(); }
    // A player that is gone (dead hero, tool scenes).
    HitTarget* local_player() override { return no_player ? nullptr : &hero; }
    // Pickups the elite rules drop straight into the world.
    void spawn_pickup(const std::string& kind, Vec2, double amount = 1.0, const Var& = {}) override {
        pickups.push_back({kind, amount});
    }
    bool no_player = false;
    std::vector<Drop> pickups;
};

class EnemiesTest : public EnemyWorldTest {
protected:
    EnemiesTest() {
        settings = std::make_unique<Settings>(events, *files);
        fx = std::make_unique<Fx>(events, *settings, *game);
        registry = std::make_unique<EnemyRegistry>(events, fx.get(), global_rng);
        registry->set_elevation(&elevation);
        auto w = std::make_unique<KitWorld>(*game, *data, events, elevation, global_rng);
        kit_world = w.get();
        world = std::move(w);
        world->sim.set_behaviors(registry.get());
        player_at({0, 0});
    }
    ~EnemiesTest() override {
        world.reset();
        registry.reset();
        fx.reset();
    }

    void player_at(Vec2 p) {
        EnemySim::PlayerView v;
        v.pos = p;
        world->sim.set_player(v);
    }
    // A normal enemy kind with that behaviour and params.
    void kind(const std::string& id, const std::string& behavior, Var params = Var::dict(), Var extra = Var::dict()) {
        extra["behavior"] = behavior;
        extra["params"] = params;
        if (!extra.has("speed")) extra["speed"] = 40.0;
        if (!extra.has("damage")) extra["damage"] = 10.0;
        if (!extra.has("hp")) extra["hp"] = 100.0;
        enemy(id, extra);
    }
    int32_t spawn(const std::string& id, Vec2 pos, Var opts = Var::dict()) { return world->spawn_enemy(id, pos, opts); }

    template <class T>
    std::vector<T*> live() const {
        std::vector<T*> out;
        for (size_t i = 0; i < world->get_child_count(); ++i)
            if (auto* n = dynamic_cast<T*>(world->get_child(i)); n && !n->is_queued_for_deletion()) out.push_back(n);
        return out;
    }
    std::vector<Telegraph*> warnings() const { return live<Telegraph>(); }
    std::vector<EnemyProjectile*> shots() const { return live<EnemyProjectile>(); }
    // One drawn frame for every warning.
    void frame(double dt = 1.0 / 60.0) {
        for (Telegraph* t : warnings()) t->step(dt);
    }
    // One host tick: enemies, then shots, then the warnings' frame.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            world->tick(*game);
            for (EnemyProjectile* s : shots()) s->step(1.0 / 60.0);
            frame();
        }
    }
    // Hits on the hero that came from area blasts (knockback 120).
    int blasts() const {
        int n = 0;
        for (const DamageInfo& h : world->hero.hits)
            if (h.knockback == EBUtil::BOOM_KB) ++n;
        return n;
    }

    std::unique_ptr<Settings> settings;
    std::unique_ptr<Fx> fx;
    std::unique_ptr<EnemyRegistry> registry;
    KitWorld* kit_world = nullptr;
};

}  // namespace fw::testing
