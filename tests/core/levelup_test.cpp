/*
 * Follows experience from a gain to a finished pick: add_xp pays for levels, levels fill a capped
 * queue, the queue opens a choice that pauses a solo run, and a pick, skip or automatic choice
 * takes one entry off and opens the next or resumes. The tests register their own weapons,
 * trinkets, critters and evolutions before starting a run, so the contents of each offer pool are
 * known. Further tests cover what the pools leave out, the charges for reroll, banish and skip,
 * and the timer that picks when no chooser is set. Signals are counted to show when a choice was
 * really opened or redrawn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_rules_fixture.hpp"

namespace fw {
namespace {

using LevelUpTest = testing::RunRulesTest;

// The table fits 8 + 6 x level + 0.35 x level squared, with the last term rounded down: level 5
// gives 8 + 30 + 8 = 46. Many amounts in the tests below, such as 14 and 14 + 21, are the needs of
// levels 1 and 2, so a change to the curve moves them too.
TEST(LevelUpCurve, NeedsGrowWithTheLevel) {
    const int64_t expected[] = {14, 21, 29, 37, 46, 56, 67, 78, 90, 103};
    for (int64_t lvl = 1; lvl <= 10; ++lvl) EXPECT_EQ(Game::xp_for_level(lvl), expected[lvl - 1]) << lvl;
    EXPECT_EQ(Game::xp_for_level(20), 8 + 120 + 140);
}

TEST_F(LevelUpTest, OneLargeGainRaisesSeveralLevelsButQueuesThree) {
    game->set_levelup_chooser(true);
    start();
    std::vector<int64_t> levels;
    std::vector<std::vector<int64_t>> gained;
    int opened = 0;
    events.level_up.connect([&](int64_t l) { levels.push_back(l); });
    events.xp_gained.connect([&](int64_t n, int64_t t, int64_t next) { gained.push_back({n, t, next}); });
    events.levelup_choices.connect([&](const Var&) { ++opened; });

    // One short of the 14 that level 1 needs, so nothing may open yet.
    game->add_xp(13);
    EXPECT_EQ(game->level, 1);
    EXPECT_EQ(game->state(), Game::State::RUN);

    game->add_xp(1000 - 13);
    // Levels 2 to 14 cost 932 in all; level 15 needs 160.
    EXPECT_EQ(levels, (std::vector<int64_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(game->level, 14);
    // 1000 - 932 = 68 is left over and stays banked towards the next level.
    EXPECT_EQ(game->xp, 68);
    EXPECT_EQ(game->xp_next, 160);
    EXPECT_EQ(game->pending_levelups, 3);
    ASSERT_EQ(gained.size(), 2u);
    // The signal comes once per gain, not once per level, and carries the totals left after all
    // levels were paid.
    EXPECT_EQ(gained[1], (std::vector<int64_t>{987, game->xp, game->xp_next}));
    EXPECT_EQ(game->state(), Game::State::LEVELUP);
    EXPECT_TRUE(tree.is_paused());
    EXPECT_EQ(opened, 1);

    // While the choice is open, more levels only add to the capped queue.
    game->add_xp(500);
    // The bank of 68 + 500 = 568 pays for three more levels here, yet neither the queue nor the
    // number of opened choices moves.
    EXPECT_EQ(game->pending_levelups, 3);
    EXPECT_EQ(opened, 1);
}

TEST_F(LevelUpTest, AHugeGainOrAZeroNeedGrantsABoundedNumberOfLevelsPerStep) {
    game->set_levelup_chooser(true);
    start();
    // A damaged snapshot's need of 0 and a gain of a trillion used to run
    // about two million level-ups in one call.
    game->xp_next = 0;
    // With a need of 0 a plain "pay while affordable" loop would have no natural end, so the
    // number of levels per call has to be bounded and the need has to be brought back to at least
    // 1.
    game->add_xp(1'000'000'000'000);
    EXPECT_EQ(game->level, 1 + Game::MAX_LEVELS_PER_STEP);
    EXPECT_GE(game->xp_next, 1);
    EXPECT_EQ(game->pending_levelups, Game::MAX_PENDING_LEVELUPS);
    // The banked experience keeps paying, a bounded step at a time.
    game->settle_xp();
    EXPECT_EQ(game->level, 1 + 2 * Game::MAX_LEVELS_PER_STEP);
    EXPECT_GT(game->xp, game->xp_next);

    // Experience that pays for nothing more changes nothing.
    start();
    game->add_xp(5);
    int heard = 0;
    events.xp_gained.connect([&](int64_t, int64_t, int64_t) { ++heard; });
    // The bank of 5 is below the need of 14. The silent signal matters as much as the level, since
    // settle_xp may be called with nothing to pay.
    game->settle_xp();
    EXPECT_EQ(game->level, 1);
    EXPECT_EQ(heard, 0);
}

TEST_F(LevelUpTest, ExperienceIsIgnoredOutsideARun) {
    game->add_xp(100);
    start();
    game->end_run("death");
    int heard = 0;
    events.xp_gained.connect([&](int64_t, int64_t, int64_t) { ++heard; });
    // 100 would pay for levels 1 to 3 (14 + 21 + 29 = 64), so a gain that slipped through after
    // the run ended would show in the level and in the queue as well as in the signal.
    game->add_xp(100);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(game->level, 1);
    EXPECT_EQ(game->pending_levelups, 0);
}

TEST_F(LevelUpTest, LuckOfTwoShowsFourOffers) {
    // Six weapons keep the pool larger than the largest offer, so the count is set by luck and not
    // by a lack of items.
    for (const char* id : {"a", "b", "c", "d", "e", "f"}) weapon(id);
    game->set_levelup_chooser(true);
    // The step lies exactly at 2.0, and 3.5 still gives four, so the extra offer does not grow
    // with further luck.
    for (auto [luck, offers] : {std::pair{1.0, 3u}, {1.99, 3u}, {2.0, 4u}, {3.5, 4u}}) {
        progression.luck = luck;
        start();
        game->add_xp(14);
        ASSERT_EQ(game->state(), Game::State::LEVELUP);
        EXPECT_EQ(game->choices.size(), offers) << luck;
    }
}

TEST_F(LevelUpTest, PoolsLeaveOutMaxedBanishedEvolvedAndNewItemsBeyondTheCap) {
    weapon("w1", 2);
    weapon("w2");
    weapon("w3");
    weapon("w4");
    weapon("w5");
    weapon("evolved", 1);
    trinket("t1", 1);
    trinket("t2");
    critter("c1");
    critter("c2");
    // Holding w1 and t1 at their maximum makes this evolution due, yet the weapon pool must list
    // neither w1 nor its result: evolutions enter through roll_levelup_choices, not through
    // offer_pool.
    evolution("e1", "w1", "t1", "evolved");
    start();

    game->weapons["w1"] = 2;  // at its maximum
    game->weapons["w2"] = 3;
    game->trinkets["t1"] = 1;  // at its maximum
    game->critters.push_back("c1");
    game->banished.push_back("t2");

    EXPECT_EQ(ids(game->offer_pool("weapon")), (std::vector<std::string>{"w2", "w3", "w4", "w5"}));
    EXPECT_TRUE(game->offer_pool("trinket").empty());
    EXPECT_EQ(ids(game->offer_pool("critter")), (std::vector<std::string>{"c2"}));

    const Var w2 = game->offer_pool("weapon").at(0);
    EXPECT_EQ(w2.get("type").as_string(), "weapon");
    // An offer names the level the item will have after the pick, so a weapon held at 3 is offered
    // as 4.
    EXPECT_EQ(w2.get("level").as_int(), 4);
    EXPECT_FALSE(w2.get("is_new").as_bool());
    EXPECT_FALSE(w2.get("evolve").as_bool());
    EXPECT_EQ(w2.get("name_key").as_string(), "W_w2");
    EXPECT_TRUE(game->offer_pool("weapon").at(1).get("is_new").as_bool());

    // With four weapons held no new one is offered, but held ones still are.
    game->weapons["w3"] = 1;
    game->weapons["w4"] = 1;
    // w1 is at its maximum and no longer offered, but it still takes one of the four places, which
    // is why w5 drops out here.
    EXPECT_EQ(ids(game->offer_pool("weapon")), (std::vector<std::string>{"w2", "w3", "w4"}));
    game->critters.push_back("c2");
    EXPECT_TRUE(game->offer_pool("critter").empty()) << "a held critter is at its maximum";
}

// The two evolutions are linked from opposite sides, e1 by naming w1 and e2 by being named on w2,
// and both links must hide the base weapon. Otherwise a weapon used up by its evolution would look
// like an item not yet held and come back as new.
TEST_F(LevelUpTest, AWeaponItsEvolutionConsumedIsNotOfferedWhileTheEvolutionIsHeld) {
    weapon("w1", 2);
    weapon("w2", 2, "e2");  // names its evolution
    weapon("big1", 1);
    weapon("big2", 1);
    trinket("t1");
    trinket("t2");
    evolution("e1", "w1", "t1", "big1");
    evolution("e2", "", "t2", "big2");
    start();
    // Each weapon is granted twice to reach its maximum of 2 before it evolves.
    for (const char* w : {"w1", "w1", "w2", "w2"}) game->grant("weapon", w);
    game->grant("trinket", "t1");
    game->grant("trinket", "t2");
    game->evolve("w1");
    game->evolve("w2");
    ASSERT_TRUE(game->weapons.has("big1"));
    ASSERT_TRUE(game->weapons.has("big2"));
    EXPECT_TRUE(game->offer_pool("weapon").empty());
    // Nor as a container's random weapon.
    const Var loot_list = game->open_container("");
    for (const Var& loot : loot_list.as_array()) EXPECT_NE(loot.get("id").as_string(), "w1");

    // Without the evolution held the base weapon is an ordinary offer again.
    game->weapons.as_dict().erase("big1");
    // Only w1 returns; w2 stays hidden because big2 is still held.
    EXPECT_EQ(ids(game->offer_pool("weapon")), (std::vector<std::string>{"w1"}));
}

TEST_F(LevelUpTest, EveryEvolutionIsOfferedFirst) {
    weapon("w1", 1);
    weapon("w2", 1);
    weapon("w3");
    weapon("w4");
    weapon("big1", 1);
    weapon("big2", 1);
    trinket("t1");
    trinket("t2");
    evolution("e1", "w1", "t1", "big1");
    evolution("e2", "w2", "t2", "big2");
    start();
    game->weapons["w1"] = 1;
    game->weapons["w2"] = 1;
    game->trinkets["t1"] = 1;
    game->trinkets["t2"] = 1;

    // Both evolutions come first, in the order they were registered, and one ordinary offer fills
    // the third place. An evolution's name key is that of its result, and only evolutions carry
    // "to".
    const Var offers = game->roll_levelup_choices(3);
    ASSERT_EQ(offers.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(offers.at(i).get("evolve").as_bool());
        EXPECT_EQ(offers.at(i).get("to").as_string(), i == 0 ? "big1" : "big2");
        EXPECT_EQ(offers.at(i).get("name_key").as_string(), i == 0 ? "W_big1" : "W_big2");
    }
    EXPECT_FALSE(offers.at(2).get("evolve").as_bool());
    EXPECT_FALSE(offers.at(2).has("to"));
    EXPECT_EQ(game->roll_levelup_choices(1).size(), 2u) << "evolutions are not cut to the offer count";
}

TEST_F(LevelUpTest, TheSameSeedRollsTheSameOffers) {
    for (const char* id : {"a", "b", "c", "d", "e", "f", "g", "h"}) weapon(id);
    // Starting again with the same seed rewinds the run's generator, so the comparison covers the
    // order of the offers as well as their ids.
    start(1234);
    const std::vector<std::string> first = ids(game->roll_levelup_choices(3));
    start(1234);
    EXPECT_EQ(ids(game->roll_levelup_choices(3)), first);
    // The offers are distinct.
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    EXPECT_NE(first[0], first[2]);
}

// No items are registered, so all pools are empty and the choice falls back to heal and gold.
// Without that fallback a level-up would open with nothing to pick, and the paused run could not
// go on.
TEST_F(LevelUpTest, NothingToOfferGivesTheStatPair) {
    game->set_levelup_chooser(true);
    start();
    game->stats->set_base(Stat::GOLD_GAIN, 2.0);
    game->add_xp(14);
    EXPECT_EQ(ids(game->choices), (std::vector<std::string>{"heal", "gold"}));
    EXPECT_EQ(game->choices.at(0).get("name_key").as_string(), "LEVELUP_HEAL");
    EXPECT_EQ(game->choices.at(1).get("name_key").as_string(), "LEVELUP_GOLD");
    EXPECT_EQ(game->choices.at(1).get("type").as_string(), "stat");

    Var picked;
    events.levelup_picked.connect([&](const Var& c) { picked = c; });
    game->pick_levelup(game->choices.at(1));
    EXPECT_EQ(game->gold, 50);
    EXPECT_EQ(picked.get("id").as_string(), "gold");
    EXPECT_EQ(game->state(), Game::State::RUN);
    EXPECT_FALSE(tree.is_paused());
    EXPECT_TRUE(game->choices.empty());
}

TEST_F(LevelUpTest, PicksWorkThroughTheQueueThenResumeTheRun) {
    weapon("w1");
    game->set_levelup_chooser(true);
    start();
    game->add_xp(14 + 21);
    // The open choice counts as pending until it is resolved, so two levels give 2 here and the
    // first pick brings it to 1.
    ASSERT_EQ(game->pending_levelups, 2);
    ASSERT_EQ(ids(game->choices), (std::vector<std::string>{"w1"}));

    game->pick_levelup(game->choices.at(0));
    EXPECT_EQ(game->weapons.get("w1").as_int(), 1);
    EXPECT_EQ(game->pending_levelups, 1);
    EXPECT_EQ(game->state(), Game::State::LEVELUP);
    EXPECT_EQ(game->choices.at(0).get("level").as_int(), 2) << "the next level-up opened at once";

    game->pick_levelup(game->choices.at(0));
    EXPECT_EQ(game->weapons.get("w1").as_int(), 2);
    EXPECT_EQ(game->state(), Game::State::RUN);
    EXPECT_FALSE(tree.is_paused());

    game->pick_levelup(Var::dict({{"type", "weapon"}, {"id", "w1"}}));  // no level-up open
    EXPECT_EQ(game->weapons.get("w1").as_int(), 2);
}

TEST_F(LevelUpTest, LevelUpsDueDuringAPauseOpenOnResume) {
    game->set_levelup_chooser(true);
    start();
    game->pause();
    // The levels are queued without touching the pause; resume then goes straight to the choice,
    // so the tree stays paused throughout.
    game->add_xp(14 + 21);
    EXPECT_EQ(game->state(), Game::State::PAUSED);
    EXPECT_EQ(game->pending_levelups, 2);
    game->resume();
    EXPECT_EQ(game->state(), Game::State::LEVELUP);
    EXPECT_TRUE(tree.is_paused());
}

TEST_F(LevelUpTest, CoopLevelUpKeepsTheWorldRunning) {
    game->set_levelup_chooser(true);
    game->start_run("fox", "coop", 5);
    game->add_xp(14);
    EXPECT_EQ(game->state(), Game::State::LEVELUP);
    EXPECT_FALSE(tree.is_paused());
}

TEST_F(LevelUpTest, RerollBanishAndSkipSpendTheirCharges) {
    for (const char* id : {"a", "b", "c", "d", "e", "f", "g", "h"}) weapon(id);
    game->set_levelup_chooser(true);
    start();
    // Outside a level-up the requests do nothing.
    game->reroll_levelup();
    game->skip_levelup();
    EXPECT_EQ(game->rerolls_left, 2);
    EXPECT_EQ(game->skips_left, 1);

    int shown = 0;
    events.levelup_choices.connect([&](const Var&) { ++shown; });
    game->add_xp(14 + 21);
    ASSERT_EQ(shown, 1);

    // Two charges redraw the offers twice, taking the count of shown choices from 1 to 3; the
    // third call must neither redraw nor push the charges below zero.
    game->reroll_levelup();
    game->reroll_levelup();
    game->reroll_levelup();  // no charge left
    EXPECT_EQ(game->rerolls_left, 0);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(game->choices.size(), 3u);

    // Kept before the call, because a banish redraws the offers and position 1 may then hold
    // another item.
    const std::string gone = game->choices.at(1).get("id").as_string();
    game->banish_levelup(game->choices.at(1));
    EXPECT_EQ(game->banishes_left, 0);
    EXPECT_EQ(shown, 4);
    ASSERT_EQ(game->banished.size(), 1u);
    EXPECT_EQ(game->banished.at(0).as_string(), gone);
    // One roll could miss a banished id by luck, so the draw is repeated.
    for (int i = 0; i < 20; ++i) {
        for (const std::string& id : ids(game->roll_levelup_choices(3))) EXPECT_NE(id, gone);
    }
    game->banish_levelup(game->choices.at(0));  // no charge left
    EXPECT_EQ(game->banished.size(), 1u);

    std::vector<std::string> weapons_before = keys(game->weapons);
    // A skip uses up one queued level-up, while rerolls and banishes leave the queue alone: 2
    // pending becomes 1.
    game->skip_levelup();
    EXPECT_EQ(game->skips_left, 0);
    EXPECT_EQ(game->pending_levelups, 1);
    EXPECT_EQ(keys(game->weapons), weapons_before) << "a skip grants nothing";
    game->skip_levelup();  // no charge left
    EXPECT_EQ(game->pending_levelups, 1);

    // A grant of rerolls refills the charge.
    game->grant("reroll", "", 2.7);
    EXPECT_EQ(game->rerolls_left, 2);
}

TEST_F(LevelUpTest, BanishRefusesEvolutionsAndRerollsTheStatPair) {
    weapon("w1", 1);
    weapon("big", 1);
    trinket("t1", 1);
    evolution("e1", "w1", "t1", "big");
    game->set_levelup_chooser(true);
    start();
    game->weapons["w1"] = 1;
    game->trinkets["t1"] = 1;
    game->add_xp(14);
    ASSERT_TRUE(game->choices.at(0).get("evolve").as_bool());
    game->banish_levelup(game->choices.at(0));
    // A refused banish must cost nothing, so both the charge and the list are checked.
    EXPECT_EQ(game->banishes_left, 1);
    EXPECT_TRUE(game->banished.empty());

    // Picking the evolution evolves the weapon.
    game->pick_levelup(game->choices.at(0));
    EXPECT_EQ(keys(game->weapons), (std::vector<std::string>{"big"}));

    // The base weapon may come back as a new one; with it and the trinket
    // banished nothing is left to offer.
    game->banished.push_back("w1");
    game->banished.push_back("t1");
    int shown = 0;
    events.levelup_choices.connect([&](const Var&) { ++shown; });
    game->add_xp(21);
    ASSERT_EQ(ids(game->choices), (std::vector<std::string>{"heal", "gold"}));
    // Banishing a stat card does spend the charge and redraws, but the same pair comes back, since
    // there is still nothing else to offer.
    game->banish_levelup(game->choices.at(0));
    EXPECT_EQ(game->banishes_left, 0);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(ids(game->choices), (std::vector<std::string>{"heal", "gold"}));
}

TEST_F(LevelUpTest, WithoutAChooserAnOfferIsPickedAfterFourTenthsOfARealSecond) {
    weapon("w1");
    weapon("w2");
    start();
    tree.set_time_scale_base(0.0);  // the wait ignores the time scale
    game->add_xp(14);
    ASSERT_EQ(game->state(), Game::State::LEVELUP);
    ASSERT_TRUE(tree.is_paused());
    // 0.3 s falls short of the wait, and a further 0.15 s makes 0.45 s and passes it. Both are
    // real time, so a time scale of 0 cannot leave the run stuck.
    frames(0.3);
    EXPECT_EQ(game->state(), Game::State::LEVELUP);
    frames(0.15);
    EXPECT_EQ(game->state(), Game::State::RUN);
    EXPECT_EQ(game->weapons.size(), 1u);
}

TEST_F(LevelUpTest, AStaleAutomaticPickDoesNothing) {
    weapon("w1");
    start();
    game->add_xp(14);
    // A chooser appears and the hero picks before the wait runs out; the next
    // level-up is then the chooser's, and the old timer must not pick in it.
    game->set_levelup_chooser(true);
    game->pick_levelup(game->choices.at(0));
    game->add_xp(21);
    ASSERT_EQ(game->state(), Game::State::LEVELUP);
    // Well past the 0.4 s of the first timer. Had it acted on the second level-up, w1 would be at
    // 2 and the run would be going again.
    frames(1.0);
    EXPECT_EQ(game->state(), Game::State::LEVELUP);
    EXPECT_EQ(game->weapons.get("w1").as_int(), 1);
}

}  // namespace
}  // namespace fw
