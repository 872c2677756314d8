/*
 * Checks the records behind a player's profile card: the invented offline preview, the placeholder
 * and partial records, the summary of a save, and the fetch that chooses between a server answer
 * and its fallbacks. Most tests call the static ProfileData functions directly and compare fields.
 * The fetch test puts ScriptedAccount behind the services; its coroutines finish without waiting,
 * so run() can read a result at once with no pumping. Whether fetch asks the account depends on
 * the Online state, which that test switches by hand partway through.
 */
#include "social/ui/profile_data.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "meta/meta.hpp"
#include "online/account_info.hpp"
#include "online/online.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

// Answers "profile_get" with a fixed record and remembers the calls.
class ScriptedAccount : public AccountInfo {
public:
    Var answer = Var::dict();
    // One entry per call, the id and the requested user joined by a space, as in "profile_get
    // u_9", so one comparison checks both.
    std::vector<std::string> calls;
    Task<Var> info() override { co_return Var::dict(); }
    Task<Var> set_name(std::string) override { co_return Var::dict(); }
    Task<Var> call_rpc(std::string id, Var payload) override {
        calls.push_back(id + " " + payload.get("user_id").as_string());
        // A deep copy keeps changes made to the reply from reaching the scripted answer.
        co_return answer.deep_copy();
    }
};

// Member order matters: files needs the folder, data needs files and online needs events, so each
// is declared after what it is built from.
struct ProfileDataTest : ::testing::Test {
    test::TestFolder folder{"fw_profile_data"};
    Files files{FW_SOURCE_ROOT, folder.user()};
    Events events;
    Data data{files};
    Online online{events};
    ProfileServices services() {
        ProfileServices s;
        s.online = &online;
        s.data = &data;
        return s;
    }
    // Runs a task that never waits on anything outside (scripted answers).
    static Var run(Task<Var> t) {
        EXPECT_TRUE(t.done());
        // A task that ended without a value becomes an empty Var, so the caller's field checks
        // fail instead of the read.
        return t.result().value_or(Var());
    }
};

TEST_F(ProfileDataTest, OfflinePreviewIsTheSameForTheSamePlayerAndInRange) {
    const Var a = ProfileData::mock(services(), "u_42", "Bramble");
    EXPECT_EQ(a, ProfileData::mock(services(), "u_42", "Bramble"));
    // Only the id differs here, so the figures must depend on it and not just on the name.
    EXPECT_NE(a.get("stats"), ProfileData::mock(services(), "u_43", "Bramble").get("stats"));
    const Var& st = a.get("stats");
    const int64_t runs = st.get("runs").as_int();
    EXPECT_GE(runs, 5);
    EXPECT_LE(runs, 300);
    // Integer division rounds the limit down: 5 runs allow at most 1 win. The kill limits scale
    // the same way, 750 to 3000 for 5 runs.
    EXPECT_LE(st.get("wins").as_int(), runs / 3);
    EXPECT_GE(st.get("kills").as_int(), runs * 150);
    EXPECT_LE(st.get("kills").as_int(), runs * 600);
    EXPECT_GE(st.get("best_stage").as_int(), 1);
    EXPECT_LE(st.get("best_stage").as_int(), 5);
    EXPECT_EQ(a.get("source").as_string(), "mock");
    EXPECT_EQ(a.get("name").as_string(), "Bramble");
    EXPECT_EQ(ProfileData::mock(services(), "u_42", "").get("name").as_string(), "Player");
    EXPECT_EQ(a.get("hero"), a.get("favourite"));
    EXPECT_GE(a.get("best_rank").get("rank").as_int(), 1);
    EXPECT_LE(a.get("season").get("rank").as_int(), 500);
}

