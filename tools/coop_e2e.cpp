// CoopE2E: one side of a whole co-op session, run as two (up to four)
// processes against a running game server:
//
//   fernwhisk --headless --tool=CoopE2E -- role=host dir=/tmp/coop_e2e seconds=90
//   fernwhisk --headless --tool=CoopE2E -- role=client dir=/tmp/coop_e2e seconds=90
//
// role: "host", "client", "client2" or "client3" (players= counts the host
// and its clients, 2 by default); dir: the hand-over folder, shared; seconds:
// how long the run lasts; wait: how long a hand-over is awaited (60 s);
// scale: the play timeline's times multiplied (1: 10 s to the first object,
// 50 s to the partner's fall, 70 s to the disconnect). The frames are paced
// to the wall clock the processes share.
//
// Every step is printed as "E2E <role> <key> <json>" and appended to
// "<dir>/<role>.jsonl"; a step's value holds "ok". The exit status is the
// number of failed steps. A failure before the run stops the flow (nothing
// later can happen); later ones are recorded and the flow goes on.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "agegate/age_gate.hpp"
#include "app/app.hpp"
#include "contracts/events.hpp"
#include "contracts/net.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/input/input.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/line_edit.hpp"
#include "envobj/env_object.hpp"
#include "envobj/env_objects.hpp"
#include "online/online.hpp"
#include "online/realtime_client.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "social/social.hpp"
#include "tools/coop_exchange.hpp"
#include "tools/online_tool.hpp"
#include "tools/tool.hpp"
#include "ui/lobby_screen.hpp"
#include "ui/router.hpp"

namespace fw {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* TOOL = "CoopE2E";
constexpr double DT = 1.0 / 60.0;
// The notification code that sign_in's handler takes as a room invitation; notifications with
// other codes are ignored.
constexpr int INVITE_NOTIFICATION = 102;
// Radius around each partner within which sample counts enemies.
constexpr double SNAP_RANGE = 520.0;
// A downed partner farther away than this is reached by a jump instead of a walk, so the revive
// does not depend on the way there.
constexpr double RESCUE_JUMP = 150.0;
// The order must match `want` in steer and the _held array, which use the same index.
const char* const MOVES[4] = {"move_right", "move_down", "move_left", "move_up"};

// The play timeline, in seconds of stage time before `scale`.
struct Timeline {
    double object_from = 10.0, object_to = 34.0;
    double elite = 45.0;
    double down_client = 50.0, client_timeout = 60.0;
    double down_host = 56.0, host_timeout = 66.0;
    double disconnect = 70.0;
    double sample = 0.5;
    double pick_slow = 4.0, pick_fast = 0.5;
    // A revive takes RunScene::REVIVE_TIME whatever the scale: a time-out
    // comes at least this long after the fall it waits on.
    static constexpr double REVIVE_MARGIN = 6.0;

    // Scales the events but not the sampling interval. With scale 0.1 the client falls at 5 s and
    // its time-out would come at 6 s, so it is raised to 5 + 6 = 11 s. The host's time-out gets
    // its margin in host_acts, because the moment of its fall is only known there.
    void scale_by(double s) {
        for (double* t : {&object_from, &object_to, &elite, &down_client, &client_timeout, &down_host, &host_timeout,
                          &disconnect, &pick_slow, &pick_fast})
            *t *= s;
        client_timeout = std::max(client_timeout, down_client + REVIVE_MARGIN);
    }
};

// Wraps a plain value as "info" so that every step is a dict. "ok" is written last and replaces
// any entry of that name in the value.
Var step_value(bool ok, Var v = Var::dict()) {
    if (!v.is_dict()) v = Var::dict({{"info", v}});
    v["ok"] = ok;
    return v;
}

// Takes four random bits per digit. The clock is mixed into the seed besides the random device, so
// processes started together still get different strings.
std::string random_hex(int digits) {
    std::random_device rd;
    std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                        static_cast<uint64_t>(Clock::now().time_since_epoch().count()));
    static const char* HEX = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < digits; ++i) s += HEX[gen() & 15];
    return s;
}

