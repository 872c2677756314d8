// The leaderboards, daily challenge and friends screens against a real game
// server started in the test.

#include <gtest/gtest.h>

#include "engine/ui/containers.hpp"
#include "engine/ui/line_edit.hpp"
#include "safety/safety.hpp"
#include "social/social.hpp"
#include "social/ui/daily_challenge_screen.hpp"
#include "social/ui/friends_backend.hpp"
#include "social/ui/friends_screen.hpp"
#include "social/ui/leaderboards_screen.hpp"
#include "social/ui/social_ui.hpp"
#include "support/live_gateway.hpp"
#include "support/node_walk.hpp"
#include "support/scripted_calls.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw::test {
namespace {

// Tests run against a started server whose store SetUp fills directly, so the boards have known
// contents before a screen asks for them. Names and scores are read back through the screens,
// while friendships are also checked in the store.
class BoardsLiveTest : public RunScreenFixture {
protected:
    void SetUp() override {
        boot();
        // A fatal failure here skips the test body, but TearDown still runs and then resets
        // pointers that are still empty, which does nothing.
        ASSERT_TRUE(live.start());
        Safety::Hooks hooks;
        hooks.own_id = [this] { return live.online.user_id; };
        safety = std::make_unique<Safety>(events, calls, files, hooks);
        services->online = &live.online;
        social = std::make_unique<SocialUi>(*services, live.online, *safety);
        services->online = &live.online;
        server::Store& store = live.server->store();
        for (const auto& [device, name, score] :
             {std::tuple{"device-board-best1", "Ash", 5000}, std::tuple{"device-board-best2", "Birch", 4000}}) {
            const std::string id = store.device_sign_in(device, name, true)->account.id;
            store.submit_record("best_run", id, name, score, "{}");
        }
        const std::string dee = store.device_sign_in("device-board-daily", "Dee", true)->account.id;
        store.submit_record("daily_all", dee, "Dee", 777, "{}");
        // The player's 4500 falls between Ash's 5000 and Birch's 4000, so the own row is neither
        // first nor last. The daily board gets Dee alone, which makes a row from the wrong board
        // easy to spot.
        store.submit_record("best_run", live.online.user_id, live.online.display_name, 4500, "{}");
    }
    // Teardown goes from user to used: the screens refer to the SocialUi, which was built on
    // safety. The tree belongs to the base class and would otherwise outlive both.
    void TearDown() override {
        clear_tree();
        social.reset();
        safety.reset();
    }
    // Collects the text of labels named "Name" in walk order. An empty result means no rows are
    // drawn yet, which the tests use as their wait condition.
    std::vector<std::string> names(Node& list) {
        std::vector<std::string> out;
        walk_nodes(list, [&](Node& n) {
            if (n.name() == "Name")
                if (auto* l = dynamic_cast<Label*>(&n)) out.push_back(l->text());
        });
        return out;
    }

    LiveGateway live{events, folder.path(), "boards-live-test-secret-0123456789"};
    ScriptedCalls calls;
    std::unique_ptr<Safety> safety;
    std::unique_ptr<SocialUi> social;
    SocialUi* social_ui() { return social.get(); }
};

TEST_F(BoardsLiveTest, OnlyTheTabChosenLastIsDrawn) {
    auto* s = show(std::make_unique<LeaderboardsScreen>(*social));
    EXPECT_TRUE(shows_text(*s->list(), "Loading..."));
    // Daily is chosen before the best-run answer is in.
    s->show_tab(1);
    ASSERT_TRUE(live.pump_until([&] { return !names(*s->list()).empty(); }));
    // Pumping on gives a late best-run answer the chance to arrive. Without it the next check
    // could pass just because that answer was still on its way.
    live.settle(200);
    EXPECT_EQ(names(*s->list()), std::vector<std::string>{"Dee"});

    s->show_tab(0);
    // The wait ends at the first non-empty list, so it relies on the tab switch having cleared
    // Dee's row.
    ASSERT_TRUE(live.pump_until([&] { return !names(*s->list()).empty(); }));
    EXPECT_EQ(names(*s->list()).size(), 3u);
    // The player's own row, second, has its highlight and no report button.
    Node* own = s->list()->find_child("OwnRow", false);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->get_index(), 1);
    EXPECT_EQ(named<Button>(*own, "SafetyButton"), nullptr);
}

TEST_F(BoardsLiveTest, DailyScreenShowsTheDaysSeedAndTop) {
    auto* s = show(std::make_unique<DailyChallengeScreen>(*social));
    ASSERT_TRUE(live.pump_until([&] { return shows_text(*s->top_list(), "1. Dee  777"); }));
    EXPECT_TRUE(s->daily().get("seed").is_number());
    // The default is false, so a missing "offline" field passes as well as an explicit false.
    EXPECT_FALSE(s->daily().get("offline").as_bool(false));
    EXPECT_FALSE(s->play_button()->disabled());
}

TEST_F(BoardsLiveTest, FriendsScreenAddsByCodeAndAcceptsARequest) {
    translations.add_table("en", Var::dict({{"UI_YOUR_CODE", "Your code: %s"}, {"UI_OFFLINE", "offline"}}));
    Social service(events, live.online, *safety, *meta, files, Social::Hooks{});
    service.start();
    SocialFriends backend(service);
    social_ui()->friends = &backend;
    server::Store& store = live.server->store();
    const std::string me = live.online.user_id;
    const std::string bee = store.device_sign_in("device-friends-bee", "Bramble", true)->account.id;
    // The generator returns a fixed code, so the test knows what to type later.
    const std::string bee_code = store.invite_code(bee, [] { return std::string("BRAMB2"); });
    const std::string clover = store.device_sign_in("device-friends-clover", "Clover", true)->account.id;
    // Only Clover has asked so far. This one-sided request is what puts an Accept button on her
    // row.
    ASSERT_TRUE(store.add_friend(clover, me));

    auto* s = show(std::make_unique<FriendsScreen>(*social_ui()));
    ASSERT_TRUE(live.pump_until([&] { return s->list()->find_child("Friend_" + clover) != nullptr; }));
    ASSERT_TRUE(live.pump_until([&] { return s->shown_code().size() == 6; }));
    Node* asking = s->list()->find_child("Friend_" + clover);
    ASSERT_NE(named<Button>(*asking, "Accept"), nullptr);

    // The other player's code, typed in capitals, makes both friends at once.
    s->add_field()->set_text(bee_code);
    named<Button>(*s, "Add")->activate();
    ASSERT_TRUE(live.pump_until([&] { return s->list()->find_child("Friend_" + bee) != nullptr; }));
    EXPECT_TRUE(store.are_friends(me, bee));
    EXPECT_NE(named<Button>(*s->list()->find_child("Friend_" + bee), "Invite"), nullptr);

    // Accept answers the request with a request of our own.
    named<Button>(*s->list()->find_child("Friend_" + clover), "Accept")->activate();
    // Clover's request was stored during setup and this press supplies the other direction. The
    // wait reads the server's store, so it does not depend on the list being redrawn.
    ASSERT_TRUE(live.pump_until([&] { return store.are_friends(me, clover); }));
    // The screen works through backend and service, which are locals that end with this body,
    // before TearDown runs. The tree has to go first.
    clear_tree();
}

}  // namespace
}  // namespace fw::test
