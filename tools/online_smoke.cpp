// OnlineSmoke: the gateway against a running game server, one line per check:
//
//   FERNWHISK_SERVER=127.0.0.1:8444:http fernwhisk --headless --tool=OnlineSmoke [-- user=DIR user2=DIR]
//
// "[PASS] name info" or "[FAIL] name info" per check, then "FAILS=N"; the exit
// status is N. The two gateways keep their device files in folders of their
// own (by default under the tool's scratch folder); a folder that is not this
// tool's is refused, since its device file may be a player's guest account.

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "contracts/net.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "online/online.hpp"
#include "tools/online_tool.hpp"
#include "tools/tool.hpp"

namespace fw {

namespace {

namespace fs = std::filesystem;
using online_tool::Checks;

constexpr const char* TOOL = "OnlineSmoke";
constexpr double DT = 1.0 / 60.0;
constexpr double CALL_S = 10.0;  // the longest any one call may take

// Holds the two clients and runs the checks in a fixed order: gateway() signs both in, and rooms()
// then plays host and client with those identities. The first gateway is the app's own and reports
// through the app's events; the second reports through _events2, so what each side receives can be
// told apart.
class Smoke {
public:
    Smoke(App& app, fs::path dir1, fs::path dir2) : _app(app), _first(app.online()), _second(_events2) {
        const Online::EnvLookup env = online_tool::gateway_env();
        _first.configure(env);
        _first.set_user_dir(std::move(dir1));
        _second.configure(env);
        _second.set_user_dir(dir2);
        // Moved last, after set_user_dir() has had its value: gateway() needs the path again to
        // delete the device file.
        _dir2 = std::move(dir2);
    }

    int run() {
        gateway();
        rooms();
        std::printf("FAILS=%d\n", _c.fails());
        return _c.exit_code();
    }

private:
    // One frame of the game (which pumps the first gateway) and a pump of the second.
    void step() {
        // DT is fixed, so game time advances 1/60 s per call, while the waits around it count
        // wall-clock time.
        _app.loop().iteration(DT);
        _second.pump();
    }
    // A timeout gives an empty optional, which the callers' value_or() turns into a failing value,
    // so a call that hangs fails its check and the run goes on.
    template <class T>
    std::optional<T> finish(Task<T> t, double seconds = CALL_S) {
        return online_tool::finish(
            std::move(t), [this] { step(); }, seconds);
    }
    // The condition is never true, so this steps both gateways for the whole time. It serves where
    // no task tells when a message has arrived.
    void settle(double seconds) {
        online_tool::wait_for([] { return false; }, [this] { step(); }, seconds, 1);
    }

    void gateway() {
        const bool login = finish(_first.login_guest()).value_or(false);
        // substr() from 0 is valid on an empty id too, so a failed login still prints its line.
        _c.check(login, "login", _first.user_id.substr(0, 8));
        Var seed = finish(_first.get_daily_seed()).value_or(Var::dict());
        const int64_t s = seed.get("seed").as_int(0);
        _c.check(s > 0 && !seed.get("offline").as_bool(false), "daily_seed", format("%lld", static_cast<long long>(s)));
        const bool score =
            finish(_first.submit_score("stage_1", 1500, Var::dict({{"seconds", 600}, {"seed", 7}}))).value_or(false);
        _c.check(score, "score", "stage_1 1500");
        Var board = finish(_first.fetch_leaderboard("stage_1", 10)).value_or(Var::array());
        const bool listed = board.is_array() && !board.as_array().empty();
        const int64_t top = listed ? board.as_array().front().get("score").as_int(-1) : -1;
        // The front record must score exactly 1500, so the check relies on the server holding no
        // better stage_1 score.
        _c.check(listed && top == 1500, "leaderboard",
                 format("records=%d top=%lld", listed ? static_cast<int>(board.as_array().size()) : 0,
                        static_cast<long long>(top)));
        _c.check(finish(_first.cloud_push()).value_or(false), "cloud_push");
        _c.check(finish(_first.cloud_pull()).value_or(false), "cloud_pull");
        _first.log_events(Var::dict({{"name", "x"}, {"t", 1}}));
        // Passing slightly more than EVENT_FLUSH_S as the elapsed time stands in for really
        // waiting out the flush interval.
        _first.process(Online::EVENT_FLUSH_S + DT);
        // A new identity for the second gateway: its own folder, no device file.
        std::error_code ec;
        // A missing file is no error here, as on the first run in a new folder.
        fs::remove(_dir2 / Online::DEVICE_FILE, ec);
        const bool login2 = finish(_second.login_guest()).value_or(false);
        _c.check(login2 && _second.user_id != _first.user_id, "login2", _second.user_id.substr(0, 8));
    }

