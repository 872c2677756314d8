// The co-op relay's latency on loopback: a real server in the process on
// SQLite, a host and a member on realtime sockets with Nagle off, and each
// message stamped with its sending time. Member to host: an input body; host
// to member: a 4 KB snapshot body. Reports the median and the 99th
// percentile of one way, in milliseconds, as counters. Messages are paced at
// 100 a second, under the relay's cap per member.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/base64.hpp"
#include "server_app.hpp"

namespace fw {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Json = server::Json;
using Clock = std::chrono::steady_clock;

// Sent as server_key in both device sign-ins. relay_latency sets no such key in its Config, so
// nothing here ties the two together.
constexpr const char* KEY = "e7a04d2f6b18c3e9a5f0d7b2c46e1a83";

// Runs one asynchronous step to its end or to a 5 s deadline.
template <class Start>
beast::error_code step(asio::io_context& ioc, beast::tcp_stream& lowest, Start start) {
    // Holds unless the handler runs, so a step that never completes reads as a failure.
    beast::error_code result = asio::error::timed_out;
    // The deadline covers operations started after it is set, so it has to precede start.
    lowest.expires_after(std::chrono::seconds(5));
    start([&result](beast::error_code ec, auto&&...) { result = ec; });
    // A context that has run out of work stays stopped; without the restart, a second step on the
    // same context would return at once with its handler not run.
    ioc.restart();
    ioc.run();
    return result;
}

// Opens a new connection for each call. A failed write or read gives null and an unparsable body
// gives a discarded value; the HTTP status is not looked at, so callers check the fields they
// need.
Json post(int port, const std::string& path, const Json& body, const std::string& token = "") {
    asio::io_context ioc;
    beast::tcp_stream s(ioc);
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    http::request<http::string_body> req(http::verb::post, path, 11);
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    req.body() = body.dump();
    // Derives Content-Length from the body, so it comes after the body is set.
    req.prepare_payload();
    beast::flat_buffer buf;
    http::response<http::string_body> res;
    if (step(ioc, s, [&](auto done) { http::async_write(s, req, done); })) return nullptr;
    if (step(ioc, s, [&](auto done) { http::async_read(s, buf, res, done); })) return nullptr;
    return Json::parse(res.body(), nullptr, false);
}

// A blocking client with its own io_context, which runs only inside step. Two sockets can
// therefore be driven in turn from one thread, and a message for one waits until its next() is
// called.
class Socket {
public:
    bool open(int port, const std::string& token) {
        beast::tcp_stream stream(_ioc);
        beast::error_code ec;
        stream.socket().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
                                ec);
        if (ec) return false;
        // Nagle's algorithm could hold back a small write until earlier data is acknowledged,
        // which would add to the measured latency.
        stream.socket().set_option(tcp::no_delay(true));
        _ws = std::make_unique<websocket::stream<beast::tcp_stream>>(std::move(stream));
        // Adds the token to the upgrade request, so it must be set before the handshake.
        _ws->set_option(websocket::stream_base::decorator(
            [token](websocket::request_type& r) { r.set(http::field::authorization, "Bearer " + token); }));
        return !step(_ioc, beast::get_lowest_layer(*_ws),
                     [&](auto done) { _ws->async_handshake("127.0.0.1", "/v1/ws", done); });
    }
    bool send(const std::string& text) {
        _ws->text(true);
        // The buffer only refers to text; that holds because step returns after the write has
        // ended.
        return !step(_ioc, beast::get_lowest_layer(*_ws),
                     [&](auto done) { _ws->async_write(asio::buffer(text), done); });
    }
    Json next() {
        beast::flat_buffer buf;
        if (step(_ioc, beast::get_lowest_layer(*_ws), [&](auto done) { _ws->async_read(buf, done); })) return nullptr;
        return Json::parse(beast::buffers_to_string(buf.data()), nullptr, false);
    }
    // The next room message of `op`, skipping the rest.
    Json next_data(int64_t op) {
        // Bounds the search at 50 messages, each with its own 5 s deadline. A message without
        // op_code counts as -1 and matches none of the codes used here.
        for (int i = 0; i < 50; ++i) {
            Json m = next();
            if (m.is_null() || m.is_discarded()) return nullptr;
            if (m.value("op", "") == "match_data" && m.value("op_code", -1) == op) return m;
        }
        return nullptr;
    }

private:
    // Declared before _ws so that the stream is destroyed while its context still exists.
    asio::io_context _ioc;
    std::unique_ptr<websocket::stream<beast::tcp_stream>> _ws;
};

