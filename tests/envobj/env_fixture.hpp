/*
 * Gives object tests a run whose outside effects can be read back. EnvMachine wires the game, the
 * EnvWorld double, the hero and the EnvObjects service together; a test loads records with defs,
 * spawns objects through service, moves the hero or places enemies, and advances time with ticks.
 * What the objects do to the world then lands in EnvWorld's public vectors, and what they send
 * lands in sent. The world keeps no enemy health, so enemies stay alive until a test calls kill.
 */
#pragma once
// One machine of a run for environment object tests: a scene tree, a run
// state, a world double whose enemies are points placed by hand, a hero and
// the object service (the run statistics and hit records are the hero
// tests' own). Two machines in one test make a co-op host and client.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "envobj/env_objects.hpp"
#include "player/hero_fixture.hpp"
#include "player/player.hpp"
#include "support/test_folder.hpp"

namespace fw::test {

struct EnvStatus {
    int32_t id;
    std::string name;
    double time;
    double power;
};

// Answers with fixed picks so that spawns are predictable: the tier "elite" gives elite and any
// other tier gives normal. The fields are public for a test to change before the service asks.
class FakeDirector : public WorldDirector {
public:
    std::string biome_id = "meadow";
    int64_t stage_index = 1;
    std::string elite = "brute";
    std::string normal = "slime";
    double mult = 1.5;
    std::string biome() const override { return biome_id; }
    int64_t stage() const override { return stage_index; }
    std::string pick(const std::string& tier, const std::string&) override { return tier == "elite" ? elite : normal; }
    double hp_mult() const override { return mult; }
};

// Enemies are points; queries answer in placement order.
class EnvWorld : public WorldAPI {
public:
    // Takes the address of the machine's hero pointer because the world is built before the hero
    // exists. local_player reads through it at call time, so that address must outlive the world.
    explicit EnvWorld(Player** hero) : _hero(hero) {}

    std::map<int32_t, Vec2> pos;
    // Holds the same ids as pos, in the order they were placed. place and kill keep the two in
    // step; the queries look ids up with pos.at, which would throw on an id found only here.
    std::vector<int32_t> order;
    std::vector<Hit> hits;
    std::vector<EnvStatus> statuses;
    std::vector<std::pair<int32_t, double>> pushes;
    std::vector<DamageInfo> player_hits;
    std::vector<std::pair<std::string, Vec2>> pickups;
    std::vector<Var> shots;
    std::vector<std::pair<std::string, Var>> spawns;
    int32_t next_id = 100;
    // Spawns of these ids fail.
    std::vector<std::string> refuse;
    FakeDirector fake_director;

    void use_director(bool on) { set_director(on ? &fake_director : nullptr); }

    // Placing a known id again only moves it and keeps its turn in the query order.
    void place(int32_t id, Vec2 p) {
        if (!pos.count(id)) order.push_back(id);
        pos[id] = p;
    }
    void kill(int32_t id) {
        pos.erase(id);
        order.erase(std::remove(order.begin(), order.end(), id), order.end());
    }
    int hits_on(int32_t id) const {
        int n = 0;
        for (const Hit& h : hits) n += h.id == id ? 1 : 0;
        return n;
    }
    bool has_status(int32_t id, const std::string& name) const {
        for (const EnvStatus& s : statuses)
            if (s.id == id && s.name == name) return true;
        return false;
    }

    int32_t spawn_enemy(const std::string& def_id, Vec2 p, const Var& options = {}) override {
        // The attempt is recorded before the refusal check, so spawns counts failed tries too. A
        // refused try uses up no id: with next_id at 100, the next success still gets 100.
        spawns.emplace_back(def_id, options);
        if (std::find(refuse.begin(), refuse.end(), def_id) != refuse.end()) return NO_ID;
        place(next_id, p);
        return next_id++;
    }
    bool is_alive(int32_t id) const override { return pos.count(id) != 0; }
    Vec2 entity_pos(int32_t id) const override {
        auto it = pos.find(id);
        return it == pos.end() ? Vec2{} : it->second;
    }
    std::vector<int32_t> query_radius(Vec2 c, double r, int = MASK_ENEMY) const override {
        std::vector<int32_t> out;
        for (int32_t id : order)
            if (pos.at(id).distance_to(c) <= r) out.push_back(id);
        return out;
    }
    int32_t query_nearest(Vec2 c, double r, int = MASK_ENEMY) const override {
        int32_t best = NO_ID;
        double bd = r;
        for (int32_t id : order) {
            const double d = pos.at(id).distance_to(c);
            // With <=, an enemy exactly at distance r counts, and of two equally near ones the
            // later placed wins.
            if (d <= bd) {
                bd = d;
                best = id;
            }
        }
        return best;
    }
    // Records the hit and reports the full amount as dealt, without removing the enemy.
    double damage(int32_t id, const DamageInfo& info) override {
        hits.push_back({id, info});
        return info.amount;
    }
    void apply_knockback(int32_t id, Vec2, double force) override { pushes.emplace_back(id, force); }
    void apply_status(int32_t id, const std::string& s, double time, double power = 1.0) override {
        statuses.push_back({id, s, time, power});
    }
    void damage_player(const DamageInfo& info) override {
        player_hits.push_back(info);
        // The base class call comes after the record, so a hit is noted whatever the base then
        // does with it.
        WorldAPI::damage_player(info);
    }
    void spawn_pickup(const std::string& kind, Vec2 p, double = 1.0, const Var& = {}) override {
        pickups.emplace_back(kind, p);
    }
    void fire_projectile(const Var& options) override { shots.push_back(options); }
    HitTarget* local_player() override { return *_hero; }

private:
    Player** _hero;
};

// One machine: a solo run (or a co-op host or client) with its own bus.
class EnvMachine {
public:
    static constexpr double DT = 1.0 / 60.0;

