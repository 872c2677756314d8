/*
 * Builds a Game on a fresh temporary folder with no definition files in it, so a test fills the
 * catalogue itself with the helper methods before it calls start. Game receives the fixture's own
 * events, tree and progression, which lets a test watch or steer a run through those members. Time
 * then moves through the tree in fixed steps, and two small converters turn Var results into
 * string lists that compare easily.
 */
#pragma once
// A run of Game over a small hand-made catalogue, with a stand-in hero that
// logs what the run rules asked of it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/hero_loadout.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw::testing {

// The block is the same for every id, so expected counts do not hang on saved progress. luck is
// read when the block is built, so a change made later does not reach a block already handed out.
class FixedStats : public RunProgression {
public:
    StatBlockRef build_player_stats(const std::string&) override {
        auto b = StatBlock::create();
        b->set_base(Stat::REROLLS, 2.0);
        b->set_base(Stat::BANISHES, 1.0);
        b->set_base(Stat::SKIPS, 1.0);
        b->set_base(Stat::LUCK, luck);
        return b;
    }
    void record_run(const Var&) override {}
    double luck = 1.0;
};

class FakeHero : public Object, public HeroLoadout {
public:
    void add_weapon(const std::string& id) override { calls.push_back("add_weapon:" + id); }
    void add_critter(const std::string& id) override { calls.push_back("add_critter:" + id); }
    // The cast drops the fraction, so healing 12.9 is logged as heal:12.
    void heal(double amount) override { calls.push_back("heal:" + std::to_string(static_cast<int>(amount))); }
    bool evolve_weapon(const std::string& from, std::shared_ptr<const WeaponDef> to) override {
        calls.push_back("evolve:" + from + ">" + to->id);
        return true;
    }
    Vec2 hero_pos() const override { return pos; }
    std::vector<std::string> calls;
    Vec2 pos;
};

class RunRulesTest : public ::testing::Test {
protected:
    RunRulesTest() {
        namespace fs = std::filesystem;
        set_log_echo(false);
        std::string tmpl = (fs::temp_directory_path() / "fw_rules_XXXXXX").string();
        // mkdtemp overwrites the X characters in place, which is why tmpl is a writable string.
        dir = fs::path(::mkdtemp(tmpl.data()));
        fs::create_directories(dir / "root" / "data");
        fs::create_directories(dir / "user");
        files = std::make_unique<Files>(dir / "root", dir / "user");
        data = std::make_unique<Data>(*files);
        game = std::make_unique<Game>(events, tree, progression, nullptr, data.get());
    }
    ~RunRulesTest() override {
        // Game was handed a raw data pointer, so it goes first, while data still exists. The error
        // code keeps a failed removal from throwing out of the destructor.
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        set_log_echo(true);
    }

    void weapon(const std::string& id, int64_t max_level = 8, const std::string& evolution = "") {
        data->defs["weapons"].put(from_dict<WeaponDef>(
            Var::dict({{"id", id}, {"name_key", "W_" + id}, {"max_level", max_level}, {"evolution", evolution}})));
    }
    void trinket(const std::string& id, int64_t max_level = 5, Var mods = Var::array(), Var per_level = Var::array()) {
        data->defs["trinkets"].put(from_dict<TrinketDef>(
            Var::dict({{"id", id}, {"max_level", max_level}, {"mods", mods}, {"per_level", per_level}})));
    }
    void critter(const std::string& id) { data->defs["critters"].put(from_dict<CritterDef>(Var::dict({{"id", id}}))); }
    void evolution(const std::string& id, const std::string& w, const std::string& t, const std::string& result) {
        data->defs["evolutions"].put(
            from_dict<EvolutionDef>(Var::dict({{"id", id}, {"weapon", w}, {"trinket", t}, {"result_weapon", result}})));
    }
    void start(int64_t seed = 99) { game->start_run("fox", "solo", seed); }
    // Steps real time with the game-wide pause as it is.
    void frames(double seconds, double scale = 1.0) {
        // The first argument carries scale and the second stays real time, so scale 0 freezes one
        // while the other runs on. Half a second takes about 30 steps.
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) tree.frame(scale / 60.0, 1.0 / 60.0);
    }
    static std::vector<std::string> ids(const Var& list) {
        std::vector<std::string> out;
        for (const Var& v : list.as_array()) out.push_back(v.get("id").as_string());
        return out;
    }
    static std::vector<std::string> keys(const Var& dict) { return dict.as_dict().keys(); }

    std::filesystem::path dir;
    Events events;
    SceneTree tree;
    FixedStats progression;
    std::unique_ptr<Files> files;
    std::unique_ptr<Data> data;
    std::unique_ptr<Game> game;
};

}  // namespace fw::testing
