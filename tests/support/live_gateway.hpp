#pragma once
// A game server started inside the test and a gateway pointed at it, with
// the pump loops that wait for a call with a deadline (ten seconds), so a
// service that talks through `Online` can be tested against the real thing.
//
//   test::LiveGateway live(folder, "some-secret-of-32-characters-or-more");
//   ASSERT_TRUE(live.start());
//   Var reply = live.finish(online_service.call());

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "online/online.hpp"
#include "server_app.hpp"
#include "support/test_server.hpp"

namespace fw::test {

class LiveGateway {
public:
    LiveGateway(Events& events, const std::filesystem::path& folder, std::string secret)
        : online(events), _folder(folder), _secret(std::move(secret)) {}
    ~LiveGateway() { server.reset(); }

    // Starts the server and signs the gateway in as a guest of this folder;
    // `port` 0 takes a free one.
    bool start(int port = 0) {
        server::Config c = test_server_config(_folder, _secret);
        c.port = port;
        c.io_threads = 2;
        c.workers = 2;
        server = std::make_unique<server::ServerApp>(c);
        std::string error;
        if (!server->start(&error)) return false;
        _port = server->port();
        const std::string address = "127.0.0.1:" + std::to_string(server->port()) + ":http";
        online.configure([address](std::string_view n) { return n == "FERNWHISK_SERVER" ? address : std::string(); });
        online.set_user_dir(_folder / "user");
        return finish(online.login_guest());
    }

    // The server stopped and started again on the same port and data, the
    // gateway signed in anew: a server that came back after a loss.
    bool restart() {
        server.reset();
        return start(_port);
    }

    template <class T>
    T finish(Task<T> t) {
        wait_done(t);
        return t.done() ? *t.result() : T{};
    }
    void finish(Task<void> t) { wait_done(t); }
    // Pumps until `done()` holds, for at most ten seconds; whether it held.
    template <class F>
    bool pump_until(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            online.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Lets the answers in flight arrive (calls nobody waits for).
    void settle(int ms = 300) {
        for (int i = 0; i < ms; ++i) {
            online.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Online online;
    std::unique_ptr<server::ServerApp> server;

private:
    template <class Handle>
    void wait_done(Handle& t) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!t.done() && std::chrono::steady_clock::now() < deadline) {
            online.pump();
            if (!t.done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(t.done());
    }

    std::filesystem::path _folder;
    std::string _secret;
    int _port = 0;
};

}  // namespace fw::test
