// The social service against a real game server started in the test: the
// run-report queue, friend codes, friends and co-op invites between two
// players.

#include "social_live_fixture.hpp"

namespace fw {
namespace {

using test::Player;
using test::run;
using test::SocialLiveTest;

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
    // The sign-in starts the flush by itself.
    events.auth_done.emit(true, live.online.user_id);
    ASSERT_TRUE(pump_until([&] { return a->social->pending().empty(); }));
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
