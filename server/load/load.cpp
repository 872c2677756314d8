// fernwhisk-load: plays N simulated game clients against one or more server
// nodes and prints requests per second and latency. Each client signs in by
// device, keeps a realtime socket open and then makes calls from a mix (a
// weighted table of steps; later features add mixes of their own to MIXES).
// A client whose node stops answering moves to the next node, signs in
// again and goes on. At the end every client's account, last acknowledged
// stored object and best acknowledged score are checked against the servers;
// in the run-report mix the clients play in clans of CLAN_SIZE, and each
// clan's week must have gained exactly the kills and seeds acknowledged.
//
//   fernwhisk-load --targets=127.0.0.1:8444[,host:port...] --clients=1000
//                  --seconds=20 --rps=5000 --mix=default --threads=4

#include <sys/resource.h>

// Before Asio: its coroutine support uses std::exchange without including it.
// clang-format off
#include <utility>
// clang-format on

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/base64.hpp"
#include "intervals.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Json = nlohmann::json;
using asio::awaitable;
using asio::use_awaitable;

namespace {

const char* KEY = "e7a04d2f6b18c3e9a5f0d7b2c46e1a83";

struct Target {
    std::string host;
    std::string port;
};

struct Options {
    std::vector<Target> targets{{"127.0.0.1", "8444"}};
    int clients = 100;
    double seconds = 10;
    double rps = 0;  // 0: every client as fast as answers come
    std::string mix = "default";
    int threads = 4;
    std::string key = KEY;
    std::string run = "";  // tells this run's device ids from another's
    int rooms = 0;         // co-op rooms in place of the call mix
    int room_size = 4;
    int snapshot_bytes = 4096;
    bool churn = false;  // rooms: members leave and come back instead of playing
    int interval = 0;    // rooms: seconds between latency lines while measuring (0: none)
};

// One clan of the run-report mix: its first client makes it, the others
// join, and every acknowledged report adds to the tally the clan's week must
// show at the end.
constexpr int CLAN_SIZE = 20;

struct ClanTally {
    std::atomic<bool> settled{false};  // the first client is done: group_id holds
    std::string group_id;              // empty: the clan could not be made
    int64_t base_kills = 0, base_seeds = 0, base_resets_in = 0;
    std::atomic<int64_t> kills{0}, seeds{0};
    // Reports whose answer never came: the week may or may not hold them.
    std::atomic<int64_t> unsure_kills{0}, unsure_seeds{0};
    std::atomic<int> members{0};
};

struct Client {
    int index = 0;
    int target = 0;
    std::string device;
    std::string token;
    std::string user_id;
    // What the servers acknowledged, for the check at the end.
    int64_t best_score = 0;
    int64_t unsure_score = 0;  // the best score sent whose answer never came
    std::string object_value;
    // Values written since the last acknowledged one whose answer never
    // came (the node died mid-request): the store may hold any of them.
    std::vector<std::string> object_unsure;
    ClanTally* clan = nullptr;  // set once the client is seen in its clan
    std::vector<float> latency_ms;
    int64_t ok = 0, failed = 0, switches = 0;
    std::mt19937 rng;
};

struct Shared {
    Options opt;
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::atomic<int> sockets{0};
    std::atomic<int> playing{0};                    // clients whose loop has not ended yet
    std::vector<std::unique_ptr<ClanTally>> clans;  // the run-report mix's
    std::atomic<int> clans_checked{0};
};

// One kept HTTP connection of a client.
class Conn {
public:
    explicit Conn(asio::any_io_executor ex) : _ex(ex) {}
    awaitable<std::pair<int, std::string>> post(const Target& t, const std::string& path, const std::string& body,
                                                const std::string& token) {
        if (!_stream || _host != t.host + ":" + t.port) {
            _stream.reset();
            tcp::resolver resolver(_ex);
            auto eps = co_await resolver.async_resolve(t.host, t.port, use_awaitable);
            _stream.emplace(_ex);
            _stream->expires_after(std::chrono::seconds(10));
            co_await _stream->async_connect(eps, use_awaitable);
            _stream->socket().set_option(tcp::no_delay(true));
            _host = t.host + ":" + t.port;
        }
        http::request<http::string_body> req(http::verb::post, path, 11);
        req.set(http::field::host, t.host);
        req.set(http::field::content_type, "application/json");
        if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
        req.body() = body;
        req.prepare_payload();
        _stream->expires_after(std::chrono::seconds(10));
        try {
            co_await http::async_write(*_stream, req, use_awaitable);
            http::response<http::string_body> res;
            co_await http::async_read(*_stream, _buffer, res, use_awaitable);
            if (!res.keep_alive()) _stream.reset();
            co_return std::make_pair(static_cast<int>(res.result_int()), std::move(res.body()));
        } catch (...) {
            _stream.reset();
            throw;
        }
    }
    void drop() { _stream.reset(); }

private:
    asio::any_io_executor _ex;
    std::optional<beast::tcp_stream> _stream;
    std::string _host;
    beast::flat_buffer _buffer;
};

// --- Mixes -----------------------------------------------------------------

struct Step {
    const char* name;
    int weight;
    // The request of the step: path and body; `acked` runs on a 2xx answer,
    // `unsure` when no answer came, so the request may or may not have done
    // its work.
    std::function<std::pair<std::string, std::string>(Client&)> request;
    std::function<void(Client&, const std::string& sent, const std::string& answer)> acked;
    std::function<void(Client&, const std::string& sent)> unsure = nullptr;
    // A 2xx answer in which the server turned the request down; it counts as
    // failed, so a run whose every report is refused does not look healthy.
    std::function<bool(const std::string& answer)> refused = nullptr;
};

std::string rpc(const char* id) {
    return std::string("/v1/rpc/") + id;
}

const std::map<std::string, std::vector<Step>>& mixes() {
    static const std::map<std::string, std::vector<Step>> m = {
        {"default",
         {
             {"daily_seed", 30, [](Client&) { return std::make_pair(rpc("daily_seed"), std::string("{}")); }, nullptr},
             {"weekly_config", 15, [](Client&) { return std::make_pair(rpc("weekly_config"), std::string("{}")); },
              nullptr},
             {"remote_config", 10, [](Client&) { return std::make_pair(rpc("remote_config"), std::string("{}")); },
              nullptr},
             {"submit_score", 15,
              [](Client& c) {
                  int64_t score = 1000 + static_cast<int64_t>(c.rng() % 50000);
                  return std::make_pair(rpc("submit_score"),
                                        Json{{"board", "best_run"}, {"score", score}, {"seconds", 600.0}}.dump());
              },
              [](Client& c, const std::string& sent, const std::string&) {
                  c.best_score = std::max<int64_t>(c.best_score, Json::parse(sent)["score"].get<int64_t>());
              }},
             {"board_top", 8,
              [](Client&) {
                  return std::make_pair(std::string("/v1/leaderboard/list"),
                                        Json{{"board", "best_run"}, {"limit", 20}}.dump());
              },
              nullptr},
             {"board_around", 4,
              [](Client&) {
                  return std::make_pair(std::string("/v1/leaderboard/list"),
                                        Json{{"board", "best_run"}, {"limit", 10}, {"around_self", true}}.dump());
              },
              nullptr},
             {"cloud_push", 10,
              [](Client& c) {
                  Json value{{"ts", static_cast<double>(std::time(nullptr))},
                             {"profile", {{"gold", static_cast<int64_t>(c.rng() % 100000)}}}};
                  Json body{{"objects", {{{"collection", "save"}, {"key", "profile"}, {"value", value.dump()}}}}};
                  return std::make_pair(std::string("/v1/storage/write"), body.dump());
              },
              [](Client& c, const std::string& sent, const std::string&) {
                  c.object_value = Json::parse(sent)["objects"][0]["value"].get<std::string>();
                  c.object_unsure.clear();
              },
              [](Client& c, const std::string& sent) {
                  c.object_unsure.push_back(Json::parse(sent)["objects"][0]["value"].get<std::string>());
              }},
             {"cloud_pull", 8,
              [](Client&) {
                  return std::make_pair(std::string("/v1/storage/read"),
                                        Json{{"objects", {{{"collection", "save"}, {"key", "profile"}}}}}.dump());
              },
              nullptr},
         }},
        // Finished runs: each report feeds the map's board, which must hold
        // every player's best acknowledged score exactly at the end.
        {"run_report",
         {
             {"run_report", 1,
              [](Client& c) {
                  const int64_t score = 1000 + static_cast<int64_t>(c.rng() % 50000);
                  const int64_t kills = static_cast<int64_t>(c.rng() % 2000);
                  return std::make_pair(rpc("run_report"), Json{{"score", score},
                                                                {"kills", kills},
                                                                {"seeds", kills / 10},
                                                                {"seconds", 600},
                                                                {"mode", "solo"},
                                                                {"map", "meadow"},
                                                                {"hero", "fox"},
                                                                {"players", 1}}
                                                               .dump());
              },
              [](Client& c, const std::string& sent, const std::string&) {
                  const Json r = Json::parse(sent);
                  c.best_score = std::max<int64_t>(c.best_score, r["score"].get<int64_t>());
                  if (c.clan) {
                      c.clan->kills += r["kills"].get<int64_t>();
                      c.clan->seeds += r["seeds"].get<int64_t>();
                  }
              },
              [](Client& c, const std::string& sent) {
                  const Json r = Json::parse(sent);
                  c.unsure_score = std::max<int64_t>(c.unsure_score, r["score"].get<int64_t>());
                  if (c.clan) {
                      c.clan->unsure_kills += r["kills"].get<int64_t>();
                      c.clan->unsure_seeds += r["seeds"].get<int64_t>();
                  }
              },
              [](const std::string& answer) {
                  Json a = Json::parse(answer, nullptr, false);
                  return !a.is_object() || !a.value("ok", false);
              }},
         }},
        // The inbox: every player lists their mail (after `admin mail send
        // --to=all`, each first list also makes that player's row).
        {"mail",
         {
             {"mail_list", 1, [](Client&) { return std::make_pair(rpc("mail_list"), std::string("{}")); }, nullptr},
         }},
        // Live-event run reports on the packaged event, with now and then a
        // look at its board.
        {"season",
         {
             {"season_report", 9,
              [](Client& c) {
                  const int64_t seconds = 120 + static_cast<int64_t>(c.rng() % 1200);
                  const int64_t score = 1000 + static_cast<int64_t>(c.rng() % 40000);
                  return std::make_pair(rpc("season_report"), Json{{"event_id", "lantern_festival"},
                                                                   {"score", score},
                                                                   {"kills", static_cast<int64_t>(c.rng() % 800)},
                                                                   {"seconds", seconds},
                                                                   {"hero", "fox"}}
                                                                  .dump());
              },
              nullptr},
             {"season_board", 1,
              [](Client&) {
                  return std::make_pair(rpc("season_board"),
                                        Json{{"event_id", "lantern_festival"}, {"limit", 50}}.dump());
              },
              nullptr},
         }},
    };
    return m;
}

// --- Clients -----------------------------------------------------------------

awaitable<bool> sign_in(Shared& sh, Client& c, Conn& conn) {
    for (size_t tries = 0, limited = 0; tries < sh.opt.targets.size() * 3 && limited < 60 && !sh.stop; ++tries) {
        try {
            Json body{{"server_key", sh.opt.key}, {"device_id", c.device}};
            auto reply = co_await conn.post(sh.opt.targets[c.target], "/v1/auth/device", body.dump(), "");
            const std::string& text = reply.second;
            if (reply.first == 200) {
                Json j = Json::parse(text);
                c.token = j["token"];
                if (!c.user_id.empty() && c.user_id != j["user_id"]) {
                    std::cerr << "client " << c.index << ": the device signed in to another account\n";
                }
                c.user_id = j["user_id"];
                co_return true;
            }
            if (reply.first == 429) {
                // Sign-ins are limited per address: wait for a turn on the same node.
                ++limited;
                --tries;
                asio::steady_timer t(co_await asio::this_coro::executor, std::chrono::milliseconds(250));
                co_await t.async_wait(use_awaitable);
                continue;
            }
        } catch (const std::exception&) {
        }
        conn.drop();
        c.target = static_cast<int>((c.target + 1) % sh.opt.targets.size());
        ++c.switches;
        asio::steady_timer t(co_await asio::this_coro::executor, std::chrono::milliseconds(100));
        co_await t.async_wait(use_awaitable);
    }
    co_return false;
}

// Opens a realtime socket of the session `token` on `t`, Nagle off.
awaitable<void> open_socket(websocket::stream<beast::tcp_stream>& ws, const Target& t, std::string token) {
    tcp::resolver resolver(co_await asio::this_coro::executor);
    auto eps = co_await resolver.async_resolve(t.host, t.port, use_awaitable);
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
    co_await beast::get_lowest_layer(ws).async_connect(eps, use_awaitable);
    beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true));
    beast::get_lowest_layer(ws).expires_never();
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    ws.set_option(websocket::stream_base::decorator(
        [token](websocket::request_type& r) { r.set(http::field::authorization, "Bearer " + token); }));
    co_await ws.async_handshake(t.host, "/v1/ws", use_awaitable);
}

