/*
 * Checks how the advert service and its local plugin settle three questions together: when an
 * advert counts as watched, when it may be closed and when personal adverts are allowed. All tests
 * but the last build the service through the fixture, which has it create the plugin and keeps a
 * borrowed pointer to look at the plugin's side. Time comes from two separate sources: frames of
 * the scene tree are stepped by hand for delays and countdowns, while the service's clock is a
 * number that stays put. Consent answers land in a fixture field, so they outlive one service and
 * are seen by the next.
 */
#include "monetize/local_ads.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "engine/scene/scene_tree.hpp"
#include "monetize/ads.hpp"
#include "online/remote_flags.hpp"

namespace fw {
namespace {

// The events, flags and tree given to a service belong to the fixture. gtest destroys it after the
// test body's locals, so they outlive a service held in a test.
class LocalAdsTest : public ::testing::Test {
protected:
    // An Ads service whose plugin is a LocalAds made with `o`; `local` borrows it.
    std::unique_ptr<Ads> make(LocalAds::Options o, bool child = true) {
        // The tree and the consent hooks have to be set before the find_plugin lambda copies `o`;
        // a later change would not reach the plugin.
        o.tree = &tree;
        // An empty `stored` means nobody has answered yet, which is not the same as a stored
        // refusal: the first opens the form for an adult, the second keeps it shut.
        o.stored_consent = [this] { return stored; };
        o.store_consent = [this](bool personalised) { stored = personalised; };
        Ads::Options a;
        a.platform = "Linux";
        a.tree = &tree;
        a.clock = [this] { return now; };
        a.seed = 5;
        a.is_child = [child] { return child; };
        a.find_plugin = [o]() -> std::unique_ptr<AdPlugin> { return std::make_unique<LocalAds>(o); };
        auto ads = std::make_unique<Ads>(events, flags, a);
        // The cast is unchecked and holds only because find_plugin above builds nothing but a
        // LocalAds. Another make() points `local` at the newer plugin, and destroying the service
        // leaves it dangling.
        local = static_cast<LocalAds*>(ads->plugin());
        // Keeps each record as name and placement, for example "ad_watched:revive", so a test
        // compares order and content in one step. It is attached after construction, so nothing
        // logged while the service is built shows up.
        ads->set_targeting({nullptr, [this](std::string_view name, const Var& props) {
                                logged.push_back(std::string(name) + ":" + props.get("placement").as_string());
                            }});
        return ads;
    }
    // With `silent` set the plugin never reports back, whatever `delay` and `watched` say.
    static LocalAds::Options scripted(double delay, bool watched, bool silent = false) {
        LocalAds::Options o;
        o.script = LocalAds::Script{delay, watched, silent};
        return o;
    }
    void run_seconds(double s) {
        // Steps of 0.5 are exact in a double, so the sum gathers no rounding error. Other lengths
        // are rounded up to a whole step: 1.2 runs three frames, 1.5 s in all.
        for (double t = 0.0; t < s; t += 0.5) tree.frame(0.5, 0.5);
    }

