/*
 * Checks how reward records are paid into the profile, and how run events and hero selection
 * change it. Rewards come in two shapes, one with a "type" and one that names its payments as
 * fields, and both go through grant_reward(). The table tests boot again for each row so that no
 * payment carries over. The later tests emit game events or call meta directly, then compare
 * counters, stored values and the events sent in return.
 */
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "meta_fixture.hpp"

namespace fw::meta_test {
namespace {

class MetaGrantReward : public MetaFixture {};

TEST_F(MetaGrantReward, PaysEachTypeAndAnnouncesTheRecordAsGiven) {
    // The path uses slashes to reach into the profile. One row checks one path, so a record that
    // pays two things appears twice. The 5.9 gems row shows that fractions are cut off rather than
    // rounded, and an empty "type" is treated like a missing one. Hero experience goes to the
    // selected hero, here the default "hedgehog".
    const struct {
        const char* reward;
        const char* path;
        Var expected;
    } cases[] = {
        {R"({"type": "gold", "amount": 100})", "gold", 100},
        {R"({"type": "gems", "amount": 5.9})", "gems", 5},
        {R"({"type": "bp_xp", "amount": 40})", "bp/xp", 40},
        {R"({"type": "hero_xp", "amount": 80})", "hero_xp/hedgehog", 80},
        {R"({"type": "hero", "id": "fox"})", "heroes/fox", true},
        {R"({"type": "skin", "id": "fox_winter"})", "skins/fox_winter", true},
        {R"({"type": "item", "id": "I"})", "unlocks/item:I", true},
        {R"({"type": "decor", "id": "D"})", "unlocks/decor:D", true},
        {R"({"type": "frame", "id": "F"})", "unlocks/frame:F", true},
        {R"({"type": "title", "id": "T"})", "unlocks/title:T", true},
        {R"({"type": "trail", "id": "T"})", "unlocks/trail:T", true},
        {R"({"type": "seeds", "amount": 7})", "pending_seeds", 7},
        {R"({"gold": 150, "bp_xp": 40})", "gold", 150},
        {R"({"gold": 150, "bp_xp": 40})", "bp/xp", 40},
        {R"({"type": "", "gems": 3, "hero_xp": 90})", "hero_xp/hedgehog", 90},
        {R"({"unlock_hero": "owl"})", "heroes/owl", true},
        {R"({"unlock_item": "lamp"})", "unlocks/item:lamp", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reward) + " -> " + c.path);
        // Each row needs a fresh profile: the row paying 150 gold expects exactly 150, not 150 on
        // top of the earlier 100.
        boot();
        std::vector<Var> announced;
        // The lambda refers to this pass's local list, while events lives on in the fixture. A
        // connection left behind would write into a destroyed vector on the next row.
        Object listener;  // cuts this case's connection when the case ends
        events.reward_granted.connect(&listener, [&](const Var& r) { announced.push_back(r); });
        const Var reward = json(c.reward);
        meta->grant_reward(reward);
        EXPECT_EQ(at(c.path), c.expected);
        ASSERT_EQ(announced.size(), 1u);
        // Listeners get the caller's own record, not a copy, so changing it in a handler would
        // change it for the caller too.
        EXPECT_TRUE(announced[0].same_object(reward));
    }
}

TEST_F(MetaGrantReward, NothingPaidForEmptyAmountsOrUnknownKinds) {
    // The rows cover zero, negative, missing and textual amounts, empty or missing ids, an unknown
    // type, the field shape with nothing positive, no known field, and a value that is not a
    // dictionary.
    const char* rewards[] = {
        R"({"type": "gold", "amount": 0})",
        R"({"type": "gold", "amount": -50})",
        R"({"type": "gems"})",
        R"({"type": "gold", "amount": "100"})",
        R"({"type": "bp_xp", "amount": -1})",
        R"({"type": "hero_xp", "amount": 0})",
        R"({"type": "seeds", "amount": -3})",
        R"({"type": "hero", "id": ""})",
        R"({"type": "trail"})",
        R"({"type": "confetti", "amount": 10})",
        R"({"gold": -10, "gems": 0, "bp_xp": -5})",
        R"({"note": "no known field"})",
        R"([1, 2])",
    };
    for (const char* text : rewards) {
        SCOPED_TRACE(text);
        boot();
        int announced = 0, currency = 0;
        Object listener;  // cuts this case's connections when the case ends
        events.reward_granted.connect(&listener, [&](const Var&) { ++announced; });
        events.currency_changed.connect(&listener, [&](const std::string&, int64_t) { ++currency; });
        // A deep copy is needed because a plain Var would refer to the live profile and compare
        // equal to itself.
        const Var before = profile().deep_copy();
        meta->grant_reward(json(text));
        EXPECT_EQ(profile(), before);
        EXPECT_EQ(currency, 0);
        // The announcement comes even when nothing was paid, so reward_granted alone does not
        // prove that the profile changed.
        EXPECT_EQ(announced, 1);
    }
}

TEST_F(MetaGrantReward, CurrencyAndHeroUnlocksGoThroughTheProfileStore) {
    boot();
    std::vector<std::string> unlocked;
    std::vector<std::pair<std::string, int64_t>> currency;
    events.hero_unlocked.connect([&](const std::string& id) { unlocked.push_back(id); });
    events.currency_changed.connect([&](const std::string& k, int64_t t) { currency.emplace_back(k, t); });
    // One record in the field shape may pay several things at once. Gold is announced before gems
    // here, and the comparison below depends on that order.
    meta->grant_reward(json(R"({"gold": 10, "gems": 2, "unlock_hero": "fox"})"));
    meta->grant_reward(json(R"({"type": "hero", "id": "fox"})"));  // already unlocked: no second event
    EXPECT_EQ(unlocked, (std::vector<std::string>{"fox"}));
    EXPECT_EQ(currency, (std::vector<std::pair<std::string, int64_t>>{{"gold", 10}, {"gems", 2}}));
}

class MetaProfileCounters : public MetaFixture {};

TEST_F(MetaProfileCounters, RunEventsFeedTheCounters) {
    boot();
    std::vector<std::string> bestiary;
    events.bestiary_updated.connect([&](const std::string& id) { bestiary.push_back(id); });
    events.enemy_killed.emit(1, "slime", Vec2{}, "w");
    events.enemy_killed.emit(2, "slime", Vec2{}, "w");
    events.enemy_killed.emit(3, "bat", Vec2{}, "w");
    // An elite kill has its own counter and adds nothing to "kills" or to the bestiary, which stay
    // at 3 and at 2 slimes.
    events.elite_killed.emit("slime", Vec2{});
    events.boss_defeated.emit("king");
    events.miniboss_defeated.emit("prince");
    events.container_opened.emit("chest", 10, Var::array());
    events.weapon_evolved.emit("a", "b");
    // Level 7 followed by level 3 shows that "best_level" keeps the highest value instead of the
    // latest.
    events.level_up.emit(7);
    events.level_up.emit(3);

    // bestiary_updated comes with the first kill of a kind, so the second slime raises the count
    // without another event.
    EXPECT_EQ(bestiary, (std::vector<std::string>{"slime", "bat"}));
    EXPECT_EQ(meta->bestiary_kills("slime"), 2);
    EXPECT_EQ(meta->bestiary_kills("bat"), 1);
    EXPECT_EQ(meta->bestiary_kills("none"), 0);
    const struct {
        const char* name;
        double value;
    } counters[] = {{"kills", 3},
                    {"elites_killed", 1},
                    {"bosses_defeated", 1},
                    {"minibosses_defeated", 1},
                    {"containers_opened", 1},
                    {"evolutions", 1},
                    {"best_level", 7}};
    for (const auto& c : counters) EXPECT_EQ(save->stat_get(c.name), c.value) << c.name;
    EXPECT_TRUE(save->is_dirty());

    // start() twice does not count twice.
    meta->start();
    // The counter goes from 1 to 2. A second set of connections would have made it 3.
    events.boss_defeated.emit("king");
    EXPECT_EQ(save->stat_get("bosses_defeated"), 2);
}

TEST_F(MetaProfileCounters, SelectionAndSkins) {
    boot();
    std::vector<std::string> selected;
    events.hero_selected.connect([&](const std::string& id) { selected.push_back(id); });
    // A locked hero is refused quietly: the selection stays as it was and no event is sent.
    meta->select_hero("fox");
    EXPECT_EQ(meta->selected_hero(), "hedgehog");
    EXPECT_TRUE(selected.empty());
    save->unlock_hero("fox");
    meta->select_hero("fox");
    EXPECT_EQ(at("selected_hero").as_string(), "fox");
    EXPECT_EQ(selected, (std::vector<std::string>{"fox"}));

    EXPECT_FALSE(meta->owns_skin("fox_winter"));
    meta->grant_reward(json(R"({"type": "skin", "id": "fox_winter"})"));
    EXPECT_TRUE(meta->owns_skin("fox_winter"));
    meta->equip_skin("fox", "fox_winter");
    EXPECT_EQ(at("equipped_skin/fox").as_string(), "fox_winter");
}

TEST_F(MetaProfileCounters, AProfileSelectingAHeroTheCatalogueLacksPlaysTheDefaultHero) {
    write("heroes/fox.json", R"({"id": "fox"})");
    boot();
    std::vector<std::string> warnings;
    set_log_echo(false);
    // The observer copies the text into a string because the view need not outlive the call.
    const int handle = add_log_observer([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::WARNING) warnings.emplace_back(m);
    });
    // set_value() skips the check in select_hero(). The fox is still locked here, yet it is
    // accepted, because selected_hero() tests whether the catalogue has the hero.
    save->set_value("selected_hero", Var("fox"));
    EXPECT_EQ(meta->selected_hero(), "fox");
    save->set_value("selected_hero", Var("ghost"));
    EXPECT_EQ(meta->selected_hero(), "hedgehog");
    EXPECT_EQ(meta->selected_hero(), "hedgehog");
    // The observer refers to the local list, so it must go before the test ends. Doing this ahead
    // of ASSERT_EQ matters, because a failed assertion returns at once.
    remove_log_observer(handle);
    set_log_echo(true);
    ASSERT_EQ(warnings.size(), 1u);  // said once, not at every lookup
    EXPECT_NE(warnings[0].find("\"ghost\""), std::string::npos);
    // The profile keeps what it holds: a later catalogue may know the hero.
    EXPECT_EQ(at("selected_hero").as_string(), "ghost");
}

}  // namespace
}  // namespace fw::meta_test
