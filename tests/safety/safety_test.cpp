/*
 * Checks the block list, reports and co-op peers of Safety against scripted answers instead of a
 * server. A test queues an answer, makes the call, then compares the payload sent, the list in
 * memory, the cache file and the announced counts. The rule running through the list tests is that
 * the server's answer replaces the whole list, while a failed or malformed answer changes nothing.
 * Sign-in, run start and a joining peer arrive as events, so start() must have run before they are
 * emitted.
 */
#include "safety/safety.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "contracts/events.hpp"
#include "support/scripted_calls.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

// Builds the server's answer to a block call. A null name leaves the key out, which lets a test
// send an entry without one.
Var users(std::initializer_list<std::pair<const char*, const char*>> list) {
    Var arr = Var::array();
    for (const auto& [id, name] : list) {
        Var u = Var::dict({{"user_id", id}});
        if (name) u["name"] = name;
        arr.push_back(u);
    }
    return Var::dict({{"users", arr}});
}

class SafetyTest : public ::testing::Test {
protected:
    // Calling this again over the same folder acts as a restart: memory is new, the cache file
    // stays. The hooks read `me` and `roster` when called, so a test can change the roster
    // afterwards.
    void make(bool start = true) {
        Safety::Hooks hooks;
        hooks.own_id = [this] { return me; };
        hooks.roster = [this] { return roster; };
        safety = std::make_unique<Safety>(events, calls, Files(folder.root(), folder.user()), hooks);
        if (start) safety->start();
    }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // a following make() reads it complete.
    void write_cache(const std::string& text) { std::ofstream(folder.user() / Safety::CACHE_FILE) << text; }
    std::optional<Var> cache() const {
        std::ifstream in(folder.user() / Safety::CACHE_FILE);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return Var::parse(text);
    }
    // Does not wait: a task that is unfinished or has no result counts as false. This works
    // because the scripted calls answer at once.
    bool run(Task<bool> t) { return t.done() && t.result() && *t.result(); }

    test::TestFolder folder{"fw_safety"};
    Events events;
    test::ScriptedCalls calls;
    std::string me = "me";
    std::vector<Safety::Member> roster;
    std::unique_ptr<Safety> safety;
};

TEST_F(SafetyTest, CacheIsReadAtStartAndOnlyAnObjectCounts) {
    // A name that is not text still blocks the player, shown as "?", but an empty id is dropped,
    // so two of the three entries remain.
    write_cache(R"({"u1": "Ann", "u2": 5, "": "nobody"})");
    make();
    EXPECT_TRUE(safety->is_blocked("u1"));
    EXPECT_TRUE(safety->is_blocked("u2"));
    EXPECT_EQ(safety->blocked().get("u2").as_string(), "?");
    EXPECT_FALSE(safety->is_blocked(""));
    EXPECT_EQ(safety->blocked().size(), 2u);

    for (const char* bad : {R"(["u1"])", "not json", "7", ""}) {
        write_cache(bad);
        make();
        EXPECT_TRUE(safety->blocked().empty()) << bad;
    }
}

TEST_F(SafetyTest, AcceptedListIsExactlyTheServersAndIsCachedAndAnnounced) {
    write_cache(R"({"old": "Old"})");
    make();
    std::vector<int64_t> counts;
    Connection c = events.social_updated.connect([&](const std::string& kind, const Var& data) {
        // The -1 makes an announcement without a count show up as a wrong number instead of
        // passing as 0.
        if (kind == "blocked") counts.push_back(data.get("count").as_int(-1));
    });
    // The server dropped "old" and added two; a missing name becomes "?".
    calls.answer("block_add", users({{"u1", "Ann"}, {"u2", nullptr}}));
    EXPECT_TRUE(run(safety->block("u1", "Ann")));
    ASSERT_EQ(calls.calls.size(), 1u);
    // The caller's name is sent along, but the list below is taken from the answer.
    EXPECT_EQ(calls.calls[0].payload, Var::dict({{"user_id", "u1"}, {"name", "Ann"}}));
    EXPECT_FALSE(safety->is_blocked("old"));
    EXPECT_EQ(safety->blocked(), Var::dict({{"u1", "Ann"}, {"u2", "?"}}));
    EXPECT_EQ(cache(), std::optional<Var>(safety->blocked()));
    EXPECT_EQ(counts, std::vector<int64_t>{2});

    // A restart reads what was accepted.
    make();
    EXPECT_TRUE(safety->is_blocked("u2"));

    // Failed or malformed answers leave the list and the cache alone.
    calls.fail("block_remove");
    calls.answer("block_remove", Var::dict({{"ok", true}}));
    calls.answer("block_remove", Var::dict({{"users", "u1"}}));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(run(safety->unblock("u1"))) << i;
    EXPECT_TRUE(safety->is_blocked("u1"));
    // Still the one entry from the block: a refused answer announces nothing.
    EXPECT_EQ(counts, std::vector<int64_t>{2});

    calls.answer("block_remove", users({{"u2", "Bo"}}));
    EXPECT_TRUE(run(safety->unblock("u1")));
    EXPECT_EQ(safety->blocked(), Var::dict({{"u2", "Bo"}}));
    EXPECT_EQ(counts, (std::vector<int64_t>{2, 1}));
}