// Keeps the client's realtime socket open, reopening it on its current node.
awaitable<void> hold_socket(Shared& sh, Client& c) {
    auto ex = co_await asio::this_coro::executor;
    bool counted = false;
    while (!sh.stop) {
        try {
            websocket::stream<beast::tcp_stream> ws(ex);
            co_await open_socket(ws, sh.opt.targets[c.target], c.token);
            if (!counted) {
                counted = true;
                ++sh.sockets;
            }
            beast::flat_buffer buf;
            while (!sh.stop) {
                co_await ws.async_read(buf, use_awaitable);
                buf.consume(buf.size());
            }
        } catch (const std::exception&) {
        }
        if (sh.stop) break;
        asio::steady_timer t(ex, std::chrono::milliseconds(300));
        co_await t.async_wait(use_awaitable);
    }
}

awaitable<void> play(Shared& sh, Client& c);

// Bodies built outside the coroutines: GCC 12 miscompiles braced lists there.
std::string clan_create_body(const std::string& name) {
    return Json{{"name", name}, {"desc", "Made by the load tool"}}.dump();
}
std::string group_join_body(const std::string& group_id) {
    return Json{{"group_id", group_id}}.dump();
}
// A clan name (3 to 20 letters, digits and "-") of this run and clan.
std::string clan_name(const std::string& run, size_t clan) {
    std::string tag;
    for (char ch : run)
        if (std::isalnum(static_cast<unsigned char>(ch))) tag += ch;
    if (tag.size() > 8) tag = tag.substr(tag.size() - 8);
    return "Load-" + tag + "-" + std::to_string(clan);
}