// One side of the session, used for a single run(). Host and clients walk through the same steps
// and meet at hand-overs in the shared folder. All waiting is done by playing frames, so the game
// and its sockets keep working while a partner is slow. The App is borrowed and must outlive the
// flow.
class CoopFlow {
public:
    CoopFlow(App& app, const ToolArgs& args, fs::path user_dir, fs::path dir)
        : _app(app),
          _online(app.online()),
          _x(std::move(dir), args.text("role", "host")),
          _user_dir(std::move(user_dir)),
          _duration(std::max(1.0, args.real("seconds", 90.0))),
          _wait(std::max(0.5, args.real("wait", 60.0))) {
        _host = _x.role() == "host";
        const int64_t players = std::clamp<int64_t>(args.integer("players", 2), 2, 4);
        _players = static_cast<size_t>(players);
        if (_host) {
            // players=3 gives the host the partners "client" and "client2". A client lists only
            // the host, so clients never wait for one another directly.
            for (int64_t i = 1; i < players; ++i) _partners.push_back(i == 1 ? "client" : format("client%d", int(i)));
        } else {
            _partners.push_back("host");
        }
        _t.scale_by(std::clamp(args.real("scale", 1.0), 0.05, 10.0));
    }

    // The game's signals outlive this flow.
    ~CoopFlow() {
        // Both handlers use this object, so they must be gone before its members are.
        _on_end.disconnect();
        _invites.disconnect();
    }
    CoopFlow(const CoopFlow&) = delete;
    CoopFlow& operator=(const CoopFlow&) = delete;

