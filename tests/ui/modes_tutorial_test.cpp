/*
 * Runs the tutorial node through its steps on hand-fed frames and events, and checks the current
 * step, the hint text and the ids announced. The fixture gives modes a factory that hangs a real
 * ModesTutorial under the tree root; start() stores a step list and then calls that factory. From
 * there a step ends by time passed to frame(), by a signal on the shared events object or by the
 * skip button. The last test leaves the making and removing to modes, by starting and ending a
 * real run.
 */
#include "ui/modes_tutorial.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contracts/defs.hpp"
#include "core/game.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "modes/modes.hpp"
#include "online/online.hpp"
#include "player/player.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw {
namespace {

class ModesTutorialTest : public test::RunScreenFixture {
protected:
    ModesTutorialTest() {
        translations.add_table("en", Var::dict({{"TIP_WALK", "Walk!"},
                                                {"TIP_WALK_TOUCH", "Drag to walk!"},
                                                {"TIP_LEVEL", "Level up!"},
                                                {"TIP_KILL", "Defeat one"}}));
        boot();
        boot_modes({events, tree, files, [] { return int64_t{1704542400}; }}, online, translations);
        services->modes = modes.get();
        // The flag is read when the tutorial asks, so a test may still set it after this
        // constructor, as long as it does so before start().
        services->has_touchscreen = [this] { return touch; };
        events.tutorial_step.connect([this](const std::string& id) { announced.push_back(id); });
        // The tree owns the node; the factory hands back a borrowed pointer that is good only
        // until the tree frees it.
        modes->make_tutorial = [this]() -> Node* {
            auto t = std::make_unique<ModesTutorial>(*services, *modes);
            return tree.root()->add_child(std::move(t));
        };
    }
    // The nodes must go while the members they refer to still exist, and those are destroyed right
    // after this body.
    ~ModesTutorialTest() override { clear_tree(); }

    ModesTutorial* start(Var steps) {
        // The list has to be stored first: the tutorial acts on it as soon as it is made, showing
        // its first step or ending at once on an empty list.
        modes->tutorial_steps = std::move(steps);
        return dynamic_cast<ModesTutorial*>(modes->make_tutorial());
    }
    Player& spawn(Vec2 at) {
        auto made = std::make_unique<Player>(PlayerServices(events, *game, rng));
        made->setup(from_dict<HeroDef>(Var::dict({{"id", "tester"}})), game->stats);
        Player* p = tree.root()->add_child(std::move(made));
        p->set_position(at);
        // The game gets only a weak reference, since the tree owns the hero.
        game->set_player(WeakRef<Player>(p));
        return *p;
    }
    static Var json(const char* text) { return Var::parse(text).value(); }
    bool done() const { return modes->needs_tutorial() == false; }

    Online online{events};
    Rng rng{3};
    bool touch = false;
    std::vector<std::string> announced;
};

// A step with a trigger starts hidden. The wait runs out between 89.9 s and 90.1 s, and as "lvl"
// was never shown, only "kill" is announced.
TEST_F(ModesTutorialTest, AHiddenStepWhoseTriggerNeverComesIsSkippedUnseenAfterTheWait) {
    ModesTutorial* t = start(json(R"([{"id": "lvl", "text_key": "TIP_LEVEL", "trigger": "level_up"},
                                      {"id": "kill", "text_key": "TIP_KILL", "until": "enemy_killed"}])"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->step_index(), 0);
    EXPECT_FALSE(t->step_shown());
    EXPECT_FALSE(t->panel()->visible());
    frame(89.9);
    EXPECT_EQ(t->step_index(), 0);
    frame(0.2);
    EXPECT_EQ(t->step_index(), 1);
    EXPECT_TRUE(t->step_shown());
    EXPECT_EQ(t->hint()->text(), "Defeat one");
    EXPECT_EQ(announced, std::vector<std::string>{"kill"});
}

TEST_F(ModesTutorialTest, TriggerAndUntilActOnlyInTheirOwnState) {
    ModesTutorial* t = start(json(R"([{"id": "lvl", "text_key": "TIP_LEVEL", "trigger": "level_up",
                                       "until": "skill_used", "timeout": 30},
                                      {"id": "kill", "text_key": "TIP_KILL"}])"));
    events.skill_used.emit("tester");  // its until while hidden: nothing
    EXPECT_EQ(t->step_index(), 0);
    EXPECT_FALSE(t->step_shown());
    frame(5.0);
    events.level_up.emit(2);
    EXPECT_TRUE(t->step_shown());
    // The 5 s spent hidden do not count: the clock starts again at the trigger, so the 30 s
    // timeout covers only the time the step is on screen.
    EXPECT_DOUBLE_EQ(t->step_clock(), 0.0);
    EXPECT_EQ(t->hint()->text(), "Level up!");
    frame(1.0);
    events.level_up.emit(3);  // the trigger again while shown: nothing
    EXPECT_EQ(t->step_index(), 0);
    EXPECT_DOUBLE_EQ(t->step_clock(), 1.0);
    events.skill_used.emit("tester");
    EXPECT_EQ(t->step_index(), 1);
    EXPECT_EQ(announced, (std::vector<std::string>{"lvl", "kill"}));
}