// The client's clan status, or null when it is in none.
awaitable<Json> clan_status_of(Conn& conn, const Target& t, const std::string& token) {
    auto [status, answer] = co_await conn.post(t, rpc("clan_status"), "{}", token);
    Json s = Json::parse(answer, nullptr, false);
    co_return status == 200 && s.is_object() && s["group_id"].is_string() ? s : Json();
}

// The run-report mix's clans: the first client of each makes it (on a run
// tag used before it is in it already) and notes the week's sums so far; the
// others wait for it, join, and count once the server lists them in it.
awaitable<void> join_clan(Shared& sh, Client& c, Conn& conn) {
    ClanTally& clan = *sh.clans[static_cast<size_t>(c.index / CLAN_SIZE)];
    const Target& t = sh.opt.targets[c.target];
    const bool first = c.index % CLAN_SIZE == 0;
    try {
        if (first) {
            const std::string body = clan_create_body(clan_name(sh.opt.run, static_cast<size_t>(c.index / CLAN_SIZE)));
            co_await conn.post(t, rpc("clan_create"), body, c.token);
            Json s = co_await clan_status_of(conn, t, c.token);
            if (!s.is_null()) {
                clan.group_id = s["group_id"].get<std::string>();
                clan.base_kills = s["kills"].get<int64_t>();
                clan.base_seeds = s["seeds"].get<int64_t>();
                clan.base_resets_in = s["resets_in"].get<int64_t>();
                c.clan = &clan;
                ++clan.members;
            }
        } else {
            auto ex = co_await asio::this_coro::executor;
            for (int i = 0; i < 600 && !clan.settled && !sh.stop; ++i) {
                asio::steady_timer wait(ex, std::chrono::milliseconds(50));
                co_await wait.async_wait(use_awaitable);
            }
            if (clan.settled && !clan.group_id.empty()) {
                const std::string body = group_join_body(clan.group_id);
                co_await conn.post(t, "/v1/groups/join", body, c.token);
                Json s = co_await clan_status_of(conn, t, c.token);
                if (!s.is_null() && s["group_id"] == clan.group_id) {
                    c.clan = &clan;
                    ++clan.members;
                }
            }
        }
    } catch (const std::exception& e) {
        // Not in the clan: its reports are not counted for the clan's week.
        std::cerr << "clan of client " << c.index << ": " << e.what() << "\n";
    }
    if (first) clan.settled = true;
}

awaitable<void> run_client(Shared& sh, Client& c) {
    co_await play(sh, c);
    --sh.playing;
}

awaitable<void> play(Shared& sh, Client& c) {
    auto ex = co_await asio::this_coro::executor;
    Conn conn(ex);
    if (!co_await sign_in(sh, c, conn)) {
        ++sh.ready;
        co_return;
    }
    if (!sh.clans.empty()) co_await join_clan(sh, c, conn);
    asio::co_spawn(ex, hold_socket(sh, c), asio::detached);
    ++sh.ready;
    const auto& steps = mixes().at(sh.opt.mix);
    int total = 0;
    for (const Step& s : steps) total += s.weight;
    const auto interval =
        sh.opt.rps > 0 ? std::chrono::duration<double>(sh.opt.clients / sh.opt.rps) : std::chrono::duration<double>(0);
    asio::steady_timer pace(ex);
    auto next = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval * (c.rng() % 1000) / 1000.0);
    while (!sh.stop) {
        if (interval.count() > 0) {
            pace.expires_at(next);
            co_await pace.async_wait(use_awaitable);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
            if (sh.stop) break;
        }
        int pick = static_cast<int>(c.rng() % static_cast<unsigned>(total));
        const Step* step = &steps.front();
        for (const Step& s : steps) {
            if (pick < s.weight) {
                step = &s;
                break;
            }
            pick -= s.weight;
        }
        auto [path, body] = step->request(c);
        const auto t0 = std::chrono::steady_clock::now();
        int status = 0;
        std::string answer;
        try {
            std::tie(status, answer) = co_await conn.post(sh.opt.targets[c.target], path, body, c.token);
        } catch (const std::exception&) {
            status = 0;
        }
        const float ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const bool measuring = sh.measuring;
        if (status >= 200 && status < 300 && !(step->refused && step->refused(answer))) {
            if (step->acked) step->acked(c, body, answer);
            if (measuring) {
                ++c.ok;
                c.latency_ms.push_back(ms);
            }
        } else {
            if (measuring) ++c.failed;
            if (status == 0 && step->unsure) step->unsure(c, body);
            if (status == 0 || status == 401) {
                // The node is gone (or forgot us): the next one, signed in again.
                if (status == 0) {
                    c.target = static_cast<int>((c.target + 1) % sh.opt.targets.size());
                    ++c.switches;
                }
                conn.drop();
                co_await sign_in(sh, c, conn);
            }
        }
    }
}

