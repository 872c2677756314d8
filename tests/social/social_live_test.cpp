// The social service against a real game server started in the test: the
// run-report queue, friend codes, friends and co-op invites between two
// players.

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

namespace {

// One player's services over a gateway.
struct Player {
    Player(Events& ev, Online& gw, const std::filesystem::path& dir)
        : events(ev), online(gw), files(dir / "root", dir / "user") {
        Safety::Hooks hooks;
        hooks.own_id = [this] { return online.user_id; };
        safety = std::make_unique<Safety>(events, calls, files, hooks);
        make();
    }
    ~Player() { social.reset(); }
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

Var run(int64_t score, int64_t kills = 40) {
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
    void TearDown() override {
        socket_b.reset();
        a.reset();
        b.reset();
    }
    void pump() {
        live.online.pump();
        online_b.pump();
        if (socket_b) socket_b->pump();
    }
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
    template <class F>
    bool pump_until(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // B's notifications arrive on a realtime socket of its own, as the
    // social socket hands them in.
    void listen_b() {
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

TEST_F(SocialLiveTest, ReportsGoOnceInOrderAndARefusalLeavesTheQueue) {
    std::vector<Var> replies;
    events.social_updated.connect(&anchor, [&](const std::string& kind, const Var& body) {
        if (kind == "run_report") replies.push_back(body);
    });
    // Three runs end back to back: the first starts the flush, which carries
    // the other two; the second's kills are far beyond its two minutes.
    events.run_ended.emit(run(3000));
    events.run_ended.emit(run(9000, 1'000'000));
    events.run_ended.emit(run(5000));
    EXPECT_EQ(a->social->pending().size(), 3u);
    ASSERT_TRUE(pump_until([&] { return a->social->pending().empty(); }));
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].get("ok"), Var(true));
    EXPECT_EQ(replies[1].get("ok"), Var(false));
    EXPECT_TRUE(replies[1].get("reason").is_string());
    EXPECT_EQ(replies[2].get("ok"), Var(true));
    EXPECT_EQ(live.server->store().run_totals(live.online.user_id, 0).count, 2);
    auto top = live.server->store().top("map_meadow", 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].score, 5000);
    EXPECT_EQ(Var::parse(*a->files.read_user(Social::PENDING_PATH)), std::optional<Var>(Var::array()));

    // A flush started while one runs starts nothing: nothing goes twice.
    events.run_ended.emit(run(100));
    Task<void> second = a->social->flush();
    EXPECT_TRUE(second.done());
    ASSERT_TRUE(pump_until([&] { return a->social->pending().empty(); }));
    EXPECT_EQ(live.server->store().run_totals(live.online.user_id, 0).count, 3);
}

TEST_F(SocialLiveTest, ReportsQueuedOfflineGoAfterTheNextSignIn) {
    // Written by an earlier start that never reached the server.
    Var queued = Var::array();
    for (int64_t s : {100, 200, 300}) queued.push_back(b->social->build_report(run(s)));
    ASSERT_TRUE(a->files.write_user(Social::PENDING_PATH, queued.dump()));
    a->make();
    ASSERT_EQ(a->social->pending().size(), 3u);
    finish(a->social->flush());
    EXPECT_TRUE(a->social->pending().empty());
    EXPECT_EQ(live.server->store().run_totals(live.online.user_id, 0).count, 3);
    EXPECT_EQ(live.server->store().top("map_meadow", 1)[0].score, 300);
}

TEST_F(SocialLiveTest, AFriendCodeMakesBothFriendsAndBlockedFriendsVanish) {
    std::vector<Var> friend_news;
    events_b.social_updated.connect(&anchor, [&](const std::string& kind, const Var& body) {
        if (kind == "friends") friend_news.push_back(body);
    });
    const std::string code = finish(a->social->invite_code());
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(finish(a->social->invite_code()), code);
    EXPECT_EQ(finish(b->social->redeem_code("ZZZZZZ")), Var::dict());
    EXPECT_EQ(finish(a->social->redeem_code(code)), Var::dict());  // one's own

    Var added = finish(b->social->redeem_code(code));
    EXPECT_EQ(added.get("user_id"), Var(live.online.user_id));
    ASSERT_EQ(friend_news.size(), 1u);
    Var of_a = finish(a->social->friends());
    ASSERT_EQ(of_a.size(), 1u);
    EXPECT_EQ(of_a.at(0).get("user_id"), Var(online_b.user_id));
    EXPECT_EQ(of_a.at(0).get("state"), Var(0));
    EXPECT_EQ(finish(b->social->friends()).size(), 1u);

    // A request by name shows as sent (1) and received (2).
    EXPECT_FALSE(finish(a->social->add_friend("nobody-by-that-name")));
    live.server->store().device_sign_in("device-social-third", "Thistle", true);
    ASSERT_TRUE(finish(a->social->add_friend("Thistle")));
    of_a = finish(a->social->friends());
    ASSERT_EQ(of_a.size(), 2u);
    EXPECT_EQ(of_a.at(1).get("name"), Var("Thistle"));
    EXPECT_EQ(of_a.at(1).get("state"), Var(1));

    ASSERT_TRUE(finish(b->safety->block(live.online.user_id, "A")));
    EXPECT_EQ(finish(b->social->friends()).size(), 0u);
}

TEST_F(SocialLiveTest, InvitesReachFriendsOnlyAndNeverFromBlockedPlayers) {
    listen_b();
    std::vector<std::pair<std::string, std::string>> heard;
    events_b.coop_invite_received.connect(
        &anchor, [&](const std::string& code, const std::string& from) { heard.emplace_back(code, from); });
    // Not friends yet: refused, and a room was made for nothing else.
    EXPECT_FALSE(finish(a->social->invite_friend(online_b.user_id)));
    EXPECT_FALSE(live.online.room_code().empty());

    const std::string code = finish(a->social->invite_code());
    ASSERT_FALSE(finish(b->social->redeem_code(code)).empty());
    ASSERT_TRUE(finish(a->social->invite_friend(online_b.user_id)));
    ASSERT_TRUE(pump_until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard[0].first, live.online.room_code());
    EXPECT_EQ(heard[0].second, live.online.display_name);
    ASSERT_EQ(b->social->invites.size(), 1u);
    EXPECT_EQ(b->social->invites.at(0).get("code"), Var(live.online.room_code()));

    // Once B blocks A, the server refuses A's invites.
    ASSERT_TRUE(finish(b->safety->block(live.online.user_id, "A")));
    EXPECT_FALSE(finish(a->social->invite_friend(online_b.user_id)));
    live.online.leave_room();
}

}  // namespace
}  // namespace fw