TEST_F(ProfileDataTest, ABoardHintSuppliesOnlyCosmeticsAndHero) {
    // The first four fields claim identity, origin and figures, which no record may take over; the
    // last four are the ones that must come through.
    const Var hint = Var::dict({{"mine", true},
                                {"source", "server"},
                                {"user_id", "someone_else"},
                                {"stats", Var::dict({{"runs", 99999}})},
                                {"frame", "frame_gold"},
                                {"title", "title_sprout"},
                                {"avatar", "avatar_fox"},
                                {"hero", "fox"}});
    const std::vector<Var> records = {ProfileData::mock(services(), "u_7", "B", hint),
                                      ProfileData::placeholder("B", hint), ProfileData::partial("u_7", "B", hint)};
    for (const Var& r : records) {
        // The default is true, so a record that merely lacks "mine" fails: it has to say false
        // itself.
        EXPECT_FALSE(r.get("mine").as_bool(true)) << r.dump();
        EXPECT_NE(r.get("source").as_string(), "server");
        EXPECT_NE(r.get("user_id").as_string(), "someone_else");
        EXPECT_NE(r.get("stats").get("runs").as_int(0), 99999);
        EXPECT_EQ(r.get("frame").as_string(), "frame_gold");
        EXPECT_EQ(r.get("title").as_string(), "title_sprout");
        EXPECT_EQ(r.get("avatar").as_string(), "avatar_fox");
        EXPECT_EQ(r.get("hero").as_string(), "fox");
    }
}

TEST_F(ProfileDataTest, LevelsFollowTheHeroCurve) {
    const int64_t n1 = Meta::hero_xp_needed(1);
    const int64_t n2 = Meta::hero_xp_needed(2);
    // The three numbers are the level, the experience gained within it and the amount that level
    // needs. Reaching n1 exactly moves to level 2 with 0 left over, while n1 - 1 stays at level 1.
    EXPECT_EQ(ProfileData::level(0), (std::array<int64_t, 3>{1, 0, n1}));
    EXPECT_EQ(ProfileData::level(n1 - 1), (std::array<int64_t, 3>{1, n1 - 1, n1}));
    EXPECT_EQ(ProfileData::level(n1), (std::array<int64_t, 3>{2, 0, n2}));
    // Negative experience counts as level 1, and a huge total stops at MAX_LEVEL.
    EXPECT_EQ(ProfileData::level(-50)[0], 1);
    EXPECT_EQ(ProfileData::level(int64_t{1} << 60)[0], ProfileData::MAX_LEVEL);
}

TEST_F(ProfileDataTest, NamesAreCheckedTrimmed) {
    struct Case {
        std::string name;
        const char* error;
    };
    // An empty error means the name is accepted. Length is counted in letters after trimming, so "
    // ab  " has two and fails. The control character's literal is split because a hex escape would
    // otherwise swallow the "bc" after it.
    const std::vector<Case> cases = {
        {"ab", "Name must be 3-20 characters"},
        {"  ab  ", "Name must be 3-20 characters"},
        {std::string(21, 'x'), "Name must be 3-20 characters"},
        {std::string("a\x01") + "bc", "Name has invalid characters"},
        {"Bram", ""},
        {"  Bramble  ", ""},
        {std::string(20, 'x'), ""},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", ""},  // three letters, six bytes
    };
    for (const Case& c : cases) EXPECT_EQ(ProfileData::name_error(c.name), c.error) << c.name;
}

