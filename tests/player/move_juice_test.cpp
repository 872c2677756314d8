// The movement juice on a hero whose velocity the test sets by hand: kicks,
// the spring, hop, lean, dust and ghosts, under reduced motion and effects.

#include "player/move_juice.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "core/settings.hpp"
#include "fx/fx.hpp"
#include "player/hero_fixture.hpp"

namespace fw::test {
namespace {

// Puts a real hero in the tree with its juice attached, and leaves the velocity to the test. The
// juice reacts to changes of velocity from one frame to the next, so the order of the move calls
// is what triggers each kick.
class MoveJuiceTest : public HeroTest {
protected:
    MoveJuiceTest() {
        settings = std::make_unique<Settings>(events, *files);
        fx = std::make_unique<Fx>(events, *settings, *game);
        // Seeded so that random draws made through the effects hub repeat from run to run.
        fx->rng.seed(3);
        spawn();
        // The test sets the velocity itself: no fixed ticks of the hero.
        player->set_physics_process(false);
        juice = MoveJuice::attach(*player, fx.get());
        // The hero's speed without a boost; a test that hastes the hero has to read it again.
        top = player->speed();
    }
    void frame(double dt = DT) { tree.frame(dt, dt); }
    void move(Vec2 v, int frames = 1) {
        // The change shows in the first frame; further frames hold the same velocity and let the
        // spring and the dust run on.
        player->velocity = v;
        for (int i = 0; i < frames; ++i) frame();
    }
    void set(const char* key, bool on) { settings->values[key] = on; }

