/*
 * Checks the goals that turn profile counters into payment: achievements, timed quests and battle
 * pass tiers. Tests that need catalogue records write them first and call boot() afterwards, then
 * raise counters through save or by emitting events. Results are read back through meta, save and
 * at(), so both the returned values and the stored profile are checked. The clock is the fixture's
 * now, which the quest rotation test moves by hand to cross day and week borders.
 */
#include <set>
#include <string>
#include <vector>

#include "meta_fixture.hpp"

namespace fw::meta_test {
namespace {

// 2024-01-08, a Monday, 00:00:00 UTC.
constexpr int64_t MONDAY = 1704672000;

class MetaAchievements : public MetaFixture {};

// Trace: "collector" is looked at first with a count of 0, then "first_blood" and "devoted" raise
// the count to 2, which meets its target of 2. Its own unlock makes the count 3.
TEST_F(MetaAchievements, RewardsCascadeToAFixedPoint) {
    // Load order matters: "collector" is checked before the achievement whose
    // unlock completes it, so it can only unlock on a later pass.
    write("achievements/a.json", R"([
        {"id": "collector", "stat": "achievements_unlocked", "target": 2, "reward": {"gems": 1}},
        {"id": "rich", "stat": "gold", "target": 1, "reward": {"gold": 1}},
        {"id": "first_blood", "stat": "kills", "target": 1, "reward": {"gold": 50}},
        {"id": "mouse_friend", "stat": "bestiary_mice", "target": 1, "reward": {"gold": 1}},
        {"id": "devoted", "stat": "best_streak", "target": 1, "reward": {"gems": 5, "unlock_hero": "owl"}}])");
    boot();
    std::vector<std::string> announced;
    events.achievement_unlocked.connect([&](const std::string& id) { announced.push_back(id); });
    save->stat_inc("kills");
    save->stat_inc("best_streak");

    const Var first = meta->check_achievements();
    // The returned array stops at the two direct unlocks, while the event also reports
    // "collector". Code that has to react to each unlock must listen to the event.
    EXPECT_EQ(first, Var::array({"first_blood", "devoted"}));
    EXPECT_EQ(announced, (std::vector<std::string>{"first_blood", "devoted", "collector"}));
    EXPECT_TRUE(at("achievements/collector").as_bool());
    EXPECT_TRUE(at("achievements/rich").is_null());  // "gold" is a currency, not a counter
    EXPECT_TRUE(at("achievements/mouse_friend").is_null());
    EXPECT_EQ(save->stat_get("achievements_unlocked"), 3);
    // The 50 gold from "first_blood" would meet the target of "rich" if currencies were read as
    // counters. Gems are 5 from "devoted" plus 1 from "collector".
    EXPECT_EQ(save->get_currency("gold"), 50);
    EXPECT_EQ(save->get_currency("gems"), 6);
    EXPECT_TRUE(save->is_hero_unlocked("owl"));

    // A repeated check finds the same targets still met, so the stored flags are what keeps it
    // from paying twice.
    EXPECT_TRUE(meta->check_achievements().empty());
    EXPECT_EQ(save->get_currency("gems"), 6);
}

TEST_F(MetaAchievements, WonRunUnlocksTheHeroThatWaitsOnTheAchievement) {
    write("achievements/a.json", R"({"id": "first_win", "stat": "wins", "target": 1, "reward": {"gold": 300}})");
    write("heroes/h.json",
          R"([{"id": "hedgehog"}, {"id": "snail", "unlock": {"type": "achievement", "id": "first_win"}},
        {"id": "frog", "unlock": {"type": "gold", "cost": 1}},
        {"id": "mouse", "unlock": {"type": "bestiary", "id": "grumble", "cost": 0}}])");
    boot();
    EXPECT_FALSE(save->is_hero_unlocked("snail"));
    Var result = json(R"({"win": true, "stage": 5})");
    // record_run() drives the whole chain by itself: the win brings "wins" to 1, that unlocks
    // "first_win", and the achievement then meets the snail's condition. Its 300 gold would cover
    // the frog's price of 1, so the frog staying locked is not for lack of money.
    meta->record_run(result);
    EXPECT_TRUE(save->is_hero_unlocked("snail"));
    EXPECT_FALSE(save->is_hero_unlocked("frog"));  // priced heroes wait for the player
    EXPECT_FALSE(save->is_hero_unlocked("mouse"));
    events.enemy_killed.emit(1, "grumble", Vec2{}, "");
    // The kill is counted by the event, and this call then also goes through the heroes whose
    // conditions are now met.
    meta->check_achievements();
    EXPECT_TRUE(save->is_hero_unlocked("mouse"));  // cost 0 still needs one kill
}

class MetaQuests : public MetaFixture {};