    Events events;
    RemoteFlags flags;
    SceneTree tree;
    double now = 5000.0;
    std::optional<bool> stored;
    LocalAds* local = nullptr;
    std::vector<std::string> logged;
};

TEST_F(LocalAdsTest, ScriptedAnswersWatchOrSkip) {
    struct Case {
        double delay;
        bool watched;
    };
    // With a delay of 0 the task must be finished when show_rewarded returns, since no frame runs
    // before it is checked; with 3.0 it must still be pending.
    for (const Case& c : {Case{0.0, true}, Case{0.0, false}, Case{3.0, true}, Case{3.0, false}}) {
        logged.clear();
        auto ads = make(scripted(c.delay, c.watched));
        ASSERT_TRUE(ads->has_plugin());
        EXPECT_TRUE(local->initialized());
        EXPECT_TRUE(ads->is_rewarded_ready("revive"));
        auto t = ads->show_rewarded("revive");
        if (c.delay > 0.0) {
            EXPECT_TRUE(t.pending());
            EXPECT_EQ(local->showing(), LocalAds::Format::REWARDED);
            // Half a second more than the delay, so the check does not hang on the answer falling
            // due exactly in the last frame.
            run_seconds(c.delay + 0.5);
        }
        ASSERT_TRUE(t.done());
        EXPECT_EQ(*t.result(), c.watched);
        const std::string outcome = c.watched ? "ad_watched:revive" : "ad_skipped:revive";
        EXPECT_EQ(logged, (std::vector<std::string>{"ad_prompt_shown:revive", outcome}));
        // A watched advert stamps the service's clock, here exactly 5000. A skipped one leaves the
        // time far in the past, so any gap counted from it is long over.
        EXPECT_EQ(ads->last_rewarded_t, c.watched ? now : -1000000000.0) << "a skipped advert starts no gap";
        EXPECT_EQ(local->rewarded_loads(), 2) << "the next one is requested";
        EXPECT_FALSE(ads->is_showing_rewarded());
    }
}

TEST_F(LocalAdsTest, SilentPluginTimesOutAsSkipped) {
    auto ads = make(scripted(0.0, true, true));
    auto t = ads->show_rewarded("double_seeds");
    // Stops one second short of the limit and then goes one second past it, so the time-out has to
    // fall between the two checks.
    run_seconds(Ads::REWARD_TIMEOUT_S - 1.0);
    EXPECT_TRUE(t.pending());
    run_seconds(2.0);
    ASSERT_TRUE(t.done());
    EXPECT_FALSE(*t.result());
    EXPECT_EQ(logged.back(), "ad_skipped:double_seeds");
    // A late answer pays nobody, and the next advert works.
    local->reward_earned.emit(true);
    // The two records are the prompt and the skip; a payout would have added a third.
    EXPECT_EQ(logged.size(), 2u);
    EXPECT_FALSE(ads->is_showing_rewarded());
}

TEST_F(LocalAdsTest, OneRewardedAdvertAtATime) {
    auto ads = make(scripted(2.0, true));
    auto first = ads->show_rewarded("revive");
    auto second = ads->show_rewarded("reroll");
    // No frame has run between the two calls, so the refusal comes at once and leaves the first
    // advert running.
    ASSERT_TRUE(second.done());
    EXPECT_FALSE(*second.result()) << "refused while one shows";
    EXPECT_EQ(logged, (std::vector<std::string>{"ad_prompt_shown:revive"})) << "the refusal is not logged";
    run_seconds(3.0);
    ASSERT_TRUE(first.done());
    EXPECT_TRUE(*first.result());
    EXPECT_EQ(logged.back(), "ad_watched:revive");
    auto third = ads->show_rewarded("reroll");
    run_seconds(3.0);
    EXPECT_TRUE(*third.result()) << "free again once the first ended";
}

TEST_F(LocalAdsTest, HouseAdvertCountdownAndClose) {
    auto ads = make(LocalAds::Options{});
    // Closed early: nothing earned.
    auto early = ads->show_rewarded("double_seeds");
    run_seconds(5.0);
    // Ten frames of half a second have passed, so exactly 5 s must be gone from the countdown.
    EXPECT_NEAR(local->remaining(), LocalAds::REWARDED_LENGTH_S - 5.0, 1e-9);
    ASSERT_TRUE(local->can_close());
    EXPECT_TRUE(local->close());
    ASSERT_TRUE(early.done());
    EXPECT_FALSE(*early.result());
    // Run out: earned.
    auto full = ads->show_rewarded("double_seeds");
    run_seconds(LocalAds::REWARDED_LENGTH_S);
    // The countdown stops at zero and settles nothing by itself: close() ends the advert, and the
    // time left at that moment decides between watched and skipped.
    EXPECT_EQ(local->remaining(), 0.0);
    EXPECT_TRUE(full.pending()) << "the player still closes it";
    EXPECT_TRUE(local->close());
    EXPECT_TRUE(*full.result());
    EXPECT_EQ(logged, (std::vector<std::string>{"ad_prompt_shown:double_seeds", "ad_skipped:double_seeds",
                                                "ad_prompt_shown:double_seeds", "ad_watched:double_seeds"}));

    // An interstitial can be skipped only after two seconds.
    auto inter = ads->show_interstitial();
    // The interstitial's task is finished while the advert is still up, so true means it was
    // shown, not that it was closed.
    EXPECT_TRUE(*inter.result());
    EXPECT_EQ(local->showing(), LocalAds::Format::INTERSTITIAL);
    // The second load is asked for on showing, before this advert is closed.
    EXPECT_EQ(local->interstitial_loads(), 2);
    run_seconds(1.5);
    EXPECT_FALSE(local->close());
    // Brings the time to exactly 2.0 s, which is already enough to close.
    run_seconds(0.5);
    EXPECT_TRUE(local->close());
    EXPECT_EQ(local->showing(), LocalAds::Format::NONE);
}

TEST_F(LocalAdsTest, ChildSettingsAndConsent) {
    // A child: child-directed everywhere, never asked, non-personalised.
    auto child = make(LocalAds::Options{}, true);
    EXPECT_TRUE(local->child_directed());
    EXPECT_TRUE(local->under_age_of_consent());
    EXPECT_TRUE(local->non_personalized());
    EXPECT_EQ(local->request_configuration().get("max_ad_content_rating").as_string(), "G");
    // The consent state is refreshed once for a child too, but no form follows from it.
    EXPECT_EQ(local->consent_refreshes(), 1);
    EXPECT_FALSE(local->consent_form_open());
    child->manage_consent();
    EXPECT_FALSE(local->consent_form_open()) << "the settings cannot ask a child either";
    EXPECT_FALSE(stored.has_value());
    // The next service is a new start, and `stored`, still empty here, is how a consent answer
    // would have reached it.
    child.reset();

    // An adult with nothing stored is asked; until then nothing personal.
    auto adult = make(LocalAds::Options{}, false);
    EXPECT_FALSE(local->child_directed());
    EXPECT_EQ(local->request_configuration().get("max_ad_content_rating").as_string(), "T");
    EXPECT_TRUE(local->consent_form_open());
    EXPECT_TRUE(local->non_personalized());
    local->answer_consent(true);
    EXPECT_FALSE(local->non_personalized());
    EXPECT_EQ(stored, true);
    adult.reset();

    // Stored: not asked again, the answer applies; the settings may reopen it.
    auto again = make(LocalAds::Options{}, false);
    EXPECT_FALSE(local->consent_form_open());
    EXPECT_FALSE(local->non_personalized());
    again->manage_consent();
    ASSERT_TRUE(local->consent_form_open()) << "the settings show the form again";
    local->answer_consent(false);
    EXPECT_TRUE(local->non_personalized());
    EXPECT_EQ(stored, false);
    // The age gate learning of a child later takes personalisation away.
    again->apply_age(true);
    again->request_consent();
    EXPECT_TRUE(local->non_personalized());
    EXPECT_FALSE(local->consent_form_open());
}

// The first start: no year yet (a child), then an adult year entered. The
// settings alone would turn personalisation on unasked; the form opens at
// once instead, and nothing personal comes before the answer.
TEST_F(LocalAdsTest, AnAdultYearEnteredNowAsksForConsentFirst) {
    auto ads = make(LocalAds::Options{}, true);
    ASSERT_FALSE(local->consent_form_open());
    // One call both applies the age and sees to consent, where the test above goes through
    // apply_age and request_consent.
    ads->age_known(false);
    EXPECT_FALSE(local->child_directed());
    EXPECT_EQ(ads->request_configuration().get("max_ad_content_rating").as_string(), "T");
    EXPECT_TRUE(local->consent_form_open());
    EXPECT_TRUE(local->non_personalized());
    EXPECT_FALSE(stored.has_value());
    local->answer_consent(false);
    EXPECT_EQ(stored, false);
    // Set again (the same year), the kept answer stands and nobody is asked.
    ads->age_known(false);
    EXPECT_FALSE(local->consent_form_open());
    EXPECT_TRUE(local->non_personalized());
    // A child's year: never asked.
    ads->age_known(true);
    EXPECT_TRUE(local->child_directed());
    EXPECT_FALSE(local->consent_form_open());
    EXPECT_TRUE(local->non_personalized());
}

// A plugin that offers nothing: every call is skipped and, without a reward
// signal, the advert counts as watched.
class BarePlugin : public AdPlugin {
public:
    bool offers(Op) const override { return false; }
    void show_rewarded() override { ADD_FAILURE() << "not offered, so never called"; }
};

TEST_F(LocalAdsTest, PluginLackingOperationsIsSkipped) {
    // Built by hand, because make() casts the plugin to LocalAds, which a BarePlugin is not.
    Ads::Options a;
    a.platform = "Linux";
    a.tree = &tree;
    a.clock = [this] { return now; };
    a.find_plugin = [] { return std::make_unique<BarePlugin>(); };
    Ads ads(events, flags, a);
    EXPECT_TRUE(ads.has_plugin());
    auto t = ads.show_rewarded("spin");
    ASSERT_TRUE(t.done());
    EXPECT_TRUE(*t.result());

    // Unavailable at start: the plugin is never looked up.
    flags.set(RemoteFlags::ADS, false);
    // `a` keeps the first service's options apart from the lookup, which now records that it was
    // called. The flag is already off when the second service is constructed.
    bool looked = false;
    a.find_plugin = [&looked] {
        looked = true;
        return std::make_unique<BarePlugin>();
    };
    Ads off(events, flags, a);
    EXPECT_FALSE(looked);
    EXPECT_FALSE(off.has_plugin());
}

}  // namespace
}  // namespace fw
