/*
 * Runs two players, A and B, in one process and one thread against a live server. Nothing advances
 * by itself: finish and pump_until call pump in a loop, which drives both gateways, B's extra
 * socket and both social services until a task ends, a condition holds or time runs out. SetUp
 * starts the server and signs B in before the players are built, and TearDown drops the players
 * while their gateways still exist.
 */
#pragma once
// Two players' social services over gateways to a real game server started
// in the test, for the social service's live tests.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "meta/meta.hpp"
#include "online/online.hpp"
#include "online/realtime_client.hpp"
#include "online/remote_calls.hpp"
#include "safety/safety.hpp"
#include "social/social.hpp"
#include "support/live_gateway.hpp"
#include "support/test_folder.hpp"

namespace fw {

struct SocialProbe {
    static void notify(Social& s, int64_t code, const Var& content) { s.on_notification(code, content); }
};

namespace test {

// One player's services over a gateway.
struct Player {
    Player(Events& ev, Online& gw, const std::filesystem::path& dir)
        : events(ev), online(gw), files(dir / "root", dir / "user") {
        Safety::Hooks hooks;
        // Reads the id at each call, so a later sign-in is seen.
        hooks.own_id = [this] { return online.user_id; };
        safety = std::make_unique<Safety>(events, calls, files, hooks);
        make();
    }
    // Social is built from the other members, so it goes before them.
    ~Player() { social.reset(); }
    // Tests call this again to imitate a restart: the new service reads what is on disk. The old
    // one is destroyed first, so two never listen to the same events.
    void make() {
        social.reset();
        Social::Hooks hooks;
        hooks.run_weapons = [] { return Var::array({"acorn"}); };
        social = std::make_unique<Social>(events, online, *safety, meta, files, hooks);
        social->start();
    }
    Events& events;
    Online& online;
    Files files;
    OnlineCalls calls{online};
    std::unique_ptr<Safety> safety;
    Data data{files};
    Save save{events, files, [] { return int64_t{1'800'000'000}; }};
    Meta meta{events, data, save};
    std::unique_ptr<Social> social;
};

inline Var run(int64_t score, int64_t kills = 40) {
    return Var::dict({{"score", score},
                      {"kills", kills},
                      {"seeds", 5},
                      {"time", 120.5},
                      {"mode", "solo"},
                      {"map", "meadow"},
                      {"hero", "fox"},
                      {"won", false}});
}

class SocialLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(live.start());
        const std::string address = "127.0.0.1:" + std::to_string(live.server->port()) + ":http";
        online_b.configure([address](std::string_view n) { return n == "FERNWHISK_SERVER" ? address : std::string(); });
        online_b.set_user_dir(folder_b.user());
        ASSERT_TRUE(finish(online_b.login_guest()));
        a = std::make_unique<Player>(events, live.online, folder.path());
        b = std::make_unique<Player>(events_b, online_b, folder_b.path());
    }
    // Also runs when SetUp fails early; resetting null pointers then does nothing. The socket goes
    // first because its handler uses b.
    void TearDown() override {
        socket_b.reset();
        a.reset();
        b.reset();
    }
    // SetUp pumps while signing B in, before the players exist, hence the null checks.
    void pump() {
        live.online.pump();
        online_b.pump();
        if (socket_b) socket_b->pump();
        // The social sockets, with the frame's time for their reconnect waits.
        for (Player* p : {a.get(), b.get()})
            if (p) p->social->process(1.0 / 60.0);
    }
    // On timeout the test is marked failed but goes on with an empty T, so callers still check the
    // value.
    template <class T>
    T finish(Task<T> t) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!t.done() && std::chrono::steady_clock::now() < deadline) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(t.done());
        if constexpr (!std::is_void_v<T>) return t.done() ? *t.result() : T{};
    }
    // The condition is asked once more after the loop, so it must bear repeated calls. One that is
    // always false just pumps for the whole time, which lets unwanted messages show up.
    template <class F>
    bool pump_until(F done, std::chrono::milliseconds within = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // B's notifications arrive on a realtime socket of its own, as the
    // social socket hands them in.
    void listen_b() {
        // Stored in the member before connecting, so that the pumping inside finish already drives
        // this socket.
        socket_b = online_b.make_socket();
        ASSERT_TRUE(finish(socket_b->connect(*online_b._session)));
        socket_b->notification.connect(
            &anchor, [this](int64_t code, const Var& body) { SocialProbe::notify(*b->social, code, body); });
    }

    test::TestFolder folder{"fw_social_live_a"};
    test::TestFolder folder_b{"fw_social_live_b"};
    Events events;
    Events events_b;
    test::LiveGateway live{events, folder.path(), "social-test-secret-0123456789abcdef"};
    Online online_b{events_b};
    std::unique_ptr<Player> a;
    std::unique_ptr<Player> b;
    std::unique_ptr<RealtimeClient> socket_b;
    Object anchor;
};

}  // namespace test
}  // namespace fw