TEST_F(MetaQuests, HandsOutThreeDailyAndOneWeeklyFromThePools) {
    boot();
    // Counters are raised before quests are first asked for. Progress of 0 below therefore shows
    // that older growth is not credited.
    save->stat_inc("kills", 50);
    save->stat_inc("runs", 4);
    const Var views = meta->quests();
    ASSERT_EQ(views.size(), 4u);
    std::set<std::string> daily_ids;
    for (size_t i = 0; i < 3; ++i) {
        const Var& v = views.at(i);
        EXPECT_EQ(v.get("kind").as_string(), "daily");
        daily_ids.insert(v.get("id").as_string());
        EXPECT_EQ(v.get("progress").as_real(), 0.0);
        EXPECT_FALSE(v.get("done").as_bool());
    }
    EXPECT_EQ(daily_ids.size(), 3u);
    EXPECT_EQ(views.at(3).get("kind").as_string(), "weekly");
    EXPECT_EQ(views.at(3).get("id").as_string().rfind("w_", 0), 0u);

    // Bases are the counters at hand-out time.
    for (const Var& entry : at("quests/daily").as_array()) {
        const std::string id = entry.get("id").as_string();
        // Which quests are drawn can vary, so the base is compared just for the two ids whose
        // counter is known here. Other ids map to an empty name and are skipped.
        const std::string stat = id == "q_kills" ? "kills" : id == "q_runs" ? "runs" : "";
        if (!stat.empty()) {
            EXPECT_EQ(entry.get("base").as_real(), save->stat_get(stat)) << id;
        }
    }
    // Asking again the same day hands out nothing new.
    const Var again = meta->quests();
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(again.at(i).get("id"), views.at(i).get("id"));
}

TEST_F(MetaQuests, ProgressCountsOnlyGrowthSinceHandOutAndPaysOnce) {
    boot();
    // A Var holding a dictionary refers to the stored one, so the writes below change the profile
    // itself.
    Var quests = profile()["quests"];
    // The day must match today, or the next quests() call would replace the list written here with
    // a fresh draw.
    quests["day"] = meta->today();
    quests["daily"] = json(R"([{"id": "q_runs", "base": 10, "claimed": false},
                               {"id": "q_bosses", "base": 0, "claimed": false},
                               {"id": "q_gone", "base": 0, "claimed": false}])");
    save->stat_inc("runs", 11);
    Var view = meta->quests().at(0);
    EXPECT_EQ(view.get("id").as_string(), "q_runs");
    EXPECT_EQ(view.get("progress").as_real(), 1.0);
    EXPECT_FALSE(meta->claim_quest("q_runs"));
    // Three views are q_runs, q_bosses and the weekly quest.
    EXPECT_EQ(meta->quests().size(), 3u);  // an id the pools lack is left out

    // Growth is 16 - 10 = 6, shown as 2 because that is the quest's target.
    save->stat_inc("runs", 5);  // 16: done, progress capped at the target
    view = meta->quests().at(0);
    EXPECT_EQ(view.get("progress").as_real(), 2.0);
    EXPECT_TRUE(view.get("done").as_bool());
    EXPECT_TRUE(meta->claim_quest("q_runs"));
    EXPECT_EQ(save->get_currency("gold"), 100);
    EXPECT_EQ(at("bp/xp").as_int(), 40);
    EXPECT_EQ(save->stat_get("quests_done"), 1);
    EXPECT_TRUE(meta->quests().at(0).get("claimed").as_bool());

    // Three different refusals: already claimed, not finished, and not handed out. None of them
    // may touch the gold.
    EXPECT_FALSE(meta->claim_quest("q_runs"));
    EXPECT_FALSE(meta->claim_quest("q_bosses"));
    EXPECT_FALSE(meta->claim_quest("nope"));
    EXPECT_EQ(save->get_currency("gold"), 100);
}

TEST_F(MetaQuests, DailyTurnsAtMidnightAndWeeklyOnMonday) {
    boot();
    now = MONDAY - DAY - 1;  // Saturday 23:59:59
    meta->quests();
    Var q = profile()["quests"];
    const std::string week = q.get("week").as_string();
    // Marking an old entry as claimed makes a replaced list recognisable, since new entries start
    // unclaimed.
    q["daily"].as_array()[0]["claimed"] = true;
    // A plain copy would follow later changes to the stored list and make the comparison below
    // pass without proving anything.
    const Var weekly_before = q.get("weekly").deep_copy();

    // All three counters rise by the same amount, so the weekly progress is 3 whichever of them
    // the drawn quest follows.
    save->stat_inc("runs", 3);
    save->stat_inc("kills", 3);
    save->stat_inc("wins", 3);
    now += 1;  // Sunday: new daily quests, same weekly one
    const Var sunday = meta->quests();
    EXPECT_EQ(at("quests/day").as_string(), "2024-01-07");
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(sunday.at(i).get("claimed").as_bool());
    EXPECT_EQ(at("quests/weekly"), weekly_before);
    EXPECT_EQ(at("quests/week").as_string(), week);
    EXPECT_EQ(sunday.at(3).get("progress").as_real(), 3.0);

    now = MONDAY;
    const Var monday = meta->quests();
    EXPECT_NE(at("quests/week").as_string(), week);
    // The new weekly quest takes its base from the counter's present value of 3, which puts its
    // progress back at 0.
    EXPECT_EQ(at("quests/weekly").at(0).get("base").as_real(), 3.0);
    EXPECT_EQ(monday.at(3).get("progress").as_real(), 0.0);
}