// --- Rooms ---------------------------------------------------------------------
// With --rooms=N the clients play co-op rooms of --room-size players instead
// of a call mix: each room's first client creates it, the others find it by
// its code and join over their sockets, and then, at the real rates, the
// host sends every partner a snapshot of --snapshot-bytes 20 times a second
// and each partner sends the host 30 inputs a second. Every body carries
// its stream's sequence number, its intended receiver and its sending time,
// so the receivers count what was lost or misrouted and the one-way latency.

struct RoomStats {
    // Counted for every message by every reader: atomics, not the lock, so
    // the readers do not queue behind each other.
    std::atomic<int64_t> sent{0}, received{0}, misrouted{0}, out_of_order{0};
    std::mutex mutex;
    int64_t joined = 0, seated = 0, rejoins = 0;
    std::map<std::string, int64_t> unseated;  // members never seated, by why
    int64_t sockets_lost = 0;                 // closed under a member before the end
    std::map<int, int> roster_size;           // by client: members in its last roster
    int64_t last_roster_us = 0;               // when the last roster came
    std::map<std::string, int64_t> refused;   // answers with an error, by code
};

// One client's latencies (one way, while measuring), its own so a reader
// never waits on another's; gathered at the end.
struct Latencies {
    std::mutex mutex;
    std::vector<float> to_host_ms, to_member_ms;
};

// How many clients may be setting up at once (signing in, opening their
// socket, making or finding their room). Thousands at once, each call with
// its ten-second deadline, wait in the server's queue past their deadlines
// and come back as retries: the ramp, not the server, would fail them.
class SetupGate {
public:
    explicit SetupGate(int slots) : _free(slots) {}
    // Held from `enter` until the returned token goes.
    struct Token {
        SetupGate* gate = nullptr;
        Token() = default;
        explicit Token(SetupGate* g) : gate(g) {}
        Token(Token&& o) noexcept : gate(std::exchange(o.gate, nullptr)) {}
        Token& operator=(Token&& o) noexcept {
            if (this != &o) {
                release();
                gate = std::exchange(o.gate, nullptr);
            }
            return *this;
        }
        ~Token() { release(); }
        void release() {
            if (gate) std::exchange(gate, nullptr)->leave();
        }
    };
    awaitable<Token> enter() {
        auto ex = co_await asio::this_coro::executor;
        asio::steady_timer wake(ex, asio::steady_timer::time_point::max());
        {
            std::lock_guard lock(_mutex);
            if (_free > 0) {
                --_free;
                co_return Token(this);
            }
            _waiting.push_back(&wake);
        }
        // `leave` hands its slot straight over by cancelling this wait.
        beast::error_code ec;
        co_await wake.async_wait(asio::redirect_error(use_awaitable, ec));
        co_return Token(this);
    }

private:
    void leave() {
        std::lock_guard lock(_mutex);
        if (_waiting.empty()) {
            ++_free;
            return;
        }
        asio::steady_timer* next = _waiting.front();
        _waiting.pop_front();
        asio::post(next->get_executor(), [next] { next->cancel(); });
    }
    std::mutex _mutex;
    int _free;
    std::deque<asio::steady_timer*> _waiting;
};

struct RoomShared {
    SetupGate setup{64};
    int rooms = 0;
    int size = 4;
    int snapshot_bytes = 4096;
    bool churn = false;
    struct Room {
        std::mutex mutex;
        std::string code;
        bool made = false;
        bool failed = false;
    };
    std::vector<std::unique_ptr<Room>> list;
    RoomStats stats;
    std::vector<std::unique_ptr<Latencies>> latencies;  // by client
    bool interval_lines = false;
    fw::load::LatencyBuckets to_host, to_member;  // for the lines of --interval
    // Readers go on after the writers stop, until what is in flight is in.
    std::atomic<bool> reading{true};
};

int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "<seq>,<to peer>,<from peer>,<sent us>," padded with 'x' to `size` bytes.
std::string room_body(int64_t seq, int64_t to, int64_t from, size_t size) {
    std::string b = std::to_string(seq) + "," + std::to_string(to) + "," + std::to_string(from) + "," +
                    std::to_string(now_us()) + ",";
    if (b.size() < size) b.append(size - b.size(), 'x');
    return b;
}

std::string match_data_text(const std::string& match, int op, const std::string& bytes) {
    // Written out, not through a JSON tree: the hosts send thousands of
    // these a second and the tool must not be what limits the server.
    // (Match ids are hex and a dot: nothing to escape.)
    std::string out =
        "{\"op\":\"match_data\",\"match_id\":\"" + match + "\",\"op_code\":" + std::to_string(op) + ",\"data_b64\":\"";
    out += fw::base64_encode(bytes);
    out += "\"}";
    return out;
}

// The op code and base64 bytes of a relayed "match_data" text, read without
// a JSON tree (a 4 KB snapshot's tree costs more than its trip); false when
// the text is not plainly one, for the full parse.
bool quick_match_data(const std::string& text, int& code, std::string_view& b64) {
    if (text.find("\"op\":\"match_data\"") == std::string::npos || text.find("\"error\"") != std::string::npos)
        return false;
    const std::string_view key_code = "\"op_code\":", key_data = "\"data_b64\":\"";
    const size_t c = text.find(key_code), d = text.find(key_data);
    if (c == std::string::npos || d == std::string::npos) return false;
    char* end = nullptr;
    const char* at = text.c_str() + c + key_code.size();
    code = static_cast<int>(std::strtol(at, &end, 10));
    if (end == at) return false;
    const size_t from = d + key_data.size(), to = text.find('"', from);
    if (to == std::string::npos) return false;
    b64 = std::string_view(text).substr(from, to - from);
    return true;
}

std::string leave_text(const std::string& match) {
    return Json{{"cid", "l"}, {"op", "match_leave"}, {"match_id", match}}.dump();
}
std::string join_text(const std::string& match) {
    return Json{{"cid", "j"}, {"op", "match_join"}, {"match_id", match}}.dump();
}
std::string create_room_body(int size) {
    return Json{{"max", size}}.dump();
}
std::string find_room_body(const std::string& code) {
    return Json{{"code", code}}.dump();
}

// What a room member reads: the answers, rosters and relayed messages.
struct Heard {
    std::string match_id;
    int64_t peer = 0;
    bool host = false;
    std::vector<int64_t> roster;
    std::map<int64_t, int64_t> last_seq;  // by sender peer
};

