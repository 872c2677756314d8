// The social service's clans against a real game server started in the
// test: finding, making, joining and leaving a clan, its chat between two
// players (blocked players' emotes dropped), and the chest granted once.

#include <vector>

#include "social_live_fixture.hpp"

namespace fw {

struct SocialClansProbe {
    static Task<bool> connect(Social& s) { return s._connect_socket(); }
    static Var reward(const Var& r) { return Social::clan_reward(r); }
    static const std::string& channel(const Social& s) { return s._clan_channel; }
    static RealtimeClient* socket(Social& s) { return s._socket.get(); }
    static int failures(const Social& s) { return s._reconnect_failures; }
    static bool reconnecting(const Social& s) { return s._reconnecting; }
    // No try under way: the loop waits out a pause, or is over.
    static bool idle(const Social& s) { return !s._reconnecting || s._reconnect_wait > 0.0; }
};

namespace {

using test::SocialLiveTest;

// The chest pays what it may: positive whole amounts, capped, and frames
// the catalogue knows.
TEST(SocialClanReward, OnlyPositiveWholeCappedAmountsAndCatalogueFrames) {
    struct Case {
        const char* reward;
        const char* paid;
    };
    const Case cases[] = {
        {R"({"gems": 50, "cosmetic": "frame_clan_bloom"})", R"({"gems":50,"cosmetic":"frame_clan_bloom"})"},
        {R"({"gems": 20, "gold": 200})", R"({"gems":20,"gold":200})"},
        {R"({"gems": -5, "gold": 0})", "{}"},
        {R"({"gems": 2.5, "gold": "100"})", "{}"},
        {R"({"gems": 1e12})", R"({"gems":100000})"},
        {R"({"cosmetic": "frame_no_such_frame"})", "{}"},
        {R"({"cosmetic": "hat_crown"})", "{}"},
        {R"({"cosmetic": 7})", "{}"},
        {R"([1, 2])", "{}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SocialClansProbe::reward(*Var::parse(c.reward)), *Var::parse(c.paid)) << c.reward;
}

TEST_F(SocialLiveTest, AClanIsMadeFoundJoinedAndChattedInAndBlockedEmotesVanish) {
    ASSERT_TRUE(finish(SocialClansProbe::connect(*a->social)));
    ASSERT_TRUE(finish(SocialClansProbe::connect(*b->social)));
    EXPECT_EQ(finish(a->social->refresh_clan()), Var::dict());
    EXPECT_FALSE(finish(a->social->clan_create("ab")));
    ASSERT_TRUE(finish(a->social->clan_create("Moss Keepers", "we dig")));
    EXPECT_EQ(a->social->clan.get("name"), Var("Moss Keepers"));
    EXPECT_EQ(a->social->clan.get("role"), Var(0));
    EXPECT_EQ(a->social->clan.get("max"), Var(30));
    EXPECT_FALSE(SocialClansProbe::channel(*a->social).empty());

    Var found = finish(b->social->clan_search("moss"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.at(0).get("members"), Var(1));
    EXPECT_EQ(finish(b->social->clan_search("")).size(), 1u);
    EXPECT_TRUE(finish(b->social->clan_search("zzz")).empty());
    ASSERT_TRUE(finish(b->social->clan_join(found.at(0).get("id").as_string())));
    EXPECT_EQ(b->social->clan.get("id"), a->social->clan.get("id"));
    EXPECT_EQ(b->social->clan.get("role"), Var(2));
    // A, whose clan record said one member, counts B once it lists them.
    EXPECT_EQ(a->social->clan.get("members"), Var(1));
    EXPECT_EQ(finish(a->social->clan_members()).size(), 2u);
    EXPECT_EQ(a->social->clan.get("members"), Var(2));
    Var members = finish(b->social->clan_members());
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members.at(0).get("role"), Var(0));
    EXPECT_EQ(members.at(0).get("online"), Var(true));

    // A's emote reaches B's clan log, and A's own.
    std::vector<std::string> heard_b;
    events_b.clan_emote_received.connect(
        &anchor, [&](const std::string&, const std::string&, const std::string& e) { heard_b.push_back(e); });
    EXPECT_FALSE(finish(a->social->send_clan_emote("dance")));
    ASSERT_TRUE(finish(a->social->send_clan_emote("wave")));
    ASSERT_TRUE(pump_until([&] { return b->social->clan_log.size() == 1 && a->social->clan_log.size() == 1; }));
    EXPECT_EQ(b->social->clan_log.at(0).get("emote"), Var("wave"));
    EXPECT_EQ(b->social->clan_log.at(0).get("name"), Var(live.online.display_name));
    // The server takes one a player each 1.5 s.
    EXPECT_FALSE(finish(a->social->send_clan_emote("gg")));

    // B's next join of the chat loads the history, and says so once it is in.
    size_t log_when_told = 0;
    events_b.social_updated.connect(&anchor, [&](const std::string& kind, const Var&) {
        if (kind == "clan") log_when_told = b->social->clan_log.size();
    });
    ASSERT_TRUE(finish(b->social->join_clan_chat()));
    ASSERT_EQ(b->social->clan_log.size(), 1u);
    EXPECT_EQ(log_when_told, 1u);

    // Once B blocks A, A's emotes and row are gone for B.
    ASSERT_TRUE(finish(b->safety->block(live.online.user_id, "A")));
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    ASSERT_TRUE(finish(a->social->send_clan_emote("gg")));
    ASSERT_TRUE(pump_until([&] { return a->social->clan_log.size() == 2; }));
    pump_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(heard_b, std::vector<std::string>({"wave"}));
    EXPECT_EQ(b->social->clan_log.size(), 1u);
    ASSERT_TRUE(finish(b->social->join_clan_chat()));
    EXPECT_TRUE(b->social->clan_log.empty());
    EXPECT_EQ(finish(b->social->clan_members()).size(), 1u);
    // A blocked member still holds a seat.
    EXPECT_EQ(b->social->clan.get("members"), Var(2));

    // Leaving: the clan is gone from B and B's chat is closed.
    ASSERT_TRUE(finish(b->social->clan_leave()));
    EXPECT_EQ(b->social->clan, Var::dict());
    EXPECT_FALSE(finish(b->social->send_clan_emote("wave")));
    EXPECT_FALSE(finish(b->social->clan_leave()));
}

// An invite link may name a clan the listing's first 20 rows never reach;
// it is still found by its id.
TEST_F(SocialLiveTest, AClanBeyondTheListingIsFoundById) {
    BackendClient* client = live.online._client();
    ASSERT_NE(client, nullptr);
    std::string last;
    for (int i = 0; i < 21; ++i) {
        const std::string n = std::to_string(100 + i);
        auto session = BackendClient::session_of(finish(client->authenticate_device("clan-maker-" + n, "Maker" + n)));
        ASSERT_TRUE(session);
        BackendReply made = finish(client->groups(*session, "create", Var::dict({{"name", "Glade " + n}})));
        ASSERT_TRUE(made.ok) << n;
        last = made.body.get("group_id").as_string();
    }
    Var listed = finish(b->social->clan_search(""));
    ASSERT_EQ(listed.size(), 20u);
    for (size_t i = 0; i < listed.size(); ++i) EXPECT_NE(listed.at(i).get("id").as_string(), last);

    Var found = finish(b->social->clan_get(last));
    EXPECT_EQ(found.get("id"), Var(last));
    EXPECT_EQ(found.get("name"), Var("Glade 120"));
    EXPECT_EQ(found.get("members"), Var(1));
    EXPECT_EQ(found.get("max"), Var(50));
    EXPECT_EQ(finish(b->social->clan_get("no-such-clan")), Var::dict());
    EXPECT_EQ(finish(b->social->clan_get("")), Var::dict());
}

TEST_F(SocialLiveTest, AClosedSocketReconnectsAndRejoinsTheClanChat) {
    ASSERT_TRUE(finish(SocialClansProbe::connect(*a->social)));
    ASSERT_TRUE(finish(a->social->clan_create("Echo Clan")));
    const std::string channel = SocialClansProbe::channel(*a->social);
    ASSERT_FALSE(channel.empty());
    SocialClansProbe::socket(*a->social)->close();
    // The close forgets the channel; the first try, a second of frames later,
    // opens a new socket and joins the same channel again.
    ASSERT_TRUE(pump_until([&] { return SocialClansProbe::channel(*a->social).empty(); }));
    ASSERT_TRUE(pump_until([&] {
        RealtimeClient* now = SocialClansProbe::socket(*a->social);
        return now && now->is_connected() && SocialClansProbe::channel(*a->social) == channel;
    }));
    ASSERT_TRUE(finish(a->social->send_clan_emote("wave")));
}

TEST_F(SocialLiveTest, SixFailedReconnectsLeaveTheSocketClosedUntilTheNextSignIn) {
    ASSERT_TRUE(finish(SocialClansProbe::connect(*a->social)));
    Social& s = *a->social;
    live.server->shutdown();
    ASSERT_TRUE(pump_until([&] { return SocialClansProbe::reconnecting(s) && !SocialClansProbe::socket(s); }));
    // The waits before the tries are 1, 2, ... 6 s: each failure lands when
    // their sum is reached, and nothing is tried after the sixth.
    std::vector<int> failed_at;
    for (int second = 1; second <= 40; ++second) {
        s.process(1.0);
        ASSERT_TRUE(pump_until([&] { return SocialClansProbe::idle(s); })) << second;
        while (static_cast<int>(failed_at.size()) < SocialClansProbe::failures(s)) failed_at.push_back(second);
    }
    EXPECT_EQ(failed_at, (std::vector<int>{1, 3, 6, 10, 15, 21}));
    EXPECT_FALSE(SocialClansProbe::reconnecting(s));
    EXPECT_EQ(SocialClansProbe::socket(s), nullptr);
    EXPECT_TRUE(SocialClansProbe::channel(s).empty());

    // A server again and a sign-in that works: the socket opens once more.
    ASSERT_TRUE(live.restart());
    ASSERT_TRUE(pump_until([&] {
        RealtimeClient* now = SocialClansProbe::socket(s);
        return now && now->is_connected();
    }));
    EXPECT_EQ(SocialClansProbe::failures(s), 0);
}

TEST_F(SocialLiveTest, TheChestGrantsEachReachedTierOnce) {
    ASSERT_TRUE(finish(a->social->clan_create("Chest Clan")));
    EXPECT_TRUE(finish(a->social->clan_claim()).empty());
    live.server->store().add_clan_week(live.online.user_id, 6000, 1200);
    Var status = finish(a->social->clan_status());
    ASSERT_EQ(status.get("tiers").size(), 3u);
    EXPECT_EQ(status.get("kills"), Var(6000));
    const int64_t gems = a->save.get_currency("gems");
    const int64_t gold = a->save.get_currency("gold");
    Var granted = finish(a->social->clan_claim());
    ASSERT_EQ(granted.size(), 3u);
    EXPECT_EQ(a->save.get_currency("gems") - gems, 170);
    EXPECT_EQ(a->save.get_currency("gold") - gold, 800);
    EXPECT_EQ(a->save.profile().get("unlocks").get("frame:frame_clan_bloom"), Var(true));
    EXPECT_TRUE(finish(a->social->clan_claim()).empty());
    EXPECT_EQ(a->save.get_currency("gems") - gems, 170);
    EXPECT_EQ(finish(a->social->clan_status()).get("tiers").at(2).get("claimed"), Var(true));
    Var board = finish(a->social->clan_board());
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board.at(0).get("group_id"), a->social->clan.get("id"));
}

}  // namespace
}  // namespace fw
