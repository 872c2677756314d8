/*
 * Checks how a 2D camera turns its position, offset, zoom and shake into a visible world rectangle
 * and a mapping to screen pixels, and how a canvas applies that mapping when drawing. The first
 * tests use a lone camera with a viewport set by hand. The later ones put cameras in a scene tree,
 * where the parent's position and the choice of the current camera matter, and where the canvas
 * supplies the viewport. The last test covers the transform arithmetic by itself.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/render_test_util.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

// Allows for rounding in mapped points; tests that need exact values compare with EXPECT_EQ
// instead.
void expect_vec_near(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
}

TEST(CameraTest, VisibleRectAndWorldScreenMapping) {
    Camera2D cam;
    cam.set_viewport_size({640, 360});
    cam.set_position({100, 50});
    // Zoom 1: the view is centred on the camera.
    EXPECT_EQ(cam.visible_rect(), Rect2(-220, -130, 640, 360));
    expect_vec_near(cam.world_to_screen({100, 50}), {320, 180});

    cam.set_offset({20, 0});
    cam.set_zoom({2, 2});
    // The offset moves the centre to (120, 50) and zoom 2 halves the visible size to 320 by 180,
    // so the left edge is 120 - 160 = -40 and the top is 50 - 90 = -40.
    EXPECT_EQ(cam.visible_rect(), Rect2(-40, -40, 320, 180));
    expect_vec_near(cam.world_to_screen({120, 50}), {320, 180});
    // Ten world units right and ten up become 20 pixels each way from the middle.
    expect_vec_near(cam.world_to_screen({130, 40}), {340, 160});
    // The second point lies outside the viewport: the mapping is not limited to visible points.
    for (Vec2 p : {Vec2{0, 0}, Vec2{-33.5, 712.25}, Vec2{640, 360}}) {
        expect_vec_near(cam.world_to_screen(cam.screen_to_world(p)), p);
    }
    // The visible rectangle's corners land on the screen's corners.
    expect_vec_near(cam.world_to_screen(cam.visible_rect().position), {0, 0});
    expect_vec_near(cam.world_to_screen(cam.visible_rect().end()), {640, 360});

    cam.set_zoom({0, -1});  // refused
    // The earlier zoom stays on both axes.
    EXPECT_EQ(cam.zoom(), Vec2(2, 2));
}

TEST(CameraTest, TheShakeMovesThePictureButNotTheSteadyView) {
    Camera2D cam;
    cam.set_viewport_size({640, 360});
    cam.set_position({100.03, 50});
    const Rect2 steady = cam.visible_rect();
    // Values where taking the shake off the shaken view again would leave
    // a rounding crumb: the steady view must be bit for bit the unshaken one.
    cam.set_shake({0.11, -0.11});
    EXPECT_EQ(cam.steady_rect(), steady);
    expect_vec_near(cam.visible_rect().position, steady.position + Vec2(0.11, -0.11));
    // The reported centre still maps to the middle of the viewport while the shake is on.
    expect_vec_near(cam.world_to_screen(cam.screen_center()), {320, 180});
    cam.set_offset({20, 0});
    // The steady view drops the shake but keeps the offset. The comparison is exact, so the sum is
    // spelled out step by step; another order of additions could round differently.
    EXPECT_EQ(cam.steady_rect().position, Vec2(100.03 + 20 - 320, 50 - 180));
}

TEST(CameraTest, FollowsItsParentAndOnlyOneIsCurrent) {
    SceneTree tree;
    auto* player = tree.root()->add_child(std::make_unique<CanvasItem>("player"));
    player->set_position({300, 200});
    auto* cam = player->add_child(std::make_unique<Camera2D>("cam"));
    auto* other = tree.root()->add_child(std::make_unique<Camera2D>("other"));
    EXPECT_TRUE(cam->is_current());  // the first one in
    EXPECT_FALSE(other->is_current());
    // The camera has no position of its own here, so the centre is the parent's position.
    EXPECT_EQ(cam->screen_center(), Vec2(300, 200));
    EXPECT_EQ(Canvas::find_current_camera(*tree.root()), cam);

    other->make_current();
    // Making one camera current takes that role from the other.
    EXPECT_FALSE(cam->is_current());
    EXPECT_EQ(Canvas::find_current_camera(*tree.root()), other);
}

TEST(CameraTest, CanvasMovesTheWorldAndFollowingLayersOnly) {
    SceneTree tree;
    Canvas canvas({320, 180});
    NullRenderer null(320, 180);
    auto* world = tree.root()->add_child(test::rect_item({0, 0, 1, 1}, Color::WHITE, "world"));
    world->set_position({50, 50});
    auto* cam = tree.root()->add_child(std::make_unique<Camera2D>());
    cam->set_position({50, 50});
    // The camera sits on the world item, so its origin lands at (160, 90), half the canvas size,
    // and one unit to the right lands two pixels further, at 162.
    cam->set_zoom({2, 2});
    auto* hud_layer = tree.root()->add_child(std::make_unique<CanvasLayer>(10));
    auto* hud = hud_layer->add_child(test::rect_item({0, 0, 1, 1}, Color::WHITE, "hud"));
    hud->set_position({5, 5});
    // Depth -5 draws before the world and depth 10 after it, which fixes the indices 0, 1 and 2
    // used below.
    auto* parallax = tree.root()->add_child(std::make_unique<CanvasLayer>(-5));
    parallax->set_follow_viewport(true);
    auto* far = parallax->add_child(test::rect_item({0, 0, 1, 1}, Color::WHITE, "far"));
    far->set_position({50, 50});

    canvas.draw(*tree.root(), null);
    ASSERT_EQ(null.drawn().size(), 3u);
    // The canvas hands the camera its viewport.
    EXPECT_EQ(cam->viewport_size(), Vec2(320, 180));
    // These refer to the renderer's record of this draw, so they are read before the next draw
    // replaces it.
    const auto& far_d = null.drawn()[0].state;
    const auto& world_d = null.drawn()[1].state;
    const auto& hud_d = null.drawn()[2].state;
    expect_vec_near(world_d.transform.xform({0, 0}), {160, 90});
    expect_vec_near(world_d.transform.xform({1, 0}), {162, 90});
    expect_vec_near(far_d.transform.xform({0, 0}), {160, 90});
    expect_vec_near(hud_d.transform.xform({0, 0}), {5, 5});

    // Without a camera the world is drawn as is.
    cam->queue_free();
    // The removal is deferred until this flush; the cam pointer must not be used afterwards.
    tree.flush();
    canvas.draw(*tree.root(), null);
    expect_vec_near(null.drawn()[1].state.transform.xform({0, 0}), {50, 50});
}

TEST(CameraTest, TransformMathComposesAndInverts) {
    // Rotation, uneven scale and a mirrored axis together make the order of the product matter.
    Transform2D a = Transform2D::make({3, 4}, 0.7, {2, -1.5});
    Transform2D b = Transform2D::make({-1, 2}, -1.2, {0.5, 3});
    Vec2 p{2.5, -7};
    // In a product the right-hand transform is applied first.
    expect_vec_near((a * b).xform(p), a.xform(b.xform(p)));
    expect_vec_near(a.affine_inverse().xform(a.xform(p)), p);
    EXPECT_NEAR(a.get_rotation(), 0.7, 1e-12);
    EXPECT_EQ(Transform2D::scaling({0, 1}).affine_inverse(), Transform2D{});  // singular: identity
}

}  // namespace
}  // namespace fw
