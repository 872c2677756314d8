/*
 * Loads the environment object records from JSON, then on each fixed tick of a run places, ticks
 * and removes objects and applies the hero's timed effects. step first calls _check_world, which
 * wipes the tables when the world changes, then runs the upkeep, the object ticks, the statuses
 * and, on a co-op host, the sync. The world owns the objects; _objects holds weak references by
 * uid, so a lookup can come back null. Removal mostly takes two stages: gone is set first, and the
 * loop in step calls _remove when it next meets the object.
 */
#include "envobj/env_objects.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "contracts/events.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/hash.hpp"
#include "fx/fx.hpp"
#include "player/player.hpp"

namespace fw {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;
constexpr double RNG_SALT = 7919.0;

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

EnvObjects::EnvObjects(EnvObjectsServices services)
    : Node("EnvObjects"), _s(services), _budget(Var::dict({{"*", DEFAULT_BUDGET}})) {
    load();
    _s.events.net_event_received.connect(
        this, [this](int64_t code, const Var& data, int64_t from_peer) { receive(code, data, from_peer); });
    set_physics_process(true);
}

EnvObjects::~EnvObjects() = default;

// --- Records -----------------------------------------------------------------------

void EnvObjects::load() {
    // The budget is not cleared here: a reload without a valid budget dictionary keeps the one in
    // force.
    _defs.clear();
    _load_failures.clear();
    for (const std::string& name : _s.files.list(DATA_DIR)) {
        if (!ends_with(name, ".json")) continue;
        const std::optional<std::string> text = _s.files.read(std::string(DATA_DIR) + "/" + name);
        if (!text) {
            log_warning(format("EnvObjects: cannot read %s/%s", DATA_DIR, name.c_str()));
            _load_failures.push_back(name);
            continue;
        }
        _read_file(name, *text);
    }
}

void EnvObjects::_read_file(const std::string& name, const std::string& text) {
    std::string error;
    const std::optional<Var> parsed = Var::parse(text, &error);
    if (!parsed) {
        log_warning(format("EnvObjects: %s/%s does not parse: %s", DATA_DIR, name.c_str(), error.c_str()));
        _load_failures.push_back(name);
        return;
    }
    // The top-level type decides the meaning: a dictionary can only set the budget, an array holds
    // records, and anything else is ignored without a warning.
    if (parsed->is_dict()) {
        const Var& b = parsed->get("budget");
        if (b.is_dict()) _budget = b;
        return;
    }
    if (!parsed->is_array()) return;
    for (const Var& entry : parsed->as_array()) {
        if (!entry.is_dict() || !entry.get("id").is_string() || entry.get("id").as_string().empty()) continue;
        auto def = from_dict<EnvObjectDef>(entry);
        if (!def->finish()) {
            // An effect the objects do not know would never do anything.
            log_warning(format("Data: bad entry in env_objects/%s", name.c_str()));
            log_warning(format("EnvObjects: %s has no effect kind \"%s\"", def->id.c_str(), def->effect.c_str()));
            continue;
        }
        // Ids are unique: a later record replaces an earlier one in its slot, so files later in
        // the list override earlier ones.
        auto same = std::find_if(_defs.begin(), _defs.end(), [&](const auto& d) { return d->id == def->id; });
        if (same != _defs.end()) {
            *same = std::move(def);
        } else {
            _defs.push_back(std::move(def));
        }
    }
}

std::shared_ptr<const EnvObjectDef> EnvObjects::def(std::string_view id) const {
    for (const auto& d : _defs)
        if (d->id == id) return d;
    return nullptr;
}

void EnvObjects::set_defs(std::vector<std::shared_ptr<const EnvObjectDef>> defs) {
    _defs = std::move(defs);
}

// --- Questions ---------------------------------------------------------------------

std::string EnvObjects::biome() const {
    WorldAPI* w = world();
    const WorldDirector* d = w ? w->director() : nullptr;
    std::string b = d ? d->biome() : std::string();
    return b.empty() ? std::string("meadow") : b;
}

int64_t EnvObjects::stage() const {
    WorldAPI* w = world();
    const WorldDirector* d = w ? w->director() : nullptr;
    return std::max<int64_t>(1, d ? d->stage() : _s.game.stage);
}

bool EnvObjects::is_storm() const {
    // Only 0 and 1 force an answer; other values, such as the default -1, leave it to the weather.
    if (storm_override == 0 || storm_override == 1) return storm_override == 1;
    if (_s.fx && _s.fx->is_raining()) return true;
    return biome() == "shore" && stage() >= 2;
}

double EnvObjects::night() const {
    if (night_override >= 0.0) return night_override;
    // Each stage counts as 180 of 900 units. Stage 3 with stage_time 90 gives 450 / 900 = 0.5, and
    // the ramp below turns that into 0.5; the ramp is 0 up to progress 0.2 and 1 from 0.8 on.
    const double progress = (static_cast<double>(stage() - 1) * 180.0 + _s.game.stage_time) / 900.0;
    const double p = std::clamp(progress, 0.0, 1.0);
    return std::clamp((p - 0.2) / 0.6, 0.0, 1.0);
}

Player* EnvObjects::player() const {
    return _world.get() ? _s.game.player() : nullptr;
}

const std::vector<Vec2>& EnvObjects::player_points() const {
    std::vector<Vec2>& out = _points;
    out.clear();
    if (const Player* p = player(); p && !p->dead) out.push_back(p->position());
    if (WorldAPI* w = world())
        for (const auto& [peer, remote] : w->remotes())
            if (!remote.down) out.push_back(remote.pos);
    return out;
}

int EnvObjects::cap_for(int64_t stage_index) const {
    const std::string b = biome();
    double budget = DEFAULT_BUDGET;
    if (_budget.get(b).is_number()) {
        budget = _budget.get(b).as_real();
    } else if (_budget.get("*").is_number()) {
        budget = _budget.get("*").as_real();
    }
    // A NaN would pass through the clamp, and casting it to int is undefined, so non-finite
    // budgets fall back first.
    if (!std::isfinite(budget)) budget = DEFAULT_BUDGET;
    // A budget of 10 gives 8.75, rounded to 9, at stage 1, exactly 10 at stage 2 and 11.25,
    // rounded to 11, at stage 3.
    const double cap = std::round(budget * (0.75 + 0.125 * static_cast<double>(stage_index)));
    return static_cast<int>(std::clamp(cap, 0.0, static_cast<double>(MAX_ROWS)));
}

// --- Player statuses and timed buffs ------------------------------------------------

void EnvObjects::add_pstatus(const std::string& name, double time, double dps) {
    PStatus& s = _pstatus[name];
    // A repeated status keeps the longer remaining time, but takes the new dps even if it is
    // lower.
    s.time = std::max(time, s.time);
    s.dps = dps;
    s.acc = 0.0;
}

void EnvObjects::timed_buff(const std::string& source, const Var& modifiers, double time) {
    if (!_s.game.stats) return;
    _s.game.stats->set_source(source, modifiers);
    _timed[source] = time;
}

void EnvObjects::ignite(Vec2 at, double rad) {
    for (const auto& [uid, ref] : _objects) {
        EnvObject* o = ref.get();
        // A lit barrel is skipped, so a second blast cannot reset its fuse. Reach is measured to
        // the barrel's edge: rad 60 and r 12 light it at under 72.
        if (!o || o->gone || o->kind() != EnvKind::BARREL || o->fuse >= 0.0) continue;
        if (o->position().distance_to(at) < rad + o->r) o->fuse = 0.15;
    }
}

void EnvObjects::_step_statuses(double dt) {
    for (auto it = _pstatus.begin(); it != _pstatus.end();) {
        PStatus& s = it->second;
        s.time -= dt;
        s.acc += dt;
        if (s.acc >= 0.5) {
            // Damage comes in half-second lumps: dps 8 deals 4 each time. Subtracting instead of
            // zeroing carries the remainder over, so the average rate holds. Time runs on while
            // the hero is dead, without damage.
            s.acc -= 0.5;
            WorldAPI* w = world();
            const Player* p = player();
            if (w && p && !p->dead) w->damage_player(DamageInfo::make(s.dps * 0.5, "env:" + it->first));
        }
        it = s.time <= 0.0 ? _pstatus.erase(it) : std::next(it);
    }
    for (auto it = _timed.begin(); it != _timed.end();) {
        it->second -= dt;
        if (it->second <= 0.0) {
            if (_s.game.stats) _s.game.stats->remove_source(it->first);
            it = _timed.erase(it);
        } else {
            ++it;
        }
    }
}

// --- Objects -----------------------------------------------------------------------

EnvObject* EnvObjects::object(int64_t uid) const {
    auto it = _objects.find(uid);
    return it == _objects.end() ? nullptr : it->second.get();
}

EnvObject* EnvObjects::spawn(std::string_view def_id, Vec2 pos, int64_t uid) {
    // A spawn may come before the first step in a new world; the old tables must be wiped before
    // uids are looked up.
    _check_world();
    std::shared_ptr<const EnvObjectDef> d = def(def_id);
    WorldAPI* w = world();
    if (!d || !w) return nullptr;
    if (uid <= 0) uid = _next_uid;
    if (uid > MAX_UID) return nullptr;
    // A uid taken by a live object keeps that object.
    if (EnvObject* existing = object(uid)) return existing;
    // Read before the counter moves. A given uid pushes the counter past itself, so with _next_uid
    // at 3, uid 7 makes the next one 8 and the counter does not hand out 7 again.
    const bool newest = uid >= _next_uid;
    _next_uid = std::max(_next_uid, uid + 1);
    auto node = std::make_unique<EnvObject>("Env_" + d->id);
    EnvObject* o = node.get();
    o->setup(d, uid, pos, *this);
    w->add_to_layer(std::move(node), WorldAPI::LAYER_GROUND);
    _objects[uid] = WeakRef<EnvObject>(o);
    if (_host && newest && !_pairing && d->kind == EnvKind::TELEPORT) _place_partner(*o);
    // Looked up again because _place_partner may have removed the object, in which case the caller
    // gets null.
    return object(uid);
}

void EnvObjects::_place_partner(EnvObject& first) {
    const double dist = first.P("pair_dist", PAIR_DIST);
    for (int i = 0; i < PARTNER_TRIES; ++i) {
        const double a = _rng.randf() * TAU;
        const Vec2 spot = first.position() + Vec2(std::cos(a), std::sin(a)) * dist;
        if (!spot_free(spot)) continue;
        // The second spawn counts as newest too, so without this flag it would look for a partner
        // of its own and recurse.
        _pairing = true;
        EnvObject* second = spawn(first.def->id, spot, _next_uid);
        _pairing = false;
        if (!second) break;
        first.link = second->uid;
        second->link = first.uid;
        return;
    }
    // No flat spot for the other half: a portal that leads nowhere is no
    // portal, so neither half stays.
    _remove(first.uid);
}

bool EnvObjects::spot_free(Vec2 pos) const {
    if (_s.elevation) {
        const int code = _s.elevation->code_at(pos);
        if (code % 2 != 0 || code >= 100) return false;
    }
    for (const auto& [uid, ref] : _objects) {
        const EnvObject* o = ref.get();
        if (o && o->position().distance_to(pos) < o->r + SPOT_GAP) return false;
    }
    return true;
}

void EnvObjects::_remove(int64_t uid) {
    auto it = _objects.find(uid);
    if (it == _objects.end()) return;
    EnvObject* o = it->second.get();
    // Erased before the partner is followed: linked halves point at each other, and the missing
    // entry ends the recursion.
    _objects.erase(it);
    if (!o) return;
    const int64_t partner = o->link;
    // Freed at the end of the frame: the tree may be walking its nodes now.
    o->gone = true;
    o->hide();
    o->queue_free();
    if (partner > 0 && _objects.count(partner)) _remove(partner);
}

// --- The tick ----------------------------------------------------------------------

void EnvObjects::_check_world() {
    WorldAPI* current = _s.game.world();
    WorldAPI* held = _world.get();
    // A new scene may sit where the old one was: the held reference dies with
    // the old world, so the address alone never passes for the same run.
    if (held && held == current) return;
    // With no world before or now there is nothing to wipe. _had_world catches a world that died:
    // held is already null then, yet one reset is still due.
    if (!held && !current && !_had_world) return;
    _reset();
    _world = current ? WeakRef<WorldAPI>(current) : WeakRef<WorldAPI>();
    _had_world = current != nullptr;
}

// _next_uid is left alone, so numbering continues across runs.
void EnvObjects::_reset() {
    for (auto& [uid, ref] : _objects)
        if (EnvObject* o = ref.get()) o->queue_free();
    _objects.clear();
    _pstatus.clear();
    if (_s.game.stats)
        for (const auto& [source, left] : _timed) _s.game.stats->remove_source(source);
    _timed.clear();
    _upkeep_t = UPKEEP_EVERY;
    _sync_t = 0.0;
    _sync_due = false;
    _rng.seed(static_cast<uint64_t>(tuple_hash({_s.game.run_seed})) + static_cast<uint64_t>(RNG_SALT));
}

void EnvObjects::step(double dt) {
    _check_world();
    WorldAPI* w = world();
    if (!w || _s.game.state() != Game::State::RUN) return;
    _host = _s.game.mode != "coop" || _s.game.is_host;

    if (Player* p = player()) {
        // Cleared before the objects tick, so a push or slip written in one tick does not carry
        // into the next.
        p->env_mul = 1.0;
        p->env_push = Vec2{};
        p->env_slip = 0.0;
        p->env_hidden = false;
    }

    if (_host && auto_spawn) {
        _upkeep_t -= dt;
        if (_upkeep_t <= 0.0) {
            _upkeep_t = UPKEEP_EVERY;
            _upkeep();
        }
    }

    // The ids are walked from a copy (a tick may add or remove objects); the
    // copy's buffer is kept from tick to tick.
    std::vector<int64_t> uids = std::move(_step_uids);
    uids.clear();
    uids.reserve(_objects.size());
    for (const auto& [uid, ref] : _objects) uids.push_back(uid);
    bool marked_gone = false;
    for (int64_t uid : uids) {
        // An earlier tick in this loop may have removed it, so each uid is looked up afresh.
        EnvObject* o = object(uid);
        if (!o) {
            _objects.erase(uid);
            continue;
        }
        if (o->gone) {
            _remove(uid);
            _sync_due = true;
            continue;
        }
        o->tick(dt, player());
        // An object marked during its tick stays in the table until the next step, but a co-op
        // host already sends the sync in this one.
        if (o->gone) marked_gone = true;
    }
    _step_uids = std::move(uids);

    _step_statuses(dt);

    if (_host && _s.game.mode == "coop") {
        if (marked_gone) _sync_due = true;
        _sync_t -= dt;
        if (_sync_t <= 0.0 || _sync_due) {
            _sync_t = SYNC_EVERY;
            _sync_due = false;
            _send_sync();
        }
    }
}

void EnvObjects::_upkeep() {
    // A copy of its own: the upkeep below may ask for the points again.
    _upkeep_points = player_points();
    const std::vector<Vec2>& points = _upkeep_points;
    if (points.empty()) return;

    auto near_any = [&](const EnvObject* o) {
        if (!o) return false;
        for (Vec2 p : points)
            if (o->position().distance_to(p) < DESPAWN_DIST) return true;
        return false;
    };
    for (const auto& [uid, ref] : _objects) {
        EnvObject* o = ref.get();
        if (!o || near_any(o)) continue;
        // A linked pair stays while either half is near a player.
        if (o->link > 0 && near_any(object(o->link))) continue;
        // Only marked: the loop in step removes it later in the same tick. Until then it still
        // counts against the cap below.
        o->gone = true;
    }

    const int64_t st = stage();
    if (static_cast<int>(_objects.size()) >= cap_for(st)) return;

    const std::string b = biome();
    std::vector<std::pair<const EnvObjectDef*, double>> pool;
    double sum = 0.0;
    for (const auto& d : _defs) {
        const double wgt = d->weight_for(b);
        if (wgt <= 0.0 || d->min_stage > st) continue;
        pool.emplace_back(d.get(), wgt);
        sum += wgt;
    }
    if (pool.empty()) return;

    // A weighted pick: with weights 1 and 3 and a draw of 0.5, rest is 2, then 1, then -2, so the
    // second is chosen. If rounding leaves rest above zero, the first entry stands.
    double rest = _rng.randf() * sum;
    const EnvObjectDef* chosen = pool.front().first;
    for (const auto& [d, wgt] : pool) {
        rest -= wgt;
        if (rest <= 0.0) {
            chosen = d;
            break;
        }
    }
    const Vec2 centre = points[_rng.next_u32() % points.size()];
    for (int i = 0; i < PLACE_TRIES; ++i) {
        const double a = _rng.randf() * TAU;
        // The farthest placement, 640, is well inside DESPAWN_DIST, so a new object is not dropped
        // at once.
        const double dist = _rng.randf_range(PLACE_MIN, PLACE_MAX);
        const Vec2 spot = centre + Vec2(std::cos(a), std::sin(a)) * dist;
        // One successful spot ends the call; if all six tries hit taken or uneven ground, the next
        // upkeep tries again.
        if (!spot_free(spot)) continue;
        if (spawn(chosen->id, spot) && _s.game.mode == "coop") _sync_due = true;
        return;
    }
}

}  // namespace fw
