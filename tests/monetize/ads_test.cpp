/*
 * Checks Ads as it behaves without an advert plugin: rewarded adverts that count as watched, the
 * pacing of interstitials, the platform and flag switches, and the request settings for a player's
 * age. A test builds its own Ads over the fixture's bus, flags and hand-set clock, and usually
 * connects the targeting callbacks with target(). Finished runs reach Ads only as run_ended
 * events. What it reports comes back as text in logged, in the order it happened.
 */
#include "monetize/ads.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "engine/scene/scene_tree.hpp"
#include "monetize/offer_event.hpp"
#include "online/remote_flags.hpp"

namespace fw {
namespace {

class AdsTest : public ::testing::Test {
protected:
    // The clock reads now at call time, and the fixed seed makes the random gaps the same from one
    // test run to the next.
    Ads::Options options(std::string platform = "Linux") {
        Ads::Options o;
        o.platform = std::move(platform);
        o.clock = [this] { return now; };
        o.seed = 99;
        return o;
    }
    // Connects a picker that answers with the current prompt and a logger that writes
    // "name:placement". An event without a placement ends in a bare colon.
    void target(Ads& ads) {
        ads.set_targeting({
            [this](std::string_view context) {
                EXPECT_EQ(context, "run_end");
                return prompt;
            },
            [this](std::string_view name, const Var& props) {
                logged.push_back(std::string(name) + ":" + props.get("placement").as_string());
            },
        });
    }
    void end_runs(int n) {
        for (int i = 0; i < n; ++i) events.run_ended.emit(Var::dict({{"outcome", "death"}}));
    }

