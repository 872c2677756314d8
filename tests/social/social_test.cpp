// The social service without a server: run reports and their queue, co-op
// invites and friend changes as the socket hands them in, and room emotes.

#include "social/social.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/net.hpp"
#include "core/save.hpp"
#include "meta/meta.hpp"
#include "online/memory_room.hpp"
#include "online/online.hpp"
#include "online/remote_calls.hpp"
#include "safety/safety.hpp"
#include "support/test_folder.hpp"

namespace fw {

// Passes a notification to on_notification as if the socket had delivered it. It sits in fw,
// outside the unnamed namespace, where a friend declaration in Social can name it.
struct SocialProbe {
    static void notify(Social& s, int64_t code, const Var& content) { s.on_notification(code, content); }
};

namespace {

// Runs a real Social on real files in a test folder, with an Online that cannot reach its server.
// Later members refer to earlier ones, and social comes last, so it is the first to go; keep new
// members in order of dependence.
class SocialTest : public ::testing::Test {
protected:
    SocialTest() {
        // A server nobody answers on: every call fails at once.
        online.configure([](std::string_view n) { return n == "FERNWHISK_SERVER" ? "127.0.0.1:1:http" : ""; });
        online.set_user_dir(folder.user());
        // Comes last, so that start() finds the server address and the user folder already set.
        make();
    }
    ~SocialTest() override { social.reset(); }
    // Replaces the running Social by a new one on the same folder, which is how a test plays a
    // restart: the new one reads back the queue the old one saved. Hooks the caller leaves empty
    // get defaults.
    void make(Social::Hooks hooks = {}) {
        // The old one goes before the new one is built. Plain assignment would build first, and
        // for a moment both would exist.
        social.reset();
        // Reads the member at call time, as the ticket hook does, so a test can change players or
        // ticket without calling make() again.
        if (!hooks.players) hooks.players = [this] { return players; };
        if (!hooks.run_weapons) hooks.run_weapons = [] { return Var::array({"acorn", "pollen"}); };
        if (!hooks.version) hooks.version = [] { return std::string("1.2.3"); };
        if (!hooks.daily_ticket) hooks.daily_ticket = [this] { return ticket; };
        social = std::make_unique<Social>(events, online, safety, meta, files, hooks);
        social->start();
    }
    // Drives a task to its end by pumping online on this thread, for ten seconds at most. A task
    // that never ends fails the test and yields an empty T instead of hanging the run.
    template <class T>
    T finish(Task<T> t) {
        // A steady clock, so a change of the system time cannot shorten or stretch the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!t.done() && std::chrono::steady_clock::now() < deadline) {
            online.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(t.done());
        // The result is read only from a finished task.
        return t.done() ? *t.result() : T{};
    }
    void finish(Task<void> t) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!t.done() && std::chrono::steady_clock::now() < deadline) {
            online.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(t.done());
    }
    // For work started by an event, where the test holds no task to wait on. It pumps while a
    // connection attempt is under way, for at most ten seconds, and then a few rounds more.
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && online.state() == Online::State::CONNECTING) {
            online.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // What follows the failed attempt has no state to watch here, so it gets a fixed number of
        // rounds. They run even when nothing was connecting.
        for (int i = 0; i < 20; ++i) online.pump();
    }
    // Looks at the file and not at the queue in memory. An absent or unreadable file gives a
    // default Var, so tests ask is_array() to tell that from an emptied queue.
    Var pending_file() const {
        auto text = files.read_user(Social::PENDING_PATH);
        auto parsed = text ? Var::parse(*text) : std::nullopt;
        return parsed ? *parsed : Var();
    }