    explicit EnvMachine(const TestFolder& folder, std::string mode = "solo", bool is_host = true)
        : files(folder.root(), folder.user()) {
        game = std::make_unique<Game>(events, tree, progression, [is_host] { return is_host; });
        game->start_run("tester", mode, 1234);
        // The flag matches what the callback given to Game answers, so both ways of asking for the
        // role agree.
        game->is_host = is_host;
        world = tree.root()->add_child(std::make_unique<EnvWorld>(&hero));
        game->set_world(world);
        PlayerServices ps(events, *game, rng);
        auto p = std::make_unique<Player>(ps);
        // The hero is assigned before the service is built and stepped, so the world's
        // local_player has a hero to return by then.
        hero = tree.root()->add_child(std::move(p));
        hero->setup(std::make_shared<HeroDef>(), game->stats);
        game->set_player(WeakRef<Player>(hero));
        EnvObjectsServices s(events, *game, files);
        s.elevation = &elevation;
        s.send_event = [this](int64_t code, const Var& data) { sent.emplace_back(code, data); };
        service = tree.root()->add_child(std::make_unique<EnvObjects>(s));
        // Leaves spawning to the test, so the objects present are those it asked for.
        service->auto_spawn = false;
    }
    // Members are destroyed in reverse order, which would end game before tree. The service, world
    // and hero are therefore taken out of the tree first, and only then is game released, as the
    // service and hero were set up with references to it.
    ~EnvMachine() {
        service = nullptr;
        tree.root()->remove_child(tree.root()->find_child("EnvObjects", false));
        if (world) tree.root()->remove_child(world);
        if (hero) tree.root()->remove_child(hero);
        game.reset();
    }

    // Records of the service from JSON texts (one object each).
    void defs(std::initializer_list<const char*> records) {
        // Each text must be valid JSON, as the parse result is dereferenced unchecked. A record
        // that fails finish marks the test as failed but is still passed on.
        std::vector<std::shared_ptr<const EnvObjectDef>> out;
        for (const char* text : records) {
            auto d = from_dict<EnvObjectDef>(*Var::parse(text));
            EXPECT_TRUE(d->finish()) << text;
            out.push_back(d);
        }
        service->set_defs(std::move(out));
    }
    // Advances the service alone in steps of 1/60 s. Neither the tree nor the hero is stepped
    // here, so a test moves the hero by setting its position.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) service->step(DT);
    }
    // Sound requests heard, by name.
    int sounds(const std::string& name) const {
        int n = 0;
        for (const std::string& s : sfx) n += s == name ? 1 : 0;
        return n;
    }
    // Requests made before this call are not in sfx, so it has to come before the ticks whose
    // sounds are counted.
    void listen_sounds() {
        events.sfx_request.connect([this](const std::string& name, Vec2) { sfx.push_back(name); });
    }

    Files files;
    Events events;
    SceneTree tree;
    PlainStats progression;
    std::unique_ptr<Game> game;
    Elevation elevation;
    Rng rng{5};
    EnvWorld* world = nullptr;
    Player* hero = nullptr;
    EnvObjects* service = nullptr;
    std::vector<std::string> sfx;
    // Network events the service sent, in order.
    std::vector<std::pair<int64_t, Var>> sent;
};

class EnvTest : public ::testing::Test {
protected:
    EnvTest() { set_log_echo(false); }
    ~EnvTest() override { set_log_echo(true); }
    TestFolder folder{"fw_envobj"};
};

}  // namespace fw::test
