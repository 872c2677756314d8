/*
 * Plays adverts and the consent form from LocalAds through the layer that draws them, with frames
 * standing for watched time. LocalAds holds the state (what is showing, the time left, the
 * consent); the layer follows it and passes button presses back. The reward answers and the stored
 * consent end up in members of the fixture, where the tests read them.
 */
#include "ui/house_ad_layer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "feedback_fixture.hpp"

namespace fw {
namespace {

class HouseAdLayerTest : public test::FeedbackFixture {
protected:
    // The ads come first because the layer keeps to them from its construction. `stored` stays
    // empty until the form is answered, which is how "never asked" differs from a no.
    HouseAdLayerTest() {
        translations.add_table("en", Var::dict({{"AD_REWARD_IN", "Reward in %d s"},
                                                {"AD_REWARD_READY", "Reward earned"},
                                                {"AD_SKIP_IN", "Skip in %d s"},
                                                {"AD_SKIP_READY", "Close now"},
                                                {"AD_SETTINGS", "child %s, np %s, %s"},
                                                {"AD_YES", "yes"},
                                                {"AD_NO", "no"},
                                                {"UI_CLOSE", "Close"}}));
        LocalAds::Options o;
        o.tree = &tree;
        o.stored_consent = [this] { return stored; };
        o.store_consent = [this](bool p) { stored = p; };
        ads = std::make_unique<LocalAds>(o);
        ads->reward_earned.connect([this](bool earned) { answers.push_back(earned); });
        layer = tree.root()->add_child(std::make_unique<HouseAdLayer>(*ads, env));
    }

    std::unique_ptr<LocalAds> ads;
    HouseAdLayer* layer = nullptr;
    std::optional<bool> stored;
    // One entry per rewarded advert, in order: true when it was watched to the end.
    std::vector<bool> answers;
};

TEST_F(HouseAdLayerTest, RewardedAdvertCountsDownAndCloseDecides) {
    ads->set_request_configuration(Var::dict({{"max_ad_content_rating", "G"}}));
    ads->show_rewarded();
    frame();
    ASSERT_NE(layer->advert(), nullptr);
    EXPECT_EQ(layer->layer(), 96);
    // One frame has taken 0.05 s, and the time left is rounded up, so the text still says 15.
    EXPECT_EQ(layer->countdown()->text(), "Reward in 15 s");
    EXPECT_NE(test::label_texts(layer->advert()).find("child yes, np yes, G"), std::string::npos)
        << "the advert shows the settings it was asked with";
    ASSERT_FALSE(layer->close_button()->disabled()) << "a rewarded advert may be left at any time";

    // Closed early: no reward, and the advert goes.
    frames(4.0);
    // Refreshes the label from the time left right now, so that the text and the ceiling worked
    // out below come from the same value.
    layer->sync();
    EXPECT_NEAR(ads->remaining(), 11.0, 0.2);
    EXPECT_EQ(layer->countdown()->text(),
              "Reward in " + std::to_string(static_cast<int>(std::ceil(ads->remaining()))) + " s");
    layer->close_button()->activate();
    EXPECT_EQ(answers, std::vector<bool>{false});
    frame();
    EXPECT_EQ(layer->advert(), nullptr);

    // Watched to the end: the reward.
    ads->show_rewarded();
    // The extra 0.1 s carries the countdown past zero despite rounding in the many 0.05 s steps.
    frames(LocalAds::REWARDED_LENGTH_S + 0.1);
    EXPECT_EQ(layer->countdown()->text(), "Reward earned");
    layer->close_button()->activate();
    // The list was not cleared, so the early close is still its first entry.
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
}

TEST_F(HouseAdLayerTest, InterstitialCloseWaitsTwoSeconds) {
    ads->show_interstitial();
    frame();
    ASSERT_NE(layer->advert(), nullptr);
    EXPECT_TRUE(layer->close_button()->disabled());
    EXPECT_EQ(layer->countdown()->text(), "Skip in 2 s");
    // A press on the disabled button must change nothing: the advert is still showing.
    layer->close_button()->activate();
    EXPECT_EQ(ads->showing(), LocalAds::Format::INTERSTITIAL);
    // Forty more frames after the first make 2.05 s, just past the wait.
    frames(2.0);
    EXPECT_FALSE(layer->close_button()->disabled());
    layer->close_button()->activate();
    EXPECT_EQ(ads->showing(), LocalAds::Format::NONE);
    EXPECT_TRUE(answers.empty()) << "an interstitial pays nothing";
}

TEST_F(HouseAdLayerTest, ConsentFormForAnAdultOnly) {
    ads->load_consent_form();  // a child by default: never asked
    frame();
    EXPECT_EQ(layer->consent(), nullptr);

    // With the child setting off, the same request now brings up the form.
    ads->set_child_directed(false);
    ads->load_consent_form();
    frame();
    ASSERT_NE(layer->consent(), nullptr);
    // An advert covers it; it comes back afterwards.
    ads->show_rewarded();
    frame();
    EXPECT_EQ(layer->consent(), nullptr);
    layer->close_button()->activate();
    frame();
    ASSERT_NE(layer->consent(), nullptr);
    layer->non_personalised_button()->activate();
    // An empty optional does not equal false, so this also proves that the answer was stored.
    EXPECT_EQ(stored, false);
    EXPECT_TRUE(ads->non_personalized());
    frame();
    EXPECT_EQ(layer->consent(), nullptr);
}

}  // namespace
}  // namespace fw
