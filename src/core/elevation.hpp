#pragma once
// Elevation: the terrain rules of a run. Raised plateaus, mesas on large
// plateaus, ramps between levels, cliff faces and drop ledges decide how the
// player and enemies move, how enemies find ramps, where enemies may spawn,
// when a shot is stopped by higher ground, the high-ground crit bonus, whether
// contact damage reaches, a shade by height and the dust puffs of landings.
//
// One object per application holds the current map (one run at a time), the
// local player's height code, a ledge drop in progress and the puffs. The map
// itself (ElevationMap) is a pure function of seed, stage and biome. Without a
// map (disabled, or before the first sync) every rule answers as flat ground.
//
// Height codes: tile codes are 0 ground, 1 lower ramp, 2 plateau top, 3 upper
// ramp, 4 mesa top, 101 plateau face, 102 mesa face, 201 drop ledge. An actor's
// height code is even on flat ground (its level is code / 2) and odd on a ramp.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contracts/enemy_state.hpp"
#include "core/elevation_map.hpp"
#include "engine/core/vec2.hpp"
#include "engine/render/color.hpp"
#include "engine/rng/rng.hpp"

namespace fw {

class Events;

class Elevation {
public:
    static constexpr int T = ElevationMap::T;
    static constexpr int CH = ElevationMap::CH;
    static constexpr int HALF = ElevationMap::HALF;
    static constexpr int MARGIN = ElevationMap::MARGIN;
    static constexpr int FACE = ElevationMap::FACE;
    static constexpr int LEDGE = ElevationMap::LEDGE;
    static constexpr double HIGH_CRIT = 0.05;
    static constexpr double PLATEAU_SPAWN_GUARD = 260.0;
    static constexpr double PLATEAU_SPAWN_KEEP = 0.5;
    static constexpr double DROP_TIME = 0.32;
    static constexpr int ROUTE_EVERY = 4;
    static constexpr double PLAYER_RADIUS = 5.0;
    static constexpr double ENEMY_MAX_RADIUS = 6.0;
    static constexpr size_t MAX_PUFFS = 60;

    // A dust puff, drawn and pruned by the plateau drawing.
    struct Puff {
        Vec2 pos;
        double born = 0.0;  // seconds on the process clock
        double size = 3.0;
    };

    // Where the presentation side effects go. All optional: without events no
    // shake is announced, without a generator puffs use one of their own,
    // without a clock puffs are born at 0.
    struct Hooks {
        Events* events = nullptr;
        Rng* fx_rng = nullptr;
        std::function<double()> now;
    };

    Elevation();
    explicit Elevation(Hooks hooks);

    // --- The map ------------------------------------------------------------
    // Called by the run scene at the start of every tick. The same seed, stage
    // and biome keep the map; anything else makes a new one (none while
    // disabled), cancels a drop, resets the player's height code from its
    // position and every enemy's from its own, clearing their waypoints.
    void sync(int64_t seed, int64_t stage, const std::string& biome_id, std::optional<Vec2> player_pos = std::nullopt,
              EnemyPool* enemies = nullptr);
    // Drops the map (the run scene is gone).
    void clear();
    const ElevationMap* cur() const { return _cur.get(); }
    // Mutable access for hand-made terrain in tools and tests.
    ElevationMap* cur() { return _cur.get(); }
    bool enabled() const { return _enabled; }
    // Disabling drops the current map; the next sync after enabling makes one.
    void set_enabled(bool on);

    // --- Heights ------------------------------------------------------------
    int code_at(Vec2 pos) const;
    // The height code of an actor placed at pos without history.
    int hl_reset(Vec2 pos) const;
    // The tile code at pos when it is passable from hl, else hl.
    int hl_after(Vec2 pos, int hl) const;
    static bool passable(int code, int hl);
    // Whether two height codes are close enough for contact.
    bool near(int a, int b) const;