TEST_F(ProfileDataTest, SummaryAndFavouriteHero) {
    // The data includes bad values on purpose: text for play_time, an empty hero and a bare 7 in
    // the history. Owl reaches two runs before fox does, so the tie is settled by who appears
    // first, not by who gets to the top count first.
    const Var profile = Var::parse(R"({
        "stats": {"runs": 12, "wins": 3, "kills": 400.7, "play_time": "x"},
        "hero_xp": {"fox": 100, "frog": 250},
        "achievements": {"first_blood": true, "boss_slayer": false},
        "selected_hero": "bunny",
        "cosmetics": {"equipped": {"frame": "frame_gold"}},
        "run_history": [{"hero": "fox"}, {"hero": "owl"}, {"hero": "owl"}, {"hero": "fox"}, {"hero": ""}, 7]
    })")
                            .value();
    const Var s = ProfileData::summarize(profile);
    // The summary carries every entry of STATS, including those the save lacks.
    EXPECT_EQ(s.get("stats").size(), ProfileData::STATS.size());
    EXPECT_EQ(s.get("stats").get("runs").as_int(), 12);
    EXPECT_EQ(s.get("stats").get("play_time").as_real(), 0.0);
    EXPECT_EQ(s.get("xp").as_int(), 350);
    EXPECT_EQ(s.get("achievements"), Var::array({Var("first_blood")}));
    EXPECT_EQ(s.get("hero").as_string(), "bunny");
    EXPECT_EQ(s.get("frame").as_string(), "frame_gold");
    EXPECT_EQ(s.get("title").as_string(), "");
    // Fox and owl tie on runs: the earlier one stays.
    EXPECT_EQ(s.get("favourite").as_string(), "fox");
    Var no_history = profile.deep_copy();
    no_history["run_history"] = Var::array();
    // Without history the hero with the most experience wins, frog's 250 over fox's 100. Next
    // comes the selected hero, as zero experience does not count, and finally "hedgehog".
    EXPECT_EQ(ProfileData::favourite(no_history), "frog");
    EXPECT_EQ(ProfileData::favourite(Var::dict()), "hedgehog");
    EXPECT_EQ(ProfileData::favourite(Var::dict({{"selected_hero", "owl"}, {"hero_xp", Var::dict({{"fox", 0}})}})),
              "owl");
}

TEST_F(ProfileDataTest, FetchOfAnotherPlayer) {
    ScriptedAccount account;
    ProfileServices s = services();
    s.account = &account;
    // Offline: the preview, without a call.
    EXPECT_EQ(run(ProfileData::fetch(s, "u_9", "Moss")).get("source").as_string(), "mock");
    EXPECT_TRUE(account.calls.empty());

    online.user_id = "me";
    online._set_state(Online::State::ONLINE);
    // The answer deliberately names another user and claims to be the player's own. The record
    // must keep the requested id and say false.
    account.answer =
        Var::dict({{"user_id", "other"}, {"name", "Moss"}, {"mine", true}, {"stats", Var::dict({{"runs", 4}})}});
    const Var server = run(ProfileData::fetch(s, "u_9", "Moss"));
    // A single entry also confirms that the earlier offline fetch added none.
    EXPECT_EQ(account.calls, (std::vector<std::string>{"profile_get u_9"}));
    EXPECT_EQ(server.get("source").as_string(), "server");
    EXPECT_EQ(server.get("user_id").as_string(), "u_9");
    EXPECT_FALSE(server.get("mine").as_bool(true));
    EXPECT_EQ(server.get("stats").get("runs").as_int(), 4);

    // No stats (no cloud save yet) or an error: the partial record.
    for (const Var& answer : {Var::dict({{"name", "Moss"}}), Var::dict({{"error", "not found"}})}) {
        account.answer = answer;
        // The hint still supplies the hero when the server has no stats, but its "mine" is dropped
        // here too.
        const Var partial = run(ProfileData::fetch(s, "u_9", "Moss", Var::dict({{"hero", "owl"}, {"mine", true}})));
        EXPECT_EQ(partial.get("source").as_string(), "partial");
        EXPECT_EQ(partial.get("stats"), Var::dict());
        EXPECT_EQ(partial.get("hero").as_string(), "owl");
        EXPECT_FALSE(partial.get("mine").as_bool(true));
    }
    EXPECT_TRUE(ProfileData::is_me(s, "me"));
    // An empty id stands for the player themselves.
    EXPECT_TRUE(ProfileData::is_me(s, ""));
    EXPECT_FALSE(ProfileData::is_me(s, "u_9"));
}

}  // namespace
}  // namespace fw
