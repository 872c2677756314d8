/*
 * Checks that OnDemandRenderer, wrapped around a software renderer, accepts and counts the frames
 * a Canvas draws but passes a screen frame on for rasterising only after want_next_frame(). The
 * tests compare the counters of the wrapper with those of the wrapped renderer to see which frames
 * got through. Render targets are exempt and get their pixels without a request.
 */
#include "engine/render/on_demand_renderer.hpp"

#include <gtest/gtest.h>

#include "engine/render/render_test_util.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

using test::pixel_near;
using test::rect_item;

TEST(OnDemandRenderer, OnlyFramesAskedForBecomePixels) {
    auto soft = test::headless(8, 8);
    ASSERT_TRUE(soft);
    OnDemandRenderer headless(*soft);
    SceneTree tree;
    auto* item = tree.root()->add_child(rect_item({{0, 0}, {8, 8}}, Color{1, 0, 0, 1}));
    Canvas canvas({8, 8});

    // Frames nobody reads: built and counted, never rasterised.
    for (int i = 0; i < 3; ++i) {
        // Without this the item could reuse its recorded list; asking for a redraw makes each
        // frame call _draw, so draws reaches 3.
        item->queue_redraw();
        canvas.draw(*tree.root(), headless);
    }
    EXPECT_EQ(item->draws, 3);
    EXPECT_EQ(headless.stats().frames, 3u);
    // The frame count adds up, while the list count still reads 1 after three frames of one item.
    EXPECT_EQ(headless.stats().lists, 1u);
    EXPECT_EQ(soft->stats().frames, 0u);
    EXPECT_FALSE(headless.frame_rasterised());
    EXPECT_FALSE(headless.read_pixels());

    // A frame asked for becomes pixels; the one after it does not.
    headless.want_next_frame();
    canvas.draw(*tree.root(), headless);
    EXPECT_TRUE(headless.frame_rasterised());
    auto img = headless.read_pixels();
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixel_near(*img, 4, 4, {255, 0, 0, 255}));
    canvas.draw(*tree.root(), headless);
    EXPECT_FALSE(headless.frame_rasterised());
    EXPECT_EQ(headless.frames_rasterised(), 1u);
    EXPECT_EQ(soft->stats().frames, 1u);
}

TEST(OnDemandRenderer, RenderTargetsAreDrawnInEveryFrame) {
    auto soft = test::headless(8, 8);
    ASSERT_TRUE(soft);
    OnDemandRenderer headless(*soft);
    auto target = Texture::create_target(4, 4);
    headless.begin_frame(Color::BLACK);
    ASSERT_TRUE(headless.begin_target(target, Color{0, 0, 1, 1}));
    headless.end_target();
    headless.end_frame();
    // No want_next_frame() was made, yet the target holds its blue clear colour.
    auto px = headless.read_target(target);
    ASSERT_TRUE(px);
    EXPECT_TRUE(pixel_near(*px, 1, 1, {0, 0, 255, 255}));
}

}  // namespace
}  // namespace fw