// Base64 lets bodies with raw bytes, such as the leading target byte of a snapshot, travel inside
// JSON text.
std::string match_data(const std::string& match_id, int64_t op, const std::string& bytes) {
    return Json{{"op", "match_data"}, {"match_id", match_id}, {"op_code", op}, {"data_b64", base64_encode(bytes)}}
        .dump();
}

// Takes a copy because it sorts, then picks the nearest rank without interpolating. With 600
// samples, p = 0.5 gives 0.5 * 599 + 0.5 = 300, and p = 0.99 gives 593.51, cut to index 593.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// Both directions of one room of two; `to_host` picks the member's input.
void relay_latency(benchmark::State& state, bool to_host) {
    namespace fs = std::filesystem;
    // Both benchmarks run in one process and share this path, so the folder is emptied first.
    const fs::path dir = fs::temp_directory_path() / ("fw_relay_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    server::Config c;
    c.host = "127.0.0.1";
    // Port 0 lets the system choose a free port; app.port() gives the real one after the start.
    c.port = 0;
    c.data_dir = (dir / "data").string();
    c.db_url = (dir / "bench.db").string();
    c.secret = "relay-bench-secret-0123456789abcdef";
    c.log_level = "error";
    c.io_threads = 2;
    c.workers = 2;
    c.rate = 1000;
    {
        server::ServerApp app(c);
        std::string error;
        if (!app.start(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const int port = app.port();
        Json host = post(port, "/v1/auth/device", {{"server_key", KEY}, {"device_id", "bench-host-0123456789"}});
        Json member = post(port, "/v1/auth/device", {{"server_key", KEY}, {"device_id", "bench-member-0123456"}});
        Json room = post(port, "/v1/rpc/create_room", Json::object(), host.value("token", ""));
        // Declared after app, so both sockets close before the server is destroyed.
        Socket hs, ms;
        if (!room.is_object() || !room.contains("match_id") || !hs.open(port, host.value("token", "")) ||
            !ms.open(port, member.value("token", ""))) {
            state.SkipWithError("the room could not be set up");
            return;
        }
        const std::string id = room["match_id"];
        // The host joins and waits for its op 9 message before the member joins, which fixes the
        // member as second, as the snapshot's target byte expects. The host then reads another op
        // 9 after the member's join.
        hs.send(Json{{"cid", "j"}, {"op", "match_join"}, {"match_id", id}}.dump());
        hs.next_data(9);
        ms.send(Json{{"cid", "j"}, {"op", "match_join"}, {"match_id", id}}.dump());
        ms.next_data(9);
        hs.next_data(9);
        const std::string snapshot_fill(4000, 's');
        std::vector<double> ms_samples;
        for (auto _ : state) {
            // Paced under a member's relay rate (and the real games' rates of
            // 20 to 30 messages a second stay far below it).
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            state.ResumeTiming();
            // Taken before the message is built, so a sample also includes encoding it and parsing
            // it on arrival. Both ends share this process's steady clock, and one message is in
            // flight at a time.
            const auto sent = Clock::now();
            const std::string stamp = std::to_string(sent.time_since_epoch().count());
            Json got;
            if (to_host) {
                ms.send(match_data(id, 1, R"({"t":)" + stamp + "}"));
                got = hs.next_data(1);
            } else {
                // The host's target byte 2: the member joined second.
                hs.send(match_data(id, 2, std::string(1, '\x02') + stamp + ":" + snapshot_fill));
                got = ms.next_data(2);
            }
            const auto arrived = Clock::now();
            if (got.is_null()) {
                state.SkipWithError("a relayed message did not arrive");
                // SkipWithError does not leave the loop by itself.
                break;
            }
            ms_samples.push_back(std::chrono::duration<double, std::milli>(arrived - sent).count());
        }
        state.counters["median_ms"] = percentile(ms_samples, 0.5);
        state.counters["p99_ms"] = percentile(ms_samples, 0.99);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_RelayMemberToHost(benchmark::State& state) {
    relay_latency(state, true);
}
void BM_RelayHostToMember(benchmark::State& state) {
    relay_latency(state, false);
}
// The fixed count gives the 99th percentile enough samples, with six ranked above it, and costs
// about 6 s of pauses. The unit applies to the benchmark's own time; the counters stay in
// milliseconds.
BENCHMARK(BM_RelayMemberToHost)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelayHostToMember)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fw