    void rooms() {
        std::optional<Vec2> got_dir;
        int64_t got_tick = -1;
        // Both handlers write to locals by reference, so the connections are cut before this
        // function returns.
        Connection on_input =
            _app.events().net_input_received.connect([&](int64_t, const NetInput& in) { got_dir = in.dir; });
        Connection on_snap =
            _events2.net_snapshot_received.connect([&](const NetSnapshot& snap) { got_tick = snap.tick; });

        const std::string code = finish(_first.create_room(2)).value_or(std::string());
        _c.check(!code.empty(), "create_room", code);
        // Without a room code the join is skipped and fails at once, instead of waiting up to
        // CALL_S.
        const bool joined = !code.empty() && finish(_second.join_room(code)).value_or(false);
        _c.check(joined, "join_room", code);
        settle(1.0);
        // peers() includes the local peer: host and client make 2, and the snapshot loop below has
        // to skip the host itself.
        const bool roster = _first.peers().size() == 2 && _first.is_host() && !_second.is_host();
        _c.check(roster, "roster",
                 format("host_peers=%d host=%d client_host=%d", static_cast<int>(_first.peers().size()),
                        _first.is_host() ? 1 : 0, _second.is_host() ? 1 : 0));

        NetInput input;
        input.tick = 1;
        input.dir = Vec2(1, 0);
        _second.send_input(input);
        NetSnapshot snap;
        snap.tick = 42;
        for (const auto& [peer, info] : _first.peers())
            if (peer != _first.local_peer_id()) _first.send_snapshot(peer, snap);
        // Ends early once both messages are in. The result is not used, because the two checks
        // below look at their own values and one lost message then fails one check.
        online_tool::wait_for([&] { return got_dir.has_value() && got_tick == 42; }, [this] { step(); }, 1.0, 1);
        const bool input_ok = got_dir && std::abs(got_dir->x - 1.0) < 1e-9 && std::abs(got_dir->y) < 1e-9;
        _c.check(input_ok, "input_to_host",
                 got_dir ? format("dir=(%g,%g)", got_dir->x, got_dir->y) : std::string("nothing received"));
        _c.check(got_tick == 42, "snapshot_to_client", format("tick=%lld", static_cast<long long>(got_tick)));
        on_input.disconnect();
        on_snap.disconnect();
        _second.leave_room();
        _first.leave_room();
        // Gives both departures time to go out before _second is destroyed.
        settle(0.2);
    }

    App& _app;
    // Declared before _second, which is built on it: members are destroyed in reverse order, so
    // the gateway does not outlive its events.
    Events _events2;
    Online& _first;
    Online _second;
    fs::path _dir2;
    Checks _c;
};

}  // namespace

int tool_online_smoke(App& app, const ToolArgs& args) {
    const fs::path scratch = app.files().user_dir();
    const fs::path dir1 = args.has("user") ? fs::path(args.text("user")) : scratch / "online_smoke_1";
    const fs::path dir2 = args.has("user2") ? fs::path(args.text("user2")) : scratch / "online_smoke_2";
    // Claiming comes before any gateway exists, since gateway() deletes a device file in the
    // second folder. A refusal returns 2 with no FAILS= line, which tells it from two failed
    // checks.
    for (const fs::path& d : {dir1, dir2}) {
        std::string why;
        if (!online_tool::claim_folder(d, TOOL, &why)) {
            std::fprintf(stderr, "%s: refusing the user folder: %s\n", TOOL, why.c_str());
            return 2;
        }
    }
    std::error_code ec;
    // Compares the folders themselves, so two spellings or a link to one folder count as equal. It
    // needs existing paths, hence its place after the claims. With a shared folder, the second
    // gateway's reset would delete the first one's device file.
    if (fs::equivalent(dir1, dir2, ec)) {
        std::fprintf(stderr, "%s: the second gateway needs a user folder of its own\n", TOOL);
        return 2;
    }
    return Smoke(app, dir1, dir2).run();
}

}  // namespace fw
