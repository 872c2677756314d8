// Another player's profile card against a real game server started in the
// test: before B pushes a cloud save A sees a card without stats (but with
// B's board rank), after it B's own figures, and a friend request by id
// reaches B.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "contracts/events.hpp"
#include "online/backend_client.hpp"
#include "online/online.hpp"
#include "social/ui/profile_data.hpp"
#include "support/live_gateway.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

class ProfileLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(live.start());
        const std::string address = "127.0.0.1:" + std::to_string(live.server->port()) + ":http";
        b.configure([address](std::string_view n) { return n == "FERNWHISK_SERVER" ? address : std::string(); });
        b.set_user_dir(folder.path() / "b_user");
        Online::Hooks hooks;
        hooks.to_cloud = [] {
            return Var::parse(R"({"stats": {"runs": 17, "wins": 4, "kills": 2500, "best_stage": 3},
                "hero_xp": {"frog": 900}, "selected_hero": "frog", "achievements": {"first_blood": true},
                "cosmetics": {"equipped": {"frame": "frame_gold"}}, "gold": 999})")
                .value();
        };
        b.set_hooks(hooks);
        ASSERT_TRUE(both(b.login_guest()));
    }
    // Pumps both gateways until the task ends (ten seconds at most).
    template <class T>
    T both(Task<T> t) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!t.done() && std::chrono::steady_clock::now() < deadline) {
            live.online.pump();
            b.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(t.done());
        return t.done() ? *t.result() : T{};
    }

    test::TestFolder folder{"fw_profile_live"};
    Events events;
    test::LiveGateway live{events, folder.path(), "profile-test-secret-0123456789abcdef"};
    Events b_events;
    Online b{b_events};
};

TEST_F(ProfileLiveTest, TheCardShowsStatsOnceTheCloudSaveIsPushed) {
    ProfileServices s;
    s.online = &live.online;
    const Var hint = Var::dict({{"hero", "owl"}, {"mine", true}});
    const Var before = both(ProfileData::fetch(s, b.user_id, "B", hint));
    EXPECT_EQ(before.get("source").as_string(), "partial");
    EXPECT_EQ(before.get("stats"), Var::dict());
    EXPECT_EQ(before.get("hero").as_string(), "owl");
    EXPECT_EQ(before.get("best_rank").get("rank").as_int(-1), 0);  // not on the board

    // On the best-run board without a save: the card still shows B's place.
    ASSERT_TRUE(both(b.submit_score("best_run", 300)));
    const Var ranked = both(ProfileData::fetch(s, b.user_id, "B", hint));
    EXPECT_EQ(ranked.get("source").as_string(), "partial");
    EXPECT_EQ(ranked.get("best_rank").get("rank").as_int(), 1);
    EXPECT_EQ(ranked.get("best_rank").get("score").as_int(), 300) << ranked.get("best_rank").dump();

    ASSERT_TRUE(both(b.cloud_push()));
    const Var card = both(ProfileData::fetch(s, b.user_id, "B", hint));
    EXPECT_EQ(card.get("source").as_string(), "server");
    EXPECT_FALSE(card.get("mine").as_bool(true));
    EXPECT_EQ(card.get("user_id").as_string(), b.user_id);
    EXPECT_EQ(card.get("name").as_string(), b.display_name);
    EXPECT_EQ(card.get("stats").get("runs").as_int(), 17);
    EXPECT_EQ(card.get("xp").as_int(), 900);
    EXPECT_EQ(card.get("favourite").as_string(), "frog");
    EXPECT_EQ(card.get("frame").as_string(), "frame_gold");
    EXPECT_FALSE(card.has("gold"));
    EXPECT_EQ(card.get("best_rank").get("rank").as_int(-1), 1);

    // The own card asks nothing of "profile_get" and stays the device's.
    EXPECT_EQ(both(ProfileData::fetch(s, live.online.user_id, "")).get("source").as_string(), "local");

    EXPECT_TRUE(both(ProfileData::add_friend(s, b.user_id)));
    // B's requests, received and sent (the gateway's own list is mutual friends only).
    const BackendReply listed = both(b._client()->list_friends(*b._session, -1, 10));
    const Var friends = listed.body.get("friends");
    ASSERT_EQ(friends.size(), 1u) << listed.text;
    EXPECT_EQ(friends.at(0).get("user_id").as_string(), live.online.user_id);
    EXPECT_EQ(friends.at(0).get("state").as_int(), 2);  // a request B received
    EXPECT_FALSE(both(ProfileData::add_friend(s, "")));
}

}  // namespace
}  // namespace fw
