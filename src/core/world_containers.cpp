// WorldContainers: spawning and buying world containers.

#include "core/world_containers.hpp"

#include <algorithm>
#include <numbers>
#include <string>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/core/time_step.hpp"

namespace fw {

WorldContainers::WorldContainers(Game& game, Events& events, const Data* data, std::vector<Cont>& conts,
                                 std::function<int32_t()> next_id)
    : _game(game), _events(events), _data(data), _conts(conts), _next_id(std::move(next_id)) {
    // Room for 16 up front spares the usual small list from reallocating; a longer list still
    // grows.
    _conts.reserve(16);
}

// Containers that are opening are left out, so they do not count against the spawn limit.
int WorldContainers::closed_count() const {
    return static_cast<int>(std::count_if(_conts.begin(), _conts.end(), [](const Cont& c) { return c.closed(); }));
}

// Never returns null: without a catalogue, or for an id it lacks, the caller gets a fresh blank
// record.
std::shared_ptr<const ContainerDef> WorldContainers::def_for(std::string_view id) const {
    if (_data) {
        if (auto def = _data->container(id)) return def;
    }
    // Same defaults as Game's price rule, so the announced cost and the
    // charged one agree.
    auto blank = std::make_shared<ContainerDef>();
    blank->id = std::string(id);
    blank->base_cost = 10;
    blank->cost_growth = 1.25;
    blank->loot_table.clear();
    blank->rarity = "common";
    blank->open_time = 0.6;
    return blank;
}

// Weighted draw: a random point below the total is walked down by each weight until it reaches
// zero. With weights 3 and 1 and a roll of 0.8, r starts at 3.2, drops to 0.2 after the first and
// to -0.8 after the second, which is picked. Without weights, each catalogue id is equally likely.
std::string WorldContainers::pick_id(const Var& weights) {
    if (weights.is_dict() && weights.size() > 0) {
        double total = 0.0;
        for (const auto& [id, w] : weights.as_dict()) total += w.as_real(0.0);
        double r = _game.rng.randf() * total;
        for (const auto& [id, w] : weights.as_dict()) {
            r -= w.as_real(0.0);
            if (r <= 0.0) return id;
        }
        // Reached when rounding leaves r slightly above zero after the last weight.
        return "pod";
    }
    if (!_data) return "pod";
    const std::vector<std::string> ids = _data->ids("containers");
    if (ids.empty()) return "pod";
    return ids[_game.rng.next_u32() % ids.size()];
}

void WorldContainers::update_spawning(double dt, Vec2 player_pos, const Var& params) {
    _timer -= dt;
    // Closed containers left far behind are dropped; open ones finish.
    std::erase_if(_conts,
                  [&](const Cont& c) { return c.closed() && c.pos.distance_squared_to(player_pos) > DESPAWN_DIST_SQ; });
    if (!time_up(_timer)) return;
    // The timer restarts before the limit is checked, so a full field waits another whole interval
    // instead of trying again on the next tick.
    _timer = params.get("interval").as_real(DEFAULT_INTERVAL);
    const int64_t max_alive = params.get("max_alive").as_int(DEFAULT_MAX_ALIVE);
    if (closed_count() >= max_alive) return;

    Cont c;
    c.id = _next_id ? _next_id() : 0;
    c.def = def_for(pick_id(params.get("weights")));
    const double angle = _game.rng.randf_range(0.0, 2.0 * std::numbers::pi);
    const double dist = _game.rng.randf_range(110.0, 230.0);
    c.pos = player_pos + Vec2::from_angle(angle) * dist;
    const int64_t cost = _game.container_cost(c.def->id);
    // The list gets a copy and the event reads the local one, so a handler that changes the list
    // cannot disturb the arguments.
    _conts.push_back(c);
    _events.container_spawned.emit(c.id, c.def->id, c.pos, cost);
}

void WorldContainers::update(double dt, Vec2 player_pos) {
    // Walking backwards lets the erase below shift only entries already visited.
    for (size_t i = _conts.size(); i-- > 0;) {
        // Event and loot handlers may have shortened the list since the last step, so the index is
        // checked again.
        if (i >= _conts.size()) continue;
        Cont& c = _conts[i];
        if (!c.closed()) {
            c.open_t -= dt;
            if (time_up(c.open_t)) _conts.erase(_conts.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        c.cd -= dt;
        if (!time_up(c.cd) || c.pos.distance_squared_to(player_pos) >= BUY_DIST_SQ) continue;
        // This shared pointer keeps the record alive through the loot call, even if the container
        // leaves the list.
        const std::shared_ptr<const ContainerDef> def = c.def ? c.def : def_for("pod");
        const int64_t cost = _game.container_cost(def->id);
        if (_game.seeds < cost) {
            // Set before the event, while the reference is still good; a player who stays without
            // enough seeds is told again only after this delay.
            c.cd = RETRY_DELAY;
            _events.container_failed.emit(def->id, cost);
            continue;
        }
        _game.spend_seeds(cost);
        c.open_t = std::max(def->open_time, MIN_OPEN_TIME);
        // The loot's handlers may touch the list: `c` is not used after this.
        _game.open_container(def->id);
        _game.containers_opened += 1;
        // The price is asked for again after the opened count has gone up, so listeners hear the
        // cost of the next purchase.
        _events.container_cost_changed.emit(_game.container_cost(def->id));
    }
}

}  // namespace fw
