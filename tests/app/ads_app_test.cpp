#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "core/settings.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/data/var.hpp"
#include "monetize/ads.hpp"
#include "monetize/local_ads.hpp"
#include "monetize/offers.hpp"
#include "support/headless_app.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

// Reads one JSON value per line. An unreadable line becomes "<bad>", so it breaks a comparison
// instead of vanishing.
std::vector<std::string> logged_names(const std::filesystem::path& user) {
    std::vector<std::string> names;
    std::ifstream in(user / Offers::EVENTS_FILE);
    for (std::string line; std::getline(in, line);) {
        auto v = Var::parse(line);
        names.push_back(v ? v->get("name").as_string() : "<bad>");
    }
    return names;
}

TEST(AdsApp, HeadlessAdvertsLogThroughOffersWithoutTheStandIn) {
    test::TestFolder folder{"fw_ads_app"};
    auto app = test::headless_app(folder.user());
    EXPECT_FALSE(app->ads().has_plugin()) << "headless, the stand-in is off unless asked";
    EXPECT_EQ(app->local_ads(), nullptr);
    EXPECT_EQ(app->offers().session_number(), 1);

    auto t = app->ads().show_rewarded("revive");
    // Without a plugin the task is finished on return and grants the reward, so no frames are
    // needed.
    ASSERT_TRUE(t.done());
    EXPECT_TRUE(*t.result());
    EXPECT_EQ(app->offers().counter("ads").as_int(), 1);
    EXPECT_EQ(logged_names(folder.user()),
              (std::vector<std::string>{"session_start", "ad_prompt_shown", "ad_watched"}));

    app->notify_background();
    EXPECT_EQ(logged_names(folder.user()).back(), "session_end");
    EXPECT_TRUE(app->files().user_exists(Offers::STATE_FILE));
}

TEST(AdsApp, AskedForHeadlessTheStandInAnswersAfterItsDelay) {
    test::TestFolder folder{"fw_ads_app_stand_in"};
    {
        // Must be written and closed before the app is built, hence the block around it.
        std::ofstream cfg(folder.user() / Settings::FILE_NAME);
        cfg << "[settings]\nads_stand_in = true\nads_stand_in_delay_s = 0.5\nads_stand_in_watched = false\n";
    }
    auto app = test::headless_app(folder.user());
    ASSERT_TRUE(app->ads().has_plugin());
    ASSERT_NE(app->local_ads(), nullptr);
    EXPECT_TRUE(app->local_ads()->child_directed()) << "no age known: a child";

    auto t = app->ads().show_rewarded("double_seeds");
    EXPECT_TRUE(t.pending());
    EXPECT_EQ(app->local_ads()->showing(), LocalAds::Format::REWARDED);
    // A delay of 0.5 s takes about 30 frames; the limit of 60 ends the loop if no answer comes.
    for (int i = 0; i < 60 && t.pending(); ++i) app->loop().iteration(1.0 / 60.0);
    ASSERT_TRUE(t.done());
    EXPECT_FALSE(*t.result()) << "the script skips it";
    EXPECT_EQ(logged_names(folder.user()).back(), "ad_skipped");
    // A skipped advert still counts as a prompt, but not as a watched one.
    EXPECT_EQ(app->offers().counter("prompts").as_int(), 1);
    EXPECT_EQ(app->offers().counter("ads").as_int(), 0);
}

}  // namespace
}  // namespace fw