class MetaBattlePass : public MetaFixture {};

// Tiers are numbered from 1 in list order. The second has an empty premium reward, so the two
// tracks differ in how many rewards they can pay.
constexpr const char* PASS = R"({"id": "s1", "xp_per_tier": 100, "tiers": [
    {"free": {"type": "gold", "amount": 10}, "premium": {"type": "gems", "amount": 1}},
    {"free": {"type": "gold", "amount": 20}, "premium": {}},
    {"free": {"type": "gold", "amount": 30}, "premium": {"type": "trail", "id": "sparkle"}}]})";

TEST_F(MetaBattlePass, TiersAreReachedByXpAndPaidOncePerTrack) {
    write("battle_passes/s1.json", PASS);
    boot();
    std::vector<std::pair<int64_t, int64_t>> xp_events;
    std::vector<std::pair<int64_t, bool>> claims;
    events.battlepass_xp.connect([&](int64_t xp, int64_t tier) { xp_events.emplace_back(xp, tier); });
    events.battlepass_claimed.connect([&](int64_t tier, bool premium) { claims.emplace_back(tier, premium); });

    // 250 / 100 rounds down to tier 2, leaving tier 3 out of reach for the first claim below.
    meta->add_bp_xp(250);
    EXPECT_EQ(meta->bp_tier(), 2);
    EXPECT_EQ(xp_events, (std::vector<std::pair<int64_t, int64_t>>{{250, 2}}));
    EXPECT_FALSE(meta->claim_bp_tier(3, false));
    EXPECT_FALSE(meta->claim_bp_tier(0, false));
    EXPECT_TRUE(meta->claim_bp_tier(1, false));
    EXPECT_FALSE(meta->claim_bp_tier(1, false));
    EXPECT_TRUE(meta->claim_bp_tier(1, true));
    EXPECT_FALSE(meta->claim_bp_tier(2, true));  // empty premium reward
    EXPECT_TRUE(meta->claim_bp_tier(2, false));
    EXPECT_EQ(save->get_currency("gold"), 30);
    EXPECT_EQ(save->get_currency("gems"), 1);
    EXPECT_EQ(claims, (std::vector<std::pair<int64_t, bool>>{{1, false}, {1, true}, {2, false}}));

    // The total of 10250 would be tier 102 without the cap.
    meta->add_bp_xp(10'000);
    EXPECT_EQ(meta->bp_tier(), 3);  // capped at the pass's tiers
    EXPECT_FALSE(meta->claim_bp_tier(4, false));
}

TEST_F(MetaBattlePass, ClaimAllPaysEveryReachableReward) {
    write("battle_passes/s1.json", PASS);
    boot();
    meta->add_bp_xp(300);
    // Three free rewards and two premium ones give 5, and the free gold adds up to 10 + 20 + 30 =
    // 60.
    EXPECT_EQ(meta->claim_all_bp(), 5);  // tier 2 has no premium reward
    EXPECT_EQ(save->get_currency("gold"), 60);
    EXPECT_TRUE(at("unlocks/trail:sparkle").as_bool());
    EXPECT_EQ(meta->claim_all_bp(), 0);
}

TEST_F(MetaBattlePass, ClaimedListsOfTheWrongTypeReadAsEmpty) {
    write("battle_passes/s1.json", PASS);
    boot();
    Var bp = profile()["bp"];
    // A text value counts as no claims at all, and the first successful free claim replaces it
    // with a proper list. In the premium list the number 3 still counts, so that tier stays
    // refused.
    bp["claimed_free"] = "1,2,3";
    bp["claimed_premium"] = json(R"(["1", 3])");  // text is not tier 1
    bp["xp"] = 300;
    EXPECT_TRUE(meta->claim_bp_tier(1, false));
    EXPECT_TRUE(meta->claim_bp_tier(1, true));
    EXPECT_FALSE(meta->claim_bp_tier(3, true));
    EXPECT_EQ(at("bp/claimed_free"), Var::array({1}));
}

TEST_F(MetaBattlePass, WithoutARecordTiersCountButNothingPays) {
    boot();
    EXPECT_EQ(meta->bp_def(), nullptr);
    meta->add_bp_xp(450);
    // Without a pass record tiers still advance, up to 30, but there is no reward to look up and
    // claims fail.
    EXPECT_EQ(meta->bp_tier(), 4);
    meta->add_bp_xp(100'000);
    EXPECT_EQ(meta->bp_tier(), 30);
    EXPECT_FALSE(meta->claim_bp_tier(1, false));
    EXPECT_EQ(meta->claim_all_bp(), 0);
}

}  // namespace
}  // namespace fw::meta_test