    // --- Movement -----------------------------------------------------------
    // True when the body box of radius r lies in one chunk and clear of its
    // plateau's bounds (the cheap path: nothing raised anywhere near).
    // Defined here: every enemy asks it at least once a tick.
    bool box_clear(Vec2 pos, double r) const {
        if (!_cur) return true;
        // Most bodies stand well inside one chunk, whose kept zone then
        // decides alone, comparing the box's edges in tile units without
        // rounding them to tiles. Dividing by the tile size (a power of two)
        // is what tile_of does, and for a whole n, floor(a) < n exactly when
        // a < n, so each comparison answers as the tile comparison would.
        // The zone's bounds are finite, so far-out or NaN coordinates never
        // pass holds(); a negative radius keeps to the tiles.
        const double ax0 = (pos.x - r) / T, ax1 = (pos.x + r) / T;
        const double ay0 = (pos.y - 0.6 * r) / T, ay1 = (pos.y + 0.6 * r) / T;
        if (r >= 0.0 && _in_zone_reach(ax0, ax1, ay0, ay1)) {
            const ElevationMap::Zone& z = _cur->zone_near(ax0, ay0);
            if (z.holds(ax0, ax1, ay0, ay1)) return !z.meets_plateau(ax0, ax1, ay0, ay1);
        }
        return _box_clear_tiles(pos, r);
    }
    bool acceptable(Vec2 pos, int hl, double r) const;
    // Whole step, else its x part, else its y part, else stay.
    Vec2 move(Vec2 pos, Vec2 step, int hl, double r) const;
    // The local player's move for one simulation tick: ledge drops, landings.
    Vec2 move_player(Vec2 pos, Vec2 step);
    // An enemy's move; updates its height code.
    // Defined here for the common case, a body on open ground.
    Vec2 move_enemy(EnemyState& st, Vec2 step) const {
        const Vec2 target = st.pos + step;
        if (!_cur) return target;
        if (!st.is_boss_or_miniboss() && (st.elev == 0 || st.elev == 1) &&
            box_clear(target, std::min(st.radius, ENEMY_MAX_RADIUS))) {
            st.elev = 0;
            return target;
        }
        return _move_enemy_blocked(st, step, target);
    }
    // Turns an enemy's velocity toward a ramp when its target is on another
    // level; re-routes every ROUTE_EVERY ticks, staggered by id.
    void steer(EnemyState& st, int64_t tick) const;
    // The ramp waypoint from p at height code hl toward t at th; NO_WAYPOINT when none.
    Vec2 route(Vec2 p, int hl, Vec2 t, int th) const;

    // --- Other rules --------------------------------------------------------
    // May draw once from rng (the run's seeded generator).
    bool spawn_ok(Vec2 pos, Vec2 player_pos, Rng& rng) const;
    bool shot_blocked(Vec2 pos, Vec2 shooter_pos) const;
    double crit_bonus(Vec2 pos) const;
    Color tint(int hl) const;
    void puff(Vec2 pos, int n);

    // --- Player and presentation state --------------------------------------
    int p_hl() const { return _p_hl; }
    void set_p_hl(int hl) { _p_hl = hl; }
    bool dropping() const { return _drop_t >= 0.0; }
    std::vector<Puff>& puffs() { return _puffs; }
    const std::vector<Puff>& puffs() const { return _puffs; }

private:
    static bool _in_zone_reach(double ax0, double ax1, double ay0, double ay1) {
        constexpr double FAR = ElevationMap::ZONE_REACH;
        return ax0 > -FAR && ax1 < FAR && ay0 > -FAR && ay1 < FAR;
    }
    // box_clear past the kept zones: by tiles, keeping the zone of a chunk
    // that holds the whole box.
    bool _box_clear_tiles(Vec2 pos, double r) const;
    // move_enemy for a boss, or a body that is raised or near raised ground.
    Vec2 _move_enemy_blocked(EnemyState& st, Vec2 step, Vec2 target) const;

    Hooks _hooks;
    Rng _own_fx_rng;
    std::unique_ptr<ElevationMap> _cur;
    bool _enabled = true;
    int _p_hl = 0;
    double _drop_t = -1.0;
    Vec2 _drop_from;
    Vec2 _drop_to;
    std::vector<Puff> _puffs;
};

}  // namespace fw