void on_room_text(RoomShared& rs, Shared& sh, Heard& h, int client, const std::string& text) {
    int code = -1;
    std::string_view b64;
    std::string body;
    if (quick_match_data(text, code, b64)) {
        // Only the head of a stream message is read: "<seq>,<to>,<from>,<us>,".
        if (code == 1 || code == 2) b64 = b64.substr(0, std::min<size_t>(b64.size(), 128));
        body = fw::base64_decode(b64).value_or("");
    } else {
        Json m = Json::parse(text, nullptr, false);
        if (!m.is_object()) return;
        const std::string op = m.value("op", "");
        if (m.contains("error") && m["error"].is_object()) {
            std::lock_guard lock(rs.stats.mutex);
            ++rs.stats.refused[m["error"].value("code", "?")];
            return;
        }
        if (op == "match") {
            h.match_id = m.value("match_id", "");
            h.peer = m.value("peer", 0);
            h.host = m.value("host", false);
            return;
        }
        if (op != "match_data") return;
        code = m.value("op_code", -1);
        body = fw::base64_decode(m.value("data_b64", "")).value_or("");
    }
    if (code == 9) {
        Json list = Json::parse(body, nullptr, false);
        if (!list.is_array()) return;
        h.roster.clear();
        for (const Json& e : list) h.roster.push_back(e.value("peer", 0));
        std::lock_guard lock(rs.stats.mutex);
        rs.stats.roster_size[client] = static_cast<int>(h.roster.size());
        rs.stats.last_roster_us = now_us();
        return;
    }
    if (code != 1 && code != 2) return;
    // "<seq>,<to>,<from>,<us>,"
    int64_t f[4] = {0, 0, 0, 0};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = body.find(',', at);
        if (comma == std::string::npos) return;
        f[i] = std::strtoll(body.c_str() + at, nullptr, 10);
        at = comma + 1;
    }
    const float ms = static_cast<float>(now_us() - f[3]) / 1000.0f;
    ++rs.stats.received;
    // An input reaches the host only; a snapshot only the peer it names.
    const bool right = code == 1 ? h.host : (f[1] == h.peer && !h.host);
    if (!right) ++rs.stats.misrouted;
    int64_t& last = h.last_seq[f[2]];
    if (f[0] <= last) ++rs.stats.out_of_order;
    last = std::max(last, f[0]);
    if (sh.measuring) {
        Latencies& l = *rs.latencies[static_cast<size_t>(client)];
        std::lock_guard lock(l.mutex);
        (code == 1 ? l.to_host_ms : l.to_member_ms).push_back(ms);
        if (rs.interval_lines) (code == 1 ? rs.to_host : rs.to_member).add(ms);
    }
}

awaitable<void> room_client(Shared& sh, RoomShared& rs, Client& c) {
    auto ex = co_await asio::this_coro::executor;
    Conn conn(ex);
    auto unseated = [&](const char* why) {
        std::lock_guard lock(rs.stats.mutex);
        ++rs.stats.unseated[why];
    };
    auto slot = co_await rs.setup.enter();
    if (!co_await sign_in(sh, c, conn)) {
        unseated("sign_in");
        ++sh.ready;
        co_return;
    }
    RoomShared::Room& room = *rs.list[static_cast<size_t>(c.index / rs.size)];
    const bool creator = c.index % rs.size == 0;
    bool counted_ready = false;
    auto mark_ready = [&] {
        if (!counted_ready) ++sh.ready;
        counted_ready = true;
    };
    try {
        const Target& t = sh.opt.targets[c.target];
        websocket::stream<beast::tcp_stream> ws(ex);
        co_await open_socket(ws, t, c.token);
        ++sh.sockets;

        std::string match;
        if (creator) {
            auto [status, answer] = co_await conn.post(t, rpc("create_room"), create_room_body(rs.size), c.token);
            Json j = Json::parse(answer, nullptr, false);
            std::lock_guard lock(room.mutex);
            if (status == 200 && j.is_object()) {
                room.code = j.value("code", "");
                match = j.value("match_id", "");
            }
            room.made = true;
            room.failed = match.empty();
        } else {
            // A member's slot is not held while it waits for its creator's.
            slot.release();
            std::string code;
            for (int i = 0; i < 1500 && code.empty() && !sh.stop; ++i) {
                {
                    std::lock_guard lock(room.mutex);
                    if (room.made) {
                        code = room.failed ? "-" : room.code;
                    }
                }
                if (code.empty()) {
                    asio::steady_timer w(ex, std::chrono::milliseconds(20));
                    co_await w.async_wait(use_awaitable);
                }
            }
            if (!code.empty() && code != "-") {
                slot = co_await rs.setup.enter();
                for (int tries = 0; tries < 20 && match.empty(); ++tries) {
                    auto [status, answer] = co_await conn.post(t, rpc("find_room"), find_room_body(code), c.token);
                    Json j = Json::parse(answer, nullptr, false);
                    if (status == 200 && j.is_object()) match = j.value("match_id", "");
                    if (match.empty()) {
                        asio::steady_timer w(ex, std::chrono::milliseconds(600));
                        co_await w.async_wait(use_awaitable);
                    }
                }
            }
        }
        slot.release();
        if (match.empty()) {
            unseated(creator ? "create_room" : "find_room");
            mark_ready();
            co_return;
        }
        co_await ws.async_write(asio::buffer(join_text(match)), use_awaitable);
        Heard h;
        beast::flat_buffer buf;
        // The join's answer and the full roster, then play.
        auto wait_until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!sh.stop && (h.match_id.empty() || static_cast<int>(h.roster.size()) < rs.size) &&
               std::chrono::steady_clock::now() < wait_until) {
            beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(30));
            co_await ws.async_read(buf, use_awaitable);
            on_room_text(rs, sh, h, c.index, beast::buffers_to_string(buf.data()));
            buf.consume(buf.size());
        }
        beast::get_lowest_layer(ws).expires_never();
        {
            std::lock_guard lock(rs.stats.mutex);
            ++rs.stats.joined;
            if (static_cast<int>(h.roster.size()) == rs.size)
                ++rs.stats.seated;
            else
                ++rs.stats.unseated[h.match_id.empty() ? "join" : "roster"];
        }
        mark_ready();
        // The writer: paced sends of this member's stream(s).
        std::vector<int64_t> partners;
        for (int64_t p : h.roster)
            if (p != h.peer) partners.push_back(p);
        auto writer = [&]() -> awaitable<void> {
            asio::steady_timer pace(ex);
            const auto every = std::chrono::microseconds(h.host ? 50000 : 33333);
            auto next = std::chrono::steady_clock::now();
            int64_t seq = 0;
            while (!sh.stop) {
                next += every;
                pace.expires_at(next);
                co_await pace.async_wait(use_awaitable);
                if (sh.stop) break;
                ++seq;
                if (h.host) {
                    for (int64_t p : partners) {
                        std::string bytes(1, static_cast<char>(p));
                        bytes += room_body(seq, p, h.peer, static_cast<size_t>(rs.snapshot_bytes));
                        co_await ws.async_write(asio::buffer(match_data_text(h.match_id, 2, bytes)), use_awaitable);
                        ++rs.stats.sent;
                    }
                } else {
                    co_await ws.async_write(asio::buffer(match_data_text(h.match_id, 1, room_body(seq, 0, h.peer, 96))),
                                            use_awaitable);
                    ++rs.stats.sent;
                }
            }
        };
        // Churn: a member other than the host leaves and comes back every
        // 0.4 to 1.8 s; every leave is followed by its join, so at the end
        // each room is whole again.
        auto churner = [&]() -> awaitable<void> {
            asio::steady_timer pace(ex);
            while (!sh.stop && !h.host) {
                pace.expires_after(std::chrono::milliseconds(300 + c.rng() % 1200));
                co_await pace.async_wait(use_awaitable);
                if (sh.stop) break;
                co_await ws.async_write(asio::buffer(leave_text(h.match_id)), use_awaitable);
                pace.expires_after(std::chrono::milliseconds(100 + c.rng() % 300));
                co_await pace.async_wait(use_awaitable);
                co_await ws.async_write(asio::buffer(join_text(h.match_id)), use_awaitable);
                std::lock_guard lock(rs.stats.mutex);
                ++rs.stats.rejoins;
            }
        };
        bool writing = true;
        asio::co_spawn(ex, rs.churn ? churner() : writer(), [&writing](std::exception_ptr) { writing = false; });
        try {
            while (rs.reading) {
                co_await ws.async_read(buf, use_awaitable);
                on_room_text(rs, sh, h, c.index, beast::buffers_to_string(buf.data()));
                buf.consume(buf.size());
            }
        } catch (const std::exception&) {
            std::lock_guard lock(rs.stats.mutex);
            if (rs.reading) ++rs.stats.sockets_lost;
        }
        // The writer borrows this frame's socket and records: it ends first.
        while (writing) {
            asio::steady_timer w(ex, std::chrono::milliseconds(20));
            co_await w.async_wait(use_awaitable);
        }
    } catch (const std::exception&) {
        if (!counted_ready) unseated("socket");
        mark_ready();
    }
}

