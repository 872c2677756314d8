#pragma once
// EnemyState: the run world's record of one live enemy, and EnemyPool, the
// pooled storage those records live in.
//
// A behaviour, an elite rule or a drawing layer gets an `EnemyState*` as a
// borrow for the current tick. Anything that must remember an enemy across
// ticks keeps its id and asks the pool (or `is_alive` of the world) again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contracts/defs.hpp"
#include "engine/core/pool.hpp"
#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"

namespace fw {

class EnemyBehavior;

// One active status effect on an enemy.
struct StatusEntry {
    double time = 0.0;  // seconds left
    double power = 1.0;
    double acc = 0.0;  // seconds gathered toward the next damage tick
};

// The active statuses of one enemy in the order they were first applied:
// that order decides which status is credited with the kill when two are
// lethal on one tick. An enemy carries a handful at most, so a flat list.
class StatusList {
public:
    using Item = std::pair<std::string, StatusEntry>;

    bool empty() const { return _items.empty(); }
    size_t size() const { return _items.size(); }
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    StatusEntry* find(std::string_view name);
    const StatusEntry* find(std::string_view name) const;
    // The entry of `name`, added at the end when missing.
    StatusEntry& operator[](std::string_view name);
    Item& at(size_t i) { return _items.at(i); }
    const Item& at(size_t i) const { return _items.at(i); }
    void erase_at(size_t i) { _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(i)); }
    // Removes `name` when present; the others keep their order.
    void erase(std::string_view name) {
        std::erase_if(_items, [name](const Item& it) { return it.first == name; });
    }
    void clear() { _items.clear(); }
    std::vector<Item>::const_iterator begin() const { return _items.begin(); }
    std::vector<Item>::const_iterator end() const { return _items.end(); }

private:
    std::vector<Item> _items;
};

struct EnemyState {
    static constexpr int FLAG_BOSS = 1;
    static constexpr int FLAG_MINIBOSS = 2;
    static constexpr int FLAG_ELITE = 4;
    // Killed or despawned: every reader skips such a record.
    static constexpr int FLAG_DYING = 8;
    // Elite affix number plus one (1 to 6) in bits 4 to 6.
    static constexpr int AFFIX_SHIFT = 4;
    static constexpr int AFFIX_MASK = 112;
    static constexpr int AFFIX_COUNT = 6;
    static constexpr int FLAG_CHAMPION = 128;

    // "No ramp waypoint".
    static constexpr Vec2 NO_WAYPOINT{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};

    // The fields every tick reads or writes for every enemy come first, so
    // that a crowd's update touches a few cache lines of each record instead
    // of all of them: what separation and the shots read of a neighbour (id,
    // flags, position, body radius) in the first line, then motion, clocks,
    // terrain, the shared def and behaviour, and the status list's ends.
    int32_t id = 0;
    int flags = 0;
    Vec2 pos;
    double radius = 6.0;
    Vec2 vel;
    Vec2 kb;
    Vec2 target_pos;
    double age = 0.0;
    double anim = 0.0;
    // Height code on the terrain, and the current ramp waypoint.
    int elev = 0;
    // The step the charger or burrower is in; it fills the padding after
    // `elev`, so it costs the record nothing.
    enum class Mode : uint8_t { NONE, WALK, WIND, DASH, REST, DIG, ERUPT };
    Mode mode = Mode::NONE;
    Vec2 elev_wp = NO_WAYPOINT;
    double flash = 0.0;
    double contact_cd = 0.0;
    double speed_mul = 1.0;
    std::shared_ptr<const EnemyDef> def;
    // The shared behaviour object of the def's behaviour name.
    std::shared_ptr<EnemyBehavior> behavior;
    // The swarm's own turn and the phase of its sway, read every tick: kept
    // in the record, since a crowd's scratch maps would cost a cache miss each.
    double swarm_turn = 0.0;
    double swarm_phase = 0.0;
    // Typed for the same reason: the behaviours' main countdown in seconds
    // (0 when never set, so it has run out), the charger's dash direction,
    // and the orbiter's angle and distance around its target.
    double timer = 0.0;
    Vec2 dash_dir;
    double orbit_angle = 0.0;
    double orbit_radius = 0.0;
    StatusList status;

    // Read when something happens to the enemy rather than every tick.
    double hp = 1.0;
    double max_hp = 1.0;
    int phase = 0;
    // A co-op client's mirror of a host enemy.
    bool ghost = false;
    Vec2 net_pos;
    // Scratch space of the behaviour.
    Var timers = Var::dict();
    // Scratch space of behaviours and elites ("shield", "tier", "affix",
    // "affixes", "busy").
    Var data = Var::dict();

