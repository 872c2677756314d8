// The rewards screens (battle pass, daily login, spin wheel, gem shop) on a
// scratch profile whose clock the tests move.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/save.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "menus/battle_pass_screen.hpp"
#include "menus/daily_login_screen.hpp"
#include "menus/menu_clock_fixture.hpp"
#include "menus/menu_services.hpp"
#include "menus/shop_screen.hpp"
#include "menus/spin_wheel_screen.hpp"
#include "meta/meta.hpp"

namespace fw {
namespace {

// One full turn in radians, the unit of the wheel angles below.
constexpr double TAU = 2.0 * std::numbers::pi;

using RewardScreensTest = test::MenuClockFixture;

// --- Battle pass ------------------------------------------------------------------

std::string pass_json(int64_t per) {
    // Tier index i pays 10 + i gold on the free track, so index 1 pays 11. The premium track pays
    // 2 gems, apart from index 0, whose empty reward sets up a claim that must be refused.
    Var tiers = Var::array();
    for (int i = 0; i < 30; ++i)
        tiers.push_back(Var::dict({{"free", Var::dict({{"type", "gold"}, {"amount", 10 + i}})},
                                   {"premium", i == 0 ? Var::dict() : Var::dict({{"type", "gems"}, {"amount", 2}})}}));
    // The step size goes in unchecked, so a caller can also store a pass with 0 XP per tier.
    return Var::array({Var::dict({{"id", "season_1"}, {"xp_per_tier", per}, {"tiers", tiers}})}).dump();
}

// 250 XP at 100 per tier is two whole tiers with 50 XP left over. Cells count from 0, so indexes 0
// and 1 are reached and index 2 is the first one still locked.
TEST_F(RewardScreensTest, BattlePassAt250XpShowsTierTwoAndOnlyReachedTiersClaim) {
    // Written before start(), so the record is already on disk when the progression boots.
    folder.write_data("battle_passes/bp.json", pass_json(100));
    start();
    save->set_value("bp", Var::dict({{"xp", 250}}));
    const Var args = Var::dict({{"back", "hub"}});
    auto* s = open<BattlePassScreen>(args);
    EXPECT_EQ(s->title_text, "Battle Pass");
    EXPECT_EQ(s->back_to, "hub");
    EXPECT_EQ(s->tier_label->text(), "Tier 2 / 30");
    EXPECT_EQ(s->xp_label->text(), "50 / 100 XP");
    EXPECT_DOUBLE_EQ(s->xp_bar->value(), 50.0);
    EXPECT_DOUBLE_EQ(s->xp_bar->max_value(), 100.0);
    for (bool premium : {false, true}) {
        SCOPED_TRACE(premium);
        EXPECT_FALSE(s->cell_button(0, premium)->disabled());
        EXPECT_FALSE(s->cell_button(1, premium)->disabled());
        EXPECT_TRUE(s->cell_button(2, premium)->disabled());
        EXPECT_EQ(s->cell_button(2, premium)->text(), "Claim");
    }

    // A claim pays, says so and rebuilds with the screen's own arguments:
    // "back" survives.
    const int64_t gold = save->get_currency("gold");
    // Index 1 on the free track, worth 10 + 1 = 11 gold.
    s->cell_button(1, false)->activate();
    EXPECT_EQ(save->get_currency("gold"), gold + 11);
    EXPECT_EQ(toasts.back(), "Claimed!");
    ASSERT_FALSE(navigations.empty());
    EXPECT_EQ(navigations.back().screen, "battle_pass");
    EXPECT_EQ(navigations.back().args, args);
    // The row follows the claim at once.
    EXPECT_EQ(s->cell_button(1, false)->text(), "Taken");
    EXPECT_TRUE(s->cell_button(1, false)->disabled());

    // Tier 1's premium reward is empty: "Claim" is enabled but refused.
    s->cell_button(0, true)->activate();
    EXPECT_EQ(toasts.back(), "Not available yet");

    // Two reached tiers on two tracks make four cells. The free cell at index 1 is already taken
    // and the premium cell at index 0 is empty, which leaves two to pay. A second press finds
    // none, yet still reports its count.
    s->claim_all_button->activate();
    EXPECT_EQ(toasts.back(), "Claimed 2 rewards");
    s->claim_all_button->activate();
    EXPECT_EQ(toasts.back(), "Claimed 0 rewards");
}

// Two odd setups: no pass record at all, then a record whose tiers cost 0 XP. In both the screen
// must open and show numbers that make sense.
TEST_F(RewardScreensTest, BattlePassWithoutARecordOrWithZeroXpPerTierStillShows) {
    start();
    save->set_value("bp", Var::dict({{"xp", 250}}));
    auto* s = open<BattlePassScreen>();
    // Placeholder tiers: 30, claims refused by the rules.
    EXPECT_EQ(s->tier_label->text(), "Tier 2 / 30");
    EXPECT_EQ(BattlePassScreen::placeholder_tiers().at(2).get("premium").get("type").as_string(), "gems");
    EXPECT_EQ(BattlePassScreen::placeholder_tiers().at(1).get("premium").get("amount").as_int(), 170);
    // The cell is reached, so its button can be pressed, but there is no real pass behind the
    // placeholder and the claim is turned down. The refusal still navigates, with the empty
    // arguments the screen was opened with.
    s->cell_button(0, false)->activate();
    EXPECT_EQ(toasts.back(), "Not available yet");
    EXPECT_EQ(navigations.back().args, Var::dict());
    // The screen was built from the current services, so it leaves the tree before start()
    // replaces them.
    close(s);

    folder.write_data("battle_passes/bp.json", pass_json(0));
    start();
    save->set_value("bp", Var::dict({{"xp", 7}}));
    s = open<BattlePassScreen>();
    // A step of 0 is raised to 1, which keeps the division by it defined. With 7 XP that means
    // seven whole tiers and a remainder of 0, hence "0 / 1 XP".
    EXPECT_EQ(s->xp_per_tier(), 1);
    EXPECT_EQ(s->xp_label->text(), "0 / 1 XP");
}

// --- Daily login ------------------------------------------------------------------

TEST_F(RewardScreensTest, DailyFirstVisitDayThreeAndAMissedDay) {
    start();
    auto* s = open<DailyLoginScreen>(Var::dict({{"back", "shop"}}));
    EXPECT_EQ(s->title_text, "Daily Reward");
    EXPECT_EQ(s->streak_label->text(), "Streak: 0 days");
    // pulsing() is the 0-based index of the day waiting to be claimed, or -1 once today's reward
    // is taken.
    EXPECT_EQ(s->pulsing(), 0);
    EXPECT_FALSE(s->claim_button->disabled());
    EXPECT_EQ(s->claim_button->text(), "Claim");
    for (size_t i = 0; i < s->day_panels().size(); ++i) EXPECT_FALSE(s->day_taken(i));
    // The pulse brightens the waiting day to 1.3 x at its peak.
    frame(0.5);
    EXPECT_NEAR(s->day_panels()[0]->modulate().r, 1.3, 1e-6);

    s->claim_button->activate();
    // rfind at position 0 is a prefix test, so the wording of the reward after "Claimed" is left
    // open.
    EXPECT_EQ(toasts.back().rfind("Claimed", 0), 0u);
    EXPECT_EQ(navigations.back().screen, "daily_login");
    EXPECT_EQ(navigations.back().args, Var::dict({{"back", "shop"}}));
    close(s);
    // Reopened on the same day: one claim gives a streak of 1, with "day" in the singular.
    s = open<DailyLoginScreen>();
    EXPECT_EQ(s->streak_label->text(), "Streak: 1 day");
    close(s);

    // Two more consecutive days bring the streak from 1 to 3. The clock moves before the screen
    // opens, so that each visit finds a fresh day to claim.
    for (int d = 0; d < 2; ++d) {
        now += test::DAY;
        s = open<DailyLoginScreen>();
        s->claim_button->activate();
        close(s);
    }
    // Reopened after the third claim, still on that day: indexes 0 to 2 are taken, nothing waits,
    // and the button is off until the date changes.
    s = open<DailyLoginScreen>();
    EXPECT_EQ(s->streak_label->text(), "Streak: 3 days");
    for (size_t i = 0; i < s->day_panels().size(); ++i) EXPECT_EQ(s->day_taken(i), i < 3) << i;
    EXPECT_EQ(s->pulsing(), -1);
    EXPECT_TRUE(s->claim_button->disabled());
    EXPECT_EQ(s->claim_button->text(), "Come back tomorrow");
    close(s);

    // Two days later the calendar starts again at day 1, nothing green.
    now += 2 * test::DAY;
    // The last claim was two dates ago, so one day was skipped and the streak is broken. The marks
    // of the old run must go with it, or three days would look taken at the start of a new one.
    s = open<DailyLoginScreen>();
    EXPECT_EQ(s->pulsing(), 0);
    for (size_t i = 0; i < s->day_panels().size(); ++i) EXPECT_FALSE(s->day_taken(i));
    EXPECT_FALSE(s->claim_button->disabled());
}

// The arguments are the next day's index, whether it can be claimed now, and the calendar length.
// A claimable day is highlighted itself, otherwise the one before it. After the seventh claim the
// next index is 0, and stepping back from it must give 6 rather than -1.
TEST(DailyLoginRulesTest, TheHighlightedDayWrapsToTheEndOfTheCalendar) {
    EXPECT_EQ(DailyLoginScreen::highlighted(3, true, 7), 3);
    EXPECT_EQ(DailyLoginScreen::highlighted(3, false, 7), 2);
    EXPECT_EQ(DailyLoginScreen::highlighted(0, false, 7), 6);
}

// --- Spin wheel -------------------------------------------------------------------

TEST(WheelTest, AnyPrizeLandsUnderThePointerAfterAtLeastSixTurnsFromAnyAngle) {
    // The slice counts include a wheel that is one single slice and one with an odd number. The
    // start angles cover negative values, many turns already made, and a hair below zero, where
    // careless wrapping would pick a neighbouring slice.
    for (int64_t n : {1, 2, 8, 13}) {
        for (double start : {0.0, 1.3, -5.0, 100.0, -0.0001}) {
            for (int64_t idx = 0; idx < n; ++idx) {
                SCOPED_TRACE(::testing::Message() << n << " " << start << " " << idx);
                const double final = Wheel::target_angle(start, idx, n);
                // The wheel moves forward by six turns or more from wherever it stood. The small
                // allowance absorbs floating-point rounding.
                EXPECT_GE(final, start + 6.0 * TAU - 1e-9);
                // slice_at() has to undo target_angle(), otherwise the wheel would stop on a prize
                // other than the one paid.
                EXPECT_EQ(Wheel::slice_at(final, n), idx);
            }
        }
    }
}

TEST_F(RewardScreensTest, SpinPaysFirstThenTurnsAndIgnoresPressesMeanwhile) {
    start();
    auto* s = open<SpinWheelScreen>();
    EXPECT_EQ(s->title_text, "Lucky Spin");
    ASSERT_NE(s->wheel, nullptr);
    EXPECT_EQ(s->embedded, nullptr);
    ASSERT_NE(s->ad_button, nullptr);
    EXPECT_FALSE(s->spin_button->disabled());
    int spins = 0;
    // Counts payouts. It is connected before the press because the payout comes at once, ahead of
    // the animation.
    events.spin_done.connect([&spins](const Var&) { ++spins; });
    s->spin_button->activate();
    // Paid before anything turns; both buttons off while it turns.
    EXPECT_EQ(spins, 1);
    EXPECT_TRUE(s->busy());
    EXPECT_TRUE(s->spin_button->disabled());
    EXPECT_TRUE(s->ad_button->disabled());
    // Calling spin() directly goes past the disabled buttons, so it is the busy state itself that
    // must turn these two away.
    s->spin(false).detach();
    s->spin(true).detach();
    EXPECT_EQ(spins, 1);
    const double from = s->wheel->rot();
    // Stops as soon as the wheel rests. The limit of 120 frames of 0.05 s, six seconds in all,
    // keeps a wheel that never stops from hanging the test.
    for (int i = 0; i < 120 && s->busy(); ++i) frame(0.05);
    EXPECT_FALSE(s->busy());
    EXPECT_GE(s->wheel->rot(), from + 6.0 * TAU);
    EXPECT_EQ(s->text->text().rfind("You won ", 0), 0u);
    // The free spin is used; the advert ones are left.
    EXPECT_TRUE(s->spin_button->disabled());
    EXPECT_FALSE(s->ad_button->disabled());
}

TEST_F(RewardScreensTest, AnAdSpinIsBusyFromThePressAndAnUnwatchedAdvertChangesNothing) {
    start("Linux", 1.0);
    auto* s = open<SpinWheelScreen>();
    // The free spin is marked as used and no advert spin is. The stored day has to be today's key,
    // since counters from another day would start over.
    save->set_value("spin", Var::dict({{"day", meta->today()}, {"used", 1}, {"ad_used", 0}}));
    int spins = 0;
    events.spin_done.connect([&spins](const Var&) { ++spins; });
    s->ad_button->activate();
    // The advert lasts 1 s and nothing has been paid yet, but the screen must already count as
    // busy or a second press would start a second advert.
    EXPECT_TRUE(s->busy());
    EXPECT_TRUE(s->ad_button->disabled());
    s->spin(true).detach();  // a second press during the advert
    // 30 frames of 0.05 s make 1.5 s, enough to outlast the advert. Two requests went in and one
    // payout came out.
    for (int i = 0; i < 30; ++i) frame(0.05);
    EXPECT_EQ(spins, 1);
    close(s);

    // Adverts off (the web): no ad button; nothing left: SPIN! off too.
    start("Web");
    // The free spin and all three advert spins are gone. This is stored before the screen opens,
    // so the buttons are built from it.
    save->set_value("spin", Var::dict({{"day", meta->today()}, {"used", 1}, {"ad_used", 3}}));
    s = open<SpinWheelScreen>();
    EXPECT_EQ(s->ad_button, nullptr);
    EXPECT_TRUE(s->spin_button->disabled());
    // An advert that is not watched leaves busy clear and the buttons as they were.
    s->spin(true).detach();
    EXPECT_FALSE(s->busy());
    EXPECT_TRUE(s->spin_button->disabled());
    close(s);

    // Adverts switched off by the remote flag on a desktop: no ad button either.
    start("Linux");
    // Set after start() and before the screen opens, because the screen decides on its advert
    // button while it is being built.
    flags.set(RemoteFlags::ADS, false);
    s = open<SpinWheelScreen>();
    EXPECT_EQ(s->ad_button, nullptr);
    EXPECT_NE(s->spin_button, nullptr);
}

// A minimal scene with nothing to draw. ScreenArgs gives it the args field, through which the test
// sees what the screen hands to an embedded wheel.
class EmbeddedWheel : public Control, public ScreenArgs {
public:
    EmbeddedWheel() : Control("EmbeddedWheel") {}
};

TEST_F(RewardScreensTest, ThePackagedAnimatedWheelIsEmbeddedInsteadOfTheSimpleOne) {
    start();
    ResourceLoader scenes;
    // Registered under the path the screen looks for; finding a scene there is what makes it embed
    // one instead of building its own wheel.
    scenes.register_scene(SpinWheelScreen::SPECTACLE_PATH, [] { return std::make_unique<EmbeddedWheel>(); });
    services->scenes = &scenes;
    auto* s = open<SpinWheelScreen>();
    auto* wheel = dynamic_cast<EmbeddedWheel*>(s->embedded);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->args, Var::dict({{"embedded", true}}));
    // The embedded scene replaces the simple wheel together with its button, so code using these
    // pointers has to expect null.
    EXPECT_EQ(s->wheel, nullptr);
    EXPECT_EQ(s->spin_button, nullptr);
    close(s);
    // The loader is a local of this test while the services belong to the fixture and live longer,
    // so the pointer must not be left behind.
    services->scenes = nullptr;
}

// --- Shop ---------------------------------------------------------------------------

TEST_F(RewardScreensTest, GemsTurnIntoGoldOnlyWhenTheySuffice) {
    start();
    // 54 gems is one short of the 55 the second row costs, yet enough for the first row at 10.
    save->add_currency("gems", 54);
    const int64_t gold = save->get_currency("gold");
    auto* s = open<ShopScreen>();
    EXPECT_EQ(s->title_text, "Shop");
    auto rows = s->row_buttons();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]->text(), "55 gems");
    rows[1]->activate();
    EXPECT_EQ(toasts.back(), "Not enough gems");
    // A refused purchase must leave both balances alone: no gems taken, no gold given.
    EXPECT_EQ(save->get_currency("gems"), 54);
    EXPECT_EQ(save->get_currency("gold"), gold);
    rows[0]->activate();
    EXPECT_EQ(toasts.back(), "+1000 gold");
    // 54 - 10 = 44 gems, in exchange for 1000 gold.
    EXPECT_EQ(save->get_currency("gems"), 44);
    EXPECT_EQ(save->get_currency("gold"), gold + 1000);
}