// --- The check at the end ------------------------------------------------------

// Bodies built outside the coroutines: GCC 12 miscompiles braced lists there.
std::string object_read_body() {
    return Json{{"objects", {{{"collection", "save"}, {"key", "profile"}}}}}.dump();
}
std::string owner_list_body(const std::string& board, const std::string& owner) {
    return Json{{"board", board}, {"owner_ids", {owner}}}.dump();
}
// The board a mix's scores go to.
std::string checked_board(const std::string& mix) {
    return mix == "run_report" ? "map_meadow" : "best_run";
}
std::string device_body(const std::string& key, const std::string& device) {
    return Json{{"server_key", key}, {"device_id", device}}.dump();
}

// A clan's week holds the kills and seeds of every acknowledged report of
// its members, and at most those whose answer never came besides.
awaitable<void> verify_clan(Shared& sh, const Client& c, Conn& conn, const Target& t, const std::string& token,
                            std::atomic<int>& lost) {
    const ClanTally& k = *c.clan;
    Json s = co_await clan_status_of(conn, t, token);
    if (s.is_null() || s["group_id"] != k.group_id) {
        std::cerr << "LOST clan of client " << c.index << "\n";
        ++lost;
        co_return;
    }
    if (s["resets_in"].get<int64_t>() > k.base_resets_in) {
        std::cerr << "UNCHECKED clan " << k.group_id << ": its week ended during the run\n";
        co_return;
    }
    const int64_t kills = s["kills"].get<int64_t>() - k.base_kills;
    const int64_t seeds = s["seeds"].get<int64_t>() - k.base_seeds;
    if (kills < k.kills || kills > k.kills + k.unsure_kills || seeds < k.seeds || seeds > k.seeds + k.unsure_seeds) {
        std::cerr << "LOST clan week of " << k.group_id << ": kills " << kills << " for " << k.kills << " (+"
                  << k.unsure_kills << " unsure), seeds " << seeds << " for " << k.seeds << " (+" << k.unsure_seeds
                  << ")\n";
        ++lost;
        co_return;
    }
    ++sh.clans_checked;
}

awaitable<void> verify(Shared& sh, std::vector<Client>& clients, size_t from, size_t step, std::atomic<int>& lost) {
    auto ex = co_await asio::this_coro::executor;
    Conn conn(ex);
    for (size_t i = from; i < clients.size(); i += step) {
        Client& c = clients[i];
        if (c.user_id.empty()) continue;
        bool checked = false;
        for (size_t attempt = 0; attempt < sh.opt.targets.size() && !checked; ++attempt) {
            try {
                const Target& t = sh.opt.targets[c.target];
                const std::string body = device_body(sh.opt.key, c.device);
                auto a = co_await conn.post(t, "/v1/auth/device", body, "");
                for (int wait = 0; a.first == 429 && wait < 60; ++wait) {
                    asio::steady_timer pause(ex, std::chrono::milliseconds(250));
                    co_await pause.async_wait(use_awaitable);
                    a = co_await conn.post(t, "/v1/auth/device", body, "");
                }
                Json j = Json::parse(a.second);
                if (a.first != 200 || j["user_id"] != c.user_id || j["created"].get<bool>()) {
                    std::cerr << "LOST account of client " << c.index << "\n";
                    ++lost;
                    checked = true;
                    break;
                }
                std::string token = j["token"];
                if (!c.object_value.empty()) {
                    const std::string read_body = object_read_body();
                    auto r2 = co_await conn.post(t, "/v1/storage/read", read_body, token);
                    Json o = Json::parse(r2.second)["objects"];
                    const bool kept = r2.first == 200 && !o.empty() && o[0]["value"].is_string() &&
                                      (o[0]["value"] == c.object_value ||
                                       std::find(c.object_unsure.begin(), c.object_unsure.end(),
                                                 o[0]["value"].get<std::string>()) != c.object_unsure.end());
                    if (!kept) {
                        std::cerr << "LOST object of client " << c.index << "\n";
                        ++lost;
                    }
                }
                if (c.best_score > 0) {
                    const std::string list_body = owner_list_body(checked_board(sh.opt.mix), c.user_id);
                    auto r3 = co_await conn.post(t, "/v1/leaderboard/list", list_body, token);
                    Json r = Json::parse(r3.second)["records"];
                    // Run reports are checked exactly: the best acknowledged
                    // score, or a better one whose answer was lost.
                    const bool exact = sh.opt.mix == "run_report";
                    const int64_t kept = r3.first == 200 && !r.empty() ? r[0]["score"].get<int64_t>() : -1;
                    if (kept < c.best_score ||
                        (exact && kept != c.best_score && kept > std::max(c.best_score, c.unsure_score))) {
                        std::cerr << "LOST score of client " << c.index << "\n";
                        ++lost;
                    }
                }
                if (c.clan && c.index % CLAN_SIZE == 0) co_await verify_clan(sh, c, conn, t, token, lost);
                checked = true;
            } catch (const std::exception&) {
                conn.drop();
                c.target = static_cast<int>((c.target + 1) % sh.opt.targets.size());
            }
        }
        // No node answered for this client: nothing shows its data is kept.
        if (!checked) {
            std::cerr << "UNCHECKED client " << c.index << ": no node answered\n";
            ++lost;
        }
    }
}