    std::unique_ptr<Settings> settings;
    std::unique_ptr<Fx> fx;
    MoveJuice* juice = nullptr;
    double top = 0.0;
};

TEST_F(MoveJuiceTest, OneJuicePerPlayerAndTheFeetStayPut) {
    EXPECT_EQ(MoveJuice::attach(*player, fx.get()), juice);
    EXPECT_EQ(juice->name(), "MoveJuice");
    // After three frames the body is still stretched, as the last check confirms; at rest the feet
    // would stay put trivially.
    move({top, 0.0}, 3);
    const Transform2D xf = juice->body_transform({2.0, 1.0});
    const Vec2 feet = xf.xform(MoveJuice::FEET);
    EXPECT_NEAR(feet.x, MoveJuice::FEET.x + 2.0, 1e-9);
    // Squash and lean turn about the feet, so only the given offset and the hop may move them.
    EXPECT_NEAR(feet.y, MoveJuice::FEET.y + 1.0 + juice->off().y, 1e-9);
    EXPECT_NE(juice->sc(), Vec2(1.0, 1.0));
}

TEST_F(MoveJuiceTest, KicksOnStartStopAndSharpTurns) {
    // Start: narrow and tall, 4 puffs behind.
    move({top, 0.0});
    // The start kick narrows x by 0.16 to 0.84; the bound leaves room for the spring to have eased
    // it a little within the same frame.
    EXPECT_LT(juice->sc().x, 0.87);
    EXPECT_GT(juice->sc().y, 1.13);
    EXPECT_EQ(juice->puffs().size(), 4u);
    for (const auto& p : juice->puffs()) EXPECT_LT(p.vel.x, 0.0) << "thrown away from the movement";
    // A second of steady running lets the spring come to rest, so the next kick is measured from
    // about 1.
    move({top, 0.0}, 60);

    // A 90 degree turn: no kick; a reversal: (0.8, 1.14) and 5 puffs.
    size_t before = juice->puffs().size();
    move({0.0, top});
    EXPECT_NEAR(juice->sc().x, 1.0, 0.02);
    move({0.0, -top});
    EXPECT_LT(juice->sc().x, 0.83);
    EXPECT_GE(juice->puffs().size(), before + 5);
    move({0.0, -top}, 60);

    // Released: wide and flat with 3 puffs; stopped while pushing: tall.
    before = juice->puffs().size();
    move({});
    EXPECT_GT(juice->sc().x, 1.13);
    EXPECT_LT(juice->sc().y, 0.89);
    EXPECT_EQ(juice->puffs().size(), before + 3);
    move({top, 0.0}, 60);
    // The velocity drops to zero here as it did on release. The input still held is what tells a
    // blocked hero from one that was let go.
    player->set_move_vector({1.0, 0.0});
    move({});
    EXPECT_LT(juice->sc().x, 0.85);
    EXPECT_GT(juice->sc().y, 1.13);
}

TEST_F(MoveJuiceTest, TheSpringSettlesWithAWobbleAndSurvivesALongFrame) {
    move({top, 0.0});
    double peak = 0.0;
    for (int i = 0; i < 60; ++i) {
        frame();
        peak = std::max(peak, juice->sc().x);
    }
    EXPECT_GT(peak, 1.0) << "underdamped: it swings past rest";
    EXPECT_NEAR(juice->sc().x, 1.0, 0.01);

    // A kick followed by a half-second frame stays bounded, and the dust
    // keeps flying the way it was thrown.
    move({});
    const Vec2 thrown = juice->puffs().back().vel;
    // One step of 0.2 s is twelve normal frames at once, where a plain spring step could fly out
    // of range.
    frame(0.2);
    EXPECT_GT(juice->sc().x, 0.8);
    EXPECT_LT(juice->sc().x, 1.2);
    ASSERT_FALSE(juice->puffs().empty());
    // Drag applied over a long step can overshoot zero and turn the speed round; a product of zero
    // or more rules that out.
    EXPECT_GE(juice->puffs().back().vel.dot(thrown), 0.0);
}

TEST_F(MoveJuiceTest, HopAndLeanUnlessCalm) {
    double lowest = 0.0;
    for (int i = 0; i < 60; ++i) {
        move({top, 0.0});
        // Up is negative y, so the smallest value is the top of the hop.
        lowest = std::min(lowest, juice->off().y);
    }
    EXPECT_LT(lowest, -1.5);
    EXPECT_GE(lowest, -2.0);
    EXPECT_NEAR(juice->rot(), 0.12, 1e-3);
    move({0.0, top}, 60);
    EXPECT_NEAR(juice->rot(), 0.0, 1e-3) << "straight down: no lean";

    set("reduced_motion", true);
    // Standing still first makes the next move count as a new start; the second of rest also lets
    // the lean fade.
    move({}, 60);
    move({top, 0.0});
    // 0.16 * 0.35 is 0.056, so x should be near 0.944 and not 0.84.
    EXPECT_NEAR(juice->sc().x, 1.0 - 0.16 * 0.35, 0.01) << "the start kick at a third";
    for (int i = 0; i < 30; ++i) {
        move({top, 0.0});
        EXPECT_LE(std::abs(juice->off().y), 0.5);
    }
    EXPECT_NEAR(juice->rot(), 0.0, 1e-3);
}

TEST_F(MoveJuiceTest, GhostsWhileDashingOrHastedAndMoving) {
    // The hero's fixed ticks are off, so the test starts and ends the dash by hand.
    player->dash_left = 0.25;
    int left = 0;
    for (int i = 0; i < 15; ++i) {
        const size_t before = juice->ghosts().size();
        move({top, 0.0});
        // A ghost that expires in the frame another appears hides the gain, which is why 7 is
        // accepted as well as 8.
        if (juice->ghosts().size() > before) ++left;
    }
    // 15 frames are 0.25 s. With 0.03 s between ghosts and frames of 0.0167 s, one can appear
    // every second frame: 8 at most.
    EXPECT_GE(left, 7);
    EXPECT_LE(left, 8) << "at most one every 0.03 s";
    player->dash_left = 0.0;
    move({}, 30);
    EXPECT_TRUE(juice->ghosts().empty()) << "they last 0.22 s";

    player->speed_boost_left = 5.0;
    move({}, 30);
    EXPECT_TRUE(juice->ghosts().empty()) << "hasted standing still";
    // The boost changes the hero's speed, so full speed has to be read anew.
    top = player->speed();
    move({top, 0.0}, 30);
    EXPECT_FALSE(juice->ghosts().empty());

    set("reduced_effects", true);
    move({}, 30);
    player->dash_left = 0.25;
    const size_t before = juice->puffs().size();
    move({top, 0.0}, 10);
    EXPECT_TRUE(juice->ghosts().empty());
    EXPECT_EQ(juice->puffs().size(), before + 1) << "the start burst shrinks to one puff, no footfalls";
}

TEST_F(MoveJuiceTest, TheFortyFirstPuffDropsTheOldest) {
    // Six start-and-stop pairs in 0.2 s make 42 puffs before any expires.
    for (int i = 0; i < 6; ++i) {
        move({top, 0.0});
        move({});
    }
    EXPECT_EQ(juice->puffs().size(), static_cast<size_t>(MoveJuice::DUST_CAP));
}

}  // namespace
}  // namespace fw::test
