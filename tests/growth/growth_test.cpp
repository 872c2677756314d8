#include "growth/growth.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "../social/social_live_fixture.hpp"
#include "engine/io/config_file.hpp"

namespace fw {
namespace {

struct FakePlugin : GrowthPlugin {
    std::string launch;
    int reviews = 0;
    int inits = 0;
    int deletes = 0;
    std::string getLaunchUri() override { return launch; }
    void requestReview() override { ++reviews; }
    void initPush(const std::string&, const std::string&, const std::string&, const std::string&) override { ++inits; }
    void deletePushToken() override { ++deletes; }
};

// B's growth service over B's social service and gateway, signed in to a
// real game server; A hands out the invite code.
class GrowthLiveTest : public test::SocialLiveTest {
protected:
    void SetUp() override {
        test::SocialLiveTest::SetUp();
        events_b.toast.connect(&anchor, [this](const std::string& t) { toasts.push_back(t); });
        events_b.navigate.connect(&anchor, [this](const std::string& screen, const Var& screen_args) {
            screens.push_back(screen);
            nav_args = screen_args.deep_copy();
        });
    }
    void TearDown() override {
        growth.reset();
        test::SocialLiveTest::TearDown();
    }
    Growth::Hooks hooks() {
        Growth::Hooks h;
        h.is_child = [this] { return child; };
        h.setting = [this](const std::string& key) { return settings.get(key, Var()); };
        h.clock = [this] { return clock; };
        h.today = [this] { return today; };
        h.grant = [this](const Var& r) { grants.push_back(r.deep_copy()); };
        h.launch_args = args;
        h.plugin = plugin_on ? &plugin : nullptr;
        h.push.app_id = app_id;
        return h;
    }
    void make(Online& gw, const Files& files) {
        growth.reset();
        growth = std::make_unique<Growth>(events_b, gw, *b->social, files, hooks());
        growth->start();
        growth->started();
    }
    void make() { make(online_b, b->files); }
    template <class F>
    bool settle(F done) {
        return pump_until(done, std::chrono::seconds(5));
    }

