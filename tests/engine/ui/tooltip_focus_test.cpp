#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/focus_navigation.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/tooltip.hpp"
#include "ui_input_fixture.hpp"

namespace fw {
namespace {

using test::UiFixture;

struct TooltipFixture : UiFixture {
    TooltipLayer* tips = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        tips = tree.root()->add_child(std::make_unique<TooltipLayer>(ctx));
    }
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) tree.frame(dt, dt);
    }
};

TEST_F(TooltipFixture, ShowsAfterTheDelayEvenOnADisabledButton) {
    auto b = std::make_unique<Button>("...");
    b->set_tooltip_text("Report");
    b->set_disabled(true);
    Button* btn = add(std::move(b), {100, 100, 40, 30});
    move({110, 110});
    frames(4);  // 0.4 s of the 0.5 s delay
    EXPECT_FALSE(tips->is_showing());
    frames(1);
    ASSERT_TRUE(tips->is_showing());
    EXPECT_EQ(tips->shown_text(), "Report");
    // Under the control, centred, on a layer above the interface.
    Rect2 r = tips->panel()->rect();
    EXPECT_EQ(r.position.y, 130 + TooltipLayer::GAP);
    EXPECT_NEAR(r.position.x + r.size.x / 2, 120, 1);
    EXPECT_GT(tips->layer(), 100);

    // The pointer leaving hides it; coming back waits for the delay again.
    move({300, 10});
    frames(1);
    EXPECT_FALSE(tips->is_showing());
    move({110, 110});
    frames(2);
    EXPECT_FALSE(tips->is_showing());
    frames(3);
    EXPECT_TRUE(tips->is_showing());
    btn->hide();
    frames(1);
    EXPECT_FALSE(tips->is_showing());
}

TEST_F(TooltipFixture, ParentTooltipCoversChildrenAndStaysOnScreen) {
    auto panel = std::make_unique<PanelContainer>();
    panel->set_tooltip_text("Gold");
    PanelContainer* p = add(std::move(panel), {280, 220, 40, 20});
    auto inner = std::make_unique<Control>();
    inner->set_custom_minimum_size({40, 20});
    p->add_child(std::move(inner));
    root->update_layout();
    move({300, 230});  // over the child, which has no tooltip of its own
    frames(6);
    ASSERT_TRUE(tips->is_showing());
    EXPECT_EQ(tips->shown_text(), "Gold");
    Rect2 r = tips->panel()->rect();
    // No room below the bottom edge: it goes above, and inside on the right.
    EXPECT_EQ(r.position.y + r.size.y, 220 - TooltipLayer::GAP);
    EXPECT_LE(r.position.x + r.size.x, 320);
    // A pause menu keeps its tooltips: the layer counts on while paused.
    move({10, 10});
    frames(1);
    root->set_process_mode(Node::ProcessMode::ALWAYS);
    tree.set_pause(true);
    move({300, 230});
    frames(6);
    EXPECT_TRUE(tips->is_showing());
}

// A grid of buttons:
//   a b c
//   d   e      (e sits under c; the gap under b is empty)
struct FocusFixture : UiFixture {
    Button *a, *b, *c, *d, *e;
    Button* at(const char* name, double x, double y) {
        return add(std::make_unique<Button>(name, name), {x, y, 40, 20});
    }
    void SetUp() override {
        UiFixture::SetUp();
        a = at("a", 0, 0);
        b = at("b", 60, 0);
        c = at("c", 120, 0);
        d = at("d", 0, 40);
        e = at("e", 120, 40);
    }
    Control* focus() const { return ctx.focus_owner(); }
};

TEST_F(FocusFixture, ArrowsMoveToTheNearestControlInThatDirection) {
    // Nothing focused: the first arrow focuses the top-left control.
    EXPECT_TRUE(key(Key::DOWN));
    EXPECT_EQ(focus(), a);
    key(Key::RIGHT);
    EXPECT_EQ(focus(), b);
    key(Key::RIGHT);
    EXPECT_EQ(focus(), c);
    key(Key::RIGHT);  // the edge: no wrapping
    EXPECT_EQ(focus(), c);
    key(Key::DOWN);
    EXPECT_EQ(focus(), e);
    key(Key::LEFT);  // same row beats the closer one diagonally
    EXPECT_EQ(focus(), d);
    key(Key::UP);
    EXPECT_EQ(focus(), a);
    // The pad's d-pad moves too.
    send(InputEvent::joy_button(JoyButton::DPAD_RIGHT, true, 0));
    EXPECT_EQ(focus(), b);
}

TEST_F(FocusFixture, SkipsWhatCannotTakeTheFocus) {
    b->set_disabled(true);
    c->set_focus_mode(FocusMode::CLICK);  // like the classic buttons
    e->hide();
    a->grab_focus();
    key(Key::RIGHT);
    EXPECT_EQ(focus(), a);  // b disabled, c not by key: nothing to the right
    key(Key::DOWN);
    EXPECT_EQ(focus(), d);

    // A dialog on a higher layer keeps the focus inside itself.
    auto* layer = tree.root()->add_child(std::make_unique<CanvasLayer>(94));
    auto dlg = std::make_unique<Control>("dialog");
    dlg->set_context(&ctx);
    dlg->set_size({320, 240});
    Control* dialog = layer->add_child(std::move(dlg));
    auto ok = std::make_unique<Button>("OK");
    ok->set_position({200, 200});
    ok->set_size({40, 20});
    Button* okb = dialog->add_child(std::move(ok));
    okb->grab_focus();
    EXPECT_TRUE(key(Key::LEFT));  // the screen's buttons below are not reached
    EXPECT_EQ(focus(), okb);
    EXPECT_EQ(focus_candidates(ctx, okb), std::vector<Control*>{okb});
}

TEST_F(UiFixture, ArrowsGoToTheGameWhenNothingCanTakeTheFocus) {
    EXPECT_FALSE(key(Key::LEFT));
    // A slider keeps left and right for itself but passes up and down on.
    auto* s = add(std::make_unique<HSlider>(), {0, 0, 100, 20});
    auto* below = add(std::make_unique<Button>("below"), {0, 40, 100, 20});
    s->grab_focus();
    key(Key::RIGHT);
    EXPECT_EQ(ctx.focus_owner(), s);
    key(Key::DOWN);
    EXPECT_EQ(ctx.focus_owner(), below);
}

}  // namespace
}  // namespace fw