TEST_F(RewardScreensTest, WatchPaysOnceWhilePressedTwiceAndNothingWithoutAdverts) {
    start("Linux", 1.0);
    auto* s = open<ShopScreen>();
    Node* tabs = s->find_child("Tabs");
    ASSERT_NE(tabs, nullptr);
    // Switches to the second tab. The rows are fetched after this, since row_buttons() then
    // returns that tab's buttons.
    dynamic_cast<Button*>(tabs->get_child(1))->activate();
    auto rows = s->row_buttons();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->text(), "Watch");
    const int64_t gems = save->get_currency("gems");
    rows[0]->activate();
    EXPECT_TRUE(s->ad_pending());
    // Every row is locked during the advert, including the two that merely lead to other screens.
    for (Button* b : s->row_buttons()) EXPECT_TRUE(b->disabled());
    // A direct call skips the disabled button, so the pending state has to refuse it; the balance
    // below rises by 5, not 10.
    s->watch_for_gems().detach();
    for (int i = 0; i < 30; ++i) frame(0.05);
    EXPECT_FALSE(s->ad_pending());
    EXPECT_EQ(save->get_currency("gems"), gems + 5);
    EXPECT_EQ(toasts.back(), "+5 gems");
    // The buttons are asked for again rather than reusing the pointers taken before the reward
    // arrived.
    rows = s->row_buttons();
    EXPECT_FALSE(rows[0]->disabled());
    rows[1]->activate();
    EXPECT_EQ(navigations.back().screen, "spin_wheel");
    rows[2]->activate();
    EXPECT_EQ(navigations.back().screen, "daily_login");
    close(s);

    start("Web");
    s = open<ShopScreen>();
    dynamic_cast<Button*>(s->find_child("Tabs")->get_child(1))->activate();
    const int64_t before = save->get_currency("gems");
    // Without adverts the row can still be pressed, but nothing was watched and so nothing is
    // paid.
    s->row_buttons()[0]->activate();
    frame(0.05);
    EXPECT_EQ(save->get_currency("gems"), before);
}

}  // namespace
}  // namespace fw
