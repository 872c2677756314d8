// The gateway against a real game server started in the test: sign-in with
// the device file, cloud save, scores and boards, friends boards, the
// Retry/Close loop and the analytics queue.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "contracts/events.hpp"
#include "online/online.hpp"
#include "server_app.hpp"
#include "support/test_folder.hpp"
#include "support/test_server.hpp"

namespace fw {
namespace {

// Runs the server and the gateway in one process. The server works on its own threads, but the
// gateway hands over replies only when a test calls pump(), so the test decides when an answer
// arrives.
class GatewayServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server::Config c = test::test_server_config(folder.path(), "gateway-test-secret-0123456789abcdef");
        c.io_threads = 2;
        c.workers = 2;
        // Read once while the configuration is built, so a derived fixture has to change it before
        // calling this SetUp.
        c.session_seconds = session_seconds;
        app = std::make_unique<server::ServerApp>(c);
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(app->start(&error)) << error;
        // All gateways made by a test share `events`, so the sign-ins of a second one land in the
        // same lists.
        events.auth_done.connect([this](bool ok, const std::string&) { auths.push_back(ok); });
        events.leaderboard_loaded.connect([this](const std::string& b, const Var&) { boards.push_back(b); });
        events.cloud_save_synced.connect([this](bool ok) { syncs.push_back(ok); });
    }

    std::unique_ptr<Online> make_online(const std::filesystem::path& user_dir) {
        auto o = std::make_unique<Online>(events);
        // Settings come from this function by name, and an empty string means not set. The port is
        // taken from the running server, so a gateway can be made only after start(), and after a
        // restart a new one is made to learn the current port.
        o->configure([this](std::string_view n) {
            return n == "FERNWHISK_SERVER" ? "127.0.0.1:" + std::to_string(app->port()) + ":http" : std::string();
        });
        o->set_user_dir(user_dir);
        return o;
    }

