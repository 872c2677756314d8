/*
 * Drives the online service with no server behind it and checks what it answers and announces when
 * connections are refused. The fixture's listeners turn bus signals into short strings in one
 * shared log, in the order they fire. A test starts a call, which hands back a task, pumps the
 * service until that task ends, then compares the result and the log. The start-up tests run a
 * scene tree instead, whose frames carry the answer back. The clock is passed in as a function, so
 * a test can move the date.
 */
#include "online/online.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "contracts/challenge_seeds.hpp"
#include "contracts/events.hpp"
#include "engine/rng/hash.hpp"
#include "engine/scene/scene_tree.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

// 2024-03-09 23:59:30 UTC and 31 s later, on the next UTC day.
constexpr std::time_t LATE_EVENING = 1710028770;
// The evening time is 30 s before midnight, so adding 31 gives 00:00:01 on 2024-03-10, just inside
// the new day.
constexpr std::time_t NEXT_DAY = LATE_EVENING + 31;

class OnlineTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the handlers can already use the log. The
    // state and auth entries keep their arguments, while the other three record only that the
    // signal fired.
    OnlineTest() {
        events.online_state_changed.connect([this](const std::string& s) { log.push_back("state:" + s); });
        events.auth_done.connect([this](bool ok, const std::string& user) {
            log.push_back(std::string("auth:") + (ok ? "true" : "false") + ":" + user);
        });
        events.leaderboard_loaded.connect([this](const std::string&, const Var&) { log.push_back("board"); });
        events.cloud_save_synced.connect([this](bool) { log.push_back("cloud"); });
        events.daily_challenge_ready.connect([this](int64_t, const std::string&) { log.push_back("daily"); });
    }

    // Nothing listens on port 1 of the loopback: every connection is refused.
    void SetUp() override {
        online.host = "127.0.0.1";
        online.port = 1;
        online.scheme = "http";
        online.set_user_dir(folder.user());
    }

    // Hands answers to the task until it ends (at most 10 s).
    template <class T>
    T finished(Task<T>& t) {
        // The second check of done() saves a sleep when the pump has just ended the task.
        for (int i = 0; i < 10000 && !t.done(); ++i) {
            online.pump();
            if (!t.done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(t.done());
        // A task that ran out of time has no result to read, so a default value is returned. For a
        // bool that is false, which many tests expect anyway; the check above is what tells a
        // timeout from a real refusal.
        return t.done() ? *t.result() : T{};
    }

    test::TestFolder folder{"fw_online"};
    Events events;
    std::time_t now = LATE_EVENING;
    // The function reads the member at each call, so assigning a new time later in a test changes
    // the date the service sees.
    Online online{events, [this] { return now; }};
    std::vector<std::string> log;
};

TEST_F(OnlineTest, StartsOfflineOutsideAnyRoom) {
    // A second object is needed to see the default port and scheme, because SetUp has already
    // overwritten them on the fixture's own.
    Online fresh(events);
    EXPECT_EQ(fresh.port, 8444);
    EXPECT_EQ(fresh.scheme, "https");
    EXPECT_EQ(online.state(), Online::State::OFFLINE);
    EXPECT_FALSE(online.is_online());
    EXPECT_FALSE(online.is_host());
    // Outside a room the local peer id is 1 although is_host() is false, so the id alone does not
    // tell whether this side hosts.
    EXPECT_EQ(online.local_peer_id(), 1);
    EXPECT_TRUE(online.peers().empty());
    EXPECT_TRUE(online.room_id().empty());
    EXPECT_EQ(online.server_key, "e7a04d2f6b18c3e9a5f0d7b2c46e1a83");
}

TEST_F(OnlineTest, SignInFailsAndAnnouncesOffline) {
    auto t = online.login_guest();
    EXPECT_FALSE(finished(t));
    // The state is back to offline before auth_done fires, so a listener of auth_done already sees
    // the final state. The user part after the last colon is empty on failure.
    EXPECT_EQ(log, (std::vector<std::string>{"state:connecting", "state:offline", "auth:false:"}));
    EXPECT_FALSE(online.has_session());
    EXPECT_TRUE(online.user_id.empty());
}

TEST_F(OnlineTest, CallsAndListingsGiveTheirEmptyAnswers) {
    auto quiet = online._rpc("remote_config");
    EXPECT_FALSE(finished(quiet).has_value());
    auto loud = online._rpc("submit_score", Var::dict({{"board", "best"}}));
    EXPECT_FALSE(finished(loud).has_value());

    auto start = online.daily_start();
    EXPECT_FALSE(finished(start).has_value());
    auto weekly = online.get_weekly_config();
    Var w = finished(weekly);
    // The weekly settings come back as an empty dictionary, not as a missing value, so a caller
    // can look up keys without checking first.
    EXPECT_TRUE(w.is_dict());
    EXPECT_TRUE(w.empty());

    auto score = online.submit_score("best_run", 1200, Var::dict({{"hero", "fox"}}));
    EXPECT_FALSE(finished(score));
    auto board = online.fetch_leaderboard("friends:best_run", 100);
    EXPECT_TRUE(finished(board).is_array());
    auto friends = online.fetch_friends();
    EXPECT_TRUE(finished(friends).empty());
    auto push = online.cloud_push();
    EXPECT_FALSE(finished(push));
    auto pull = online.cloud_pull();
    EXPECT_FALSE(finished(pull));

    // Each of the nine calls tried to sign in once (and failed: nothing
    // listens); none got as far as announcing a listing or a cloud sync.
    for (const auto& entry : log) {
        // rfind with position 0 is a prefix test. Any state entry passes, but a "board", "cloud"
        // or "daily" entry fails the test and is printed.
        EXPECT_TRUE(entry.rfind("state:", 0) == 0 || entry == "auth:false:") << entry;
    }
    // Two raw calls, the daily start, the weekly settings, the score, the leaderboard, the
    // friends, the push and the pull make nine. The exact count shows that one failed sign-in does
    // not stop the next call from trying again.
    EXPECT_EQ(std::count(log.begin(), log.end(), "auth:false:"), 9);
}

TEST_F(OnlineTest, OfflineDailySeedIsTheSharedSeedOfTheUtcDate) {
    auto a = online.get_daily_seed();
    Var first = finished(a);
    EXPECT_EQ(first.get("seed").as_int(), daily_seed(LATE_EVENING));
    // The seed is pinned twice: through the shared helper above, and here through the hashed text
    // itself, so a change to the prefix or the date format shows up even if helper and service
    // change together.
    EXPECT_EQ(first.get("seed").as_int(), text_seed_hash("fernwhisk-2024-03-09"));
    EXPECT_EQ(first.get("day").as_string(), "2024-03-09");
    EXPECT_TRUE(first.get("offline").as_bool());

    // The same object is asked again after midnight, so a seed kept from the first call would be
    // caught here.
    now = NEXT_DAY;
    auto b = online.get_daily_seed();
    Var second = finished(b);
    EXPECT_EQ(second.get("day").as_string(), "2024-03-10");
    EXPECT_EQ(second.get("seed").as_int(), daily_seed(NEXT_DAY));
    EXPECT_NE(second.get("seed"), first.get("seed"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "daily"), 0) << "an offline seed is not announced";
}

TEST_F(OnlineTest, ServerSettingsFromTheEnvironment) {
    struct Case {
        const char* server;
        const char* host;
        int port;
        const char* scheme;
    };
    // The form is host:port:scheme, and a part that cannot be used falls back by itself. In
    // "box:0:http" the port becomes 8444 while http is kept, and 65536 is one past the largest
    // port.
    const Case cases[] = {
        {"play.example.org", "play.example.org", 8444, "https"},
        {"10.0.0.5:7350:http", "10.0.0.5", 7350, "http"},
        {"box:notaport", "box", 8444, "https"},
        {"box:7000:gopher", "box", 7000, "https"},
        {"box:0:http", "box", 8444, "http"},
        {"box:65536", "box", 8444, "https"},
        {"box:-5", "box", 8444, "https"},
        {"box::http", "box", 8444, "http"},
    };
    for (const auto& c : cases) {
        // A new object for each case keeps the port or scheme of the case before from passing as a
        // default.
        Online o(events);
        o.configure([&](std::string_view name) { return name == "FERNWHISK_SERVER" ? std::string(c.server) : ""; });
        EXPECT_EQ(o.host, c.host) << c.server;
        EXPECT_EQ(o.port, c.port) << c.server;
        EXPECT_EQ(o.scheme, c.scheme) << c.server;
        EXPECT_EQ(o.server_key, Online::DEFAULT_SERVER_KEY);
    }

    Online keyed(events);
    keyed.configure([](std::string_view name) { return name == "FERNWHISK_SERVER_KEY" ? "0123abcd" : ""; });
    EXPECT_EQ(keyed.server_key, "0123abcd");
}

TEST_F(OnlineTest, StartUpSignInFollowsTheAutologinVariables) {
    struct Case {
        // The std::less<> comparator lets find() take the string_view name directly, without
        // building a string.
        std::map<std::string, std::string, std::less<>> env;
        bool headless;
        bool signs_in;
    };
    // With no variables a normal start signs in and a headless one does not. FERNWHISK_AUTOLOGIN
    // makes a headless start sign in, and FERNWHISK_NO_AUTOLOGIN wins when both are set.
    const Case cases[] = {
        {{}, false, true},
        {{}, true, false},
        {{{"FERNWHISK_AUTOLOGIN", "1"}}, true, true},
        {{{"FERNWHISK_NO_AUTOLOGIN", "1"}}, false, false},
        {{{"FERNWHISK_NO_AUTOLOGIN", "1"}, {"FERNWHISK_AUTOLOGIN", "1"}}, true, false},
    };
    for (const auto& c : cases) {
        Events ev;
        int auths = 0;
        ev.auth_done.connect([&](bool, const std::string&) { ++auths; });
        SceneTree tree;
        Online o(ev);
        o.configure([&](std::string_view name) {
            auto it = c.env.find(name);
            // The server name is answered here for every case, so the sign-in goes to the refusing
            // port and the table lists just the variables under test.
            if (name == "FERNWHISK_SERVER") return std::string("127.0.0.1:1:http");
            return it == c.env.end() ? std::string() : it->second;
        });
        o.set_user_dir(folder.user());
        o.start(tree, c.headless);
        EXPECT_EQ(auths, 0) << "the sign-in waits for the end of the frame";
        tree.frame(0.016, 0.016);
        // The refused connection's answer comes back through the frames.
        for (int i = 0; c.signs_in && i < 2000 && auths == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            tree.frame(0.016, 0.016);
        }
        // An absent sign-in has no signal to wait for, so twenty more frames, 0.32 s of game time,
        // give an unwanted one the chance to show.
        if (!c.signs_in)
            for (int i = 0; i < 20; ++i) tree.frame(0.016, 0.016);
        EXPECT_EQ(auths, c.signs_in ? 1 : 0) << "headless=" << c.headless << " vars=" << c.env.size();
    }
}

TEST_F(OnlineTest, OnlyTheStartUpSignInCountsAsUnasked) {
    SceneTree tree;
    std::vector<bool> unasked;
    // The flag is read inside the handler because it holds only during the start-up sign-in; the
    // check after the loop finds it false again.
    events.auth_done.connect([&](bool, const std::string&) { unasked.push_back(online.signing_in_unasked()); });
    online.configure([](std::string_view) { return std::string(); });
    online.start(tree, false);
    tree.frame(0.016, 0.016);
    // The refused connection's answer comes back through the frames.
    for (int i = 0; i < 2000 && unasked.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tree.frame(0.016, 0.016);
    }
    EXPECT_FALSE(online.signing_in_unasked());
    // Anyone's later sign-in (a service that needs a session, a Retry) was asked for.
    Task<bool> again = online.login_guest();
    EXPECT_FALSE(finished(again));
    Task<bool> call = online._ensure();
    EXPECT_FALSE(finished(call));
    // In order: the start-up sign-in, login_guest(), and _ensure(), which signs in because there
    // is still no session.
    EXPECT_EQ(unasked, (std::vector<bool>{true, false, false}));
}

TEST_F(OnlineTest, TheFramesOfAPausedGameDriveTheSignInsOfItsOwn) {
    SceneTree tree;
    int attempts = 0;
    events.online_state_changed.connect([&attempts](const std::string& s) { attempts += s == "connecting"; });
    online.configure([](std::string_view n) { return n == "FERNWHISK_SERVER" ? "127.0.0.1:1:http" : std::string(); });
    online.start(tree, false);
    tree.set_pause(true);
    auto run = [&](double seconds) {
        for (double t = 0.0; t < seconds; t += 0.1) {
            tree.frame(0.1, 0.1);
            // Let the refused connection's answer come back.
            for (int i = 0; i < 2000 && online.state() == Online::State::CONNECTING; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // A frame of zero length delivers the answer without moving game time on, so a
                // slow refusal does not eat into the 5 s before the next try.
                tree.frame(0.0, 0.0);
            }
        }
    };
    run(0.2);
    EXPECT_EQ(attempts, 1) << "the start-up sign-in";
    // About 4.7 s of game time have passed after this run, still short of the retry; the next run
    // takes it to about 5.7 s.
    run(4.5);
    EXPECT_EQ(attempts, 1);
    run(1.0);
    EXPECT_EQ(attempts, 2) << "signed in again 5 s after the failure";
}

TEST_F(OnlineTest, AnalyticsQueueKeepsTheNewestAndWaitsForASession) {
    Var batch = Var::array();
    for (int i = 0; i < 600; ++i) batch.push_back(Var::dict({{"name", "run_end"}, {"i", i}}));
    online.log_events(batch);
    // This is a live reference to the queue, so the checks after the second log_events() see the
    // new contents without asking again.
    const auto& queue = online.queued_events();
    ASSERT_EQ(queue.size(), Online::EVENT_QUEUE_MAX);
    // Of 600 events numbered 0 to 599 the last 500 stay, so the front is 100: the oldest are the
    // ones given up.
    EXPECT_EQ(queue.front().get("i").as_int(), 100);
    EXPECT_EQ(queue.back().get("i").as_int(), 599);

    // A flush without a session sends nothing and never signs in by itself.
    online.process(31.0);
    // A single dictionary is queued as one event. The queue is full, so it pushes out number 100
    // and leaves 101 in front.
    online.log_events(Var::dict({{"name", "run_start"}}));
    EXPECT_EQ(queue.size(), Online::EVENT_QUEUE_MAX);
    EXPECT_EQ(queue.back().get("name").as_string(), "run_start");
    EXPECT_EQ(queue.front().get("i").as_int(), 101);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace fw
