/*
 * Checks a trail that follows its parent node, and a point light that adds its colour to what lies
 * below. Trail tests either move a target frame by frame in a SceneTree or feed points by hand to
 * a trail outside one, then read its points or its triangle list. Light tests look at the
 * generated texture and at rendered pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/render_test_util.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/point_light_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/trail_2d.hpp"

namespace fw {
namespace {

// Holds a tree with a target and a trail as the target's child. The tree owns both nodes, so the
// raw pointers are good for as long as the struct lives.
struct Follower {
    SceneTree tree;
    CanvasItem* target = nullptr;
    Trail2D* trail = nullptr;

    Follower() {
        target = tree.root()->add_child(std::make_unique<CanvasItem>("Hero"));
        trail = target->add_child(std::make_unique<Trail2D>());
    }
    void step() { tree.frame(1.0 / 60.0, 1.0 / 60.0); }
};

TEST(TrailTest, GrowsWhileTheTargetMovesAndMeltsWhenItStops) {
    Follower f;
    f.step();  // remembers where it starts
    EXPECT_EQ(f.trail->point_count(), 0u);
    for (int i = 1; i <= 25; ++i) {
        f.target->set_position({10.0 * i, 0.0});
        f.step();
    }
    // Of the 25 positions only the newest 18 are kept: x from 80 to 250 in steps of 10.
    ASSERT_EQ(f.trail->point_count(), 18u);
    auto pts = f.trail->points();
    EXPECT_EQ(pts.front(), Vec2(80, 0));  // the oldest kept
    EXPECT_EQ(pts.back(), Vec2(250, 0));  // the head

    // Jitter under the minimum distance counts as standing still.
    f.target->set_position({250.3, 0.0});
    f.step();
    // A frame without real movement takes one point off the tail, so 18 becomes 17, and the 17
    // still frames below empty the trail.
    EXPECT_EQ(f.trail->point_count(), 17u);
    for (int i = 0; i < 17; ++i) f.step();
    EXPECT_EQ(f.trail->point_count(), 0u);
}

TEST(TrailTest, MaxAgeDropsOldPoints) {
    Follower f;
    // Raises the point limit far above the 61 frames run here, so that age alone decides what is
    // dropped.
    f.trail->set_max_points(1000);
    f.trail->set_max_age(0.1);
    for (int i = 0; i <= 60; ++i) {
        f.target->set_position({5.0 * i, 0.0});
        f.step();
    }
    // Six frames of 1/60 s are younger than 0.1 s.
    EXPECT_NEAR(static_cast<double>(f.trail->point_count()), 6.0, 1.0);
}

TEST(TrailTest, RibbonTapersToTheTailAndFollowsTheGradient) {
    Trail2D trail;
    trail.set_width(6.0);
    trail.set_gradient(Gradient::between({1, 0, 0, 0}, {0, 0, 1, 1}));
    for (double x : {0.0, 10.0, 20.0}) trail.add_point({x, 0.0});
    trail.update_draw_list();
    ASSERT_EQ(trail.draw_list().size(), 1u);
    const DrawCommand& cmd = trail.draw_list().commands()[0];
    EXPECT_EQ(cmd.op, DrawOp::TRIANGLES);
    ASSERT_EQ(cmd.count, 12u);  // two triangles per segment
    auto pts = trail.draw_list().points(cmd);
    auto cols = trail.draw_list().colors(cmd);
    for (size_t i = 0; i < pts.size(); ++i) {
        // The points lie on y = 0, so the distance from that axis is half the ribbon's width. At x
        // = 10, half-way along, it is 1.5, with alpha and blue at 0.5.
        const double half = std::abs(pts[i].y);
        // Half width grows linearly from 0 at the tail to 3 at the head.
        EXPECT_NEAR(half, 3.0 * pts[i].x / 20.0, 1e-9) << "vertex " << i;
        EXPECT_NEAR(cols[i].a, pts[i].x / 20.0, 1e-9);
        EXPECT_NEAR(cols[i].b, pts[i].x / 20.0, 1e-9);
    }

    trail.set_tail_width(0.5);
    // The tail width is a fraction of the full width: 0.5 x 6 = 3 at the oldest point, while the
    // head keeps 6.
    EXPECT_DOUBLE_EQ(trail.width_at(0), 3.0);
    EXPECT_DOUBLE_EQ(trail.width_at(2), 6.0);
    trail.set_max_points(2);
    EXPECT_EQ(trail.points().front(), Vec2(10, 0));
}

TEST(TrailTest, StaysInPlaceWhenItsParentMoves) {
    Follower f;
    f.step();
    f.target->set_position({10, 0});
    f.step();
    f.target->set_position({20, 0});
    f.step();
    f.trail->update_draw_list();
    const DrawList& list = f.trail->draw_list();
    ASSERT_EQ(list.size(), 1u);
    // The list is drawn under the trail's global transform; undoing it there
    // puts the ribbon back on the canvas points it was laid on.
    const Transform2D to_canvas = f.trail->global_transform() * list.commands()[0].transform;
    // The parent stands at x = 20, so a ribbon that did not undo the trail's transform would put
    // its head at 40. Only x is compared, because the vertex lies off the centre line in y.
    const Vec2 head = to_canvas.xform(list.points(list.commands()[0])[2]);
    EXPECT_NEAR(head.x, 20.0, 1e-9);
}

TEST(LightTest, DefaultTextureIsSharedPerSize) {
    PointLight2D a, b;
    // Compares the handles, not the pixels: both lights must hold the very same texture.
    EXPECT_EQ(a.texture(), b.texture());
    EXPECT_EQ(a.texture()->width(), PointLight2D::DEFAULT_TEXTURE_SIZE);
    auto small = PointLight2D::default_texture(16);
    EXPECT_EQ(small->width(), 16);
    EXPECT_NE(small, a.texture());
    // Opaque white in the middle, clear at the rim.
    EXPECT_GT(small->image().get_pixel(8, 8).a, 0.85);
    // The corner pixel lies about 10.6 px from the centre, beyond the radius of 8, so its alpha is
    // exactly zero.
    EXPECT_EQ(small->image().get_pixel(0, 0).a, 0.0);
}

TEST(LightTest, AddsColourTimesEnergyOverWhatIsBelow) {
    auto r = test::headless(32, 32);
    ASSERT_NE(r, nullptr);
    struct LightCase {
        const char* name;
        Color color;
        double energy;
        Rgba8 centre;
    };
    // Over a 0.25 grey: the centre gains the light, the corner keeps the grey.
    const LightCase cases[] = {
        {"orange", {1.0, 0.5, 0.0}, 1.0, {255, 191, 64, 255}},
        {"dim orange at double energy", {0.5, 0.25, 0.0}, 2.0, {255, 191, 64, 255}},
        {"no energy", {1.0, 1.0, 1.0}, 0.0, {64, 64, 64, 255}},
    };
    // Orange over grey gives 1.0 + 0.25, clamped to 255, then 0.5 + 0.25 = 0.75 or 191, and 0 +
    // 0.25 or 64. The dim orange doubled by its energy is the same light, so it must give the same
    // pixel.
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        SceneTree tree;
        // The grey goes in first, so that the light, a later sibling, is drawn over it.
        tree.root()->add_child(test::rect_item({0, 0, 32, 32}, {0.25, 0.25, 0.25}));
        auto* light = tree.root()->add_child(std::make_unique<PointLight2D>());
        light->set_position({16, 16});
        light->set_texture_scale(0.5);  // 32 px across
        light->set_color(tc.color);
        light->set_energy(tc.energy);
        Canvas canvas{{32, 32}};
        canvas.draw(*tree.root(), *r);
        auto img = r->read_pixels();
        ASSERT_TRUE(img);
        EXPECT_TRUE(test::pixel_near(*img, 16, 16, tc.centre, 12));
        EXPECT_TRUE(test::pixel_near(*img, 0, 0, {64, 64, 64, 255}));
        // This pixel lies just inside the light's 16 px radius, where a trace of light may remain,
        // hence a wider tolerance than in the corner.
        EXPECT_TRUE(test::pixel_near(*img, 31, 16, {64, 64, 64, 255}, 8));
    }
}

}  // namespace
}  // namespace fw
