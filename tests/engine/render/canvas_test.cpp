#include "engine/scene/canvas.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_test_util.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

using test::LambdaItem;
using test::pixel_near;
using test::rect_item;

class CanvasTest : public ::testing::Test {
protected:
    // Draws the tree through the null renderer and returns the drawing order
    // by item name.
    std::vector<std::string> draw_order() {
        canvas.draw(*tree.root(), null);
        std::vector<std::string> names;
        for (const auto& layer : canvas.frame()) {
            for (const auto& d : layer.draws) names.push_back(d.item->name());
        }
        return names;
    }
    const CanvasDraw* find(const std::string& name) {
        for (const auto& layer : canvas.frame()) {
            for (const auto& d : layer.draws) {
                if (d.item->name() == name) return &d;
            }
        }
        return nullptr;
    }
    LambdaItem* add(Node* parent, const std::string& name) {
        return parent->add_child(rect_item({0, 0, 1, 1}, Color::WHITE, name));
    }

    SceneTree tree;
    Canvas canvas{{32, 32}};
    NullRenderer null{32, 32};
};

TEST_F(CanvasTest, LayersDrawInDepthOrderAndKeepTreeOrderOnTies) {
    auto* top = tree.root()->add_child(std::make_unique<CanvasLayer>(5, "top"));
    auto* under = tree.root()->add_child(std::make_unique<CanvasLayer>(-1, "under"));
    auto* twin = tree.root()->add_child(std::make_unique<CanvasLayer>(5, "twin"));
    add(top, "hud");
    add(under, "backdrop");
    add(tree.root(), "world");
    add(twin, "hud2");
    EXPECT_EQ(draw_order(), (std::vector<std::string>{"backdrop", "world", "hud", "hud2"}));
    EXPECT_EQ(null.stats().lists, 4u);
    EXPECT_EQ(null.drawn().size(), 4u);
    EXPECT_EQ(null.drawn()[1].list, &find("world")->item->draw_list());

    twin->set_visible(false);
    EXPECT_EQ(draw_order(), (std::vector<std::string>{"backdrop", "world", "hud"}));
}

TEST_F(CanvasTest, ZIndexRelativeAbsoluteAndBehindParent) {
    auto* a = add(tree.root(), "a");
    auto* b = add(tree.root(), "b");
    auto* a_child = add(a, "a_child");
    auto* behind = add(b, "behind_b");
    auto* c = add(tree.root(), "c");
    // Tree order first.
    EXPECT_EQ(draw_order(), (std::vector<std::string>{"a", "a_child", "b", "behind_b", "c"}));

    behind->set_show_behind_parent(true);
    a->set_z_index(2);   // a and its child move above everything at z 0
    c->set_z_index(-1);  // c goes below
    EXPECT_EQ(draw_order(), (std::vector<std::string>{"c", "behind_b", "b", "a", "a_child"}));
    EXPECT_EQ(find("a_child")->z, 2);

    a_child->set_z_index(-3);  // relative: 2 - 3 = -1
    draw_order();
    EXPECT_EQ(find("a_child")->z, -1);
    a_child->set_z_as_relative(false);  // absolute -3: first of all
    EXPECT_EQ(draw_order().front(), "a_child");
    a_child->set_z_index(100000);
    EXPECT_EQ(a_child->z_index(), CanvasItem::Z_MAX);
}

TEST_F(CanvasTest, VisibilityHidesSubtreesAndModulateInherits) {
    auto* parent = add(tree.root(), "parent");
    auto* plain = parent->add_child(std::make_unique<Node>("plain"));
    auto* child = add(plain, "child");
    auto* grandchild = add(child, "grandchild");
    parent->set_modulate({0.5, 1.0, 1.0, 1.0});
    parent->set_self_modulate({1.0, 0.5, 1.0, 1.0});  // only the parent's own drawing
    child->set_modulate({1.0, 1.0, 0.5, 0.5});

    draw_order();
    EXPECT_EQ(find("parent")->state.modulate, Color(0.5, 0.5, 1.0, 1.0));
    EXPECT_EQ(find("child")->state.modulate, Color(0.5, 1.0, 0.5, 0.5));
    EXPECT_EQ(find("grandchild")->state.modulate, Color(0.5, 1.0, 0.5, 0.5));

    child->hide();
    EXPECT_EQ(draw_order(), (std::vector<std::string>{"parent"}));
    EXPECT_FALSE(grandchild->is_visible_in_tree());
    child->show();
    parent->hide();
    EXPECT_TRUE(draw_order().empty());
}

