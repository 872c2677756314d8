/*
 * Checks where containers place their children and how much room they ask for. A test gives a
 * container a starting size, fills it with controls, calls update_layout() and compares the
 * children's rectangles, which are relative to their parent. No scene tree runs frames here, so
 * rectangles are read only after an explicit update_layout(), while combined_minimum_size() can be
 * asked before it. The container under test has no parent, so it grows past its starting size when
 * its content needs more.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "engine/ui/widgets.hpp"

namespace fw {
namespace {

// A child with a fixed minimum size and flags.
Control* box(Control& parent, Vec2 min, uint32_t h = SIZE_FILL, uint32_t v = SIZE_FILL, double ratio = 1.0) {
    auto c = std::make_unique<Control>();
    c->set_custom_minimum_size(min);
    c->set_size_flags_horizontal(h);
    c->set_size_flags_vertical(v);
    c->set_size_flags_stretch_ratio(ratio);
    // The parent owns the control from here on; the returned pointer is good only while the parent
    // keeps it.
    return parent.add_child(std::move(c));
}

template <class T>
std::unique_ptr<T> sized(Vec2 size) {
    auto c = std::make_unique<T>();
    c->set_size(size);
    return c;
}

TEST(ContainerBox, VerticalSeparationExpandAndCrossFlags) {
    auto v = sized<VBoxContainer>({100, 200});
    v->add_theme_constant_override("separation", 10);
    Control* a = box(*v, {20, 30});
    // Shrinking across the box keeps the minimum width of 40 and centres it: x = (100 - 40) / 2 =
    // 30.
    Control* b = box(*v, {40, 20}, SIZE_SHRINK_CENTER, SIZE_EXPAND_FILL);
    Control* c = box(*v, {10, 10}, SIZE_SHRINK_END);
    v->update_layout();
    EXPECT_EQ(a->rect(), Rect2(0, 0, 100, 30));
    // 200 - 30 - 10 - 2 * 10 separations = 140 for the expanding child.
    EXPECT_EQ(b->rect(), Rect2(30, 40, 40, 140));
    // Below a, b and two separations: y = 30 + 10 + 140 + 10 = 190; the end-aligned x is 100 - 10
    // = 90.
    EXPECT_EQ(c->rect(), Rect2(90, 190, 10, 10));
    // The widest child gives the width, 40. The heights add up with the separations: 30 + 20 + 10
    // + 2 * 10 = 80.
    EXPECT_EQ(v->combined_minimum_size(), Vec2(40, 80));
}

TEST(ContainerBox, StretchRatiosRespectMinimums) {
    struct Case {
        double min_a, ratio_a, min_b, ratio_b;
        double want_a, want_b;
    };
    const Case cases[] = {
        {0, 1, 0, 3, 100, 300},    // plain 1:3 of 400
        {0, 1, 0, 1, 200, 200},    // equal shares
        {250, 1, 0, 1, 250, 150},  // a's share (200) is under its minimum: it keeps 250
        {0, 0, 0, 1, 0, 400},      // ratio 0 takes nothing
    };
    for (const Case& k : cases) {
        // No separation is set, and the expected shares fill all 400 pixels with b starting where
        // a ends, so these cases rely on a default separation of 0.
        auto h = sized<HBoxContainer>({400, 20});
        Control* a = box(*h, {k.min_a, 0}, SIZE_EXPAND_FILL, SIZE_FILL, k.ratio_a);
        Control* b = box(*h, {k.min_b, 0}, SIZE_EXPAND_FILL, SIZE_FILL, k.ratio_b);
        h->update_layout();
        EXPECT_EQ(a->size().x, k.want_a) << k.min_a << " " << k.ratio_a;
        EXPECT_EQ(b->size().x, k.want_b) << k.min_a << " " << k.ratio_a;
        EXPECT_EQ(b->position().x, k.want_a);
    }
}

TEST(ContainerBox, AlignmentWithoutExpandingChildrenAndHiddenChildren) {
    struct Case {
        BoxAlignment align;
        double first_x;
    };
    // The visible children need 10 + 5 + 15 = 30 of 100, which leaves 70: all of it goes before
    // the first child for END, half of it for CENTER.
    for (Case k : {Case{BoxAlignment::BEGIN, 0}, Case{BoxAlignment::CENTER, 35}, Case{BoxAlignment::END, 70}}) {
        auto h = sized<HBoxContainer>({100, 10});
        h->set_alignment(k.align);
        h->add_theme_constant_override("separation", 5);
        Control* a = box(*h, {10, 10});
        box(*h, {15, 10})->hide();  // takes no room and no separation
        Control* c = box(*h, {15, 10});
        h->update_layout();
        EXPECT_EQ(a->position().x, k.first_x);
        // c follows a's width of 10 and a single separation of 5; a counted hidden child would
        // push it 20 further.
        EXPECT_EQ(c->position().x, k.first_x + 15);
    }
}

TEST(ContainerGrid, ColumnsRowsAndExpandingColumn) {
    auto g = sized<GridContainer>({200, 100});
    g->set_columns(2);
    g->add_theme_constant_override("h_separation", 4);
    g->add_theme_constant_override("v_separation", 2);
    Control* a = box(*g, {30, 10});
    Control* b = box(*g, {20, 12}, SIZE_EXPAND_FILL);
    Control* c = box(*g, {50, 8});
    // A column is as wide as its widest child, max(30, 50) = 50, and a row as high as its highest,
    // max(10, 12) = 12.
    EXPECT_EQ(g->combined_minimum_size(), Vec2(50 + 4 + 20, 12 + 2 + 8));
    g->update_layout();
    EXPECT_EQ(a->rect(), Rect2(0, 0, 50, 12));
    // x = 50 + 4 and width = 200 - 54. The rows keep 12 and 8 although the grid is 100 high, since
    // no child expands vertically.
    EXPECT_EQ(b->rect(), Rect2(54, 0, 146, 12));  // the expanding column takes the rest
    EXPECT_EQ(c->rect(), Rect2(0, 14, 50, 8));
}

TEST(ContainerMarginCenterPanel, ChildrenInsideTheirInsets) {
    auto m = sized<MarginContainer>({100, 60});
    m->add_theme_constant_override("margin_left", 5);
    m->add_theme_constant_override("margin_top", 6);
    m->add_theme_constant_override("margin_right", 7);
    m->add_theme_constant_override("margin_bottom", 8);
    auto* center = m->add_child(std::make_unique<CenterContainer>());
    Control* inner = box(*center, {20, 10});
    m->update_layout();
    EXPECT_EQ(center->rect(), Rect2(5, 6, 88, 46));
    // Relative to the centre container, not to the margin one: (88 - 20) / 2 = 34 and (46 - 10) /
    // 2 = 18.
    EXPECT_EQ(inner->rect(), Rect2(34, 18, 20, 10));
    EXPECT_EQ(m->combined_minimum_size(), Vec2(32, 24));

    auto p = sized<PanelContainer>({50, 50});
    auto frame = std::make_shared<StyleBoxFlat>();
    frame->set_border_width_all(2);
    // An explicit content margin replaces the border width on its side instead of adding to it:
    // left is 10, not 12.
    frame->set_content_margin(Side::LEFT, 10);
    p->add_theme_stylebox_override("panel", frame);
    Control* c = box(*p, {5, 5});
    p->update_layout();
    EXPECT_EQ(c->rect(), Rect2(10, 2, 38, 46));  // other sides default to the border
    EXPECT_EQ(p->combined_minimum_size(), Vec2(17, 9));
}

TEST(ContainerFlow, WrapsIntoLinesAndGrowsInHeight) {
    auto f = sized<HFlowContainer>({100, 10});
    f->add_theme_constant_override("h_separation", 5);
    f->add_theme_constant_override("v_separation", 3);
    Control* a = box(*f, {40, 10});
    Control* b = box(*f, {40, 12});
    Control* c = box(*f, {40, 10});
    f->update_layout();
    // Two children take 40 + 5 + 40 = 85; a third would need 130 of the 100 available, so it
    // starts a new line.
    EXPECT_EQ(f->line_count(), 2);
    // a is stretched from 10 to 12, the height of the tallest child on its line; the next line
    // starts at 12 + 3 = 15.
    EXPECT_EQ(a->rect(), Rect2(0, 0, 40, 12));
    EXPECT_EQ(b->rect(), Rect2(45, 0, 40, 12));
    EXPECT_EQ(c->rect(), Rect2(0, 15, 40, 10));
    // Top control: its size grows to the minimum height the lines need.
    EXPECT_EQ(f->size().y, 25);
}

TEST(ContainerMinimumSize, PropagatesUpAndFollowsChanges) {
    auto top = sized<VBoxContainer>({10, 10});
    auto* margin = top->add_child(std::make_unique<MarginContainer>());
    margin->add_theme_constant_override("margin_left", 4);
    Control* leaf = box(*margin, {30, 20});
    top->update_layout();
    EXPECT_EQ(top->size(), Vec2(34, 20));  // grown from 10 x 10 to what it needs
    leaf->set_custom_minimum_size({50, 40});
    // The change two levels down marks the top as pending at once, but sizes stay old until the
    // next update_layout().
    EXPECT_TRUE(top->layout_pending());
    top->update_layout();
    EXPECT_EQ(top->size(), Vec2(54, 40));
}

TEST(ContainerLabel, WrappedLabelHeightFollowsTheWidthItIsGiven) {
    auto v = sized<VBoxContainer>({60, 10});
    auto* l = v->add_child(std::make_unique<Label>("one two three four five six"));
    l->set_autowrap_mode(AutowrapMode::WORD_SMART);
    Control* below = box(*v, {1, 5});
    v->update_layout();
    EXPECT_EQ(l->size().x, 60);
    int lines = l->line_count();
    // Guards the checks below: with a single line they would pass even if wrapping never affected
    // the height.
    EXPECT_GT(lines, 1);
    EXPECT_EQ(l->size().y, lines * l->line_height());
    // Had the box placed this child using the label's unwrapped height, it would overlap the later
    // lines.
    EXPECT_EQ(below->position().y, l->size().y);
}

}  // namespace
}  // namespace fw
