/*
 * Judges a position by the tile code under it together with the height code an actor already
 * carries, since the tile alone cannot tell whether it may be entered. sync builds the map and
 * sets the height codes afresh; after that, moves carry them along through acceptable and
 * hl_after. The player's code and ledge drop live in this object, an enemy's code and waypoint in
 * its EnemyState. steer and route only bend an enemy's velocity, while the move methods decide
 * where a body ends up.
 */
#include "core/elevation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "contracts/events.hpp"
#include "engine/core/main_loop.hpp"

namespace fw {

namespace {

// Below this a step counts as standing still (no sidestep is tried).
constexpr double NEGLIGIBLE_STEP_SQ = 1e-6;
// A drop arcs up by this many pixels at its middle.
constexpr double DROP_LIFT = 10.0;
// An enemy within this distance of a ramp's entry heads for its exit.
constexpr double ENTRY_REACHED_SQ = 14.0 * 14.0;

}  // namespace

Elevation::Elevation() : Elevation(Hooks{}) {}

Elevation::Elevation(Hooks hooks) : _hooks(std::move(hooks)) {
    // Serves puff when no fx_rng hook is given, so dust takes nothing from the run's seeded
    // generator.
    _own_fx_rng.randomize();
}

void Elevation::sync(int64_t seed, int64_t stage, const std::string& biome_id, std::optional<Vec2> player_pos,
                     EnemyPool* enemies) {
    if (_cur && _cur->seed_v() == seed && _cur->stage() == stage && _cur->biome() == biome_id) return;
    if (!_enabled) {
        _cur.reset();
        return;
    }
    // The new map has to be in place before the hl_reset calls below, which read its codes through
    // _cur.
    _cur = std::make_unique<ElevationMap>(seed, stage, biome_id);
    _drop_t = -1.0;
    // Plateaus are regenerated around actors where they stand.
    _p_hl = player_pos ? hl_reset(*player_pos) : 0;
    if (enemies) {
        enemies->for_each([this](EnemyState& st) {
            st.elev = hl_reset(st.pos);
            st.clear_waypoint();
        });
    }
}

void Elevation::clear() {
    _cur.reset();
    _drop_t = -1.0;
}

void Elevation::set_enabled(bool on) {
    _enabled = on;
    if (!on) clear();
}

int Elevation::code_at(Vec2 pos) const {
    return _cur ? _cur->code_at(pos) : 0;
}

int Elevation::hl_reset(Vec2 pos) const {
    const int c = code_at(pos);
    // A wall tile counts as the level at its foot: 101 and 201 give 2 * (1 - 1) = 0, 102 gives 2 *
    // (2 - 1) = 2.
    return c < FACE ? c : 2 * ((c % 100) - 1);
}

int Elevation::hl_after(Vec2 pos, int hl) const {
    const int c = code_at(pos);
    return passable(c, hl) ? c : hl;
}

bool Elevation::passable(int code, int hl) {
    // From 0 to 1 to 2 is allowed, from 0 straight to 2 is not. This is what makes the top and
    // side edges of a plateau block, where there are no face tiles.
    return code < FACE && std::abs(code - hl) <= 1;
}

bool Elevation::near(int a, int b) const {
    return !_cur || std::abs(a - b) <= 1;
}

// False only means not proven clear; the exact point test in acceptable then decides. Needs a map,
// which box_clear has checked.
bool Elevation::_box_clear_tiles(Vec2 pos, double r) const {
    const double ax0 = (pos.x - r) / T, ax1 = (pos.x + r) / T;
    const double ay0 = (pos.y - 0.6 * r) / T, ay1 = (pos.y + 0.6 * r) / T;
    const int tx0 = ElevationMap::tile_of(pos.x - r), ty0 = ElevationMap::tile_of(pos.y - 0.6 * r);
    const int tx1 = ElevationMap::tile_of(pos.x + r), ty1 = ElevationMap::tile_of(pos.y + 0.6 * r);
    // Clear when no chunk the box reaches has its plateau (grown by a tile)
    // inside it: then every tile of the box has code 0. A body's box reaches
    // four chunks at most; a bigger one is left to the exact test.
    const int cx0 = ElevationMap::chunk_of_tile(tx0), cx1 = ElevationMap::chunk_of_tile(tx1);
    const int cy0 = ElevationMap::chunk_of_tile(ty0), cy1 = ElevationMap::chunk_of_tile(ty1);
    if (cx1 - cx0 > 1 || cy1 - cy0 > 1) return false;
    if (r >= 0.0 && _in_zone_reach(ax0, ax1, ay0, ay1) && cx0 == cx1 && cy0 == cy1) {
        // Kept for the boxes that follow it into this chunk.
        return !_cur->zone_of(cx0, cy0).meets_plateau(ax0, ax1, ay0, ay1);
    }
    for (int cx = cx0; cx <= cx1; ++cx) {
        for (int cy = cy0; cy <= cy1; ++cy) {
            const Chunk& c = _cur->chunk_at(cx, cy);
            if (!c.has_plateau()) continue;
            const TileRect& b = c.bounds;
            if (tx0 < b.end_x() && b.x <= tx1 && ty0 < b.end_y() && b.y <= ty1) return false;
        }
    }
    return true;
}

bool Elevation::acceptable(Vec2 pos, int hl, double r) const {
    // Open ground is code 0, which is passable from height codes 0 and 1 only. From 2 up this
    // shortcut would let an actor walk off a plateau.
    if (hl <= 1 && box_clear(pos, r)) return true;
    if (_cur) {
        // The five points of the body usually lie in one chunk: look it up once.
        const int tx = ElevationMap::tile_of(pos.x), ty = ElevationMap::tile_of(pos.y);
        const int txp = ElevationMap::tile_of(pos.x + r), txm = ElevationMap::tile_of(pos.x - r);
        const int typ = ElevationMap::tile_of(pos.y + 0.6 * r), tym = ElevationMap::tile_of(pos.y - 0.6 * r);
        const int64_t k = ElevationMap::key_of_tile(txm, tym);
        if (k == ElevationMap::key_of_tile(txp, typ)) {
            const Chunk& c = _cur->chunk(k);
            const int tiles[5][2] = {{tx, ty}, {txp, ty}, {txm, ty}, {tx, typ}, {tx, tym}};
            for (const auto& t : tiles)
                if (!passable(ElevationMap::code_in(c, t[0], t[1]), hl)) return false;
            return true;
        }
    }
    const Vec2 points[5] = {pos, pos + Vec2{r, 0.0}, pos - Vec2{r, 0.0}, pos + Vec2{0.0, 0.6 * r},
                            pos - Vec2{0.0, 0.6 * r}};
    for (const Vec2& p : points)
        if (!passable(code_at(p), hl)) return false;
    return true;
}

Vec2 Elevation::move(Vec2 pos, Vec2 step, int hl, double r) const {
    const Vec2 target = pos + step;
    // An actor stuck inside a wall moves freely until it is out.
    if (!_cur || acceptable(target, hl, r) || !passable(code_at(pos), hl)) return target;
    // A diagonal step (2, 2) against a wall below becomes (2, 0); a step straight into the wall
    // has no other part and ends at pos.
    if (step.x != 0.0) {
        const Vec2 slide{pos.x + step.x, pos.y};
        if (acceptable(slide, hl, r)) return slide;
    }
    if (step.y != 0.0) {
        const Vec2 slide{pos.x, pos.y + step.y};
        if (acceptable(slide, hl, r)) return slide;
    }
    return pos;
}

Vec2 Elevation::move_player(Vec2 pos, Vec2 step) {
    if (!_cur) return pos + step;

    // A drop runs to its end first: step is ignored and no terrain is tested, since the path
    // crosses a ledge tile that passable refuses.
    if (dropping()) {
        _drop_t += MainLoop::TICK_DT;
        const double k = std::min(_drop_t / DROP_TIME, 1.0);
        if (k < 1.0) {
            Vec2 p = _drop_from + (_drop_to - _drop_from) * k;
            p.y -= std::sin(k * std::numbers::pi) * DROP_LIFT;
            return p;
        }
        _drop_t = -1.0;
        puff(_drop_to, 6);
        if (_hooks.events) _hooks.events->screen_shake.emit(1.5, 0.08);
        return _drop_to;
    }

    const Vec2 target = pos + step;
    const int c = code_at(target);
    // Comes before move, which would treat the ledge as a wall. Code 201 asks for height code 2 *
    // (201 - 200) = 2, so the drop opens from the plateau top and only for a downward step.
    if (c >= LEDGE && _p_hl == 2 * (c - LEDGE) && step.y > 0.0) {
        // Over the ledge: land in the middle of the tile row below it.
        _drop_t = 0.0;
        _drop_from = pos;
        _drop_to = {target.x, double(T) * (ElevationMap::tile_of(target.y) + 1) + T / 2.0};
        // The lower level applies from the start of the drop, 2 becoming 0 here, while the
        // position first changes on the next tick.
        _p_hl -= 2;
        puff(pos, 2);
        return pos;
    }

    const Vec2 moved = move(pos, step, _p_hl, PLAYER_RADIUS);
    const int hl = hl_after(moved, _p_hl);
    if (hl != _p_hl && hl > 0 && hl % 2 == 0) puff(moved, 3);
    _p_hl = hl;
    return moved;
}

Vec2 Elevation::_move_enemy_blocked(EnemyState& st, Vec2 step, Vec2 target) const {
    if (st.is_boss_or_miniboss()) {
        st.elev = hl_reset(target);
        return target;
    }
    const double r = std::min(st.radius, ENEMY_MAX_RADIUS);
    Vec2 moved = move(st.pos, step, st.elev, r);
    if (moved == st.pos && step.length_squared() > NEGLIGIBLE_STEP_SQ) {
        // Blocked head-on: sidestep by a quarter turn, the side fixed by the
        // id so that a crowd splits both ways around an obstacle.
        const Vec2 side = st.id % 2 == 0 ? Vec2{-step.y, step.x} : Vec2{step.y, -step.x};
        moved = move(st.pos, side, st.elev, r);
    }
    st.elev = hl_after(moved, st.elev);
    return moved;
}

void Elevation::steer(EnemyState& st, int64_t tick) const {
    if (!_cur || st.is_boss_or_miniboss()) return;
    if ((st.id + tick) % ROUTE_EVERY == 0) st.elev_wp = route(st.pos, st.elev, st.target_pos, hl_reset(st.target_pos));
    if (!st.has_waypoint()) return;
    const double speed = st.vel.length();
    if (speed > 0.1) st.vel = (st.elev_wp - st.pos).normalized() * speed;
}

Vec2 Elevation::route(Vec2 p, int hl, Vec2 t, int th) const {
    if (!_cur) return EnemyState::NO_WAYPOINT;
    // A target on a ramp counts as standing on its lower level.
    if (th % 2 != 0) th -= 1;
    if (hl % 2 != 0) {
        const Ramp* ramp = _cur->ramp_at(p);
        if (!ramp) return EnemyState::NO_WAYPOINT;
        // inner is the upper end. On a ramp with low 0, a target at th 2 gives 1 > 0 and leads up,
        // one at th 0 leads down.
        return th / 2 > ramp->low ? ramp->inner : ramp->outer;
    }
    const int le = hl / 2, lt = th / 2;
    const int64_t ke = _cur->ckey(p), kt = _cur->ckey(t);
    // Level 0 runs on between chunks, but raised ground is separate in each, so equal raised
    // levels in two chunks still need a way down.
    if (le == lt && (le == 0 || ke == kt)) return EnemyState::NO_WAYPOINT;

    // An enemy on raised ground goes down first unless the target is higher in the same chunk.
    // Down searches its own chunk, up the target's. Each route covers one level: from a mesa to
    // the ground it takes a ramp with low 1, later one with low 0.
    const bool down = le > 0 && !(ke == kt && lt > le);
    const Chunk& c = _cur->chunk(down ? ke : kt);
    const int low = down ? le - 1 : le;
    const Ramp* best = nullptr;
    double best_cost = std::numeric_limits<double>::infinity();
    for (const Ramp& r : c.ramps) {
        if (r.low != low) continue;
        const Vec2 entry = down ? r.inner : r.outer;
        const Vec2 exit = down ? r.outer : r.inner;
        const double cost = p.distance_to(entry) + exit.distance_to(t);
        if (cost < best_cost) {
            best_cost = cost;
            best = &r;
        }
    }
    if (!best) return EnemyState::NO_WAYPOINT;
    const Vec2 entry = down ? best->inner : best->outer;
    const Vec2 exit = down ? best->outer : best->inner;
    return p.distance_squared_to(entry) < ENTRY_REACHED_SQ ? exit : entry;
}

bool Elevation::spawn_ok(Vec2 pos, Vec2 player_pos, Rng& rng) const {
    if (!_cur) return true;
    const int c = code_at(pos);
    if (c >= FACE || c % 2 != 0) return false;
    if (c == 0) return true;
    if (pos.distance_squared_to(player_pos) < PLATEAU_SPAWN_GUARD * PLATEAU_SPAWN_GUARD) return false;
    if (_p_hl >= 2 && _cur->ckey(pos) == _cur->ckey(player_pos)) return false;
    // Drawn last on purpose of order: ground, walls, ramps and tops too near the player return
    // without a draw, and moving this line would shift the later draws of the seeded run.
    return rng.randf() < PLATEAU_SPAWN_KEEP;
}

bool Elevation::shot_blocked(Vec2 pos, Vec2 shooter_pos) const {
    if (!_cur) return false;
    const int c = code_at(pos);
    if (c < 2) return false;
    // Here a wall counts as high as its top: 101 and 201 give 2, 102 gives 4. A plateau face stops
    // a shot from the ground (2 - 0 = 2) but not one from its ramp (2 - 1 = 1).
    const int height = c < FACE ? c : 2 * (c % 100);
    return height - hl_reset(shooter_pos) > 1;
}

double Elevation::crit_bonus(Vec2 pos) const {
    return _cur && hl_reset(pos) >= 2 ? HIGH_CRIT : 0.0;
}

Color Elevation::tint(int hl) const {
    if (!_cur || hl >= 2) return Color::WHITE;
    if (hl == 1) return {0.95, 0.95, 0.97, 1.0};
    return {0.9, 0.9, 0.94, 1.0};
}

void Elevation::puff(Vec2 pos, int n) {
    // The cap is tested once per call, so a batch that starts at 60 stored puffs is added whole; a
    // landing then leaves 66.
    if (_puffs.size() > MAX_PUFFS) return;
    Rng& rng = _hooks.fx_rng ? *_hooks.fx_rng : _own_fx_rng;
    const double now = _hooks.now ? _hooks.now() : 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = rng.randf_range(-5.0, 5.0);
        const double dy = rng.randf_range(-2.0, 3.0);
        _puffs.push_back({pos + Vec2{dx, dy}, now, rng.randf_range(2.0, 4.0)});
    }
}

}  // namespace fw