TEST_F(CanvasTest, TransformsChainThroughPlainNodesUnlessTopLevel) {
    auto* parent = add(tree.root(), "parent");
    parent->set_position({10, 0});
    parent->set_scale({2, 2});
    auto* plain = parent->add_child(std::make_unique<Node>("plain"));
    auto* child = add(plain, "child");
    child->set_position({1, 1});
    EXPECT_EQ(child->global_position(), Vec2(12, 2));
    draw_order();
    EXPECT_EQ(find("child")->state.transform.xform({0, 0}), Vec2(12, 2));

    child->set_top_level(true);
    EXPECT_EQ(child->global_position(), Vec2(1, 1));
    draw_order();
    EXPECT_EQ(find("child")->state.transform.xform({0, 0}), Vec2(1, 1));

    // A layer starts a fresh chain with its own transform.
    auto* layer = parent->add_child(std::make_unique<CanvasLayer>(3));
    layer->set_offset({5, 5});
    auto* inside = add(layer, "inside");
    EXPECT_EQ(inside->global_position(), Vec2(0, 0));
    draw_order();
    EXPECT_EQ(find("inside")->state.transform.xform({1, 0}), Vec2(6, 5));
}

TEST_F(CanvasTest, DrawRunsOnlyWhenARedrawWasRequested) {
    int value = 1;
    auto* item = tree.root()->add_child(std::make_unique<LambdaItem>([&](DrawList& l) {
        for (int i = 0; i < value; ++i) l.rect({0, 0, 1, 1}, Color::WHITE);
    }));
    draw_order();
    draw_order();
    EXPECT_EQ(item->draws, 1);
    EXPECT_EQ(null.stats().commands, 1u);
    value = 3;
    item->queue_redraw();
    draw_order();
    EXPECT_EQ(item->draws, 2);
    EXPECT_EQ(null.stats().commands, 3u);  // old commands were replaced, not kept
    // Hidden items are not asked to draw.
    item->queue_redraw();
    item->hide();
    draw_order();
    EXPECT_EQ(item->draws, 2);
}

TEST_F(CanvasTest, MaterialComesFromTheItemOrOptionallyItsParent) {
    auto flash = Material::hit_flash();
    auto* parent = add(tree.root(), "parent");
    parent->set_material(flash);
    add(parent, "own");
    auto* inherits = add(parent, "inherits");
    inherits->set_use_parent_material(true);
    draw_order();
    EXPECT_EQ(find("parent")->state.material, flash.get());
    EXPECT_EQ(find("own")->state.material, nullptr);
    EXPECT_EQ(find("inherits")->state.material, flash.get());
}

TEST_F(CanvasTest, HeadlessFrameShowsOrderModulateAndWorldColour) {
    auto r = test::headless(32, 32);
    ASSERT_NE(r, nullptr);
    auto* back = tree.root()->add_child(rect_item({0, 0, 16, 16}, {1, 0, 0}, "back"));
    auto* front = tree.root()->add_child(rect_item({8, 0, 16, 16}, {0, 1, 0}, "front"));
    auto* hud =
        tree.root()->add_child(std::make_unique<CanvasLayer>(1))->add_child(rect_item({0, 20, 8, 8}, {1, 1, 1}, "hud"));
    (void)hud;
    front->set_modulate({1, 1, 1, 0.5});
    canvas.set_world_modulate({0.5, 0.5, 0.5});
    canvas.draw(*tree.root(), *r);
    auto img = r->read_pixels();
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixel_near(*img, 4, 4, {128, 0, 0, 255}));       // red, dimmed by the world colour
    EXPECT_TRUE(pixel_near(*img, 12, 4, {64, 64, 0, 255}));      // half green over red, dimmed
    EXPECT_TRUE(pixel_near(*img, 4, 24, {255, 255, 255, 255}));  // interface layer: not dimmed

    back->set_z_index(1);  // now above front
    canvas.draw(*tree.root(), *r);
    img = r->read_pixels();
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixel_near(*img, 12, 4, {128, 0, 0, 255}));
}

// An item that paints a green square into its own target and shows the
// target over the left half of the frame.
class TargetItem : public CanvasItem {
public:
    explicit TargetItem(TextureRef target) : CanvasItem("TargetItem") { set_target(std::move(target)); }
    int target_draws = 0;

protected:
    void _draw_target(DrawList& list) override {
        ++target_draws;
        list.rect({2, 2, 4, 4}, {0, 1, 0});
    }
    void _draw(DrawList& list) override { list.texture_rect(target(), {0, 0, 8, 8}); }
};

