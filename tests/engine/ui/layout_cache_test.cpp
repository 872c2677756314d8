#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/scene_tree.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {
namespace {

// Counts the layouts of its own children it was asked for.
class Counted : public Control {
public:
    explicit Counted(std::string name) : Control(std::move(name)) {}
    int layouts = 0;

protected:
    void _layout_children() override { ++layouts; }
};

class CountedBox : public VBoxContainer {
public:
    CountedBox() { set_name("box"); }
    int layouts = 0;

protected:
    void _layout_children() override {
        ++layouts;
        VBoxContainer::_layout_children();
    }
};

// root ── box (vertical) ── a, b
//      └─ side ── leaf
struct Frame {
    SceneTree tree;
    UiContext ctx{nullptr, {320, 200}};
    Counted* root = nullptr;
    CountedBox* box = nullptr;
    Counted* a = nullptr;
    Counted* b = nullptr;
    Counted* side = nullptr;
    Counted* leaf = nullptr;

    Frame() {
        tree.set_ui_context(&ctx);
        auto r = std::make_unique<Counted>("root");
        r->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        root = r.get();
        box = root->add_child(std::make_unique<CountedBox>());
        box->set_anchors_and_offsets_preset(LayoutPreset::LEFT_WIDE);
        box->set_offset(Side::RIGHT, 200);
        a = box->add_child(std::make_unique<Counted>("a"));
        b = box->add_child(std::make_unique<Counted>("b"));
        a->set_custom_minimum_size({10, 20});
        b->set_custom_minimum_size({10, 20});
        side = root->add_child(std::make_unique<Counted>("side"));
        side->set_anchors_and_offsets_preset(LayoutPreset::RIGHT_WIDE);
        leaf = side->add_child(std::make_unique<Counted>("leaf"));
        leaf->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        tree.root()->add_child(std::move(r));
        step();
    }
    ~Frame() { tree.set_ui_context(nullptr); }

