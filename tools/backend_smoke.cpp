// BackendSmoke: the raw backend protocol against a running game server, with
// a backend client of its own (not the gateway's):
//
//   FERNWHISK_SERVER=127.0.0.1:8444:http fernwhisk --headless --tool=BackendSmoke
//
// The client key is FERNWHISK_SERVER_KEY, else the one the game ships. The
// board "daily_all" takes client scores only on a server started with its
// developer option. "[PASS] name info" or "[FAIL] name info" per check, then
// "SUMMARY fails=N"; the exit status is N.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "engine/data/base64.hpp"
#include "engine/log/log.hpp"
#include "online/backend_client.hpp"
#include "online/net_thread.hpp"
#include "online/online.hpp"
#include "online/realtime_client.hpp"
#include "tools/online_tool.hpp"
#include "tools/tool.hpp"

namespace fw {

namespace {

using online_tool::Checks;
using Clock = std::chrono::steady_clock;

// The default limit of finish(), so a request without a limit of its own is given up after ten
// seconds.
constexpr double CALL_S = 10.0;
constexpr double MATCH_S = 30.0;
constexpr int MATCH_POLL_MS = 200;
constexpr double RELAY_S = 3.0;
constexpr int RELAY_POLL_MS = 20;

// The signal handlers set up in realtime() hold a reference to their Player, so it must not move
// once they are connected; the fixed array in Smoke keeps it in place.
struct Player {
    std::optional<BackendSession> session;
    std::unique_ptr<RealtimeClient> socket;
    std::string ticket;
    std::string match_id;  // of the matchmaker's answer to `ticket`
    // Every match heard, by ticket: the answer can come in the same read as
    // the ticket's own reply, before `ticket` is known.
    std::map<std::string, std::string> matches;
    bool hosting = false;
    std::string received;  // the first op-1 body heard
    std::vector<Connection> links;
};

// Runs the checks in order over two players, each step building on what the last one left in _p:
// sessions, then sockets, tickets, a match id and the host role. Results gather in _c.
class Smoke {
public:
    Smoke() {
        // The address and key are read as the gateway reads them; the client is ours.
        Events events;
        // Serves only to read the settings and dies with the constructor. Host, port and scheme
        // are kept as members because realtime() opens its sockets with them later.
        Online settings(events);
        settings.configure(online_tool::gateway_env());
        _host = settings.host;
        _port = settings.port;
        _scheme = settings.scheme;
        _client = std::make_unique<BackendClient>(_net, settings.server_key, _host, _port, _scheme);
    }

    int run() {
        // Both later stages dereference the sessions without a test, so they run only when both
        // players have one. A failed score check does not stop the realtime part.
        if (sign_in()) {
            scores();
            realtime();
        }
        std::printf("SUMMARY fails=%d\n", _c.fails());
        return _c.exit_code();
    }

private:
    // Drives the client's network and both sockets together, so a wait on one player still takes
    // in messages for the other. Sockets are null until realtime() creates them.
    void pump() {
        _net.pump();
        for (Player& p : _p)
            if (p.socket) p.socket->pump();
    }
    template <class T>
    std::optional<T> finish(Task<T> t, double seconds = CALL_S) {
        return online_tool::finish(
            std::move(t), [this] { pump(); }, seconds);
    }
    // Turns a missing result into an ordinary reply with code "network", so callers can print code
    // and message without testing for a timeout first.
    BackendReply call(Task<BackendReply> t) {
        auto r = finish(std::move(t));
        if (r) return *r;
        BackendReply none;
        none.code = "network";
        none.message = "no answer in time";
        return none;
    }
    BackendReply submit(Player& p, Var payload) {
        return call(_client->rpc(*p.session, "submit_score", payload.dump()));
    }

