/*
 * Checks the camera rig's look-ahead, its zoom during boss fights and the camera it makes when the
 * run has none. frame() plays the part of the run scene: it clears the offset, then runs one fixed
 * frame in which the rig adds its share. Leaving the run has to undo the zoom on a camera that
 * outlives the rig.
 */
#include <gtest/gtest.h>

#include "engine/scene/camera_2d.hpp"
#include "spectacle/spectacle_camera_rig.hpp"
#include "spectacle_fixture.hpp"

namespace fw {
namespace {

class RigTest : public test::SpectacleTest {
protected:
    Camera2D& run_camera() {
        cam = tree.root()->add_child(std::make_unique<Camera2D>("RunCam"));
        cam->make_current();
        return *cam;
    }
    SpectacleCameraRig& rig() { return *spectacle->camera_rig(); }
    // The run scene sets the offset afresh each frame, before the rig.
    void frame() {
        // The rig adds its look-ahead to the offset it finds, so without this the offset would
        // pile up from frame to frame instead of resting at 48.
        if (cam) cam->set_offset({});
        play(1.0 / 60.0);
    }
    void frames(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) frame();
    }
    Camera2D* cam = nullptr;
};

TEST_F(RigTest, LookAheadIsLimitedReachedSmoothlyAndAddedToTheOffset) {
    run_camera();
    started();
    make_hero().velocity = {0.0, 0.0};
    frames(1.0);
    EXPECT_EQ(rig().look_ahead(), (Vec2{}));
    hero->velocity = {200.0, 0.0};
    frame();
    EXPECT_GT(rig().look_ahead().x, 0.0);
    EXPECT_LT(rig().look_ahead().x, 10.0);
    frames(3.0);
    EXPECT_NEAR(rig().look_ahead().x, 48.0, 0.01);
    EXPECT_NEAR(cam->offset().x, 48.0, 0.01);
    set("reduced_motion", true);
    frames(3.0);
    EXPECT_NEAR(rig().look_ahead().length(), 20.0, 0.01);
    // A long frame never overshoots.
    hero->velocity = {0.0, -200.0};
    set("reduced_motion", false);
    step(5.0);
    EXPECT_NEAR(rig().look_ahead().y, -48.0, 0.5);
}

TEST_F(RigTest, ZoomTargetsRatesAndRestore) {
    run_camera();
    started();
    make_hero();
    events.boss_spawned.emit("nightmare_moth", 0);
    EXPECT_DOUBLE_EQ(rig().zoom_target(), 1.0) << "a failed spawn does not zoom";
    events.boss_spawned.emit("nightmare_moth", 5);
    EXPECT_DOUBLE_EQ(rig().zoom_target(), 0.9) << "the moth's own tier is miniboss";
    const std::string boss = data->defs["bosses"].ids().front();
    events.boss_spawned.emit(boss, 6);
    EXPECT_DOUBLE_EQ(rig().zoom_target(), 0.8);
    // The milder miniboss tier does not lift the target back to 0.9 while the boss's 0.8 holds.
    events.boss_spawned.emit("nightmare_moth", 7);
    EXPECT_DOUBLE_EQ(rig().zoom_target(), 0.8);
    frames(0.5);
    // The zoom falls by 0.15 a second, giving 0.925 here. Another second at that rate would reach
    // 0.775, but it stops at the target.
    EXPECT_NEAR(rig().zoom(), 1.0 - 0.15 * 0.5, 0.01);
    frames(1.0);
    EXPECT_DOUBLE_EQ(rig().zoom(), 0.8);
    EXPECT_DOUBLE_EQ(cam->zoom().x, 0.8);
    events.miniboss_defeated.emit("nightmare_moth");
    frames(0.34);
    EXPECT_NEAR(rig().zoom(), 0.9, 0.01);
    // Leaving mid-zoom leaves the camera at zoom 1.
    events.navigate.emit("title", Var::dict());
    EXPECT_EQ(cam->zoom(), (Vec2{1.0, 1.0}));
}

TEST_F(RigTest, WithoutAHeroNothingMovesAndWithoutACameraItMakesItsOwn) {
    Node* screen = tree.root()->add_child(std::make_unique<Node>("screen"));
    game->map_id = "meadow";
    // started() passes no screen, and the screen is where the rig puts its own camera, so its
    // steps are done by hand here.
    make_spectacle([screen] { return screen; });
    spectacle->start();
    step();
    EXPECT_EQ(rig().own_camera(), nullptr);
    make_hero({100.0, 40.0}).velocity = {0.0, 100.0};
    step();
    Camera2D* own = rig().own_camera();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->get_parent(), screen);
    EXPECT_TRUE(own->is_current());
    EXPECT_EQ(own->position(), (Vec2{100.0, 40.0}));
    EXPECT_GT(own->offset().y, 0.0);
    // stop() frees the camera, so own must not be read after it; the weak reference can be.
    WeakRef<Camera2D> ref(own);
    spectacle->stop();
    EXPECT_FALSE(ref.alive());
}

}  // namespace
}  // namespace fw
