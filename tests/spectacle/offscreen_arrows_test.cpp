/*
 * Checks which enemies outside the view get an arrow, where it sits and how it looks. Spawn events
 * start the tracking, and on a frame the tracked ids are checked against the world, so a test has
 * to put an enemy there before it steps. tracked() can hold more than arrows(), which leaves out
 * enemies in view and stops at twelve.
 */
#include <gtest/gtest.h>

#include "engine/scene/camera_2d.hpp"
#include "spectacle/spectacle_offscreen_arrows.hpp"
#include "spectacle_fixture.hpp"

namespace fw {
namespace {

class ArrowsTest : public test::SpectacleTest {
protected:
    ArrowsTest() {
        make_world();
        cam = tree.root()->add_child(std::make_unique<Camera2D>("RunCam"));
        cam->make_current();
        cam->set_viewport_size({640.0, 360.0});
        // The screen centre is world (0, 0): screen = world + (320, 180).
        started();
    }
    SpectacleOffscreenArrows& arrows() { return *spectacle->arrows(); }
    void elite(int32_t id, Vec2 screen_pos) {
        world->add_enemy(id, screen_pos - Vec2{320.0, 180.0});
        events.elite_spawned.emit(id, "kind", "swift", false);
    }
    Camera2D* cam = nullptr;
};

TEST_F(ArrowsTest, AnchorsOnTheInnerRectangle) {
    elite(1, {320.0, 180.0});
    step();
    EXPECT_TRUE(arrows().arrows().empty()) << "inside the view";
    elite(2, {645.0, 180.0 + 40.0});
    elite(3, {320.0, -300.0});
    step();
    ASSERT_EQ(arrows().arrows().size(), 2u);
    // The margin of 18 leaves half extents of 302 and 162. Enemy 2 lies (325, 40) from the centre,
    // and the smaller of 302/325 and 162/40 scales that, so the anchor is at x = 622 and y about
    // 217.2.
    const auto& right = arrows().arrows()[0];
    EXPECT_DOUBLE_EQ(right.anchor.x, 640.0 - 18.0);
    EXPECT_NEAR(right.anchor.y, 180.0 + 40.0 * (302.0 / 325.0), 1e-9);
    const auto& top = arrows().arrows()[1];
    EXPECT_EQ(top.anchor, (Vec2{320.0, 18.0})) << "d.x = 0 counts as infinity";
    EXPECT_EQ(top.colour.to_hex(false), "ffd54a");
}

TEST_F(ArrowsTest, TwelveAtMostInTrackingOrderAndDeadOrNeverAliveIdsDrop) {
    for (int i = 1; i <= 15; ++i) elite(i, {700.0 + 10.0 * i, 180.0});
    step();
    ASSERT_EQ(arrows().arrows().size(), 12u);
    EXPECT_EQ(arrows().arrows().back().id, 12);
    // No kill event is sent for id 3, so its going shows that ids are also dropped by looking at
    // the world. Each drop lets the next tracked id in as the twelfth arrow.
    world->enemies().retire(3);
    world->enemies().recycle();
    step();
    EXPECT_EQ(arrows().arrows().back().id, 13);
    // The test leaves id 4 in the world, so here the event alone removes it.
    events.enemy_killed.emit(4, "kind", Vec2{}, "w");
    step();
    EXPECT_EQ(arrows().arrows().back().id, 14);
    events.boss_spawned.emit("nightmare_moth", 999);
    step();
    for (const auto& t : arrows().tracked()) EXPECT_NE(t.id, 999);
}

TEST_F(ArrowsTest, TiersColoursSizesAndLabels) {
    world->add_enemy(1, {900.0, 0.0});
    events.enemy_spawned.emit(1, "kind", Vec2{});
    events.elite_spawned.emit(1, "kind", "swift", true);
    world->add_enemy(2, {-900.0, 0.0});
    events.boss_spawned.emit("nightmare_moth", 2);
    const std::string boss = data->defs["bosses"].ids().front();
    world->add_enemy(3, {0.0, 330.0});
    events.boss_spawned.emit(boss, 3);
    world->add_enemy(4, {640.0, 0.0});
    events.enemy_spawned.emit(4, "nightmare_moth", Vec2{});
    step();
    ASSERT_EQ(arrows().tracked().size(), 4u);
    EXPECT_EQ(arrows().tracked()[0].tier, "champion") << "promoted in place";
    ASSERT_EQ(arrows().arrows().size(), 4u);
    EXPECT_EQ(arrows().arrows()[0].colour.to_hex(false), "c77dff");
    EXPECT_EQ(arrows().arrows()[1].tier, "miniboss");
    EXPECT_EQ(arrows().arrows()[1].colour.to_hex(false), "ff8a3d");
    EXPECT_DOUBLE_EQ(arrows().arrows()[1].size, 7.0);
    EXPECT_EQ(arrows().arrows()[2].colour.to_hex(false), "ff4d8d");
    // The boss arrow pulses by up to 18 %, between 9.02 and 12.98, so its size can be pinned
    // exactly only once reduced_motion stops the pulse.
    EXPECT_NEAR(arrows().arrows()[2].size, 11.0, 11.0 * 0.18 + 1e-9);
    EXPECT_EQ(arrows().arrows()[2].label, "") << "just off screen";
    // 640 px from the centre on a 640 x 360 screen (diagonal 734 x 0.9 = 661):
    // no label; a smaller screen gets "40m".
    EXPECT_EQ(arrows().arrows()[3].label, "");
    // The diagonal is now about 690 and 0.9 of it 621, which the distance of 640 px exceeds. At 16
    // px to the metre that reads 40m.
    cam->set_viewport_size({600.0, 340.0});
    step();
    EXPECT_EQ(arrows().arrows()[3].label, "40m");
    set("reduced_motion", true);
    step();
    EXPECT_DOUBLE_EQ(arrows().arrows()[2].size, 11.0);
}

TEST_F(ArrowsTest, NoWorldNoArrows) {
    elite(1, {900.0, 180.0});
    game->set_world(nullptr);
    step();
    EXPECT_TRUE(arrows().arrows().empty());
}

}  // namespace
}  // namespace fw