    std::unique_ptr<Growth> growth;
    FakePlugin plugin;
    bool plugin_on = false;
    bool child = false;
    std::string app_id;
    Var settings = Var::dict();
    int64_t clock = 1'800'000'000;
    std::string today = "2027-01-01";
    std::vector<std::string> args;
    std::vector<std::string> toasts;
    std::vector<std::string> screens;
    Var nav_args;
    std::vector<Var> grants;
};

TEST_F(GrowthLiveTest, ALaunchLinkRedeemsTheCodeOnceAndOpensTheClan) {
    const std::string code = finish(a->social->invite_code());
    ASSERT_FALSE(code.empty());
    std::string lower = code;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string link = "fernwhisk://invite/" + lower + "?clan=g-42";
    args = {"--headless", link};
    make();
    EXPECT_EQ(growth->launch_link(), link);
    ASSERT_TRUE(settle([&] { return !screens.empty(); }));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_NE(toasts[0].find("Invited by "), std::string::npos);
    EXPECT_NE(toasts[0].find(" - play 3 runs for a gift!"), std::string::npos);
    EXPECT_EQ(screens, std::vector<std::string>{"clan"});
    EXPECT_EQ(nav_args.get("group_id").as_string(), "g-42");
    EXPECT_TRUE(growth->pending_link().empty());
    // A and B are friends now.
    EXPECT_FALSE(finish(b->social->friends()).empty());

    // The same link again in this run of the app is ignored.
    growth->handle_uri(link);
    pump_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(screens.size(), 1u);

    // A room that cannot be joined falls through to the clan; without a
    // clan nothing opens.
    growth->handle_uri("fernwhisk://party/NOROOM?clan=g-7");
    ASSERT_TRUE(settle([&] { return screens.size() == 2; }));
    EXPECT_EQ(screens.back(), "clan");
    EXPECT_EQ(nav_args.get("group_id").as_string(), "g-7");
    growth->handle_uri("fernwhisk://p/NOROOM2");
    pump_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(screens.size(), 2u);
}

TEST_F(GrowthLiveTest, APartyLinkJoinsTheRoomAndOpensTheLobby) {
    const std::string code = finish(live.online.create_room(4));
    ASSERT_FALSE(code.empty());
    make();
    growth->handle_uri("https://play.example.net/p/" + code + "?clan=g-1");
    ASSERT_TRUE(settle([&] { return !screens.empty(); }));
    EXPECT_EQ(screens, std::vector<std::string>{"lobby"});
    EXPECT_TRUE(online_b.in_room());
    EXPECT_EQ(online_b.room_code(), code);
}

TEST_F(GrowthLiveTest, AFailedRedemptionOnlineClearsTheLinkAndOfflineKeepsIt) {
    make();
    growth->handle_uri("fernwhisk://invite/NOSUCH1");
    ASSERT_TRUE(settle([&] { return growth->pending_link().empty(); }));
    EXPECT_TRUE(toasts.empty());

    // A gateway with no server: the link waits in the state file.
    test::TestFolder offline_dir{"fw_growth_offline"};
    Files files(offline_dir.path() / "root", offline_dir.path() / "user");
    Events quiet;
    Online offline{quiet};
    offline.configure([](std::string_view) { return std::string(); });
    offline.set_user_dir(files.user_dir());
    growth.reset();
    growth = std::make_unique<Growth>(events_b, offline, *b->social, files, hooks());
    growth->start();
    growth->started();
    growth->handle_uri("fernwhisk://i/keep1?clan=c1");
    pump_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(growth->pending_link().get("code").as_string(), "KEEP1");
    growth.reset();
    Growth again(events_b, offline, *b->social, files, hooks());
    again.start();
    EXPECT_EQ(again.pending_link().get("code").as_string(), "KEEP1");
    EXPECT_EQ(again.pending_link().get("clan").as_string(), "c1");
}

TEST_F(GrowthLiveTest, AStoredLinkFromAnEditedFileIsCheckedLikeANewOne) {
    ConfigFile file;
    file.set_value("g", "link", Var::dict({{"code", std::string(40, 'x')}, {"clan", "fine"}, {"party", 7}}));
    file.set_value("g", "days", Var::array({"2026-12-30", 5, "2026-12-31"}));
    ASSERT_TRUE(file.save(b->files.user_dir() / Growth::STATE_FILE));
    Growth g(events_b, online_b, *b->social, b->files, hooks());
    g.start();
    EXPECT_EQ(g.pending_link().size(), 1u);
    EXPECT_EQ(g.pending_link().get("clan").as_string(), "fine");
    // The two readable dates and today.
    EXPECT_EQ(g.session_days(), 3);
}

TEST_F(GrowthLiveTest, DaysAreDistinctAndTheLastTenKept) {
    for (int d = 1; d <= 12; ++d) {
        today = "2027-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
        make();
        make();  // a second start on the same day counts once
    }
    EXPECT_EQ(growth->session_days(), 10);
    EXPECT_EQ(growth->days().at(0).as_string(), "2027-01-03");
    EXPECT_EQ(growth->days().at(9).as_string(), "2027-01-12");
}

TEST_F(GrowthLiveTest, ReviewsWaitForAWinAndNeverTwiceIn90Days) {
    make();
    EXPECT_FALSE(growth->maybe_review("win"));  // no plugin, no store review
    plugin_on = true;
    make();
    events_b.run_started.emit("fox", "solo", 1);
    EXPECT_FALSE(growth->maybe_review("win"));  // in a run
    events_b.run_ended.emit(Var::dict({{"won", false}}));
    EXPECT_EQ(growth->last_outcome(), "loss");
    EXPECT_FALSE(growth->maybe_review("day3"));
    events_b.run_started.emit("fox", "solo", 2);
    events_b.run_ended.emit(Var::dict({{"won", true}}));
    growth->process(2.0);
    EXPECT_EQ(plugin.reviews, 0);
    growth->process(0.6);
    EXPECT_EQ(plugin.reviews, 1);
    EXPECT_EQ(growth->last_review(), clock);
    // Within 90 days nothing, also after another start.
    clock += Growth::REVIEW_COOLDOWN - 1;
    make();
    EXPECT_FALSE(growth->maybe_review("win"));
    clock += 1;
    EXPECT_TRUE(growth->maybe_review("win"));
    EXPECT_EQ(plugin.reviews, 2);
}

TEST_F(GrowthLiveTest, TheThirdDayAsksForAReview30sAfterStart) {
    plugin_on = true;
    for (const char* d : {"2027-02-01", "2027-02-02"}) {
        today = d;
        make();
        growth->process(31.0);
    }
    EXPECT_EQ(plugin.reviews, 0);
    today = "2027-02-03";
    make();
    growth->process(29.0);
    EXPECT_EQ(plugin.reviews, 0);
    growth->process(1.5);
    EXPECT_EQ(plugin.reviews, 1);
}

TEST_F(GrowthLiveTest, PushStartsOnlyForAnAdultWithAConfigurationAndACategoryOn) {
    plugin_on = true;
    child = true;  // no birth year yet
    app_id = "app";
    make();
    EXPECT_EQ(plugin.inits, 0);
    // An adult birth year: the next change of a push setting starts it.
    child = false;
    settings["push_shop"] = false;
    events_b.setting_changed.emit("push_shop", Var(false));
    EXPECT_EQ(plugin.inits, 1);
    // Every category off: nothing starts.
    for (const char* k : {"push_event", "push_clan", "push_daily"}) settings[k] = false;
    make();
    EXPECT_EQ(plugin.inits, 1);
    // An empty push configuration keeps push off.
    settings = Var::dict();
    app_id.clear();
    make();
    EXPECT_EQ(plugin.inits, 1);
    app_id = "app";
    make();
    EXPECT_EQ(plugin.inits, 2);
    EXPECT_TRUE(growth->push_enabled("daily"));
    EXPECT_FALSE(growth->push_enabled("nonsense"));
    settings["push_daily"] = false;
    EXPECT_EQ(growth->optout(), Var::dict({{"daily", true}}));
}

TEST_F(GrowthLiveTest, AChildWithATokenIsUnregisteredAtTheNextSignIn) {
    plugin_on = true;
    app_id = "app";
    make();
    plugin.push_token.emit("token-1");
    EXPECT_EQ(growth->push_token(), "token-1");
    child = true;
    events_b.auth_done.emit(true, online_b.user_id);
    ASSERT_TRUE(settle([&] { return plugin.deletes == 1; }));
    EXPECT_TRUE(growth->push_token().empty());
}

TEST_F(GrowthLiveTest, AnAdultsTokenReachesTheServerWithItsOptOutsAndAChildsIsRemoved) {
    plugin_on = true;
    app_id = "app";
    settings["push_clan"] = false;
    make();
    plugin.push_token.emit("tok-adult");
    auto rows = [&] { return live.server->store().push_tokens(online_b.user_id); };
    ASSERT_TRUE(settle([&] { return rows().size() == 1; }));
    EXPECT_EQ(rows()[0].token, "tok-adult");
    EXPECT_EQ(rows()[0].platform, "linux");
    EXPECT_EQ(nlohmann::json::parse(rows()[0].optout), nlohmann::json({{"clan", true}}));
    // A change of a push setting sends the new opt-outs.
    settings["push_clan"] = true;
    events_b.setting_changed.emit("push_clan", Var(true));
    ASSERT_TRUE(settle([&] { return !rows().empty() && rows()[0].optout == "{}"; }));
    // A child: the next push setting change unregisters and deletes the token.
    child = true;
    events_b.setting_changed.emit("push_shop", Var(false));
    ASSERT_TRUE(settle([&] { return rows().empty() && plugin.deletes == 1; }));
    EXPECT_TRUE(growth->push_token().empty());
}

TEST_F(GrowthLiveTest, TheNewcomersThirdRunBringsTheReferralGiftOnce) {
    const std::string code = finish(a->social->invite_code());
    make();
    growth->handle_uri("fernwhisk://invite/" + code);
    ASSERT_TRUE(settle([&] { return !toasts.empty(); }));
    for (int i = 0; i < 3; ++i) events_b.run_ended.emit(test::run(3000 + i));
    ASSERT_TRUE(settle([&] { return b->social->pending().empty(); }));
    // The claim follows 5 s after a run's end.
    growth->process(4.9);
    pump_until([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(grants.empty());
    growth->process(0.2);
    ASSERT_TRUE(settle([&] { return !grants.empty(); }));
    EXPECT_EQ(grants, std::vector<Var>{Var::dict({{"gems", 50}, {"gold", 500}})});
    EXPECT_EQ(toasts.back(), "Referral gift: 500 gold, 50 gems");
    // Claimed once: the next sign-in's claim grants nothing more.
    EXPECT_EQ(finish(growth->claim_referral()), Var::array());
    EXPECT_EQ(grants.size(), 1u);
}

// The install id outlives the device file, and a newcomer signing in on an
// install the inviter used makes no referral, though the code still makes
// friends.
TEST_F(GrowthLiveTest, ALinkRedeemedOnTheInvitersInstallMakesNoReferral) {
    const std::string install = live.online.install_id();
    ASSERT_GE(install.size(), 10u);
    EXPECT_EQ(live.online.install_id(), install);
    const std::string code = finish(a->social->invite_code());
    const auto invited = [&] {
        BackendReply r = finish(live.online._client()->rpc(*live.online._session, "referral_status", "{}"));
        EXPECT_TRUE(r.ok) << r.message;
        return r.body.get("invited").as_int();
    };

    // B plays on A's install: a fresh guest there (the device file gone).
    const std::filesystem::path user_b = folder_b.user();
    std::filesystem::remove(user_b / Online::DEVICE_FILE);
    ASSERT_TRUE(write_file_atomic(user_b / Online::INSTALL_FILE, install));
    online_b._session.reset();
    ASSERT_TRUE(finish(online_b.login_guest()));
    EXPECT_EQ(online_b.install_id(), install);
    make();
    growth->handle_uri("fernwhisk://invite/" + code);
    ASSERT_TRUE(settle([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.back().rfind("Invited by ", 0), 0u) << toasts.back();
    EXPECT_EQ(invited(), 0);

    // The same on an install of its own makes the referral.
    std::filesystem::remove(user_b / Online::DEVICE_FILE);
    std::filesystem::remove(user_b / Online::INSTALL_FILE);
    online_b._session.reset();
    ASSERT_TRUE(finish(online_b.login_guest()));
    EXPECT_NE(online_b.install_id(), install);
    toasts.clear();
    make();
    growth->handle_uri("fernwhisk://invite/" + code + "?clan=x");
    ASSERT_TRUE(settle([&] { return !toasts.empty(); }));
    EXPECT_EQ(invited(), 1);
}

TEST(GrowthGifts, OnlyPositiveWholeCappedAmountsOfKnownKindsArePaid) {
    EXPECT_EQ(Growth::checked_gift(*Var::parse(R"({"gold":100,"gems":5})")), Var::dict({{"gold", 100}, {"gems", 5}}));
    EXPECT_EQ(Growth::checked_gift(*Var::parse(R"({"gold":100.0})")), Var::dict({{"gold", 100}}));
    const char* refused[] = {R"({"gold":-5})",
                             R"({"gold":2.5})",
                             R"({"gold":"100"})",
                             R"({"gold":1000001})",
                             R"({"gold":1e300})",
                             R"({"rubies":10})",
                             R"({"unlock_hero":"owl"})",
                             R"([1,2])",
                             R"(5)",
                             R"({"gold":0})"};
    for (const char* r : refused) EXPECT_TRUE(Growth::checked_gift(*Var::parse(r)).empty()) << r;
    EXPECT_EQ(Growth::gift_text(Var::dict({{"gold", 100}, {"gems", 5}})), "100 gold, 5 gems");
}

}  // namespace
}  // namespace fw
