/*
 * Builds a complete run around one hero, so that a test only has to spawn it and let time pass.
 * The HeroTest constructor makes a temporary folder, fills the catalogue and starts the run; spawn
 * then puts a Player into the tree and ties it to the game's stat block. A test that needs enemies
 * calls make_world, which hands the game a HeroWorld. The destructor takes the hero out of the
 * tree before the game goes.
 */
#pragma once
// A hero in a run of its own: a scene tree, a run state over a small
// hand-made catalogue, and a world double whose enemies the test places by
// hand and whose hits it reads back.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "player/player.hpp"

namespace fw::test {

// Hands out a bare stat block and drops run records, so no stored progress shifts the numbers a
// test expects.
class PlainStats : public RunProgression {
public:
    StatBlockRef build_player_stats(const std::string&) override { return StatBlock::create(); }
    void record_run(const Var&) override {}
};

struct Hit {
    int32_t id;
    DamageInfo info;
};

// Enemies are points; queries answer in placement order.
class HeroWorld : public WorldAPI {
public:
    std::map<int32_t, Vec2> pos;
    // Kept beside pos because the map sorts by id. Every id in here must also be in pos, since the
    // queries look it up with at(), which throws on a missing key.
    std::vector<int32_t> order;
    std::vector<Hit> hits;
    std::vector<double> query_radii;
    std::vector<std::pair<int32_t, double>> pushes;

    void place(int32_t id, Vec2 p) {
        // Placing a known id again only moves it; a second entry would make the queries report it
        // twice.
        if (!pos.count(id)) order.push_back(id);
        pos[id] = p;
    }
    int hits_on(int32_t id) const {
        int n = 0;
        for (const Hit& h : hits) n += h.id == id ? 1 : 0;
        return n;
    }

    bool is_alive(int32_t id) const override { return pos.count(id) != 0; }
    Vec2 entity_pos(int32_t id) const override {
        auto it = pos.find(id);
        // An unknown id gives the zero vector, just like an enemy at the origin; is_alive tells
        // them apart.
        return it == pos.end() ? Vec2{} : it->second;
    }
    std::vector<int32_t> query_radius(Vec2 c, double r, int = MASK_ENEMY) const override {
        // The interface makes queries const, yet tests want the radii asked for. The cast is valid
        // because make_world creates the object non-const.
        const_cast<HeroWorld*>(this)->query_radii.push_back(r);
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
            // An enemy at exactly r counts, and on a tie the later one wins: with id 1 at 20 and
            // id 2 at -20, a query from the origin returns 2.
            if (d <= bd) {
                bd = d;
                best = id;
            }
        }
        return best;
    }
    double damage(int32_t id, const DamageInfo& info) override {
        // Only notes the hit. The enemy stays alive, so it can be struck any number of times.
        hits.push_back({id, info});
        return info.amount;
    }
    void apply_knockback(int32_t id, Vec2, double force) override { pushes.emplace_back(id, force); }
};

class HeroTest : public ::testing::Test {
protected:
    static constexpr double DT = 1.0 / 60.0;

    HeroTest() {
        namespace fs = std::filesystem;
        set_log_echo(false);
        // mkdtemp writes the unique name over the X's, so it needs a writable string and not a
        // literal.
        std::string tmpl = (fs::temp_directory_path() / "fw_hero_XXXXXX").string();
        dir = fs::path(::mkdtemp(tmpl.data()));
        fs::create_directories(dir / "root" / "data");
        fs::create_directories(dir / "user");
        files = std::make_unique<Files>(dir / "root", dir / "user");
        data = std::make_unique<Data>(*files);
        data->defs["weapons"].put(
            from_dict<WeaponDef>(Var::dict({{"id", "pebble"}, {"kind", "projectile"}, {"max_level", 8}})));
        data->defs["weapons"].put(
            from_dict<WeaponDef>(Var::dict({{"id", "boulder"}, {"kind", "projectile"}, {"max_level", 8}})));
        for (const char* c : {"ant", "beetle", "moth", "gnat"}) {
            data->defs["critters"].put(from_dict<CritterDef>(Var::dict({{"id", c}})));
        }
        game = std::make_unique<Game>(events, tree, progression, nullptr, data.get());
        game->start_run("tester");
        // A fixed seed gives the same random draws on each run.
        rng.seed(11);
    }
    ~HeroTest() override {
        tree.root()->remove_child(player_node);
        // The game holds on to the events, tree, progression and data, so it goes while they still
        // exist.
        game.reset();
        std::error_code ec;
        // The error_code form does not throw on a file system error, which in a destructor would
        // end the whole test program.
        std::filesystem::remove_all(dir, ec);
        set_log_echo(true);
    }

    HeroWorld& make_world() {
        // The tree owns the world; the member is a borrowed pointer.
        world = tree.root()->add_child(std::make_unique<HeroWorld>());
        game->set_world(world);
        return *world;
    }

    PlayerServices services() {
        PlayerServices s(events, *game, rng);
        return s;
    }

    // A hero in the tree, set up with `hero_record` (a blank hero by default).
    Player& spawn_with(PlayerServices s, Var hero_record = Var::dict({{"id", "tester"}})) {
        auto hero_def = from_dict<HeroDef>(hero_record);
        auto p = std::make_unique<Player>(s);
        // Kept before the move, which leaves p empty.
        player = p.get();
        player_node = tree.root()->add_child(std::move(p));
        player->setup(hero_def, game->stats);
        return *player;
    }
    Player& spawn(Var hero_record = Var::dict({{"id", "tester"}})) {
        return spawn_with(services(), std::move(hero_record));
    }

    void ticks(int n) {
        // Calls the hero directly, so other nodes in the tree do not advance.
        for (int i = 0; i < n; ++i) player->tick(DT);
    }

    std::filesystem::path dir;
    std::unique_ptr<Files> files;
    std::unique_ptr<Data> data;
    Events events;
    SceneTree tree;
    PlainStats progression;
    std::unique_ptr<Game> game;
    Rng rng;
    HeroWorld* world = nullptr;
    Player* player = nullptr;
    Node* player_node = nullptr;
};

}  // namespace fw::test
