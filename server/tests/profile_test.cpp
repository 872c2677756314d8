// The profile card call, on both backends.

#include "rpc/profile_calls.hpp"
#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

// A player's card is built from the save stored under their account, plus their name, best rank
// and online state. The first test goes through the server: one player uploads a save and a score,
// and another asks for the card. The second calls profile_card_summary directly with damaged data
// to check its limits and defaults.
class ProfileTest : public ServerTest {
protected:
    // The helper returns void because ASSERT_EQ needs that. A failure leaves only the helper, and
    // the calling test goes on.
    void push_save(const std::string& token, const Json& profile) {
        // The profile is wrapped with a timestamp and dumped to text, the form in which the
        // storage call takes a value.
        const Json obj = {{"collection", "save"},
                          {"key", "profile"},
                          {"value", Json{{"ts", 1}, {"profile", profile}}.dump()},
                          {"read", 1},
                          {"write", 1}};
        Reply r = client->post("/v1/storage/write", {{"objects", Json::array({obj})}}, token);
        ASSERT_EQ(r.status, 200) << r.text;
    }
};
FWS_BACKEND_TESTS(ProfileTest);

TEST_P(ProfileTest, CardKeysFromTheCloudSaveWithRankAndName) {
    Json a = device("device-prof-aaaa", "Ann");
    Json b = device("device-prof-bbbb", "Bo");
    const std::string bid = b["user_id"];
    // No save yet: name and rank, but no stats.
    Reply bare = rpc(a["token"], "profile_get", {{"user_id", bid}});
    ASSERT_EQ(bare.status, 200) << bare.text;
    EXPECT_EQ(bare.body["name"], "Bo");
    EXPECT_EQ(bare.body["user_id"], bid);
    EXPECT_FALSE(bare.body.contains("stats"));
    // Rank 0 with score 0 stands for a player with no score on the board; real ranks start at 1.
    EXPECT_EQ(bare.body["best_rank"], Json({{"rank", 0}, {"score", 0}}));

    ASSERT_EQ(rpc(b["token"], "submit_score", {{"board", "best_run"}, {"score", 4200}, {"seconds", 600}}).status, 200);
    // The save mixes fields the card shows with ones it must withhold, and includes a stat of the
    // wrong type.
    push_save(b["token"], {{"stats", {{"runs", 9}, {"wins", 2}, {"kills", "lots"}, {"secret_counter", 5}}},
                           {"hero_xp", {{"fox", 300}, {"owl", 100}}},
                           {"achievements", {{"first_blood", true}, {"boss_slayer", false}}},
                           {"selected_hero", "owl"},
                           {"cosmetics", {{"equipped", {{"frame", "frame_gold"}}}}},
                           {"gold", 123456},
                           {"settings_blob", "private"}});
    Reply card = rpc(a["token"], "profile_get", {{"user_id", bid}});
    ASSERT_EQ(card.status, 200) << card.text;
    const Json& c = card.body;
    EXPECT_EQ(c["stats"]["runs"], 9.0);
    // A stat that isn't a number becomes 0 and doesn't fail the whole card.
    EXPECT_EQ(c["stats"]["kills"], 0.0);
    EXPECT_FALSE(c["stats"].contains("secret_counter"));
    // The total adds up the heroes: 300 for fox and 100 for owl.
    EXPECT_EQ(c["xp"], 400);
    // The favourite is the hero with the most xp, not the selected one, so the save makes them
    // differ: fox leads while owl is selected.
    EXPECT_EQ(c["favourite"], "fox");
    // Only achievements set to true are listed, by name, so boss_slayer is dropped.
    EXPECT_EQ(c["achievements"], Json::array({"first_blood"}));
    EXPECT_EQ(c["hero"], "owl");
    EXPECT_EQ(c["frame"], "frame_gold");
    EXPECT_EQ(c["best_rank"], Json({{"rank", 1}, {"score", 4200}}));
    // Only the card's keys leave the server.
    for (const char* hidden : {"gold", "settings_blob", "cosmetics", "hero_xp"}) EXPECT_FALSE(c.contains(hidden));
    EXPECT_TRUE(c.contains("online"));

    for (const Json& bad : {Json{{"user_id", "no-such-player"}}, Json::object(), Json{{"user_id", 5}}})
        EXPECT_GE(rpc(a["token"], "profile_get", bad).status, 400) << bad.dump();
}

TEST(ProfileSummary, BoundsWhatTheSaveHolds) {
    // The profile is passed bare, without the timestamp wrapper that a stored save has.
    const Json s = profile_card_summary(Json{{"stats", {{"runs", -4}, {"wins", 1e300}}},
                                             {"hero_xp", {{"fox", "x"}}},
                                             {"achievements", {{std::string(100, 'a'), true}}},
                                             {"selected_hero", 7},
                                             {"run_history", Json::array({{{"hero", "frog"}}, 3, {{"hero", 4}}})}});
    EXPECT_EQ(s["stats"]["runs"], 0.0);
    // Stats are clamped at both ends: -4 rises to 0 and 1e300 comes down to 1e15.
    EXPECT_EQ(s["stats"]["wins"], 1.0e15);
    EXPECT_EQ(s["xp"], 0);
    // The achievement is true, but its 100-character name is too long to be passed on.
    EXPECT_EQ(s["achievements"], Json::array());
    EXPECT_EQ(s["hero"], "hedgehog");
    // With no usable xp, the favourite comes from the run history. The entry 3 and the numeric
    // hero 4 are skipped, which leaves frog.
    EXPECT_EQ(s["favourite"], "frog");
    EXPECT_EQ(s["frame"], "");
}

}  // namespace
}  // namespace fw::server::test