    // The first three stages stop the flow at the first false. The later ones return nothing and
    // only record failures, so social still runs after bad results. "done" is recorded on either
    // path.
    int run() {
        _x.clear_own();
        _online.configure(online_tool::gateway_env());
        _online.set_user_dir(_user_dir);
        if (sign_in() && lobby() && run_start()) {
            play();
            results();
            social();
        }
        _x.record("done", Var::dict({{"fails", _fails}, {"failed", _failed}}));
        if (_social) _social->close();
        return std::min(_fails, 255);
    }

private:
    // --- Frames and records ------------------------------------------------------------
    // One frame, paced to the wall clock (a late frame is not made up twice over).
    void frame() {
        const auto now = Clock::now();
        // A small delay is caught up by playing frames without sleeping. Past 250 ms, about 15
        // frames, the schedule restarts from now, so a long stall is not followed by a burst of
        // frames.
        if (_next < now - std::chrono::milliseconds(250)) _next = now;
        if (_next > now) std::this_thread::sleep_until(_next);
        _next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(DT));
        _app.loop().iteration(DT);
        // This socket belongs to the flow and not to the app's loop, so it has to be pumped here;
        // otherwise invitations would never reach the handler.
        if (_social) _social->pump();
    }
    // The condition is tested before the deadline, so one that already holds succeeds without
    // playing a frame. False means that the time ran out.
    bool frames_until(const std::function<bool()>& done, double seconds) {
        const auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (!done()) {
            if (Clock::now() >= deadline) return false;
            frame();
        }
        return true;
    }
    // Plays frames until the task is settled. The result is empty both when time ran out and when
    // the task ended without success, so callers handle the two alike through value_or or a plain
    // test.
    template <class T>
    std::optional<T> finish(Task<T> t, double seconds = 15.0) {
        frames_until([&] { return !t.pending(); }, seconds);
        return t.done() ? *t.result() : std::optional<T>();
    }
    // Records the step, counts a failure and keeps its key for the "done" record. It passes ok
    // back so that a caller can stop on it.
    bool step(const std::string& key, bool ok, Var v = Var::dict()) {
        _x.record(key, step_value(ok, std::move(v)));
        if (!ok) {
            ++_fails;
            _failed.push_back(key);
        }
        return ok;
    }
    // Hands `value` over and waits for every partner's value of that name.
    std::optional<std::vector<Var>> exchange(const std::string& name, const Var& value, double seconds) {
        // The own value is put down before any waiting; if both sides waited first, neither would
        // ever go on.
        _x.put(name, value);
        std::vector<Var> got;
        for (const std::string& p : _partners) {
            // The time limit applies to each partner in turn, so a host with three clients may
            // wait up to three times as long. Values come back in the order of _partners.
            auto v = _x.wait(p, name, seconds, [this] { frame(); });
            if (!v) return std::nullopt;
            got.push_back(*v);
        }
        return got;
    }
    // The host passes once all clients have arrived, a client as soon as the host has. A client
    // passing therefore says nothing about the other clients.
    bool barrier(const std::string& name, double seconds) { return exchange(name, Var(true), seconds).has_value(); }

    RunScene* scene() const { return dynamic_cast<RunScene*>(_app.router().current()); }
    int64_t peer_of(const std::string& user) const {
        for (const auto& [peer, info] : _online.peers())
            if (info.user_id == user) return peer;
        return 0;
    }

    // --- 1. Sign-in ---------------------------------------------------------------------
    bool sign_in() {
        const std::string device = "coop-e2e-" + _x.role() + "-" + random_hex(16);
        {
            std::ofstream out(_user_dir / Online::DEVICE_FILE, std::ios::binary | std::ios::trunc);
            out << device;
        }
        // Answers the age question before the title screen opens.
        _app.age_gate().set_birth_year(1990);
        _app.events().navigate.emit("title", Var::dict());
        for (int i = 0; i < 30; ++i) frame();
        const bool in = finish(_online.login_guest()).value_or(false);
        if (!step("login", in, Var::dict({{"user_id", _online.user_id}, {"name", _online.display_name}}))) return false;
        auto others = exchange("user", Var::dict({{"id", _online.user_id}, {"name", _online.display_name}}), _wait);
        if (!others) {
            step("abort", false, Var::dict({{"waited_s", _wait}}));
            return false;
        }
        for (const Var& o : *others) _partner_ids.push_back(o.get("id").as_string());
        // The social socket (server notifications): a second socket of the
        // same session, as the social service keeps.
        if (_online._session) {
            _social = _online.make_socket();
            // Connected before the socket is, so that no early notification is missed.
            _invites = _social->notification.connect([this](int64_t code, const Var& body) {
                if (code == INVITE_NOTIFICATION) _invite_code = body.get("code").as_string();
            });
            finish(_social->connect(*_online._session), 10.0);
        }
        // A missing socket is recorded but does not stop the flow; only the later invitation step
        // depends on it.
        step("social_socket", _social && _social->is_connected());
        return true;
    }

    // --- 2. Lobby, party and room chat --------------------------------------------------
    bool lobby() {
        _app.events().navigate.emit("lobby", Var::dict());
        frames_until([this] { return dynamic_cast<LobbyScreen*>(_app.router().current()) != nullptr; }, 5.0);
        auto* screen = dynamic_cast<LobbyScreen*>(_app.router().current());
        if (!step("lobby", screen != nullptr, Var::dict({{"screen", _app.router().current_path()}}))) return false;
        std::string code;
        if (_host) {
            screen->create_room();
            frames_until([this] { return _online.in_room() && !_online.room_code().empty(); }, 15.0);
            code = _online.room_code();
            // Put down even when it is empty, so that clients fail at the party step soon instead
            // of waiting the full time for a code.
            _x.put("code", Var(code));
        } else {
            auto v = _x.wait("host", "code", _wait, [this] { frame(); });
            code = v ? v->as_string() : std::string();
            if (!code.empty() && screen->code_field()) {
                screen->code_field()->set_text(code);
                screen->join_room();
            }
        }
        // The list must reach the total number of players, the host included, not just the number
        // of partners.
        const bool party =
            frames_until([this] { return _online.in_room() && _online.peers().size() >= _players; }, 15.0);
        if (!step("party", party,
                  Var::dict({{"code", code},
                             {"peers", static_cast<int64_t>(_online.peers().size())},
                             {"host", _online.is_host()}})))
            return false;
        // Listening before the barrier: the host's emote may come while this
        // side still waits on it.
        std::string emote;
        // The handler writes to a local variable, so each way out of this function has to
        // disconnect it.
        Connection heard = _app.events().net_event_received.connect([&](int64_t op, const Var& data, int64_t) {
            if (op == NetOp::CHAT) emote = data.get("emote").as_string();
        });
        if (!barrier("party", _wait)) {
            heard.disconnect();
            return step("abort", false, Var::dict({{"at", "party"}}));
        }
        bool chat = true;
        // Only the clients test anything here: the host sends the emote and its own step passes,
        // while a client fails if nothing arrives within 5 s.
        if (_host)
            _online.send_event(NetOp::CHAT, Var::dict({{"emote", "wave"}}), 0);
        else
            chat = frames_until([&] { return !emote.empty(); }, 5.0);
        heard.disconnect();
        if (!step("room_chat", chat)) return false;
        if (!barrier("chat", _wait)) return step("abort", false, Var::dict({{"at", "room_chat"}}));
        return true;
    }

    // --- 3. The start ---------------------------------------------------------------------
    bool run_start() {
        if (_host) {
            for (int i = 0; i < 10; ++i) frame();
            if (auto* screen = dynamic_cast<LobbyScreen*>(_app.router().current())) screen->start();
        }
        Game& g = _app.game();
        const bool running =
            frames_until([&] { return scene() && scene()->started() && g.state() != Game::State::MENU; }, 10.0);
        step("run_started", running, Var::dict({{"screen", _app.router().current_path()}, {"host", g.is_host}}));
        // The outcome is handed over even when it is false, so that all sides stop together and
        // none plays on alone.
        auto others = exchange("run_started", Var(running), 15.0);
        bool all = running && others.has_value();
        if (others)
            for (const Var& v : *others) all = all && v.as_bool(false);
        return all || step("abort", false, Var::dict({{"at", "run_started"}}));
    }

    // --- 4. Play --------------------------------------------------------------------------
    void steer(Vec2 dir) {
        Input& in = _app.input();
        const bool want[4] = {dir.x > 0.3, dir.y > 0.3, dir.x < -0.3, dir.y < -0.3};
        for (int i = 0; i < 4; ++i) {
            if (want[i] && !_held[i]) in.action_press(MOVES[i]);
            if (!want[i] && _held[i]) in.action_release(MOVES[i]);
            _held[i] = want[i];
        }
    }

    // The nearest downed partner, if any.
    std::optional<Vec2> downed_partner(RunScene& s) const {
        std::optional<Vec2> best;
        const Vec2 me = s.player_pos();
        for (const auto& [peer, r] : s.remotes())
            if (r.down && (!best || me.distance_squared_to(r.pos) < me.distance_squared_to(*best))) best = r.pos;
        return best;
    }

    // Writes one "s" record of the run as this side sees it, so that the records of both sides can
    // be compared afterwards. It carries no "ok" and never counts as a failure. max_gap is the
    // longest gap since play began, not since the last sample.
    void sample(RunScene& s, double t, double max_gap, int snaps) {
        Game& g = _app.game();
        Var peers = Var::array();
        Var near = Var::dict();
        for (const auto& [peer, r] : s.remotes()) {
            peers.push_back(Var::dict({{"peer", static_cast<int64_t>(peer)},
                                       {"x", std::round(r.pos.x)},
                                       {"y", std::round(r.pos.y)},
                                       {"hp", std::round(r.hp)},
                                       {"down", r.down}}));
            // Counts the enemies this side holds around the partner's position, which tells
            // whether the area near a distant partner is populated here too.
            near[std::to_string(peer)] = static_cast<int64_t>(s.query_radius(r.pos, SNAP_RANGE).size());
        }
        int elites = 0;
        const EnemyPool& pool = s.enemies();
        for (PoolHandle h : pool.handles()) {
            const EnemyState* st = pool.get(h);
            // The bit with value 4 is the one host_acts sets on the elite it forces. Dying enemies
            // are left out.
            if (st && !st->is_dying() && (st->flags & 4)) ++elites;
        }
        int64_t objects = static_cast<int64_t>(_app.env_objects().objects().size());
        const Player* p = s.player();
        _x.record("s", Var::dict({{"t", std::round(t * 10.0) / 10.0},
                                  {"state", Game::state_name(g.state())},
                                  {"hp", p ? std::round(p->hp) : 0.0},
                                  {"dead", p && p->dead},
                                  {"peers", peers},
                                  {"enemies", static_cast<int64_t>(s.enemy_count())},
                                  {"near", near},
                                  {"elites", static_cast<int64_t>(elites)},
                                  {"xp", g.xp},
                                  {"level", g.level},
                                  {"objects", objects},
                                  {"snap_gap_ms", std::round(max_gap * 1000.0)},
                                  {"snaps", static_cast<int64_t>(snaps)}}));
        // Once an elite has been sampled, the host no longer needs to force one.
        if (elites > 0) _elite_seen = true;
    }

    // Leaves the level-up menu open for a while, then takes the first choice. It is called every
    // frame, and _levelup_since holds the opening time, with -1 for no open menu.
    void levelups(double t) {
        Game& g = _app.game();
        if (g.state() != Game::State::LEVELUP) {
            _levelup_since = -1.0;
            return;
        }
        if (_levelup_since < 0.0) {
            _levelup_since = t;
            if (!_levelup_logged) step("levelup_open", true, Var::dict({{"level", g.level}}));
            _levelup_logged = true;
        }
        // The two sides are slow on opposite levels. At level 4 the host waits 4 s and the client
        // 0.5 s, at level 5 the other way round, so each side gets to wait for the other.
        const bool slow = (_host && g.level % 2 == 0) || (!_host && g.level % 2 == 1);
        if (t - _levelup_since < (slow ? _t.pick_slow : _t.pick_fast)) return;
        const Var first = g.choices.at(0);
        // Without a choice yet, the opening time is kept and the pick is tried again on the next
        // frame.
        if (first.is_null()) return;
        g.pick_levelup(first);
        if (!_picked_logged) step("levelup_pick", true, Var::dict({{"level", g.level}}));
        _picked_logged = true;
        // A further level-up that opens straight after this one gets its full waiting time again.
        _levelup_since = -1.0;
    }

    // The host's part of the timeline at stage time `t`.
    void host_acts(RunScene& s, double t) {
        Player* p = s.player();
        if (!p) return;
        // Everyone above half health until the planned falls.
        if (!_host_downed && !p->dead) p->hp = std::max(p->hp, p->max_hp * 0.6);
        // The floor of 60 % is suspended from the planned fall until the revive, or the host would
        // heal the partner it has just brought down. After the revive it applies again.
        for (auto& [peer, r] : s.remotes())
            if (!r.down && !(_client_downed && !_client_revived)) r.hp = std::max(r.hp, r.max_hp * 0.6);

        if (!_object_done && t >= _t.object_from && t < _t.object_to) {
            EnvObjects& env = _app.env_objects();
            std::optional<Vec2> target;
            for (const auto& [uid, ref] : env.objects()) {
                EnvObject* o = ref.get();
                if (!o || !o->def) continue;
                const std::string& id = o->def->id;
                // Looks for the nearest geode or crate within 350 px. play() then walks the host
                // to it until the object window closes.
                const double d = o->position().distance_to(s.player_pos());
                if ((id == "geode" || id == "crate") && d < 350.0 &&
                    (!target || d < target->distance_to(s.player_pos())))
                    target = o->position();
            }
            if (!target) {
                // Our records call the loot crate "crate".
                const Vec2 at = s.player_pos() + Vec2(140, 0);
                EnvObject* made = env.spawn("loot_crate", at);
                if (!made) made = env.spawn("crate", at);
                if (made) _object_target = at;
                // The new object is announced at once, so that the partners learn of an object
                // that was not part of their stage.
                _online.send_event(EnvObjects::NET_OP, env.sync_message(), 0);
                step("env_forced", made != nullptr,
                     Var::dict({{"objects", static_cast<int64_t>(env.objects().size())}}));
            } else {
                _object_target = target;
                step("env_object", true, Var::dict({{"x", std::round(target->x)}, {"y", std::round(target->y)}}));
            }
            _object_done = true;
        }
        // Forced only when no sample has shown an elite by then. The twentyfold health keeps it
        // alive long enough to appear in later samples on both sides.
        if (!_elite_forced && t >= _t.elite && !_elite_seen) {
            _elite_forced = true;
            std::string def = s.def_ids().empty() ? std::string() : s.def_ids().front();
            const int32_t id = s.spawn_enemy(def, s.player_pos() + Vec2(160, 0),
                                             Var::dict({{"flags", 4}, {"hp_mult", 20.0}, {"force", true}}));
            step("elite_forced", id != WorldAPI::NO_ID, Var::dict({{"def", def}}));
        }
        if (!_client_downed && t >= _t.down_client) {
            _client_downed = true;
            bool any = false;
            // Partners are brought down by writing the host's own records of them; health and the
            // down flag are set together so that the two agree. With no partner present the step
            // fails.
            for (auto& [peer, r] : s.remotes()) {
                r.hp = 0.0;
                r.down = true;
                any = true;
            }
            step("down_client", any, Var::dict({{"peers", static_cast<int64_t>(s.remotes().size())}}));
        }
        if (_client_downed && !_client_revived && !_client_timeout) {
            // Starts false when no partner is listed, so a partner who has left the run does not
            // count as revived.
            bool all_up = !s.remotes().empty();
            for (const auto& [peer, r] : s.remotes()) all_up = all_up && !r.down;
            if (all_up) {
                _client_revived = true;
                step("revived_client", true, Var::dict({{"t", t}}));
            } else if (t >= _t.client_timeout) {
                _client_timeout = true;
                step("revive_client_timeout", false, Var::dict({{"t", t}}));
            }
        }
        const double host_down_at = std::max(_t.down_host, _client_done_t);
        if (!_host_downed && (_client_revived || _client_timeout) && t >= host_down_at) {
            if (_client_done_t <= 0.0) _client_done_t = t;
            _host_downed = true;
            _host_down_t = t;
            // No stat revives left; the advertised offer, when one opens, is
            // turned down at once as a player would: only the partner may
            // bring it back, and the shared world must go on meanwhile.
            p->revives_used = 99;
            // Any remaining protection is removed so that the hit below is sure to land. The host
            // falls through take_damage, unlike the partners, so its own handling of death runs as
            // in play.
            p->invuln_left = 0.0;
            p->iframes_left = 0.0;
            DamageInfo hit;
            hit.amount = 1e9;
            hit.source = "coop_e2e";
            p->take_damage(hit);
            const bool offered = p->awaiting_revive;
            if (offered) p->decline_revive();
            step("down_host", p->dead, Var::dict({{"t", t}, {"offered", offered}}));
        }
        if (_host_downed && !_host_done) {
            if (!p->dead) {
                _host_done = true;
                // The partner always gets at least the margin: a fall at 56 s times out at 66 s, a
                // fall at 64 s at 70 s and not at 66 s.
                step("revived_host", true, Var::dict({{"t", t}}));
            } else if (t >= std::max(_t.host_timeout, _host_down_t + Timeline::REVIVE_MARGIN)) {
                _host_done = true;
                step("revive_host_timeout", false, Var::dict({{"t", t}}));
            }
        }
    }

    // Closes the room socket once to imitate a lost connection. The step fails if the socket was
    // already gone. play() then watches for the return, timed from _rejoin_from.
    void client_acts(double t) {
        if (_disconnected || t < _t.disconnect) return;
        _disconnected = true;
        RealtimeClient* socket = _online._room_socket();
        const bool had = socket && socket->is_connected();
        if (socket) socket->close();
        step("disconnect", had, Var::dict({{"t", t}}));
        _rejoin_from = Clock::now();
    }

    // Plays the run frame by frame: choose a direction, handle level-ups, perform this side's
    // planned events, sample, advance. Times are stage time since play began; only the outer limit
    // uses the wall clock. Steps that never came about are recorded as failures at the end.
    void play() {
        Game& g = _app.game();
        const double start = g.run_time;
        // Keeps its own copy of the result, because the results stage reads it after the signal
        // has passed. The destructor disconnects it.
        _on_end = _app.events().run_ended.connect([this](const Var& r) { _result = r.deep_copy(); });
        double last_sample = -1.0;
        double last_snap = -1.0;
        double max_gap = 0.0;
        int snaps = 0;
        // This handler refers to local variables and must be disconnected before play returns. The
        // first snapshot has no predecessor, so it only sets the starting time.
        Connection on_snap = _app.events().net_snapshot_received.connect([&](const NetSnapshot&) {
            const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
            if (last_snap > 0.0) max_gap = std::max(max_gap, now - last_snap);
            last_snap = now;
            ++snaps;
        });
        bool rescue_logged = false;
        bool end_asked = false;
        // Stops the loop even if stage time stands still or the end of the run never arrives here.
        const auto wall_end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(_duration + 60.0));
        while (Clock::now() < wall_end && g.state() != Game::State::ENDED) {
            RunScene* s = scene();
            if (!s) break;
            const double t = g.run_time - start;
            Vec2 dir;
            // Without a goal the hero walks a square, 3 s to a side and 12 s around. At t = 7 the
            // leg is 2, so it walks left.
            const int leg = static_cast<int>(t / 3.0) % 4;
            const Vec2 legs[4] = {Vec2(1, 0), Vec2(0, 1), Vec2(-1, 0), Vec2(0, -1)};
            dir = legs[leg];
            // The host walks to its environment object while the window lasts.
            if (_host && _object_target && t < _t.object_to) {
                const Vec2 to = *_object_target - s->player_pos();
                if (to.length() > 20.0) dir = to.normalized();
            }
            Player* p = s->player();
            // A downed partner comes before the square and the object. Within 20 px the hero
            // stands still and stays beside the partner.
            if (auto down = downed_partner(*s); down && p && !p->dead) {
                const Vec2 to = *down - s->player_pos();
                if (to.length() > RESCUE_JUMP) {
                    p->set_position(*down + Vec2(20, 0));
                    if (!rescue_logged) step("rescue_tp", true, Var::dict({{"t", t}}));
                    rescue_logged = true;
                }
                dir = to.length() > 20.0 ? to.normalized() : Vec2();
            }
            steer(dir);
            levelups(t);
            if (_host)
                host_acts(*s, t);
            else
                client_acts(t);
            if (!_host && !_rejoin_logged && _disconnected) {
                const RealtimeClient* socket = _online._room_socket();
                const bool up = _online.in_room() && socket && socket->is_connected();
                // The connection must first be seen gone. Right after closing, the old state could
                // still read as connected, and a rejoin would be recorded that never took place.
                if (!up) _socket_lost = true;
                if (up && _socket_lost) {
                    _rejoin_logged = true;
                    step("rejoin", true, Var::dict({{"after_ms", online_tool::ms_since(_rejoin_from)}}));
                } else if (online_tool::ms_since(_rejoin_from) > 15000) {
                    _rejoin_logged = true;
                    step("rejoin", false, Var::dict({{"after_ms", online_tool::ms_since(_rejoin_from)}}));
                }
            }
            if (t - last_sample >= _t.sample) {
                last_sample = t;
                sample(*s, t, max_gap, snaps);
            }
            // A host downed near the end is given the time a revive takes
            // before the run ends, so a slow machine does not cut it short.
            const bool host_pending = _host_downed && !_host_done && t < _duration + Timeline::REVIVE_MARGIN;
            // Asks for the end once; the loop then goes on playing frames until the game reports
            // ENDED. Clients ask for nothing and leave when their own game has ended.
            if (_host && !end_asked && t >= _duration && !host_pending) {
                end_asked = true;
                step("end_requested", true, Var::dict({{"t", t}}));
                g.end_run("death");
            }
            frame();
        }
        // Releases any action still held, so that the hero's last direction does not reach the
        // results screen as input.
        steer(Vec2());
        on_snap.disconnect();
        // A run that ended early must not pass by leaving steps out, so each planned event that is
        // missing is recorded as failed.
        if (_host && !_host_downed) step("down_host", false, Var::dict({{"reason", "the run ended first"}}));
        if (_host && _host_downed && !_host_done)
            step("revived_host", false, Var::dict({{"reason", "the run ended first"}}));
        if (!_host && !_disconnected) step("disconnect", false, Var::dict({{"reason", "the run ended first"}}));
    }

    // --- 5. Results -----------------------------------------------------------------------
    void results() {
        Game& g = _app.game();
        const bool ended = frames_until([&] { return g.state() == Game::State::ENDED; }, 15.0);
        const bool shown =
            ended &&
            frames_until([&] { return _app.router().current_path().find("results") != std::string::npos; }, 10.0);
        step("results", ended && shown,
             Var::dict({{"state", Game::state_name(g.state())},
                        {"screen", _app.router().current_path()},
                        {"outcome", _result.get("outcome")}}));
        // The run's own report, as the social service builds it, goes
        // straight to the server so that this step sees the answer.
        bool reported = false;
        std::string info = "no session";
        if (_online._session && _online._client()) {
            const Var payload = _app.social().build_report(_result);
            auto reply = finish(_online._client()->rpc(*_online._session, "run_report", payload.dump()), 15.0);
            if (reply) {
                auto body = Var::parse(reply->text);
                // Both levels have to agree: the call itself must succeed and the reply's body
                // must say ok. A body that cannot be parsed counts as not reported.
                reported = reply->ok && body && body->get("ok").as_bool(false);
                info = reply->ok ? reply->text : format("%d %s", reply->status, reply->code.c_str());
            }
        }
        step("run_report", reported, Var::dict({{"reply", info}}));
    }

    // --- 6. Social ------------------------------------------------------------------------
    void social() {
        BackendClient* client = _online._client();
        if (!client || !_online._session) {
            step("friends", false, Var::dict({{"reason", "not signed in"}}));
            return;
        }
        Var ids = Var::array();
        for (const std::string& id : _partner_ids) ids.push_back(id);
        // The host asks first and the others answer: two requests crossing on
        // the server at the same moment are a different case from the one
        // checked here.
        if (_host) finish(client->add_friends(*_online._session, ids, Var::array()));
        // The host reaches this point after its requests are finished, and the clients wait here
        // before answering. The second hand-over holds the host back until all answers are in.
        barrier("friend_requests", _wait);
        if (!_host) finish(client->add_friends(*_online._session, ids, Var::array()));
        barrier("friend_answers", _wait);
        Var friends = finish(_online.fetch_friends()).value_or(Var::array());
        size_t mutual = 0;
        for (const Var& f : friends.as_array())
            for (const std::string& id : _partner_ids)
                if (f.get("user_id").as_string() == id && f.get("state").as_int(-1) == 0) ++mutual;
        step("friends", mutual == _partner_ids.size(), Var::dict({{"mutual", static_cast<int64_t>(mutual)}}));

        if (_host) {
            std::string code = _online.in_room() ? _online.room_code() : std::string();
            // The room may be gone after the run, so a new one is opened when there is no code to
            // invite to.
            if (code.empty()) code = finish(_online.create_room(static_cast<int64_t>(_players))).value_or("");
            bool sent = !code.empty();
            for (const std::string& id : _partner_ids) {
                auto r = finish(client->rpc(*_online._session, "invite_to_room",
                                            Var::dict({{"user_id", id}, {"code", code}}).dump()));
                sent = sent && r && r->ok;
            }
            step("invite_sent", sent, Var::dict({{"code", code}}));
            // Sent even if an invitation failed, so that the clients can go on. They compare this
            // code with the one that arrived by notification.
            _x.put("invite_code", Var(code));
        } else {
            auto code = _x.wait("host", "invite_code", 20.0, [this] { frame(); });
            const std::string want = code ? code->as_string() : std::string();
            // The invitation may have arrived while the code was still awaited; in that case this
            // returns at once.
            frames_until([this] { return !_invite_code.empty(); }, 10.0);
            step("invite_received", !want.empty() && want == _invite_code,
                 Var::dict({{"expected", want}, {"got", _invite_code}}));
        }

        std::vector<std::string> everyone = _partner_ids;
        everyone.push_back(_online.user_id);
        // True when all ids of this side's group have a record. With `only`, a single foreign
        // record makes it false: the friends board must hold nobody else, whereas the global one
        // may. For a client the group is itself and the host.
        auto present = [&](const Var& records, bool only) {
            size_t found = 0;
            bool stranger = false;
            for (const Var& r : records.as_array()) {
                const std::string id = r.get("user_id").as_string();
                if (std::find(everyone.begin(), everyone.end(), id) != everyone.end())
                    ++found;
                else
                    stranger = true;
            }
            return found == everyone.size() && !(only && stranger);
        };
        Var global = finish(_online.fetch_leaderboard("coop_all", 100)).value_or(Var::array());
        step("lb_global", present(global, false), Var::dict({{"records", static_cast<int64_t>(global.size())}}));
        Var mine = finish(_online.fetch_leaderboard("friends:coop_all", 100)).value_or(Var::array());
        step("lb_friends", present(mine, true), Var::dict({{"records", static_cast<int64_t>(mine.size())}}));
        auto best = finish(client->list_records(*_online._session, "best_run", 10, Var(), false));
        step("lb_best_run", best && best->ok,
             Var::dict({{"records", best ? static_cast<int64_t>(best->body.get("records").size()) : int64_t{0}}}));
        // Keeps frames and sockets going until the partners are done as well, or 30 s have passed.
        // The answer does not matter any more, so it is not recorded.
        barrier("last", 30.0);
    }

    App& _app;
    Online& _online;
    CoopExchange _x;
    fs::path _user_dir;
    double _duration;
    double _wait;
    bool _host = true;
    size_t _players = 2;
    std::vector<std::string> _partners;     // the roles this one hands over with
    std::vector<std::string> _partner_ids;  // their user ids
    Timeline _t;
    Clock::time_point _next = Clock::now();
    int _fails = 0;
    // Keys of the failed steps, in the order in which they failed.
    Var _failed = Var::array();
    std::unique_ptr<RealtimeClient> _social;
    Connection _invites;
    std::string _invite_code;
    Connection _on_end;
    Var _result = Var::dict();  // the run's result record, once it has ended
    bool _held[4] = {false, false, false, false};

    double _levelup_since = -1.0;
    bool _levelup_logged = false;
    bool _picked_logged = false;
    bool _object_done = false;
    std::optional<Vec2> _object_target;  // the host's environment object
    bool _elite_seen = false;
    bool _elite_forced = false;
    bool _client_downed = false;
    bool _client_revived = false;
    bool _client_timeout = false;
    double _client_done_t = 0.0;
    bool _host_downed = false;
    double _host_down_t = 0.0;
    bool _host_done = false;
    bool _disconnected = false;
    bool _rejoin_logged = false;
    bool _socket_lost = false;  // the closed socket has been seen gone
    Clock::time_point _rejoin_from = Clock::now();
};

}  // namespace

// Validates the role and claims both folders before the flow starts; any refusal returns 2 without
// touching the server.
int tool_coop_e2e(App& app, const ToolArgs& args) {
    const std::string role = args.text("role", "host");
    if (role != "host" && role != "client" && role != "client2" && role != "client3") {
        std::fprintf(stderr, "%s: role is host, client, client2 or client3, not '%s'\n", TOOL, role.c_str());
        return 2;
    }
    const fs::path dir = args.text("dir", "/tmp/coop_e2e");
    // Each role gets its own user folder by default, so that processes on one machine do not
    // overwrite each other's device id.
    const fs::path user = args.has("user") ? fs::path(args.text("user")) : app.files().user_dir() / ("coop_" + role);
    for (const fs::path& d : {dir, user}) {
        std::string why;
        if (!online_tool::claim_folder(d, TOOL, &why)) {
            std::fprintf(stderr, "%s: refusing the folder: %s\n", TOOL, why.c_str());
            return 2;
        }
    }
    return CoopFlow(app, args, user, dir).run();
}

}  // namespace fw
