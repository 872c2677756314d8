#pragma once
// A run world for the drawing layers: a view rectangle of its own and the
// base's record lists, with a helper that places a listed enemy. And a Game
// progression that grants nothing, so a bare Game can be built.

#include <memory>
#include <string>

#include "contracts/enemy_state.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/stats.hpp"

namespace fw::testing_art {

class NoProgression : public RunProgression {
public:
    StatBlockRef build_player_stats(const std::string&) override { return StatBlock::create(); }
    void record_run(const Var&) override {}
};

class ViewWorld : public WorldAPI {
public:
    Rect2 view{0.0, 0.0, 640.0, 360.0};
    Rect2 view_rect() const override { return view; }
    int32_t next = 1;

    // An enemy of sprite `sprite` (its def id "kind_<sprite>") at pos.
    EnemyState& add_enemy(const std::string& sprite, Vec2 pos, double radius = 6.0) {
        auto def = std::make_shared<EnemyDef>();
        def->id = "kind_" + sprite;
        def->sprite = sprite;
        const int32_t id = next++;
        EnemyState& st = enemies().acquire(id);
        st.def = def;
        st.pos = pos;
        st.radius = radius;
        enemies().list(id);
        return st;
    }
};

}  // namespace fw::testing_art