// The whole-number options: each one's field and range.
struct IntOption {
    const char* name;
    int Options::*field;
    int lo, hi;
};
constexpr IntOption INT_OPTIONS[] = {
    {"--clients", &Options::clients, 1, 20000},
    {"--threads", &Options::threads, 1, 64},
    {"--rooms", &Options::rooms, 0, 5000},
    {"--room-size", &Options::room_size, 2, 4},
    {"--snapshot-bytes", &Options::snapshot_bytes, 64, 60000},
    {"--interval", &Options::interval, 0, 3600},
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto eq = a.find('=');
        std::string k = a.substr(0, eq), v = eq == std::string::npos ? "" : a.substr(eq + 1);
        try {
            const IntOption* whole = nullptr;
            for (const IntOption& opt : INT_OPTIONS)
                if (k == opt.name) whole = &opt;
            if (whole) {
                o.*(whole->field) = std::clamp(std::stoi(v), whole->lo, whole->hi);
            } else if (k == "--churn") {
                o.churn = true;
            } else if (k == "--targets") {
                o.targets.clear();
                size_t s = 0;
                while (s <= v.size()) {
                    size_t e = v.find(',', s);
                    std::string one = v.substr(s, e == std::string::npos ? std::string::npos : e - s);
                    size_t c = one.rfind(':');
                    if (c == std::string::npos) return false;
                    o.targets.push_back({one.substr(0, c), one.substr(c + 1)});
                    if (e == std::string::npos) break;
                    s = e + 1;
                }
            } else if (k == "--seconds") {
                o.seconds = std::clamp(std::stod(v), 1.0, 3600.0);
            } else if (k == "--rps") {
                o.rps = std::clamp(std::stod(v), 0.0, 1e6);
            } else if (k == "--mix") {
                if (!mixes().count(v)) return false;
                o.mix = v;
            } else if (k == "--key") {
                o.key = v;
            } else if (k == "--run") {
                o.run = v;
            } else {
                return false;
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    return !o.targets.empty();
}

}  // namespace

// The measured window of --seconds; then everyone stops. Its real length.
double measure(Shared& sh) {
    sh.measuring = true;
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(sh.opt.seconds));
    sh.measuring = false;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sh.stop = true;
    return elapsed;
}

// An io_context that `n` threads run until stop().
struct Workers {
    explicit Workers(int n) : ioc(n), work(asio::make_work_guard(ioc)) {
        for (int i = 0; i < n; ++i) threads.emplace_back([this] { ioc.run(); });
    }
    void stop() {
        work.reset();
        ioc.stop();
        for (auto& t : threads) t.join();
    }
    asio::io_context ioc;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    std::vector<std::thread> threads;
};

// The clients of a run, spread over the nodes, each with its own device.
std::vector<Client> make_clients(const Options& o) {
    std::vector<Client> clients(static_cast<size_t>(o.clients));
    for (size_t i = 0; i < clients.size(); ++i) {
        clients[i].index = static_cast<int>(i);
        clients[i].target = static_cast<int>(i % o.targets.size());
        // The server wants device ids of ten characters or more, whatever the
        // run's tag: "load-x-1" alone would be refused.
        clients[i].device = "load-device-" + o.run + "-" + std::to_string(i);
        clients[i].rng.seed(static_cast<unsigned>(i * 7919 + 17));
    }
    return clients;
}