TEST_F(SafetyTest, BlockRefusesEmptyAndOwnIdWithoutACall) {
    make();
    // Both are refused before anything is sent, so no answer is queued for them.
    EXPECT_FALSE(run(safety->block("", "X")));
    EXPECT_FALSE(run(safety->block("me", "Me")));
    EXPECT_TRUE(calls.calls.empty());
}

TEST_F(SafetyTest, SignInRefreshesTheList) {
    make();
    calls.answer("block_list", users({{"u9", "Zed"}}));
    // A failed sign-in must not ask for the list. The answer queued above stays unused until the
    // good one.
    events.auth_done.emit(false, "");
    EXPECT_EQ(calls.count("block_list"), 0u);
    events.auth_done.emit(true, "me");
    EXPECT_EQ(calls.count("block_list"), 1u);
    EXPECT_TRUE(safety->is_blocked("u9"));
}

TEST_F(SafetyTest, ReportSendsTheTargetAndExtrasWithoutReplacingThem) {
    make();
    // The answer says the report was not taken, yet report() below gives true: it tells that the
    // call was answered. The failed call at the end gives false.
    calls.answer("report_submit", Var::dict({{"ok", false}, {"reason", "rate limited"}}));
    // "kind" and "target_id" clash with the report's own keys. The payload must keep "clan" and
    // "u1" and add just the two clan keys.
    Var extra = Var::dict({{"clan_id", "c1"}, {"clan_name", "Moss"}, {"kind", "emote"}, {"target_id", "x"}});
    EXPECT_TRUE(run(safety->report("u1", "Ann", "clan", "hate", "clan", extra)));
    ASSERT_EQ(calls.calls.size(), 1u);
    EXPECT_EQ(calls.calls[0].id, "report_submit");
    EXPECT_EQ(calls.calls[0].payload, Var::dict({{"target_id", "u1"},
                                                 {"target_name", "Ann"},
                                                 {"kind", "clan"},
                                                 {"reason", "hate"},
                                                 {"context", "clan"},
                                                 {"clan_id", "c1"},
                                                 {"clan_name", "Moss"}}));
    calls.fail("report_submit");
    EXPECT_FALSE(run(safety->report("u1", "Ann", "name", "spam", "profile")));
}

TEST_F(SafetyTest, FilterDropsOnlyRecordsNamingABlockedPlayer) {
    make();
    calls.answer("block_list", users({{"u1", "Ann"}}));
    ASSERT_TRUE(run(safety->refresh()));
    // Six rows, of which the first names u1 under "user_id" and the last under "peer". Rows
    // without the key, plain text and numbers must pass, even the text "u1".
    Var rows = Var::array({Var::dict({{"user_id", "u1"}, {"n", 1}}), Var::dict({{"user_id", "u2"}, {"n", 2}}),
                           Var::dict({{"n", 3}}), Var("u1"), Var(4), Var::dict({{"peer", "u1"}, {"n", 5}})});
    const Var by_user = safety->filter(rows);
    // Just the first row goes, so the others move up by one and the text "u1" lands at index 2.
    ASSERT_EQ(by_user.size(), 5u);
    EXPECT_EQ(by_user.at(0).get("n").as_int(), 2);
    EXPECT_EQ(by_user.at(2), Var("u1"));
    const Var by_peer = safety->filter(rows, "peer");
    // With "peer" as the key the last row goes instead, and the row whose user_id is u1 stays.
    ASSERT_EQ(by_peer.size(), 5u);
    EXPECT_EQ(by_peer.at(0).get("n").as_int(), 1);
    EXPECT_EQ(by_peer.at(4), Var(4));
}

TEST_F(SafetyTest, CoopPeersComeFromTheRosterPerRun) {
    make();
    // The player's own entry and the one without an id are left out. An empty name becomes
    // "Player".
    roster = {{"me", "Me"}, {"u1", "Ann"}, {"", "Ghost"}, {"u2", ""}};
    events.run_started.emit("hedgehog", "coop", 1);
    EXPECT_EQ(safety->coop_peers(), Var::dict({{"u1", "Ann"}, {"u2", "Player"}}));

    // A joining peer adds without clearing.
    roster = {{"me", "Me"}, {"u3", "Cy"}};
    events.peer_joined.emit(4, "Cy");
    EXPECT_EQ(safety->coop_peers(), Var::dict({{"u1", "Ann"}, {"u2", "Player"}, {"u3", "Cy"}}));

    // A solo run still starts from nothing.
    roster.clear();
    events.run_started.emit("hedgehog", "solo", 2);
    EXPECT_TRUE(safety->coop_peers().empty());
}

}  // namespace
}  // namespace fw
