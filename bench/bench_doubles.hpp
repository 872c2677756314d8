#pragma once
// Stand-ins for the run's services that the effect benchmarks need around
// them: a progression without a profile and a world of hand-placed enemies
// seen through a fixed 640 x 360 view.

#include <string>

#include "contracts/world_api.hpp"
#include "core/game.hpp"

namespace fw_bench {

class Progression : public fw::RunProgression {
public:
    fw::StatBlockRef build_player_stats(const std::string&) override { return fw::StatBlock::create(); }
    void record_run(const fw::Var&) override {}
};

class Crowd : public fw::WorldAPI {
public:
    bool is_alive(int32_t id) const override { return enemies().alive(id); }
    fw::Vec2 entity_pos(int32_t id) const override {
        const fw::EnemyState* st = enemies().find(id);
        return st ? st->pos : fw::Vec2{};
    }
    fw::Rect2 view_rect() const override { return {-320.0, -180.0, 640.0, 360.0}; }
    int enemy_count() const override { return static_cast<int>(enemies().size()); }
};

}  // namespace fw_bench