TEST_F(CanvasTest, AnItemsOwnTargetIsPaintedAndBlurredBeforeTheFrameShowsItOnlyWhenAsked) {
    auto r = test::headless(16, 16);
    ASSERT_NE(r, nullptr);
    auto* item = tree.root()->add_child(std::make_unique<TargetItem>(Texture::create_target(8, 8)));
    canvas.draw(*tree.root(), *r);
    ASSERT_EQ(canvas.target_items().size(), 1u);
    auto img = r->read_pixels();
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixel_near(*img, 3, 3, {0, 255, 0, 255}));
    EXPECT_TRUE(pixel_near(*img, 1, 1, {0, 0, 0, 255}));  // cleared to transparent around the square

    // Kept as painted until asked again: no second paint, the same picture.
    canvas.draw(*tree.root(), *r);
    EXPECT_EQ(item->target_draws, 1);
    EXPECT_TRUE(canvas.target_items().empty());
    img = r->read_pixels();
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixel_near(*img, 3, 3, {0, 255, 0, 255}));

    // Asked again with a radius: painted anew and the square spreads.
    item->set_target_blur(1);
    item->queue_target_redraw();
    canvas.draw(*tree.root(), *r);
    EXPECT_EQ(item->target_draws, 2);
    img = r->read_pixels();
    ASSERT_TRUE(img);
    EXPECT_GT(img->get_pixel(1, 3).g, 0.05);
    EXPECT_LT(img->get_pixel(3, 3).g, 0.99);

    // A hidden item paints nothing, even when asked.
    item->queue_target_redraw();
    item->hide();
    canvas.draw(*tree.root(), *r);
    EXPECT_TRUE(canvas.target_items().empty());
    EXPECT_EQ(item->target_draws, 2);
}

// An item whose children draw only inside a box of its own pixels.
class ClipItem : public CanvasItem {
public:
    explicit ClipItem(Rect2 box) : CanvasItem("ClipItem"), _box(box) {}
    std::optional<Rect2> children_clip() const override { return _box; }

private:
    Rect2 _box;
};

TEST_F(CanvasTest, ClippingItemsKeepTheirChildrenInsideEveryClipAboveThem) {
    auto r = test::headless(32, 32);
    ASSERT_NE(r, nullptr);
    auto* outer = tree.root()->add_child(std::make_unique<ClipItem>(Rect2(0, 0, 12, 32)));
    outer->set_position({4.0, 0.0});  // the box follows the item: x 4 to 16
    outer->add_child(rect_item({-4, 0, 32, 8}, {1, 0, 0}, "row"));
    auto* inner = outer->add_child(std::make_unique<ClipItem>(Rect2(6, 8, 20, 8)));
    inner->add_child(rect_item({-4, 8, 32, 8}, {0, 1, 0}, "nested"));
    tree.root()->add_child(rect_item({0, 24, 32, 8}, {0, 0, 1}, "free"));
    auto* gone = tree.root()->add_child(std::make_unique<ClipItem>(Rect2(40, 0, 8, 8)));
    gone->add_child(rect_item({0, 0, 32, 32}, {1, 1, 1}, "offscreen"));
    canvas.draw(*tree.root(), *r);
    auto img = r->read_pixels();
    ASSERT_TRUE(img);
    EXPECT_TRUE(pixel_near(*img, 2, 4, {0, 0, 0, 255}));      // left of the box
    EXPECT_TRUE(pixel_near(*img, 5, 4, {255, 0, 0, 255}));    // inside
    EXPECT_TRUE(pixel_near(*img, 17, 4, {0, 0, 0, 255}));     // right of it
    EXPECT_TRUE(pixel_near(*img, 9, 12, {0, 0, 0, 255}));     // outside the inner box (x 10 to 16)
    EXPECT_TRUE(pixel_near(*img, 12, 12, {0, 255, 0, 255}));  // inside both
    EXPECT_TRUE(pixel_near(*img, 20, 12, {0, 0, 0, 255}));    // inside the inner box only
    EXPECT_TRUE(pixel_near(*img, 30, 28, {0, 0, 255, 255}));  // unclipped items draw everywhere
    EXPECT_TRUE(pixel_near(*img, 30, 4, {0, 0, 0, 255}));     // a box off the frame shows nothing
}

}  // namespace
}  // namespace fw