    // Pumps the gateway until the task is done, sleeping between tries so the server's threads can
    // answer. After 10000 rounds, at least ten seconds, it gives up and returns an empty T. The
    // EXPECT inside then fails the test even where the caller was expecting false.
    template <class T>
    T finish(Online& o, Task<T>& t) {
        for (int i = 0; i < 10000 && !t.done(); ++i) {
            o.pump();
            if (!t.done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(t.done());
        return t.done() ? *t.result() : T{};
    }
    // Short form for tasks of the fixture's own gateway. A task of another gateway needs the form
    // above with that gateway named, because pumping this one would not move it on.
    template <class T>
    T finish(Task<T>&& t) {
        return finish(*online, t);
    }

    int64_t session_seconds = 7 * 24 * 3600;
    test::TestFolder folder{"fw_gateway"};
    std::unique_ptr<server::ServerApp> app;
    Events events;
    std::vector<bool> auths;
    std::vector<std::string> boards;
    std::vector<bool> syncs;
    // Declared last and so destroyed first, while the events, the lists and the server it works
    // with still exist.
    std::unique_ptr<Online> online;
};

TEST_F(GatewayServerTest, GuestSignInWritesTheDeviceFileAndKeepsTheAccount) {
    online = make_online(folder.user());
    online->display_name = "Wren";
    EXPECT_TRUE(finish(online->login_guest()));
    EXPECT_TRUE(online->is_online());
    EXPECT_EQ(online->display_name, "Wren");
    const std::string uid = online->user_id;
    EXPECT_FALSE(uid.empty());
    std::ifstream in(folder.user() / "online_device.txt");
    std::string id((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An id made by the gateway is 24 hex digits, a dash and two numbers joined by a point.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{24}-[0-9]+\\.[0-9]+"))) << id;

    // A new start on the same device is the same account.
    online = make_online(folder.user());
    EXPECT_TRUE(finish(online->login_guest()));
    // The second gateway was given nothing but the folder, so the same user id means the server
    // knew the id in the device file.
    EXPECT_EQ(online->user_id, uid);
    EXPECT_EQ(auths, (std::vector<bool>{true, true}));
}

TEST_F(GatewayServerTest, DeviceFilesTooShortAreReplacedAndPaddedOnesTrimmed) {
    online = make_online(folder.user());
    std::ofstream(folder.user() / "online_device.txt") << "abc";
    EXPECT_TRUE(finish(online->login_guest()));
    std::ifstream in(folder.user() / "online_device.txt");
    std::string id((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The three letters are gone: a new id has 24 digits, a dash and at least one more character.
    EXPECT_GE(id.size(), 24u + 2u);

    std::ofstream(folder.user() / "online_device.txt") << "  my-device-0123  \n";
    // Blanks and the line break are cut off before the length is judged, and the 14 characters
    // left are long enough to keep.
    EXPECT_EQ(online->_device_id(), "my-device-0123");
    // A folder the file cannot be written to: a new id all the same.
    online->set_user_dir(folder.path() / "missing" / "deeper");
    const std::string a = online->_device_id();
    // With nowhere to keep it, each call makes up another id, so the account would not outlast a
    // restart, but signing in needs no working folder.
    EXPECT_GE(a.size(), 26u);
    EXPECT_NE(online->_device_id(), a);
}

TEST_F(GatewayServerTest, TwoCallsOnAFreshStartShareOneSignIn) {
    online = make_online(folder.user());
    // Both calls start before any pump, so neither finds a session. The second has to wait for the
    // sign-in the first began instead of starting another.
    auto a = online->get_weekly_config();
    auto b = online->daily_start();
    // Pumping for the first task moves the second on as well, since both belong to the same
    // gateway.
    Var weekly = finish(*online, a);
    auto ticket = finish(*online, b);
    EXPECT_FALSE(weekly.get("mutator").as_string().empty());
    ASSERT_TRUE(ticket.has_value());
    EXPECT_FALSE(ticket->get("token").as_string().empty());
    EXPECT_EQ(auths, (std::vector<bool>{true}));
}

TEST_F(GatewayServerTest, CloudPushAndPullCarryTheProfile) {
    online = make_online(folder.user());
    Var pulled;
    int saves = 0;
    Online::Hooks hooks;
    // to_cloud supplies what is pushed, from_cloud takes over what was pulled, and save_profile
    // then keeps it on the device.
    hooks.to_cloud = [] { return Var::dict({{"version", 3}, {"gold", 250}, {"updated", 1700000000}}); };
    hooks.from_cloud = [&](const Var& p) {
        pulled = p.deep_copy();
        return true;
    };
    hooks.save_profile = [&] { return ++saves > 0; };
    online->set_hooks(hooks);
    EXPECT_FALSE(finish(online->cloud_pull())) << "nothing stored yet";
    EXPECT_TRUE(finish(online->cloud_push()));
    EXPECT_TRUE(finish(online->cloud_pull()));
    EXPECT_EQ(pulled.get("gold").as_int(), 250);
    // The one save belongs to the successful pull; neither the empty pull nor the push writes the
    // local profile.
    EXPECT_EQ(saves, 1);
    // A pull that finds nothing is reported as not synced, followed by the push and the second
    // pull.
    EXPECT_EQ(syncs, (std::vector<bool>{false, true, true}));
}

TEST_F(GatewayServerTest, ScoresReachTheBoardAndFriendsBoardsAskForFriends) {
    // A friend with a score of their own.
    auto other = make_online(folder.path() / "other");
    // Has to exist before the first call, which signs in and writes the device file. A folder of
    // its own gives Pip a separate account.
    std::filesystem::create_directories(folder.path() / "other");
    other->display_name = "Pip";
    // There is no login before this: submitting a score signs in by itself when no session exists.
    auto scored = other->submit_score("best_run", 4000);
    EXPECT_TRUE(finish(*other, scored));

    online = make_online(folder.user());
    online->display_name = "Wren";
    Online::Hooks hooks;
    hooks.profile_meta = [] { return Var::dict({{"hero", "fox"}, {"frame", "gold"}}); };
    online->set_hooks(hooks);
    EXPECT_TRUE(finish(online->submit_score("best_run", 1200, Var::dict({{"hero", "owl"}}))));
    // Both calls are refused, this one and the one for an unknown board, and the 1200 sent above
    // remains the player's entry.
    EXPECT_FALSE(finish(online->submit_score("best_run", 99999999, Var::dict({{"seconds", 5}}))));
    EXPECT_FALSE(finish(online->submit_score("no_such_board", 10)));

    Var top = finish(online->fetch_leaderboard("best_run", 10));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top.at(0).get("name").as_string(), "Pip");
    EXPECT_EQ(top.at(1).get("rank").as_int(), 2);
    EXPECT_EQ(top.at(1).get("user_id").as_string(), online->user_id);
    // The two sets of details are merged: "hero" is in both and the caller's value is kept, while
    // "frame" comes from the profile alone.
    EXPECT_EQ(top.at(1).get("meta").get("hero").as_string(), "owl") << "the caller's hero wins";
    EXPECT_EQ(top.at(1).get("meta").get("frame").as_string(), "gold");
    // The caller gave no seconds with this score, so 60 is filled in.
    EXPECT_EQ(top.at(1).get("meta").get("seconds").as_real(), 60.0);

    // Not friends yet: the friends board holds only the player.
    EXPECT_EQ(finish(online->fetch_leaderboard("friends:best_run", 100)).size(), 1u);
    BackendClient* c = online->_client();
    // Friendship takes both sides: this call is a request, and the same call from the other
    // account accepts it. Until then the friends board would not show Pip.
    EXPECT_TRUE(finish(c->add_friends(*online->_session, Var::array({other->user_id}), Var())).ok);
    auto accepted = other->_client()->add_friends(*other->_session, Var::array({online->user_id}), Var());
    EXPECT_TRUE(finish(*other, accepted).ok);
    Var friends = finish(online->fetch_friends());
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends.at(0).get("name").as_string(), "Pip");
    // State 0 marks a friendship both sides have agreed to.
    EXPECT_EQ(friends.at(0).get("state").as_int(), 0);
    EXPECT_EQ(finish(online->fetch_leaderboard("friends:best_run", 100)).size(), 2u);
    // With room for one row the plain board would return Pip, who leads. Asking around the player
    // returns the player's own row instead.
    Var around = finish(online->fetch_leaderboard("best_run", 1, true));
    ASSERT_EQ(around.size(), 1u);
    EXPECT_EQ(around.at(0).get("user_id").as_string(), online->user_id);
    // One event for each fetch, carrying the name as it was asked for, prefix included; fetching
    // the friends list adds none.
    EXPECT_EQ(boards, (std::vector<std::string>{"best_run", "friends:best_run", "friends:best_run", "best_run"}));
}

TEST_F(GatewayServerTest, FailedCallsAskForRetryOnlineAndResendTheCall) {
    online = make_online(folder.user());
    std::vector<std::string> asked;
    int during = 0;
    std::vector<std::string> texts;
    int retries_left = 1;
    Online::Hooks hooks;
    // Passes the job on unchanged and only notes that a loading text was shown around it, so the
    // call itself runs as it would without the hook.
    hooks.during = [&](Task<std::optional<Var>> job, std::string text) {
        ++during;
        texts.push_back(text);
        return job;
    };
    hooks.ask_retry = [&](std::string code) -> Task<bool> {
        asked.push_back(code);
        // `again` is a parameter and not a capture, because parameters are copied into the
        // coroutine's frame, while captures would die with this temporary lambda. The first
        // question is answered with Retry, later ones with Close.
        return [](bool again) -> Task<bool> { co_return again; }(retries_left-- > 0);
    };
    online->set_hooks(hooks);
    ASSERT_TRUE(finish(online->login_guest()));

    // "clan_status" is not served yet: the call fails, Retry sends it again, Close ends it.
    EXPECT_FALSE(finish(online->_rpc("clan_status")).has_value());
    // Two questions for two tries: the first failure is retried, the second is closed.
    EXPECT_EQ(asked, (std::vector<std::string>{"clan_status", "clan_status"}));
    EXPECT_EQ(during, 2);
    // The stall's calls wait behind their own loading text.
    EXPECT_TRUE(finish(online->_rpc("shop_get")).has_value());
    EXPECT_EQ(texts, (std::vector<std::string>{"LOADING", "LOADING", "LOADING_SHOP"}));
    during = 0;

    // Quiet calls never ask and never show the overlay.
    asked.clear();
    during = 0;
    // This one fails and the next succeeds, so the silence covers both outcomes.
    EXPECT_FALSE(finish(online->_rpc("push_register")).has_value());
    EXPECT_TRUE(finish(online->_rpc("remote_config")).has_value());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(during, 0);

    // Offline (the sign-in fails), a failed call shows no dialog.
    Online offline(events);
    offline.host = "127.0.0.1";
    // Nothing is expected to listen on port 1, so the connection fails and the gateway stays
    // offline.
    offline.port = 1;
    offline.scheme = "http";
    offline.set_user_dir(folder.user());
    // The same hooks write to the same lists, so a dialog asked for by this gateway would show up
    // in `asked`.
    offline.set_hooks(hooks);
    auto t = offline._rpc("mail_list");
    EXPECT_FALSE(finish(offline, t).has_value());
    EXPECT_TRUE(asked.empty());
}

TEST_F(GatewayServerTest, DailySeedOnlineAgreesWithTheOfflineSeed) {
    online = make_online(folder.user());
    Var seed = finish(online->get_daily_seed());
    // Only an answer worked out on the device carries the "offline" mark, so this one came from
    // the server.
    EXPECT_FALSE(seed.has("offline"));
    Online offline(events);
    offline.host = "127.0.0.1";
    offline.port = 1;
    offline.scheme = "http";
    offline.set_user_dir(folder.user());
    auto t = offline.get_daily_seed();
    Var fallback = finish(offline, t);
    EXPECT_TRUE(fallback.get("offline").as_bool());
    // Across midnight the two may name different days; otherwise they agree.
    if (fallback.get("day") == seed.get("day")) {
        // Equal days have to give equal seeds, or players with and without a connection would get
        // different daily runs.
        EXPECT_EQ(fallback.get("seed"), seed.get("seed"));
    }
}

TEST_F(GatewayServerTest, AFlushRemovesExactlyWhatItSentWhileTheReplyIsAwaited) {
    online = make_online(folder.user());
    ASSERT_TRUE(finish(online->login_guest()));
    finish(online->get_weekly_config());  // the sign-in's own flush found nothing

    Var batch = Var::array();
    for (int i = 0; i < 600; ++i) batch.push_back(Var::dict({{"i", i}}));
    online->log_events(batch);  // keeps 100..599 and starts a flush of 100..399
    // A reference to the live queue, so the sizes checked below change as the gateway is pumped.
    const auto& q = online->queued_events();
    ASSERT_EQ(q.size(), 500u);
    // The reply is not handed over yet (no pump): more records arrive meanwhile,
    // and the trigger they fire starts no second flush.
    Var more = Var::array();
    for (int i = 600; i < 650; ++i) more.push_back(Var::dict({{"i", i}}));
    // 500 + 50 is over the limit, so 100 to 149 fall out although they are already on their way.
    // The reply must therefore remove records by which they are, not by how many: taking 300 from
    // the front would remove 150 to 449 and lose 400 to 449 unsent.
    online->log_events(more);  // drops 100..149 from the front
    EXPECT_EQ(q.front().get("i").as_int(), 150);
    for (int i = 0; i < 5000 && q.size() > 250; ++i) {
        online->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // 150..399 left with the reply; 400..649 stay, in order, for a later flush.
    ASSERT_EQ(q.size(), 250u);
    EXPECT_EQ(q.front().get("i").as_int(), 400);
    EXPECT_EQ(q.back().get("i").as_int(), 649);
    // All 300 arrived, including the 50 that had left the queue before the reply.
    EXPECT_EQ(app->store().count_reports("analytics_events", online->user_id), 300);

    // 49 more records start nothing; the timer sends them all.
    online->process(31.0);
    for (int i = 0; i < 5000 && !q.empty(); ++i) {
        online->pump();
        if (q.size() == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Moves the timer on again every fifty rounds, so emptying the queue does not depend on a
        // single flush.
        if (i % 50 == 0) online->process(31.0);
    }
    EXPECT_TRUE(q.empty());
    // 300 from the first flush and 250 from the timer: none lost and none stored twice.
    EXPECT_EQ(app->store().count_reports("analytics_events", online->user_id), 550);
}

TEST_F(GatewayServerTest, AccountSaveAndScoreSurviveARestartOfBoth) {
    Online::Hooks hooks;
    Var pulled;
    hooks.to_cloud = [] { return Var::dict({{"gold", 77}}); };
    hooks.from_cloud = [&](const Var& p) {
        pulled = p.deep_copy();
        return true;
    };
    online = make_online(folder.user());
    online->set_hooks(hooks);
    EXPECT_TRUE(finish(online->cloud_push()));
    EXPECT_TRUE(finish(online->submit_score("best_run", 3210)));
    const std::string uid = online->user_id;

    // Both go away and come back on the same folders.
    online.reset();
    // Copied by value, because the original goes away with the server. It names the same data
    // folder, where the new server finds the accounts, saves and scores.
    server::Config c = app->context().config;
    app.reset();
    app = std::make_unique<server::ServerApp>(c);
    std::string error;
    ASSERT_TRUE(app->start(&error)) << error;
    online = make_online(folder.user());
    online->set_hooks(hooks);
    // The new gateway has not signed in yet, so this pull does it first, with the device id kept
    // in the folder.
    EXPECT_TRUE(finish(online->cloud_pull()));
    EXPECT_EQ(online->user_id, uid);
    EXPECT_EQ(pulled.get("gold").as_int(), 77);
    Var board = finish(online->fetch_leaderboard("best_run", 10));
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board.at(0).get("score").as_int(), 3210);
}

TEST_F(GatewayServerTest, AfterTheServerCameBackTheGatewaySignsInAgainByItselfWithBackOff) {
    online = make_online(folder.user());
    ASSERT_TRUE(finish(online->login_guest()));
    int attempts = 0;
    // Counts sign-ins as they begin, whether a test asked for them or the gateway started them
    // itself.
    events.online_state_changed.connect([&attempts](const std::string& s) { attempts += s == "connecting"; });
    // Signed in: no sign-ins of its own, however long the game runs.
    online->advance_sign_in_time(600.0);
    EXPECT_EQ(attempts, 0);

    server::Config c = app->context().config;
    // Keeps the old port, so the restarted server can be found at the address the gateway already
    // has.
    c.port = app->port();
    app.reset();
    EXPECT_FALSE(finish(online->login_guest()));
    EXPECT_EQ(online->state(), Online::State::OFFLINE);
    // The failed login just above counted as well, so the count starts again for the gateway's own
    // attempts.
    attempts = 0;
    // While the server stays away each wait is twice the last, up to the cap.
    double total = 0.0;
    // Doubling 80 would give 160, so the cap of 120 takes over from the sixth wait on.
    for (double wait : {5.0, 10.0, 20.0, 40.0, 80.0, 120.0, 120.0}) {
        SCOPED_TRACE(wait);
        EXPECT_DOUBLE_EQ(online->resign_in_wait(), wait);
        const int before = attempts;
        // Half a second early must start nothing, and the other half reaches the wait exactly,
        // which is enough.
        online->advance_sign_in_time(wait - 0.5);
        EXPECT_EQ(attempts, before) << "too early";
        online->advance_sign_in_time(0.5);
        EXPECT_EQ(attempts, before + 1);
        // The attempt has to fail before the next round, because the next wait is counted from
        // that failure. While the state is still connecting, the longer wait cannot be checked.
        const bool gone = [&] {
            for (int i = 0; i < 10000 && online->state() != Online::State::OFFLINE; ++i) {
                online->pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return online->state() == Online::State::OFFLINE;
        }();
        EXPECT_TRUE(gone);
        total += wait;
    }
    EXPECT_EQ(attempts, 7) << "in " << total << " s";

    // The server comes back on its address: the next due sign-in finds it.
    app = std::make_unique<server::ServerApp>(c);
    std::string error;
    ASSERT_TRUE(app->start(&error)) << error;
    // The last waits were at the cap, so 120 s are enough for the next attempt to fall due.
    online->advance_sign_in_time(120.0);
    for (int i = 0; i < 10000 && !online->is_online(); ++i) {
        online->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(online->is_online());
    EXPECT_TRUE(online->has_session());
    // Zero means that no sign-in is planned.
    EXPECT_DOUBLE_EQ(online->resign_in_wait(), 0.0);
    EXPECT_TRUE(auths.back());
    // Back online the count stops.
    online->advance_sign_in_time(600.0);
    // Seven failed attempts and the one that succeeded; the further 600 s added none.
    EXPECT_EQ(attempts, 8);
}

TEST_F(GatewayServerTest, NoSignInOfItsOwnWhenStartUpSignInsAreTurnedOff) {
    auto o = std::make_unique<Online>(events);
    o->configure([this](std::string_view n) {
        // With this set the gateway must not retry by itself. The address below leads nowhere, so
        // the sign-in fails and the usual reason for a retry is there.
        if (n == "FERNWHISK_NO_AUTOLOGIN") return std::string("1");
        return n == "FERNWHISK_SERVER" ? "127.0.0.1:1:http" : std::string();
    });
    o->set_user_dir(folder.user());
    Task<bool> t = o->login_guest();
    EXPECT_FALSE(finish(*o, t));
    // Counting starts after the login the test asked for, so anything counted is the gateway's own
    // doing.
    int attempts = 0;
    events.online_state_changed.connect([&attempts](const std::string& s) { attempts += s == "connecting"; });
    // Far beyond the 5 s after which a first retry would normally come.
    o->advance_sign_in_time(600.0);
    EXPECT_EQ(attempts, 0);
}

// Sessions that outlive no call: every operation signs in again first.
class ShortSessionTest : public GatewayServerTest {
protected:
    void SetUp() override {
        // Set before the base SetUp, which copies the value into the server's configuration.
        session_seconds = 30;
        GatewayServerTest::SetUp();
    }
};

TEST_F(ShortSessionTest, AnExpiredSessionIsRenewedByTheNextOperation) {
    online = make_online(folder.user());
    ASSERT_TRUE(finish(online->login_guest()));
    const std::string uid = online->user_id;
    EXPECT_TRUE(online->is_online()) << "an expired session changes no state";
    EXPECT_TRUE(finish(online->submit_score("best_run", 500)));
    EXPECT_FALSE(finish(online->get_weekly_config()).empty());
    // One sign-in for the login, one before the score and one before the weekly configuration. Far
    // less than 30 s passes between them, so the gateway gives up a session some time before it
    // really ends.
    EXPECT_EQ(auths, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(online->user_id, uid);
}

}  // namespace
}  // namespace fw