    void step() { tree.frame(1.0 / 60.0, 1.0 / 60.0); }
    void reset() { root->layouts = box->layouts = a->layouts = b->layouts = side->layouts = leaf->layouts = 0; }
    std::string laid_out() const {
        std::string out;
        for (const auto* c :
             {static_cast<const Control*>(root), static_cast<const Control*>(box), static_cast<const Control*>(a),
              static_cast<const Control*>(b), static_cast<const Control*>(side), static_cast<const Control*>(leaf)}) {
            int n = c == box ? box->layouts : static_cast<const Counted*>(c)->layouts;
            if (n > 0) out += (out.empty() ? "" : " ") + c->name();
        }
        return out;
    }
};

TEST(LayoutDirtiness, UnchangedFramesLayOutNothing) {
    Frame f;
    EXPECT_EQ(f.b->position().y, 20.0 + f.box->get_theme_constant("separation"));
    f.reset();
    for (int i = 0; i < 3; ++i) f.step();
    EXPECT_EQ(f.laid_out(), "");
    EXPECT_FALSE(f.root->layout_pending());
}

TEST(LayoutDirtiness, AChangeRelaysItsBranchAndParentsOnly) {
    Frame f;
    const double sep = f.box->get_theme_constant("separation");
    f.reset();
    f.a->set_custom_minimum_size({10, 50});
    EXPECT_TRUE(f.root->layout_pending());
    f.step();
    // The box placed its children again (b moved but kept its size); the
    // root only passed through, and the other branch was left alone.
    EXPECT_EQ(f.laid_out(), "box a");
    EXPECT_EQ(f.a->size().y, 50.0);
    EXPECT_EQ(f.b->position().y, 50.0 + sep);
    f.reset();
    f.step();
    EXPECT_EQ(f.laid_out(), "");
}

TEST(LayoutDirtiness, ResizeShowAndReparentReachTheRightBranches) {
    Frame f;
    f.reset();
    // A taller viewport: the root, the box and the side panel stretch; the
    // box's children keep their sizes and are only placed.
    f.ctx.set_viewport_size({320, 260});
    f.step();
    EXPECT_EQ(f.box->size().y, 260.0);
    EXPECT_EQ(f.leaf->size().y, 260.0);
    EXPECT_EQ(f.laid_out(), "root box side leaf");
    // Wider only: the side panel moves, keeping its size, and what is in it
    // is left as it was; the box keeps its width.
    f.reset();
    f.ctx.set_viewport_size({400, 260});
    f.step();
    EXPECT_EQ(f.side->position().x, 400.0 - f.side->size().x);
    EXPECT_EQ(f.laid_out(), "root");

    // A control changed while hidden is laid out when shown.
    f.side->hide();
    f.step();
    f.leaf->set_custom_minimum_size({0, 300});
    f.step();
    f.reset();
    f.side->show();
    f.step();
    EXPECT_EQ(f.leaf->size().y, 300.0);
    EXPECT_NE(f.laid_out().find("leaf"), std::string::npos);

    // Moving a child out of the box lays out the box and where it went.
    f.reset();
    std::unique_ptr<Node> moved = f.box->remove_child(f.a);
    f.side->add_child(std::move(moved));
    f.step();
    EXPECT_EQ(f.b->position().y, 0.0);
    EXPECT_NE(f.laid_out().find("box"), std::string::npos);
    EXPECT_NE(f.laid_out().find("a"), std::string::npos);
}

TEST(LayoutDirtiness, WrappedTextSettlesOnTheWidthItWasGiven) {
    Frame f;
    auto* label = f.box->add_child(std::make_unique<Label>("one two three four five six seven eight"));
    label->set_autowrap_mode(AutowrapMode::WORD);
    f.step();
    const double one_line = label->line_height();
    ASSERT_GT(label->line_count(), 1);
    EXPECT_EQ(label->size().y,
              label->line_count() * one_line + (label->line_count() - 1) * label->get_theme_constant("line_spacing"));
    // Narrower: more lines, and the label grows to fit them.
    const int before = label->line_count();
    f.box->set_offset(Side::RIGHT, 60);
    f.step();
    EXPECT_GT(label->line_count(), before);
    EXPECT_EQ(label->size().y,
              label->line_count() * one_line + (label->line_count() - 1) * label->get_theme_constant("line_spacing"));
}

// --- Theme cache ---------------------------------------------------------------

ThemeRef theme_with(const Color& c) {
    auto t = std::make_shared<Theme>();
    t->set_color("font_color", "Label", c);
    return t;
}

TEST(ThemeCache, FollowsThemeEditsAndChanges) {
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    Control parent;
    parent.set_theme(theme_with(red));
    auto* label = parent.add_child(std::make_unique<Label>("x"));
    EXPECT_EQ(label->get_theme_color("font_color"), red);

    // An edit of the shared theme in use.
    parent.theme()->set_color("font_color", "Label", blue);
    EXPECT_EQ(label->get_theme_color("font_color"), blue);
    // A new theme on an ancestor.
    parent.set_theme(theme_with(green));
    EXPECT_EQ(label->get_theme_color("font_color"), green);
    // A variation of the control's own.
    parent.theme()->set_type_variation("Title", "Label");
    parent.theme()->set_color("font_color", "Title", red);
    label->set_theme_type_variation("Title");
    EXPECT_EQ(label->get_theme_color("font_color"), red);
    // Overrides answer first, and only their control.
    label->add_theme_color_override("font_color", blue);
    EXPECT_EQ(label->get_theme_color("font_color"), blue);
    label->remove_theme_override(ThemeKind::COLOR, "font_color");
    EXPECT_EQ(label->get_theme_color("font_color"), red);
}

TEST(ThemeCache, FollowsReparentingAndTheContextDefault) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, grey{0.5, 0.5, 0.5, 1};
    Control first, second;
    first.set_theme(theme_with(red));
    second.set_theme(theme_with(blue));
    auto* holder = first.add_child(std::make_unique<Control>("holder"));
    auto* label = holder->add_child(std::make_unique<Label>("x"));
    EXPECT_EQ(label->get_theme_color("font_color"), red);

    // The whole branch moves: the label below the moved control follows.
    second.add_child(first.remove_child(holder));
    EXPECT_EQ(label->get_theme_color("font_color"), blue);

    // Taken out of every themed parent: the context's default theme answers.
    std::unique_ptr<Node> alone = holder->remove_child(label);
    auto* loose = static_cast<Label*>(alone.get());
    EXPECT_EQ(loose->get_theme_color("font_color"), Color::BLACK);
    loose->context()->set_default_theme(theme_with(grey));
    EXPECT_EQ(loose->get_theme_color("font_color"), grey);
}

TEST(ControlContext, StoredOnEntryAndFollowsChanges) {
    SceneTree tree;
    UiContext shared, own;
    tree.set_ui_context(&shared);
    auto top = std::make_unique<Control>("top");
    auto* child = top->add_child(std::make_unique<Control>("child"));
    Control* t = tree.root()->add_child(std::move(top));
    EXPECT_EQ(child->context(), &shared);
    t->set_context(&own);
    EXPECT_EQ(child->context(), &own);
    t->set_context(nullptr);
    EXPECT_EQ(child->context(), &shared);
    tree.set_ui_context(nullptr);
    EXPECT_NE(child->context(), &shared);
    EXPECT_EQ(child->context(), t->context());
}

}  // namespace
}  // namespace fw