int play_rooms(Shared& sh) {
    RoomShared rs;
    rs.rooms = sh.opt.rooms;
    rs.size = sh.opt.room_size;
    rs.snapshot_bytes = sh.opt.snapshot_bytes;
    rs.churn = sh.opt.churn;
    for (int i = 0; i < rs.rooms; ++i) rs.list.push_back(std::make_unique<RoomShared::Room>());
    for (int i = 0; i < rs.rooms * rs.size; ++i) rs.latencies.push_back(std::make_unique<Latencies>());
    sh.opt.clients = rs.rooms * rs.size;
    std::vector<Client> clients = make_clients(sh.opt);
    Workers workers(sh.opt.threads);
    asio::io_context& ioc = workers.ioc;
    const auto t_start = std::chrono::steady_clock::now();
    for (auto& c : clients) asio::co_spawn(asio::make_strand(ioc), room_client(sh, rs, c), asio::detached);
    for (int i = 0; i < 6000 && sh.ready < sh.opt.clients; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double ramp = std::chrono::duration<double>(std::chrono::steady_clock::now() - t_start).count();
    // A second of play before measuring.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // With --interval, a line per stretch of the measured window, printed as it ends.
    rs.interval_lines = sh.opt.interval > 0;
    std::thread reporter;
    if (rs.interval_lines) {
        reporter = std::thread([&sh, &rs] {
            const auto t0 = std::chrono::steady_clock::now();
            auto next = t0;
            while (!sh.stop) {
                next += std::chrono::seconds(sh.opt.interval);
                while (!sh.stop && std::chrono::steady_clock::now() < next)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                std::printf("INTERVAL t=%.0f to_host %s to_member %s\n", t, rs.to_host.since_last().c_str(),
                            rs.to_member.since_last().c_str());
                std::fflush(stdout);
            }
        });
    }
    const double elapsed = measure(sh);
    if (reporter.joinable()) reporter.join();
    // What is in flight has up to five seconds to arrive.
    for (int i = 0; i < 250; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (rs.stats.received >= rs.stats.sent) break;
    }
    // Churn: the last joins and their rosters, until none has come for a
    // second (at most 30 s).
    for (int i = 0; rs.churn && i < 1500; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard lock(rs.stats.mutex);
        if (i >= 50 && now_us() - rs.stats.last_roster_us > 1'000'000) break;
    }
    rs.reading = false;
    RoomStats& st = rs.stats;
    std::lock_guard lock(st.mutex);
    std::vector<float> to_host_ms, to_member_ms;
    for (auto& l : rs.latencies) {
        std::lock_guard one(l->mutex);
        to_host_ms.insert(to_host_ms.end(), l->to_host_ms.begin(), l->to_host_ms.end());
        to_member_ms.insert(to_member_ms.end(), l->to_member_ms.begin(), l->to_member_ms.end());
    }
    auto pct = [](std::vector<float>& v, double p) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return static_cast<double>(v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))]);
    };
    const int64_t lost = st.sent - st.received;
    // Every member's last roster holds the whole room.
    int64_t rosters_wrong = sh.opt.clients - static_cast<int64_t>(st.roster_size.size());
    for (const auto& [client, n] : st.roster_size) rosters_wrong += n == rs.size ? 0 : 1;
    std::printf(
        "ROOMS rooms=%d size=%d joined=%lld seated=%lld ramp_s=%.1f seconds=%.1f sent=%lld received=%lld "
        "rejoins=%lld sockets_lost=%lld lost=%lld misrouted=%lld out_of_order=%lld rosters_wrong=%lld "
        "to_host_median_ms=%.2f "
        "to_host_p99_ms=%.2f "
        "to_member_median_ms=%.2f to_member_p99_ms=%.2f\n",
        rs.rooms, rs.size, static_cast<long long>(st.joined), static_cast<long long>(st.seated), ramp, elapsed,
        static_cast<long long>(st.sent.load()), static_cast<long long>(st.received.load()),
        static_cast<long long>(st.rejoins), static_cast<long long>(st.sockets_lost), static_cast<long long>(lost),
        static_cast<long long>(st.misrouted.load()), static_cast<long long>(st.out_of_order.load()),
        static_cast<long long>(rosters_wrong), pct(to_host_ms, 0.5), pct(to_host_ms, 0.99), pct(to_member_ms, 0.5),
        pct(to_member_ms, 0.99));
    for (const auto& [code, n] : st.refused)
        std::printf("ROOMS refused %s %lld\n", code.c_str(), static_cast<long long>(n));
    for (const auto& [why, n] : st.unseated)
        std::printf("ROOMS unseated %s %lld\n", why.c_str(), static_cast<long long>(n));
    std::fflush(stdout);
    const bool ok = st.refused.empty() && st.sockets_lost == 0 && lost == 0 && st.misrouted == 0 &&
                    st.out_of_order == 0 && st.seated == sh.opt.clients && rosters_wrong == 0;
    // Readers still wait on their sockets: the process ends without joining them.
    std::_Exit(ok ? 0 : 1);
}

int main(int argc, char** argv) {
    Shared sh;
    if (!parse(argc, argv, sh.opt)) {
        std::cerr << "usage: fernwhisk-load [--targets=HOST:PORT[,HOST:PORT...]] [--clients=N] [--seconds=S]"
                     " [--rps=R] [--mix=NAME] [--threads=N] [--key=KEY] [--run=TAG]"
                     " [--rooms=N [--room-size=2..4] [--snapshot-bytes=B] [--churn] [--interval=S]]\nmixes:";
        for (const auto& [name, steps] : mixes()) std::cerr << " " << name;
        std::cerr << "\n";
        return 2;
    }
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    if (sh.opt.run.empty()) sh.opt.run = std::to_string(std::time(nullptr));
    if (sh.opt.rooms > 0) return play_rooms(sh);
    std::vector<Client> clients = make_clients(sh.opt);
    if (sh.opt.mix == "run_report")
        for (int i = 0; i < (sh.opt.clients + CLAN_SIZE - 1) / CLAN_SIZE; ++i)
            sh.clans.push_back(std::make_unique<ClanTally>());
    Workers workers(sh.opt.threads);
    asio::io_context& ioc = workers.ioc;

    const auto t_start = std::chrono::steady_clock::now();
    sh.playing = sh.opt.clients;
    // Each client on a strand of its own: its calls and its socket share its
    // token and node, and must never run at the same time on two threads.
    for (auto& c : clients) asio::co_spawn(asio::make_strand(ioc), run_client(sh, c), asio::detached);
    while (sh.ready < sh.opt.clients) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Give the sockets a moment to open, then measure.
    for (int i = 0; i < 250 && sh.sockets < sh.opt.clients; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double ramp = std::chrono::duration<double>(std::chrono::steady_clock::now() - t_start).count();
    const double elapsed = measure(sh);
    // A request in flight may still be acknowledged: the check waits for
    // every client's last answer (each has its own deadline).
    for (int i = 0; i < 1500 && sh.playing > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::vector<float> all;
    int64_t ok = 0, failed = 0, switches = 0;
    for (const auto& c : clients) {
        all.insert(all.end(), c.latency_ms.begin(), c.latency_ms.end());
        ok += c.ok;
        failed += c.failed;
        switches += c.switches;
    }
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, size_t(p * all.size()))]; };

    // Check what was acknowledged, on a fresh io_context (the clients' is winding down).
    std::atomic<int> lost{0};
    asio::io_context vctx;
    const size_t lanes = 16;
    for (size_t l = 0; l < lanes; ++l) asio::co_spawn(vctx, verify(sh, clients, l, lanes, lost), asio::detached);
    vctx.run();
    sh.stop = true;
    workers.stop();

    int signed_in = 0, clan_members = 0;
    for (const auto& c : clients) signed_in += c.user_id.empty() ? 0 : 1;
    for (const auto& k : sh.clans) clan_members += k->members;
    std::printf(
        "LOAD clients=%d signed_in=%d sockets=%d nodes=%zu mix=%s ramp_s=%.1f seconds=%.1f requests=%lld "
        "failed=%lld rps=%.0f median_ms=%.2f p99_ms=%.2f node_switches=%lld lost=%d clans=%d clan_members=%d\n",
        sh.opt.clients, signed_in, sh.sockets.load(), sh.opt.targets.size(), sh.opt.mix.c_str(), ramp, elapsed,
        static_cast<long long>(ok), static_cast<long long>(failed), ok / elapsed, pct(0.5), pct(0.99),
        static_cast<long long>(switches), lost.load(), sh.clans_checked.load(), clan_members);
    return lost == 0 ? 0 : 1;
}