TEST_F(ModesTutorialTest, MovedEndsAt41PixelsOrAtItsTimeoutWhileStandingStill) {
    Player& p = spawn({100.0, 100.0});
    ModesTutorial* t = start(json(R"([{"id": "walk", "text_key": "TIP_WALK", "until": "moved", "timeout": 12},
                                      {"id": "walk2", "text_key": "TIP_WALK", "until": "moved", "timeout": 12},
                                      {"id": "kill", "text_key": "TIP_KILL"}])"));
    // 11.9 s is just short of the 12 s timeout; the next 0.2 s makes 12.1 s and passes it.
    frame(11.9);
    EXPECT_EQ(t->step_index(), 0);
    frame(0.2);
    EXPECT_EQ(t->step_index(), 1);  // timed out standing still

    p.set_position({140.0, 100.0});  // 40 px: not yet
    frame(0.05);
    EXPECT_EQ(t->step_index(), 1);
    // This is 1 px beyond the last frame's place but 41 px from x = 100, so the distance is taken
    // from where the step found the hero, not from one frame to the next.
    p.set_position({141.0, 100.0});
    frame(0.05);
    EXPECT_EQ(t->step_index(), 2);
}

TEST_F(ModesTutorialTest, TouchScreensUseTheTouchTextOnlyWhenTranslated) {
    touch = true;
    ModesTutorial* t = start(json(R"([{"id": "walk", "text_key": "TIP_WALK", "timeout": 1},
                                      {"id": "kill", "text_key": "TIP_KILL", "timeout": 1}])"));
    EXPECT_EQ(t->hint()->text(), "Drag to walk!");
    frame(1.05);
    // The table has no TIP_KILL_TOUCH, so the plain text is used even on a touch screen.
    EXPECT_EQ(t->hint()->text(), "Defeat one");
}

TEST_F(ModesTutorialTest, TheClockRunsWhileThePauseHoldsTheGame) {
    ModesTutorial* t = start(json(R"([{"id": "walk", "text_key": "TIP_WALK", "timeout": 3},
                                      {"id": "kill", "text_key": "TIP_KILL"}])"));
    tree.set_pause(true);
    frame(2.0);
    EXPECT_DOUBLE_EQ(t->step_clock(), 2.0);
    // 2.0 s and 1.1 s make 3.1 s, past the timeout of 3, with the tree still paused.
    frame(1.1);
    EXPECT_EQ(t->step_index(), 1);
    tree.set_pause(false);
}

TEST_F(ModesTutorialTest, TheLastStepOrTheSkipButtonRecordsTheTutorialDoneAndRemovesIt) {
    ASSERT_FALSE(done());
    // Held weakly because the frame below frees the node, after which a plain pointer would
    // dangle.
    WeakRef<Node> first(start(json(R"([{"id": "walk", "text_key": "TIP_WALK", "timeout": 1}])")));
    frame(1.05);  // the frame's end frees what left during it
    EXPECT_TRUE(done());
    EXPECT_EQ(announced, (std::vector<std::string>{"walk", "skip"}));
    EXPECT_FALSE(first.alive());

    // An empty list ends at once.
    announced.clear();
    start(Var::array());
    EXPECT_EQ(announced, std::vector<std::string>{"skip"});
    tree.flush();

    announced.clear();
    ModesTutorial* t = start(json(R"([{"id": "walk", "text_key": "TIP_WALK"}])"));
    t->skip_button()->activate();
    EXPECT_EQ(announced, (std::vector<std::string>{"walk", "skip"}));
    // No frame or flush has run since the press, so the node is only queued and the pointer can
    // still be read.
    EXPECT_TRUE(t->is_queued_for_deletion());
}

TEST_F(ModesTutorialTest, ModesMakesItForATutorialRunAndTakesItAwayAtTheRunsEnd) {
    ASSERT_TRUE(modes->needs_tutorial());
    modes->tutorial_steps = json(R"([{"id": "walk", "text_key": "TIP_WALK"}])");
    modes->select("story", "meadow");
    ASSERT_TRUE(modes->start("hedgehog"));
    auto* t = dynamic_cast<ModesTutorial*>(modes->tutorial());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->step_index(), 0);
    game->end_run("death");
    // The run's end clears the tutorial without waiting for a frame, and it counts as done
    // although "walk" was never completed.
    EXPECT_EQ(modes->tutorial(), nullptr);
    EXPECT_FALSE(modes->needs_tutorial());
}

}  // namespace
}  // namespace fw
