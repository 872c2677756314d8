#pragma once
// A feedback hub in a scene tree of its own, with the services it reads
// built for the test: settings without a file, a run state, and a run world
// double whose enemies the test places by hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/fx.hpp"
#include "fx/hit_feel.hpp"
#include "support/test_folder.hpp"

namespace fw::test {

class NoProgression : public RunProgression {
public:
    StatBlockRef build_player_stats(const std::string&) override { return StatBlock::create(); }
    void record_run(const Var&) override {}
};

// Enemies live in the pool of the base; `count` stands in for the live
// enemies when a test needs a crowd without placing every one.
class FxWorld : public WorldAPI {
public:
    int count = -1;

    EnemyState& add_enemy(int32_t id, Vec2 pos, const std::string& tier = "normal") {
        auto def = std::make_shared<EnemyDef>();
        def->id = "kind_" + tier;
        def->tier = tier;
        EnemyState& st = enemies().acquire(id);
        st.def = def;
        st.pos = pos;
        enemies().list(id);
        return st;
    }
    bool is_alive(int32_t id) const override { return enemies().alive(id); }
    Vec2 entity_pos(int32_t id) const override {
        const EnemyState* st = enemies().find(id);
        return st ? st->pos : Vec2{};
    }
    int enemy_count() const override { return count >= 0 ? count : static_cast<int>(enemies().size()); }
};

class FxTest : public ::testing::Test {
protected:
    FxTest() {
        files = std::make_unique<Files>(FW_SOURCE_ROOT, folder.user());
        settings = std::make_unique<Settings>(events, *files);
        game = std::make_unique<Game>(events, tree, progression);
    }

    // Creates the hub (after the test has set the settings it starts with).
    Fx& make_fx(const Perf* perf = nullptr) {
        fx = tree.root()->add_child(std::make_unique<Fx>(events, *settings, *game, perf));
        fx->rng.seed(7);
        return *fx;
    }
    HitFeel& feel() { return *fx->hit_feel(); }

    FxWorld& make_world() {
        world = tree.root()->add_child(std::make_unique<FxWorld>());
        game->set_world(world);
        return *world;
    }

    void set(const std::string& key, const Var& value) { settings->values[key] = value; }

    // One frame of `real` seconds; the game-time step follows the scale in
    // force, as the main loop does.
    void step(double real = 1.0 / 60.0) { tree.frame(real * tree.time_scale(), real); }
    void run_for(double real, double frame = 1.0 / 60.0) {
        for (double t = 0.0; t < real - 1e-9; t += frame) step(frame);
    }

    int visible_texts() const {
        int n = 0;
        for (const FxTextSlot& s : fx->texts()) n += s.visible ? 1 : 0;
        return n;
    }
    const FxTextSlot* last_text() const {
        const int cap = static_cast<int>(fx->texts().size());
        return &fx->texts()[static_cast<size_t>((fx->next_num() + cap - 1) % cap)];
    }

    test::TestFolder folder{"fw_fx_test"};
    Events events;
    SceneTree tree;
    NoProgression progression;
    std::unique_ptr<Files> files;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Game> game;
    Fx* fx = nullptr;
    FxWorld* world = nullptr;
};

}  // namespace fw::test