    Events events;
    RemoteFlags flags;
    double now = 1000.0;
    std::string prompt;  // what the offer targeting picks for the end of a run
    std::vector<std::string> logged;
};

TEST_F(AdsTest, RewardedAdvertWithoutPluginIsReadyAndWatchedAtOnce) {
    Ads ads(events, flags, options());
    target(ads);
    EXPECT_FALSE(ads.has_plugin());
    EXPECT_TRUE(ads.is_rewarded_ready(OfferEvent::PLACEMENT_REVIVE));

    auto t = ads.show_rewarded(OfferEvent::PLACEMENT_REROLL);
    // With no delay configured the task finishes inside the call, so no frame has to pass.
    ASSERT_TRUE(t.done());
    EXPECT_TRUE(*t.result());
    EXPECT_EQ(logged, (std::vector<std::string>{"ad_prompt_shown:reroll", "ad_watched:reroll"}));
    EXPECT_EQ(ads.last_rewarded_t, now);
}

TEST_F(AdsTest, ConfiguredDelayCountsRealSecondsEvenWhilePaused) {
    SceneTree tree;
    auto o = options();
    o.tree = &tree;
    // Half a second, which the two frames of 0.3 seconds below reach only together.
    o.no_plugin_delay_s = 0.5;
    Ads ads(events, flags, o);
    target(ads);
    tree.set_pause(true);
    tree.set_time_scale_effects(0.02);  // a hit-stop must not stretch the advert

    auto t = ads.show_rewarded("double_seeds");
    EXPECT_TRUE(t.pending());
    EXPECT_EQ(logged, (std::vector<std::string>{"ad_prompt_shown:double_seeds"}));
    // The first argument is scaled game time, the second real time. Two frames add up to 0.6 real
    // seconds but only 0.012 scaled ones, so an advert timed by the game clock would still be
    // pending.
    tree.frame(0.3 * 0.02, 0.3);
    EXPECT_TRUE(t.pending());
    tree.frame(0.3 * 0.02, 0.3);
    ASSERT_TRUE(t.done());
    EXPECT_TRUE(*t.result());
    EXPECT_EQ(logged.back(), "ad_watched:double_seeds");
}

TEST_F(AdsTest, UnavailableOnTheWebOrWithTheFlagOffAndLogsNothing) {
    struct Case {
        const char* platform;
        bool flag_on;
    };
    // The cases switch off one condition at a time: the platform with the flag on, then the flag
    // on a supported platform.
    for (const Case& c : {Case{"Web", true}, Case{"Linux", false}}) {
        logged.clear();
        flags.set(RemoteFlags::ADS, c.flag_on);
        Ads ads(events, flags, options(c.platform));
        target(ads);
        prompt = "interstitial";
        // Six runs with a willing prompt would be enough for an interstitial if adverts were
        // available.
        end_runs(6);
        EXPECT_FALSE(ads.ads_available()) << c.platform;
        EXPECT_FALSE(ads.is_rewarded_ready("revive"));
        auto r = ads.show_rewarded("revive");
        EXPECT_FALSE(*r.result());
        EXPECT_FALSE(ads.should_show_interstitial());
        auto i = ads.show_interstitial();
        EXPECT_FALSE(*i.result());
        EXPECT_EQ(ads.runs_since_interstitial, 6) << "a refused interstitial restarts no pacing";
        EXPECT_EQ(ads.next_gap, Ads::GAP_MIN) << "inert from the start";
        EXPECT_TRUE(logged.empty()) << c.platform;
    }
    // The flag is asked on every call: switched back on, adverts work again.
    flags.clear();
    EXPECT_TRUE(RemoteFlags().is_on("ads"));
    Ads ads(events, flags, options());
    EXPECT_TRUE(ads.is_rewarded_ready("revive"));
}

// An interstitial is due when the gap is reached and targeting asks for one, or from the fifth run
// even if it doesn't. Two limits hold it back: fewer than three runs in total, and a recent
// rewarded advert, where 200 seconds ago still blocks and 301 no longer does.
TEST_F(AdsTest, InterstitialPacing) {
    struct Case {
        const char* name;
        int gap;
        std::string prompt;
        double rewarded_ago;  // seconds before the check; < 0: never watched
        int first_due_after;  // runs; 0: not within ten runs
    };
    const Case cases[] = {
        {"targeting asks at the gap", 4, "interstitial", -1, 4},
        {"without targeting the fifth run forces it", 4, "", -1, 5},
        {"never before the third run", 2, "interstitial", -1, 3},
        {"a recent rewarded advert holds it back", 2, "interstitial", 200.0, 0},
        {"an old rewarded advert does not", 2, "interstitial", 301.0, 3},
    };
    for (const auto& c : cases) {
        Ads ads(events, flags, options());
        target(ads);
        prompt = c.prompt;
        // Replaces the randomly drawn gap, so the case has a known starting point.
        ads.next_gap = c.gap;
        if (c.rewarded_ago >= 0) ads.last_rewarded_t = now - c.rewarded_ago;
        int due = 0;
        // The clock stands still during the loop, so an advert watched 200 seconds ago blocks all
        // ten runs.
        for (int run = 1; run <= 10 && due == 0; ++run) {
            end_runs(1);
            if (ads.should_show_interstitial()) due = run;
        }
        EXPECT_EQ(due, c.first_due_after) << c.name;
    }
}

TEST_F(AdsTest, ShowingAnInterstitialRestartsThePacing) {
    Ads ads(events, flags, options());
    target(ads);
    EXPECT_GE(ads.next_gap, Ads::GAP_MIN);
    EXPECT_LE(ads.next_gap, Ads::GAP_MAX);
    // Five runs are enough whatever gap was drawn, because the prompt is empty and the fifth run
    // forces an interstitial.
    end_runs(5);
    EXPECT_EQ(ads.total_runs, 5);
    ASSERT_TRUE(ads.should_show_interstitial());

    auto t = ads.show_interstitial();
    ASSERT_TRUE(t.done());
    EXPECT_TRUE(*t.result());
    EXPECT_EQ(ads.runs_since_interstitial, 0);
    // Only the count since the last interstitial restarts; the total goes on.
    EXPECT_EQ(ads.total_runs, 5);
    EXPECT_FALSE(ads.should_show_interstitial());
    EXPECT_EQ(logged, (std::vector<std::string>{"interstitial_shown:"}));

    // Every gap drawn stays within its range.
    for (int i = 0; i < 50; ++i) {
        auto again = ads.show_interstitial();
        EXPECT_GE(ads.next_gap, Ads::GAP_MIN);
        EXPECT_LE(ads.next_gap, Ads::GAP_MAX);
    }
}

// Until an age is known the strictest settings apply: both child tags at 1 and content rated G.
// Passing false to apply_age lifts the child tag and raises the rating to T.
TEST_F(AdsTest, UnknownAgeGetsChildDirectedRequests) {
    Ads ads(events, flags, options());
    const Var& cfg = ads.request_configuration();
    EXPECT_EQ(cfg.get("tag_for_child_directed_treatment").as_int(), 1);
    EXPECT_EQ(cfg.get("tag_for_under_age_of_consent").as_int(), 1);
    EXPECT_EQ(cfg.get("max_ad_content_rating").as_string(), "G");
    ads.apply_age(false);
    EXPECT_EQ(ads.request_configuration().get("max_ad_content_rating").as_string(), "T");
    EXPECT_EQ(ads.request_configuration().get("tag_for_child_directed_treatment").as_int(), 0);
}

TEST(AdsOfferEvent, MakeStampsTheTimeAndAnEmptyPropsRecord) {
    double before = static_cast<double>(std::time(nullptr));
    Var e = OfferEvent::make("spin");
    EXPECT_EQ(e.get("name").as_string(), "spin");
    EXPECT_TRUE(e.get("props").is_dict());
    EXPECT_TRUE(e.get("props").empty());
    // std::time counts whole seconds, so the bounds leave a margin on both sides for rounding and
    // a slow machine.
    EXPECT_GE(e.get("t").as_real(), before - 1.0);
    EXPECT_LE(e.get("t").as_real(), before + 2.0);
}

}  // namespace
}  // namespace fw