    test::TestFolder folder{"fw_social"};
    Files files{folder.root(), folder.user()};
    Events events;
    Online online{events};
    OnlineCalls calls{online};
    Safety safety{events, calls, files, {}};
    Data data{files};
    Save save{events, files, [] { return int64_t{1'800'000'000}; }};
    Meta meta{events, data, save};
    int64_t players = 1;
    Var ticket = Var::dict();
    std::unique_ptr<Social> social;
};

TEST_F(SocialTest, AReportIsBuiltFromTheRunResult) {
    struct Case {
        const char* name;
        Var result;
        Var want;  // the keys that matter here
    };
    // The times are cut, not rounded: 61.9 becomes 61, and the 5.0 under time is ignored. win
    // false beats won true. 754.9 s of rush gives 754 seconds and 754900 ms. An empty result still
    // gets the listed defaults, with stage 1 and not 0.
    const Case cases[] = {
        {"defaults", Var::dict(),
         Var::dict({{"kills", 0},
                    {"seeds", 0},
                    {"score", 0},
                    {"seconds", 0},
                    {"mode", "solo"},
                    {"map", ""},
                    {"hero", ""},
                    {"heat", 0},
                    {"stage", 1},
                    {"won", false}})},
        {"time_s before time, win before won",
         Var::dict({{"time_s", 61.9}, {"time", 5.0}, {"win", false}, {"won", true}, {"kills", 12.0}}),
         Var::dict({{"seconds", 61}, {"won", false}, {"kills", 12}})},
        {"rush goes as boss_rush with its milliseconds", Var::dict({{"mode", "rush"}, {"time", 754.9}, {"won", true}}),
         Var::dict({{"mode", "boss_rush"}, {"seconds", 754}, {"rush_ms", 754900}, {"won", true}})},
    };
    for (const Case& c : cases) {
        Var r = social->build_report(c.result);
        // Only the listed keys are compared, so a report may hold more.
        for (const auto& [key, value] : c.want.as_dict()) EXPECT_EQ(r.get(key), value) << c.name << ": " << key;
        EXPECT_EQ(r.get("v"), Var("1.2.3")) << c.name;
        EXPECT_EQ(r.get("players"), Var(1)) << c.name;
        // rush_ms belongs to the mode as sent, boss_rush, and must be absent in the others.
        EXPECT_EQ(r.has("rush_ms"), r.get("mode") == Var("boss_rush")) << c.name;
        EXPECT_FALSE(r.has("daily_token")) << c.name;
    }
    players = 0;  // never fewer than one
    EXPECT_EQ(social->build_report(Var::dict()).get("players"), Var(1));
    players = 3;
    EXPECT_EQ(social->build_report(Var::dict()).get("players"), Var(3));

    // The ranked ticket rides along in a daily run only.
    ticket = Var::dict({{"daily_token", "tok"}, {"daily_day", "2027-01-01"}, {"seed", 77}});
    Var daily = social->build_report(Var::dict({{"mode", "daily"}}));
    EXPECT_EQ(daily.get("daily_token"), Var("tok"));
    EXPECT_EQ(daily.get("daily_day"), Var("2027-01-01"));
    EXPECT_EQ(daily.get("seed"), Var(77));
    // The ticket is still set at this point; the mode alone keeps it out.
    EXPECT_FALSE(social->build_report(Var::dict({{"mode", "solo"}})).has("daily_token"));
}

TEST_F(SocialTest, FailedReportsStayQueuedInOrderAndTheFileKeepsTheNewest20) {
    // Five more than the file keeps. Settling after each one lets its failed attempt end before
    // the next run is reported.
    for (int i = 1; i <= 25; ++i) {
        events.run_ended.emit(Var::dict({{"score", i}, {"time", 60.0}, {"map", "meadow"}}));
        settle();
    }
    ASSERT_EQ(social->pending().size(), 25u);
    // The limit of 20 applies to the file only: in memory all 25 are kept, oldest first.
    for (size_t i = 0; i < 25; ++i) EXPECT_EQ(social->pending().at(i).get("score"), Var(int64_t(i) + 1));
    // The weapons were not in the emitted result; they come from the run_weapons hook.
    EXPECT_EQ(social->last_result.get("weapons"), Var::array({"acorn", "pollen"}));
    EXPECT_EQ(social->last_result.get("score"), Var(25));

    Var file = pending_file();
    ASSERT_TRUE(file.is_array());
    ASSERT_EQ(file.size(), 20u);
    // 25 - 20 = 5, so scores 1 to 5 are left out and 6 comes first.
    EXPECT_EQ(file.at(0).get("score"), Var(6));
    EXPECT_EQ(file.at(19).get("score"), Var(25));

    // Another flush with the server still away changes nothing.
    finish(social->flush());
    EXPECT_EQ(social->pending().size(), 25u);
    EXPECT_EQ(social->pending().at(0).get("score"), Var(1));

    // The next start reads the newest 20 back.
    make();
    ASSERT_EQ(social->pending().size(), 20u);
    EXPECT_EQ(social->pending().at(0).get("score"), Var(6));

    // Offline at a switch to another account: the old account's reports are
    // dropped, in memory and in the file, never to go out as the new one's.
    finish(social->settle_for_switch());
    EXPECT_TRUE(social->pending().empty());
    // The file is written as an empty array, not left unreadable or absent.
    EXPECT_TRUE(pending_file().is_array());
    EXPECT_TRUE(pending_file().empty());
}

TEST_F(SocialTest, TheQuietPathsSignInIsNotOneThePlayerAskedFor) {
    // The retry dialog is only for sign-ins the player asked for.
    std::vector<bool> unasked;
    // Declared after the vector the handler writes to, so it is destroyed first.
    Object anchor;
    events.auth_done.connect(&anchor, [&](bool ok, const std::string&) {
        // The flag has to be read inside the handler: once the task is over it is false again, as
        // the last check shows.
        if (!ok) unasked.push_back(online.signing_in_unasked());
    });
    EXPECT_EQ(finish(social->invite_code()), "");
    EXPECT_EQ(unasked, std::vector<bool>{true});
    EXPECT_FALSE(online.signing_in_unasked());
}

TEST_F(SocialTest, AnUnreadablePendingFileStartsAnEmptyQueue) {
    // An object instead of an array, plain text, and an array with mixed entries.
    for (const char* body : {"{\"score\": 1}", "not json", "[1, \"two\", {\"score\": 3}]"}) {
        ASSERT_TRUE(files.write_user(Social::PENDING_PATH, body));
        make();
        // In the array only the object is a report, so 1 and "two" are skipped and one entry
        // stays. The other two bodies leave nothing.
        const size_t want = std::string_view(body).front() == '[' ? 1u : 0u;
        EXPECT_EQ(social->pending().size(), want) << body;
    }
}

TEST_F(SocialTest, InvitesKeepOneEntryPerRoomAndSenderAndDropBlockedSenders) {
    // From here on u-bad is blocked. The filter goes by the sender's id, not by the name shown.
    ASSERT_TRUE(safety.accept_list(Var::dict({{"users", Var::array({Var::dict({{"user_id", "u-bad"}})})}})));
    std::vector<std::pair<std::string, std::string>> heard;
    Object anchor;
    events.coop_invite_received.connect(
        &anchor, [&](const std::string& code, const std::string& from) { heard.emplace_back(code, from); });
    auto invite = [](const char* code, const char* from, const char* id) {
        return Var::dict({{"code", code}, {"from", from}, {"from_id", id}});
    };
    SocialProbe::notify(*social, 102, invite("ROOM1", "Ann", "u-ann"));
    SocialProbe::notify(*social, 102, invite("ROOM2", "Bo", "u-bo"));
    SocialProbe::notify(*social, 102, invite("ROOM1", "Ann", "u-ann"));   // sent again: moves to the end
    SocialProbe::notify(*social, 102, invite("ROOM3", "Mean", "u-bad"));  // blocked: dropped
    SocialProbe::notify(*social, 102, Var("ROOM4"));                      // not an object
    SocialProbe::notify(*social, 103, invite("ROOM5", "Cy", "u-cy"));     // not an invite
    // Rooms 1 and 2 came in, then room 1 again. The repeat replaces its earlier entry, which
    // leaves 2, 1.
    ASSERT_EQ(social->invites.size(), 2u);
    EXPECT_EQ(social->invites.at(0).get("code"), Var("ROOM2"));
    EXPECT_EQ(social->invites.at(1).get("code"), Var("ROOM1"));
    EXPECT_EQ(social->invites.at(1).get("from"), Var("Ann"));
    // The repeat is announced too, while the blocked sender and the two notifications that are no
    // invites stay unheard.
    EXPECT_EQ(heard.size(), 3u);

    // Same sender, but a different room each time, so none of these replaces another and the limit
    // has to drop the oldest.
    for (int i = 0; i < 30; ++i)
        SocialProbe::notify(*social, 102, invite(("R" + std::to_string(i)).c_str(), "Ann", "u-ann"));
    ASSERT_EQ(social->invites.size(), Social::INVITES_MAX);
    EXPECT_EQ(social->invites.at(Social::INVITES_MAX - 1).get("code"), Var("R29"));
    // R10 to R29 are 20 entries: this line holds only while INVITES_MAX is 20, unlike the two
    // before it.
    EXPECT_EQ(social->invites.at(0).get("code"), Var("R10"));
}

TEST_F(SocialTest, AFriendsChangeIsAnnounced) {
    std::vector<Var> heard;
    Object anchor;
    events.social_updated.connect(&anchor, [&](const std::string& kind, const Var& body) {
        if (kind == "friends") heard.push_back(body);
    });
    SocialProbe::notify(*social, 101, Var::dict({{"user_id", "u-ann"}, {"change", "added"}}));
    // A body that is not an object is dropped without an announcement.
    SocialProbe::notify(*social, 101, Var("nope"));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].get("change"), Var("added"));
}

TEST_F(SocialTest, RoomEmotesGoToTheRoomAndComeFromUnblockedPeers) {
    ASSERT_TRUE(safety.accept_list(Var::dict({{"users", Var::array({Var::dict({{"user_id", "u-bad"}})})}})));
    std::vector<std::tuple<int64_t, std::string, std::string>> heard;
    Object anchor;
    events.room_emote_received.connect(&anchor, [&](int64_t peer, const std::string& name, const std::string& e) {
        heard.emplace_back(peer, name, e);
    });
    // Out of a room and without a clan channel nothing can be sent.
    EXPECT_FALSE(finish(social->send_emote("wave")));
    EXPECT_FALSE(finish(social->send_emote("dance")));
    EXPECT_FALSE(finish(social->send_clan_emote("dance")));

    // Joins two Online objects in one process. The second has its own Events, so what it hears
    // does not mix with the first one's.
    MemoryRoom room;
    Events other_events;
    Online other(other_events);
    std::vector<std::string> other_heard;
    other_events.net_event_received.connect(&anchor, [&](int64_t op, const Var& body, int64_t) {
        if (op == NetOp::CHAT) other_heard.push_back(body.get("emote").as_string());
    });
    // Peer 3 has no name and peer 4 is the blocked user, for the incoming emotes below.
    const std::map<int64_t, Online::Peer> roster = {
        {1, {"Me", "u-me"}}, {2, {"Pal", "u-pal"}}, {3, {"", "u-x"}}, {4, {"Mean", "u-bad"}}};
    online.display_name = "Me";
    online.attach_room(room.endpoint(1), "room");
    online.set_roster(1, true, roster);
    other.attach_room(room.endpoint(2), "room");
    other.set_roster(2, false, roster);

    // Refused even inside a room, so it is the emote itself that is not accepted.
    EXPECT_FALSE(finish(social->send_emote("dance")));
    EXPECT_TRUE(finish(social->send_emote("wave")));
    room.deliver();
    EXPECT_EQ(other_heard, std::vector<std::string>{"wave"});
    // The sender hears the emote as well, as peer 1 under the own name.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_tuple(int64_t{1}, std::string("Me"), std::string("wave")));

    heard.clear();
    // Emitted by hand as if these peers had sent them; the last argument is the peer, whose name
    // and id come from the roster.
    events.net_event_received.emit(NetOp::CHAT, Var::dict({{"emote", "heart"}}), 2);
    events.net_event_received.emit(NetOp::CHAT, Var::dict({{"emote", "gg"}}), 3);   // no name: "Player"
    events.net_event_received.emit(NetOp::CHAT, Var::dict({{"emote", "cry"}}), 4);  // blocked
    events.net_event_received.emit(NetOp::CHAT, Var::dict({{"emote", "dance"}}), 2);
    events.net_event_received.emit(NetOp::CHAT, Var::dict({{"text", "hi"}}), 2);
    // Two of five get through. The blocked peer, the unknown emote and the body without an emote
    // are dropped.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::make_tuple(int64_t{2}, std::string("Pal"), std::string("heart")));
    EXPECT_EQ(heard[1], std::make_tuple(int64_t{3}, std::string("Player"), std::string("gg")));
    // room is a local and dies before the fixture's online, so both ends let go of it first.
    online.detach_room();
    other.detach_room();
}

}  // namespace
}  // namespace fw
