// The live events, the first-run funnel and the menu celebrations as the App
// wires them: offline, on the packaged event list.

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/stats.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/ui/label.hpp"
#include "fx/fx.hpp"
#include "fx/ui_vfx.hpp"
#include "modes/modes.hpp"
#include "modes/onboarding.hpp"
#include "seasonal/seasonal.hpp"
#include "support/test_folder.hpp"
#include "ui/results_screen.hpp"
#include "ui/router.hpp"

namespace {

fw::AppOptions headless_options() {
    fw::AppOptions o;
    o.headless = true;
    return o;
}

// One App is carried through start-up, an event run, its end and the results screen. The parts
// build on each other, so their order matters.
TEST(SeasonalApp, PackagedEventPlaysOfflineAndPaysItsTokens) {
    fw::test::TestFolder user;
    fw::set_log_echo(false);
    fw::App app(headless_options(), fw::Files(FW_SOURCE_ROOT, user.user()));
    fw::set_log_echo(true);
    // A few frames let the App settle before its state is read.
    for (int i = 0; i < 3; ++i) app.loop().iteration(1.0 / 60.0);
    fw::Seasonal& seasonal = app.seasonal();
    const fw::Var e = seasonal.active();
    ASSERT_FALSE(e.empty()) << "the packaged list needs an event open now";
    // The event names its mutator by id, and the modes must know that id or the event could not be
    // played.
    ASSERT_FALSE(app.modes().mutator(e.get("mutator").get("id").as_string()).empty());
    EXPECT_TRUE(app.router().resolve(fw::Seasonal::SCREEN, fw::Var::dict({{"scene", fw::Seasonal::SCENE}})));

    // A fresh profile: the funnel counts it and tunes its first run.
    EXPECT_TRUE(app.onboarding().is_new_player());
    std::vector<std::string> toasts;
    // Connected before the run starts, so the toast at its end is caught as well.
    app.events().toast.connect([&](const std::string& t) { toasts.push_back(t); });
    ASSERT_TRUE(seasonal.play());
    EXPECT_EQ(app.modes().active.get("event_id").as_string(), e.get("id").as_string());
    EXPECT_EQ(app.onboarding().run_number(), 1);
    ASSERT_TRUE(app.game().stats);
    EXPECT_TRUE(app.game().stats->has_source(fw::Onboarding::STAT_SOURCE));
    // Two steps on from the first stage, so the run ends in its third and has progress to pay
    // tokens for.
    for (int i = 0; i < 2; ++i) app.game().next_stage();
    app.game().end_run("death");
    EXPECT_GT(seasonal.currency(), 0);
    bool token_toast = false;
    // Searches all the toasts, as others may come before or after the one about tokens.
    for (const std::string& t : toasts) token_toast = token_toast || t.find("lantern tokens") != std::string::npos;
    EXPECT_TRUE(token_toast);
    // Offline the steps wait in the profile.
    const fw::Var pending = app.save().profile().get("onboarding").get("pending");
    // Has to stop the test when the list is short, since the next line reads its first entry.
    // Further steps are allowed.
    ASSERT_GE(pending.size(), 3u);
    EXPECT_EQ(pending.at(0).get("step").as_string(), "first_launch");

    // The results screen's numbers count up once it is built.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) app.loop().iteration(1.0 / 60.0);
    };
    fw::Var shown = fw::Var::dict({{"outcome", "death"},
                                   {"hero", "hedgehog"},
                                   {"stage", 3},
                                   {"score", 4321},
                                   {"kills", 640},
                                   {"rewards", fw::Var::dict({{"gold", 75}})}});
    app.events().navigate.emit("results", shown);
    // One frame builds the screen, so the router has it as current.
    frames(1);
    auto* results = dynamic_cast<fw::ResultsScreen*>(app.router().current());
    ASSERT_NE(results, nullptr);
    // Read before the count-up has changed the label, so this is the final text. Four frames later
    // the label shows something else, and after 120 more, two seconds, it must be back at this
    // text.
    const std::string score = results->score_label->text();
    const std::string stage = results->stage_value->text();
    frames(4);
    EXPECT_NE(results->score_label->text(), score);
    EXPECT_EQ(results->stage_value->text(), stage);  // two numbers: left alone
    frames(120);
    EXPECT_EQ(results->score_label->text(), score);

    // The celebrations hang under the effects hub on their own layer.
    fw::UiVfx* vfx = app.fx().ui_vfx();
    ASSERT_NE(vfx, nullptr);
    // The layer between hub and celebrations is found from the child upwards, so both links of the
    // chain are checked.
    auto* layer = dynamic_cast<fw::CanvasLayer*>(vfx->get_parent());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->layer(), fw::UiVfx::LAYER);
    EXPECT_EQ(layer->get_parent(), &app.fx());
}

}  // namespace