    bool sign_in() {
        // The microsecond tag normally gives each run new device ids, and the two prefixes keep
        // its players apart. Both sign-ins are tried even if the first fails, so the info names
        // each failure.
        const std::string tag = std::to_string(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
        const char* prefix[2] = {"smoke-device-a-", "smoke-device-b-"};
        std::string info;
        for (int i = 0; i < 2; ++i) {
            BackendReply r = call(_client->authenticate_device(prefix[i] + tag, "", true));
            _p[i].session = BackendClient::session_of(r);
            if (!_p[i].session) info += format("%s: %s %s; ", prefix[i], r.code.c_str(), r.message.c_str());
        }
        const bool ok = _p[0].session && _p[1].session;
        return _c.check(ok, "device_auth", ok ? format("server=%s:%d", _host.c_str(), _port) : info);
    }

    void scores() {
        BackendReply valid =
            submit(_p[0], Var::dict({{"score", 1500}, {"seconds", 600}, {"seed", 42}, {"board", "daily_all"}}));
        _c.check(valid.ok, "score_submit_valid", valid.ok ? "" : valid.code + " " + valid.message);
        BackendReply cheat = submit(_p[1], Var::dict({{"score", 99999999}, {"seconds", 30}, {"board", "daily_all"}}));
        // Refused by the server itself: an answer that is not a success (no
        // answer at all proves nothing).
        const bool refused = !cheat.ok && cheat.status >= 400;
        _c.check(refused, "score_submit_cheat_rejected",
                 cheat.ok ? "accepted" : format("status=%d %s", cheat.status, cheat.code.c_str()));
        // The second player's refused score should leave no record, so this plausible one provides
        // the second entry that the board check needs. Its own reply is not checked.
        submit(_p[1], Var::dict({{"score", 900}, {"seconds", 500}, {"board", "daily_all"}}));
        BackendReply board = call(_client->list_records(*_p[0].session, "daily_all", 10, Var(), false));
        const Var& records = board.body.get("records");
        const int count = records.is_array() ? static_cast<int>(records.as_array().size()) : 0;
        // Takes the first record as the highest. An empty board gives -1 and fails; 1500 and 900
        // give count 2 and top 1500. The test is "at least" because the board may hold better
        // scores from others.
        const int64_t top = count > 0 ? records.as_array().front().get("score").as_int(-1) : -1;
        _c.check(board.ok && count >= 2 && top >= 1500, "leaderboard_read", format("records=%d", count));
    }

    void realtime() {
        bool connected = true;
        for (Player& p : _p) {
            p.socket = std::make_unique<RealtimeClient>(_host, _port, _scheme);
            // Handlers are connected before the socket is, so no early message can slip past them.
            p.links.push_back(p.socket->matchmaker_matched.connect(
                [&p](const Var& m) { p.matches[m.get("ticket").as_string()] = m.get("match_id").as_string(); }));
            p.links.push_back(p.socket->match_data.connect([&p](const Var& m) {
                // Only the first op-1 body is kept. One that does not decode leaves the text
                // empty, so a later message can still fill it.
                if (m.get("op_code").as_int(-1) != 1 || !p.received.empty()) return;
                p.received = base64_decode(m.get("data_b64").as_string()).value_or("");
            }));
            // The call stands before "&& connected" so that the second player still tries to
            // connect after the first has failed.
            connected = finish(p.socket->connect(*p.session)).value_or(false) && connected;
        }
        if (!_c.check(connected, "socket_connect")) return;

        const auto search = Clock::now();
        bool placed = true;
        for (Player& p : _p) {
            Var body = Var::dict({{"query", "*"}, {"min_count", 2}, {"max_count", 2}});
            // Two layers of optional are flattened here: the outer is empty when the wait ran out,
            // the inner when the call ended without a reply. Both leave the ticket empty and
            // placed false.
            auto reply = finish(p.socket->call("matchmaker_add", body)).value_or(std::nullopt);
            if (reply && reply->get("ticket").is_string()) p.ticket = reply->get("ticket").as_string();
            placed = placed && !p.ticket.empty();
        }
        // Looks the ticket up among the matches heard so far, which works whichever of the two
        // arrived first. Once match_id is set, further calls stay true.
        auto found = [](Player& p) {
            auto it = p.matches.find(p.ticket);
            if (it != p.matches.end()) p.match_id = it->second;
            return !p.match_id.empty();
        };
        // Without both tickets the wait is skipped, so a failed request does not cost another 30
        // seconds.
        const bool matched = placed && online_tool::wait_for([&] { return found(_p[0]) && found(_p[1]); },
                                                             [this] { pump(); }, MATCH_S, MATCH_POLL_MS);
        // Two answers are not enough: each player could have been paired with someone else, which
        // shows as two different ids.
        const bool same = matched && _p[0].match_id == _p[1].match_id;
        if (!_c.check(same, "matchmaker_matched",
                      placed ? format("after %lld ms", static_cast<long long>(online_tool::ms_since(search)))
                             : std::string("no ticket")))
            return;

        bool joined = true;
        std::string authoritative = "false";
        for (Player& p : _p) {
            auto reply =
                finish(p.socket->call("match_join", Var::dict({{"match_id", p.match_id}}))).value_or(std::nullopt);
            // A join counts only if the reply carries no error and repeats the id asked for. The
            // authoritative flag is merely reported and cannot fail the check.
            const bool in = reply && !reply->has("error") && reply->get("match_id").as_string() == p.match_id;
            if (in) {
                p.hosting = reply->get("host").as_bool(false);
                if (reply->get("authoritative").as_bool(false)) authoritative = "true";
            }
            joined = joined && in;
        }
        // Exactly one of the two hosts the match.
        joined = joined && (_p[0].hosting != _p[1].hosting);
        if (!_c.check(joined, "match_join", "authoritative=" + authoritative)) return;

        // A member's op 1 goes to the host (the host's own would need a target byte).
        Player& member = _p[0].hosting ? _p[1] : _p[0];
        // The join check has made sure that exactly one player hosts, so member and host are
        // always different players.
        Player& host = _p[0].hosting ? _p[0] : _p[1];
        const auto sent = Clock::now();
        const std::string body = Var::dict({{"x", 12}, {"y", 34}}).dump();
        member.socket->send(
            "match_data",
            Var::dict({{"match_id", member.match_id}, {"op_code", 1}, {"data_b64", base64_encode(body)}}));
        const bool heard =
            online_tool::wait_for([&] { return !host.received.empty(); }, [this] { pump(); }, RELAY_S, RELAY_POLL_MS);
        // Covers one trip from the member through the server to the host, with the polling delay
        // included, not a journey there and back. If nothing arrives it is simply the time waited.
        const int64_t rtt = online_tool::ms_since(sent);
        // Looks for the x value 12 inside the decoded text instead of comparing whole bodies, so
        // JSON spacing or key order does not matter.
        _c.check(heard && host.received.find("12") != std::string::npos, "state_relay_via_server",
                 format("rtt~%lld ms payload=%s", static_cast<long long>(rtt), host.received.c_str()));
        for (Player& p : _p) p.socket->send("match_leave", Var::dict({{"match_id", p.match_id}}));
        // The condition is never true, so this just pumps for a tenth of a second, giving the
        // leave messages time to go out before the sockets close.
        online_tool::wait_for([] { return false; }, [this] { pump(); }, 0.1, 5);
        for (Player& p : _p) p.socket->close();
    }

    // Declared before _client, which is built on it, so that it is destroyed after the client.
    NetThread _net;
    std::string _host;
    int _port = 0;
    std::string _scheme;
    std::unique_ptr<BackendClient> _client;
    Player _p[2];
    Checks _c;
};

}  // namespace

// Neither parameter is read, since the constructor takes its settings from the environment. The
// temporary lives until run() has returned the exit status.
int tool_backend_smoke(App&, const ToolArgs&) {
    return Smoke().run();
}

}  // namespace fw
