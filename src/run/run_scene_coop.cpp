// RunScene: the co-op host's partners, snapshots and end message, and the
// client's mirror of the host's run.
//
// Everything a partner sends is outside input: peer ids are checked against
// the one-byte range and the local id, numbers must be finite, positions stay
// inside the world and hits must land near the partner that claims them.

#include <algorithm>
#include <cmath>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "online/online.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"

namespace fw {

namespace {

bool finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

Vec2 clamp_to_world(Vec2 v) {
    constexpr double E = NetInput::WORLD_EXTENT;
    return {std::clamp(v.x, -E, E), std::clamp(v.y, -E, E)};
}

// A number of a received record when it is finite, else the fallback.
double finite_number(const Var& rec, std::string_view key, double fallback) {
    const Var& v = rec.get(key);
    if (!v.is_number()) return fallback;
    const double d = v.as_real();
    return std::isfinite(d) ? d : fallback;
}

}  // namespace

// --- Host -------------------------------------------------------------------------

void RunScene::_on_net_input(int64_t peer, const NetInput& input) {
    if (!_coop_host() || !_started) return;
    // Peer 0 is a sender off the roster; the local id is this machine's own
    // hero, which no message may move.
    const int64_t local = _s.online ? _s.online->local_peer_id() : 1;
    if (peer < 1 || peer > MAX_PEER_ID || peer == local) return;
    const bool max_ok = std::isfinite(input.max_hp) && input.max_hp > 0.0;
    const double max_hp = max_ok ? std::min(input.max_hp, MAX_NET_HP) : 0.0;
    auto [it, made] = remotes().try_emplace(static_cast<int>(peer));
    RemotePeer& r = it->second;
    if (made) {
        _peer_order.push_back(static_cast<int>(peer));
        r.peer = static_cast<int>(peer);
        r.hp = max_ok ? max_hp : 100.0;
        r.max_hp = max_ok ? max_hp : 100.0;
    }
    // A number that is not finite keeps the value held before.
    if (finite(input.dir)) r.dir = input.dir.length_squared() > 1.0 ? input.dir.normalized() : input.dir;
    Vec2 pos = r.pos;
    if (std::isfinite(input.pos.x)) pos.x = input.pos.x;
    if (std::isfinite(input.pos.y)) pos.y = input.pos.y;
    r.pos = clamp_to_world(pos);
    r.net_pos = r.pos;
    if (max_ok) r.max_hp = max_hp;
}

void RunScene::_host_peers(double dt, Player& p) {
    Game& g = _s.game;
    for (auto& [peer, r] : remotes()) {
        r.contact_cd -= dt;
        if (!r.down) continue;
        if (!p.dead && _player_pos.distance_squared_to(r.pos) < REVIVE_R2) {
            r.revive_t += dt;
            if (r.revive_t >= REVIVE_TIME) {
                r.down = false;
                r.hp = 0.5 * r.max_hp;
                r.revive_t = 0.0;
            }
        } else {
            r.revive_t = 0.0;
        }
    }
    if (!p.dead || p.awaiting_revive) return;
    bool standing = false;
    bool near = false;
    for (const auto& [peer, r] : remotes()) {
        if (r.down) continue;
        standing = true;
        if (_player_pos.distance_squared_to(r.pos) < REVIVE_R2) near = true;
    }
    if (near) {
        _self_revive_t += dt;
        if (_self_revive_t >= REVIVE_TIME) {
            _self_revive_t = 0.0;
            p.revive(0.5);
        }
        return;
    }
    _self_revive_t = 0.0;
    if (!standing) g.end_run("death");
}

void RunScene::build_snapshot(int64_t peer, const Var& players, const Var& notices, const Var& run,
                              NetSnapshot& out) const {
    out.tick = _ticks;
    out.players = players;
    out.events = notices;
    out.run = run;
    out.entities.clear();
    auto rec = remotes().find(static_cast<int>(peer));
    // A partner known only from the roster (no input yet) sees around the host.
    const Vec2 centre = rec != remotes().end() ? rec->second.pos : _player_pos;
    const EnemyPool& pool = enemies();
    for (PoolHandle h : pool.handles()) {
        const EnemyState* st = pool.get(h);
        if (!st || st->is_dying() || st->pos.distance_squared_to(centre) >= SNAP_R2) continue;
        const int idx = st->def ? def_index(st->def->id) : -1;
        out.add_entity(st->id, idx < 0 ? 0 : idx, st->pos, st->hp, st->max_hp, st->flags);
    }
}

void RunScene::broadcast() {
    if (!_coop_host() || !_s.online) return;
    const Game& g = _s.game;
    const Player* p = _live_player();
    const int64_t local = _s.online->local_peer_id();
    Var players = Var::array();
    auto entry = [](int64_t peer, Vec2 pos, double hp, double max_hp, bool down) {
        return Var::dict({{"peer", peer},
                          {"qx", NetSnapshot::q(pos.x)},
                          {"qy", NetSnapshot::q(pos.y)},
                          {"hp", saturating_trunc(hp)},
                          {"max_hp", saturating_trunc(max_hp)},
                          {"flags", down ? 1 : 0},
                          {"dir", 0}});
    };
    if (p) players.push_back(entry(local, _player_pos, p->hp, p->max_hp, p->dead));
    // Partners in the order they first reported; a record gone since is dropped
    // from the order here.
    std::erase_if(_peer_order, [this](int peer) { return !remotes().count(peer); });
    for (const auto& [peer, r] : remotes())
        if (std::find(_peer_order.begin(), _peer_order.end(), peer) == _peer_order.end()) _peer_order.push_back(peer);
    for (int peer : _peer_order) {
        const RemotePeer& r = remotes().at(peer);
        players.push_back(entry(peer, r.pos, r.hp, r.max_hp, r.down));
    }
    const Var run = Var::dict({{"stage", g.stage},
                               {"time", g.stage_time},
                               {"run_time", g.run_time},
                               {"seeds", g.seeds},
                               {"level", g.level},
                               {"xp", g.xp},
                               {"xp_next", g.xp_next},
                               {"bloom", g.bloom},
                               {"seed", g.run_seed},
                               {"score", g.score},
                               {"kills", g.kills}});
    const Var notices = _kill_notices;
    _kill_notices = Var::array();
    for (const auto& [peer, info] : _s.online->peers()) {
        if (peer == local || peer < 1 || peer > MAX_PEER_ID) continue;
        build_snapshot(peer, players, notices, run, _snap_scratch);
        _s.online->send_snapshot(peer, _snap_scratch);
    }
}

void RunScene::_on_net_event(int64_t op, const Var& data, int64_t from) {
    if (!_coop() || !_started) return;
    if (op == NetOp::EVENT) {
        if (_s.game.is_host) _apply_hits(data.get("hits"), from);
        return;
    }
    if (op != NetOp::END || _s.game.is_host) return;
    // Only the outcomes a run can end with: the text goes into the result
    // record, the results screen and the run report.
    std::string outcome = data.get("outcome").as_string();
    if (outcome.empty()) outcome = data.get("reason").as_string();
    const bool known = std::find(std::begin(END_OUTCOMES), std::end(END_OUTCOMES), outcome) != std::end(END_OUTCOMES);
    // The host's final figures, where it sent them (an end made by the
    // server for a lost host has none: the last snapshot's stand).
    Game& g = _s.game;
    auto whole = [&data](std::string_view key, int64_t& field) {
        const Var& v = data.get(key);
        if (v.is_number() && std::isfinite(v.as_real())) field = std::max<int64_t>(0, saturating_trunc(v.as_real()));
    };
    whole("score", g.score);
    whole("kills", g.kills);
    whole("seeds", g.seeds);
    g.run_time = std::max(0.0, finite_number(data, "time_s", g.run_time));
    g.end_run(known ? outcome : "disconnect");
}

void RunScene::_apply_hits(const Var& hits, int64_t from) {
    if (!hits.is_array() || from < 1 || from > MAX_PEER_ID) return;
    auto rec = remotes().find(static_cast<int>(from));
    // A partner the host has no input of yet has no place to hit from.
    if (rec == remotes().end()) return;
    const Vec2 at = rec->second.pos;
    const size_t n = std::min(hits.size(), MAX_HITS_PER_MESSAGE);
    for (size_t i = 0; i < n; ++i) {
        const Var& h = hits.at(i);
        if (!h.is_array() || h.size() < 2 || !h.at(0).is_number() || !h.at(1).is_number()) continue;
        const double raw_id = h.at(0).as_real();
        const double amount = h.at(1).as_real();
        if (!std::isfinite(raw_id) || raw_id < 1.0 || raw_id > 2147483647.0) continue;
        if (!std::isfinite(amount) || amount <= 0.0) continue;
        const auto id = static_cast<int32_t>(raw_id);
        const EnemyState* st = enemies().find(id);
        if (!st || st->is_dying() || st->pos.distance_squared_to(at) >= SNAP_R2) continue;
        DamageInfo info = DamageInfo::make(std::min(amount, MAX_NET_HIT), "peer");
        info.crit = h.at(2).as_bool(false);
        info.owner_peer = static_cast<int>(from);
        _sim.damage(id, info);
    }
}

// --- Client -----------------------------------------------------------------------

double RunScene::_client_hit(int32_t id, const DamageInfo& info) {
    EnemyState* st = enemies().find(id);
    if (!st || st->is_dying() || !std::isfinite(info.amount) || info.amount <= 0.0) return 0.0;
    // The host decides what the hit does; the mirror only shows it until the
    // next snapshot says how much is left.
    const double dealt = std::min(info.amount, st->hp);
    st->hp -= dealt;
    st->flash = 0.1;
    _hits_out.push_back({id, info.amount, info.crit});
    return dealt;
}

void RunScene::_client_tick(double dt) {
    Game& g = _s.game;
    // The mirror answers the local weapons' queries (their hits go to the host).
    _sim.rebuild_hash();
    const double k = 1.0 - std::exp(-NET_EASE * dt);
    for (PoolHandle h : enemies().handles()) {
        EnemyState* st = enemies().get(h);
        if (!st || st->is_dying()) continue;
        st->anim += dt;
        st->flash = std::max(0.0, st->flash - dt);
        st->vel = (st->net_pos - st->pos) * NET_EASE;
        st->pos += (st->net_pos - st->pos) * k;
    }
    for (auto& [peer, r] : remotes()) r.pos += (r.net_pos - r.pos) * k;
    // The HUD's run clock; the stage clock comes with each snapshot.
    if (g.state() == Game::State::RUN || g.state() == Game::State::LEVELUP) g.run_time += dt;

    Player* p = _live_player();
    if (p) {
        _refresh_player_pos();
        _proj_pool.update(dt, _player_pos, _queries, p);
    }
    if (p && _ticks % INPUT_EVERY == 0 && _s.online) {
        NetInput in;
        in.tick = _ticks;
        in.dir = p->move_vector();
        in.pos = p->position();
        in.max_hp = p->max_hp;
        _s.online->send_input(in);
        if (!_hits_out.empty()) {
            Var hits = Var::array();
            const size_t n = std::min(_hits_out.size(), MAX_HITS_PER_MESSAGE);
            for (size_t i = 0; i < n; ++i) {
                const NetHit& h = _hits_out[i];
                hits.push_back(Var::array({h.id, h.amount, h.crit}));
            }
            _hits_out.erase(_hits_out.begin(), _hits_out.begin() + static_cast<std::ptrdiff_t>(n));
            _s.online->send_event(NetOp::EVENT, Var::dict({{"hits", hits}}));
        }
    }
    ++_ticks;
}

void RunScene::apply_snapshot(const NetSnapshot& snap) {
    if (!_coop_client() || !_started) return;
    EnemyPool& pool = enemies();
    _mirror_seen.clear();
    const size_t count = std::min<size_t>(snap.entity_count(), Game::ENEMY_CAP);
    for (size_t i = 0; i < count; ++i) {
        const int32_t id = snap.entity_id(i);
        const int32_t idx = snap.entity_def(i);
        if (id < 1 || idx < 0 || static_cast<size_t>(idx) >= _def_ids.size()) continue;
        // A set dying bit would leave a listed record that every reader skips.
        const int flags = snap.entity_flags(i) & ~EnemyState::FLAG_DYING;
        const Vec2 at = snap.entity_pos(i);
        EnemyState* st = pool.find(id);
        if (!st) {
            const std::string& def_id = _def_ids[static_cast<size_t>(idx)];
            std::shared_ptr<const EnemyDef> def = _s.data.boss(def_id);
            if (!def) def = _s.data.enemy(def_id);
            if (!def) continue;
            EnemyState& made = pool.acquire(id);
            made.ghost = true;
            made.id = id;
            made.def = def;
            made.pos = at;
            made.radius = EnemySim::body_radius(def->radius, flags);
            if (!pool.list(id)) continue;
            st = pool.find(id);
            if (!st) continue;
        }
        st->net_pos = at;
        st->flags = flags;
        st->max_hp = st->def ? st->def->hp : 1.0;
        st->hp = st->max_hp * snap.entity_hp_byte(i) / 255.0;
        _mirror_seen.push_back(id);
    }
    // Whatever the host no longer mentions has left this client's range.
    std::sort(_mirror_seen.begin(), _mirror_seen.end());
    const std::vector<int32_t> live = pool.ids();
    for (int32_t id : live)
        if (!std::binary_search(_mirror_seen.begin(), _mirror_seen.end(), id)) pool.retire(id);

    const int64_t local = _s.online ? _s.online->local_peer_id() : 1;
    if (snap.players.is_array()) {
        for (const Var& e : snap.players.as_array()) {
            if (!e.is_dict() || !e.get("peer").is_number()) continue;
            const double raw = e.get("peer").as_real();
            if (!(raw >= 1.0 && raw <= static_cast<double>(MAX_PEER_ID))) continue;
            const auto peer = static_cast<int64_t>(raw);
            if (peer == local) {
                _apply_hero_entry(e);
                continue;
            }
            auto [it, made] = remotes().try_emplace(static_cast<int>(peer));
            RemotePeer& r = it->second;
            r.peer = static_cast<int>(peer);
            const Vec2 to = clamp_to_world(
                {NetSnapshot::uq(saturating_trunc(finite_number(e, "qx", NetSnapshot::q(r.net_pos.x)))),
                 NetSnapshot::uq(saturating_trunc(finite_number(e, "qy", NetSnapshot::q(r.net_pos.y))))});
            r.net_pos = to;
            if (made) r.pos = to;
            const double max_hp = finite_number(e, "max_hp", r.max_hp);
            if (max_hp > 0.0) r.max_hp = std::min(max_hp, MAX_NET_HP);
            r.hp = std::clamp(finite_number(e, "hp", r.hp), 0.0, r.max_hp);
            r.down = (e.get("flags").as_int(0) & 1) != 0;
        }
    }
    if (snap.run.is_dict()) _apply_counters(snap.run);
    if (snap.events.is_array()) {
        for (const Var& ev : snap.events.as_array()) {
            if (!ev.is_dict() || ev.get("t").as_string_view() != "kill") continue;
            const Vec2 at = clamp_to_world({finite_number(ev, "x", 0.0), finite_number(ev, "y", 0.0)});
            _s.events.sfx_request.emit("enemy_pop", at);
        }
    }
}

void RunScene::_apply_hero_entry(const Var& entry) {
    Player* p = _live_player();
    if (!p) return;
    const double hp = std::clamp(finite_number(entry, "hp", p->hp), 0.0, std::max(p->max_hp, 0.0));
    const bool down = (entry.get("flags").as_int(0) & 1) != 0;
    if (p->hp == hp && p->dead == down) return;
    const bool was_dead = p->dead;
    p->hp = hp;
    p->dead = down;
    _s.events.player_hp_changed.emit(p->hp, p->max_hp);
    if (was_dead && !down) {
        p->invuln_left = 2.0;
        _s.events.revived.emit();
    }
}

void RunScene::_apply_counters(const Var& run) {
    Game& g = _s.game;
    auto whole = [&run](std::string_view key, int64_t& field) {
        const Var& v = run.get(key);
        if (v.is_number()) field = saturating_trunc(v.as_real());
    };
    if (const Var& seed = run.get("seed"); seed.is_number()) {
        // The terrain follows the new seed on the next tick.
        const int64_t s = saturating_trunc(seed.as_real());
        if (s != g.run_seed) g.run_seed = s;
    }
    if (const Var& stage = run.get("stage"); stage.is_number()) {
        const int64_t s = std::clamp<int64_t>(saturating_trunc(stage.as_real()), 1, Game::STAGE_COUNT);
        if (s != g.stage) {
            g.stage = s;
            // The ground and its biome follow the host's stage, as they do there.
            _load_stage();
            _s.events.stage_started.emit(g.stage);
        }
    }
    g.stage_time = std::max(0.0, finite_number(run, "time", g.stage_time));
    // The run clock is the host's: counted here it would run ahead by this
    // machine's earlier start and by any time the host stood still.
    g.run_time = std::max(0.0, finite_number(run, "run_time", g.run_time));
    const int64_t seeds = g.seeds;
    const int64_t xp = g.xp;
    const int64_t xp_next = g.xp_next;
    whole("seeds", g.seeds);
    whole("xp", g.xp);
    whole("xp_next", g.xp_next);
    whole("score", g.score);
    whole("kills", g.kills);
    if (const Var& level = run.get("level"); level.is_number()) {
        const int64_t l = saturating_trunc(level.as_real());
        if (l > g.level) {
            const int64_t gained = l - g.level;
            g.level = l;
            _s.events.level_up.emit(g.level);
            g.queue_levelups(gained);
        }
    }
    // The HUD's bars follow these announcements, as on the host.
    if (g.seeds != seeds) _s.events.seeds_changed.emit(g.seeds);
    if (g.xp != xp || g.xp_next != xp_next) _s.events.xp_gained.emit(std::max<int64_t>(0, g.xp - xp), g.xp, g.xp_next);
}

}  // namespace fw
