#pragma once
// WorldContainers: containers that appear near the player during a stage and
// are bought with seeds by standing at them.
//
// Spawning follows the stage's container settings (the director's
// container_params: "max_alive", "interval", "weights"); buying goes through
// Game's container price and loot rules. The list belongs to the run world,
// which drawing and the world's queries read; it keeps spawn order.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/world_records.hpp"
#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"

namespace fw {

class ContainerDef;
class Data;
class Events;
class Game;

class WorldContainers {
public:
    static constexpr double FIRST_SPAWN = 8.0;
    static constexpr double DESPAWN_DIST_SQ = 810000.0;  // 900 px
    static constexpr double BUY_DIST_SQ = 576.0;         // 24 px
    static constexpr double RETRY_DELAY = 1.5;
    static constexpr double MIN_OPEN_TIME = 0.05;
    static constexpr int DEFAULT_MAX_ALIVE = 3;
    static constexpr double DEFAULT_INTERVAL = 22.0;

    // `next_id` hands out the world's ids (shared with enemies). `data` may be
    // null: every container is then a blank record.
    WorldContainers(Game& game, Events& events, const Data* data, std::vector<Cont>& conts,
                    std::function<int32_t()> next_id);

    // The "play" phase's spawning: `params` is the stage's container record.
    void update_spawning(double dt, Vec2 player_pos, const Var& params);
    // Every host tick: opening containers expire, closed ones may be bought.
    void update(double dt, Vec2 player_pos);

    // The catalogue record, or a blank one under that id.
    std::shared_ptr<const ContainerDef> def_for(std::string_view id) const;

    // Seconds to the next spawn attempt; it carries across stages.
    double timer() const { return _timer; }
    void set_timer(double t) { _timer = t; }
    int closed_count() const;

private:
    std::string pick_id(const Var& weights);

    Game& _game;
    Events& _events;
    const Data* _data;
    std::vector<Cont>& _conts;
    std::function<int32_t()> _next_id;
    double _timer = FIRST_SPAWN;
};

}  // namespace fw