    EnemyState() = default;

    // Back to the state of a new record, fresh scratch maps included (a
    // previous owner's copies of `timers` or `data` are not shared). Maps
    // and the status list this record alone holds are emptied and kept, so
    // that recycling a record takes nothing from the heap.
    void reset();

    bool has_flag(int bit) const { return (flags & bit) != 0; }
    void set_flag(int bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    bool is_boss() const { return has_flag(FLAG_BOSS); }
    bool is_miniboss() const { return has_flag(FLAG_MINIBOSS); }
    // Bosses and minibosses share most rules (terrain, knockback, caps).
    bool is_boss_or_miniboss() const { return has_flag(FLAG_BOSS | FLAG_MINIBOSS); }
    bool is_elite() const { return has_flag(FLAG_ELITE); }
    bool is_dying() const { return has_flag(FLAG_DYING); }
    bool is_champion() const { return has_flag(FLAG_CHAMPION); }
    // The elite affix number 0..5, or -1 when no affix is set. The bits can
    // also hold 7, which nothing makes but a run snapshot file or a co-op
    // byte may carry: it reads as no affix too.
    int affix() const {
        const int n = ((flags & AFFIX_MASK) >> AFFIX_SHIFT) - 1;
        return n < AFFIX_COUNT ? n : -1;
    }
    // Stores affix number 0..5; any other value clears the affix bits.
    void set_affix(int n);

    bool has_waypoint() const { return std::isfinite(elev_wp.x) && std::isfinite(elev_wp.y); }
    void clear_waypoint() { elev_wp = NO_WAYPOINT; }

private:
    // A record whose scratch maps are null, for reset to fill.
    struct Bare {};
    explicit EnemyState(Bare) : timers(), data() {}
};

// The enemies of one run world, keyed by the world's ids (which are never
// reused) and stored in a Pool so that spawning and killing recycle records.
//
// Lifecycle of a record: `acquire` hands out a reset record carrying its id;
// the spawner fills it and runs the behaviour's init; `list` makes it live.
// `retire` marks it dying and unlists it at once (queries and `find` stop
// seeing it), but the record itself stays readable until `recycle`, which the
// world calls at the start of its next tick.
class EnemyPool {
public:
    EnemyState& acquire(int32_t id);
    // Makes an acquired record live. False when the id is not waiting to be listed.
    bool list(int32_t id);
    // Marks a listed or still unlisted record dying and moves it to the grave.
    // False when the id has no such record.
    bool retire(int32_t id);
    // Graves back into the free list: every handle to them goes stale.
    void recycle();
    // Retires every live and waiting record.
    void retire_all();

    // The live record of an id; null for an id that never existed, was
    // retired or is not listed yet.
    EnemyState* find(int32_t id);
    const EnemyState* find(int32_t id) const;
    bool alive(int32_t id) const { return find(id) != nullptr; }

    // Generation-checked handle of a live or waiting id (invalid otherwise).
    PoolHandle handle(int32_t id) const;
    // The record behind a handle: live, waiting or dying until the next
    // recycle; null once the slot has been recycled.
    EnemyState* get(PoolHandle h) { return _pool.get(h); }
    const EnemyState* get(PoolHandle h) const { return _pool.get(h); }

    // Live ids in spawn order. Do not hold across a retire; to walk the
    // enemies while the walk may spawn or kill, copy it or use for_each.
    const std::vector<int32_t>& ids() const { return _ids; }
    // Their handles, parallel to ids(): a walk that holds these reaches each
    // record without looking its id up (a retired one reads as dying until
    // the next recycle).
    const std::vector<PoolHandle>& handles() const { return _handles; }
    size_t size() const { return _ids.size(); }
    bool empty() const { return _ids.empty(); }
    // Records ever made (live, waiting, dying and free).
    size_t capacity() const { return _pool.capacity(); }

    // Calls fn(EnemyState&) for each enemy live when the walk starts and still
    // live when its turn comes; enemies listed during the walk wait for the next.
    template <class F>
    void for_each(F&& fn) {
        const std::vector<int32_t> snapshot = _ids;
        for (int32_t id : snapshot)
            if (EnemyState* st = find(id)) fn(*st);
    }

private:
    size_t index_of(int32_t id) const;

    Pool<EnemyState> _pool;
    // Sorted by id: ids grow with every spawn, so this is spawn order.
    std::vector<int32_t> _ids;
    std::vector<PoolHandle> _handles;  // parallel to _ids
    struct Waiting {
        int32_t id;
        PoolHandle handle;
    };
    std::vector<Waiting> _waiting;
    std::vector<PoolHandle> _grave;
};

}  // namespace fw
