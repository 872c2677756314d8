#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/tab_bar.hpp"
#include "ui_input_fixture.hpp"

namespace fw {
namespace {

using test::UiFixture;

// A 100 x 100 vertical scroll area at (0, 0) over a column of ten 40 px
// buttons (400 px of content).
struct ScrollFixture : UiFixture {
    ScrollContainer* scroll = nullptr;
    std::vector<Button*> rows;
    int fired = -1;

    void SetUp() override {
        UiFixture::SetUp();
        scroll = add(std::make_unique<ScrollContainer>(), {0, 0, 100, 100});
        auto col = std::make_unique<VBoxContainer>();
        col->add_theme_constant_override("separation", 0);
        VBoxContainer* c = scroll->add_child(std::move(col));
        for (int i = 0; i < 10; ++i) {
            auto b = std::make_unique<Button>("row" + std::to_string(i));
            b->set_custom_minimum_size({0, 40});
            Button* raw = c->add_child(std::move(b));
            raw->pressed.connect([this, i] { fired = i; });
            rows.push_back(raw);
        }
        root->update_layout();
    }
};

TEST_F(ScrollFixture, LaysOutContentAndClampsTheOffset) {
    EXPECT_EQ(scroll->max_scroll(), 300);
    EXPECT_EQ(scroll->content()->size(), Vec2(100, 400));
    scroll->set_scroll(1000);
    EXPECT_EQ(scroll->scroll(), 300);
    root->update_layout();
    EXPECT_EQ(ctx.control_at({50, 90}), rows[9]);
    scroll->set_scroll(-5);
    EXPECT_EQ(scroll->scroll(), 0);
    // Along its axis the area asks for no room; across it, the content's.
    EXPECT_EQ(scroll->combined_minimum_size().y, 0);
}

TEST_F(UiFixture, ContentScrolledOutOfTheWindowTakesNoPointer) {
    // A header above the area, made first, so the scrolled content comes
    // later in the tree and would be hit first.
    Button* header = add(std::make_unique<Button>("header"), {0, 0, 100, 40});
    auto* scroll = add(std::make_unique<ScrollContainer>(), {0, 40, 100, 100});
    auto col = std::make_unique<VBoxContainer>();
    col->add_theme_constant_override("separation", 0);
    VBoxContainer* c = scroll->add_child(std::move(col));
    std::vector<Button*> rows;
    for (int i = 0; i < 6; ++i) {
        auto b = std::make_unique<Button>("row" + std::to_string(i));
        b->set_custom_minimum_size({0, 40});
        rows.push_back(c->add_child(std::move(b)));
    }
    root->update_layout();
    scroll->set_scroll(80);  // rows 0 and 1 are above the window, under the header
    root->update_layout();
    EXPECT_EQ(ctx.control_at({50, 20}), header);
    EXPECT_EQ(ctx.control_at({50, 50}), rows[2]);
    EXPECT_NE(ctx.control_at({50, 150}), rows[4]);  // below the window: row 4 draws there, takes nothing
}

TEST_F(ScrollFixture, WheelOverChildrenScrollsAndStopsAtTheEnds) {
    EXPECT_TRUE(send(InputEvent::mouse_wheel({0, -1}, {50, 50})));  // over a button
    EXPECT_EQ(scroll->scroll(), ScrollContainer::DEFAULT_WHEEL_STEP);
    scroll->set_scroll(0);
    send(InputEvent::mouse_wheel({0, 1}, {50, 50}));
    EXPECT_EQ(scroll->scroll(), 0);
    for (int i = 0; i < 20; ++i) send(InputEvent::mouse_wheel({0, -1}, {50, 50}));
    EXPECT_EQ(scroll->scroll(), 300);
}

TEST_F(ScrollFixture, TouchDragScrollsPastTheDeadZoneAndCancelsTheButton) {
    scroll->set_scroll_deadzone(10);
    // Inside the dead zone: nothing scrolls and the tap still presses.
    send(InputEvent::touch(0, {50, 50}, true));
    send(InputEvent::touch_drag(0, {50, 42}, {0, -8}));
    EXPECT_EQ(scroll->scroll(), 0);
    send(InputEvent::touch(0, {50, 42}, false));
    EXPECT_EQ(fired, 1);

    // Past it: the area scrolls by what the finger moved after the dead zone,
    // and the button under the finger lets go without firing.
    fired = -1;
    send(InputEvent::touch(0, {50, 90}, true));
    EXPECT_TRUE(rows[2]->is_holding());
    send(InputEvent::touch_drag(0, {50, 78}, {0, -12}));
    EXPECT_TRUE(scroll->is_dragging());
    EXPECT_FALSE(rows[2]->is_holding());
    EXPECT_EQ(scroll->scroll(), 0);
    send(InputEvent::touch_drag(0, {50, 28}, {0, -50}));
    EXPECT_EQ(scroll->scroll(), 50);
    send(InputEvent::touch(0, {50, 28}, false));
    EXPECT_EQ(fired, -1);
    EXPECT_FALSE(scroll->is_dragging());
}

TEST_F(ScrollFixture, ScrollsToAChildAndFollowsTheFocus) {
    scroll->ensure_control_visible(*rows[5]);  // 200..240 into a 100 px window
    EXPECT_EQ(scroll->scroll(), 140);
    scroll->ensure_control_visible(*rows[1]);
    EXPECT_EQ(scroll->scroll(), 40);
    scroll->ensure_control_visible(*rows[2]);  // already whole: stays
    EXPECT_EQ(scroll->scroll(), 40);
    scroll->set_follow_focus(true);
    rows[8]->grab_focus();
    EXPECT_EQ(scroll->scroll(), 260);
}

TEST_F(UiFixture, HorizontalScrollUsesTheOtherAxis) {
    auto* s = add(std::make_unique<ScrollContainer>(), {0, 0, 100, 50});
    s->set_horizontal(true);
    auto wide = std::make_unique<Control>();
    wide->set_custom_minimum_size({250, 20});
    s->add_child(std::move(wide));
    root->update_layout();
    EXPECT_EQ(s->max_scroll(), 150);
    EXPECT_EQ(s->content()->size(), Vec2(250, 50));
    EXPECT_EQ(s->combined_minimum_size(), Vec2(0, 20));
    send(InputEvent::mouse_wheel({0, -1}, {10, 10}));
    EXPECT_EQ(s->scroll(), ScrollContainer::DEFAULT_WHEEL_STEP);
}

TEST(SliderValue, SnapsToStepsAndClamps) {
    HSlider s;
    s.set_min(0);
    s.set_max(1);
    s.set_step(0.05);
    std::vector<double> seen;
    s.value_changed.connect([&](double v) { seen.push_back(v); });
    struct Case {
        double in, want;
    };
    for (Case c : {Case{0.6, 0.6}, Case{0.62, 0.6}, Case{0.63, 0.65}, Case{-3, 0}, Case{7, 1}, Case{NAN, 0}}) {
        s.set_value(c.in);
        EXPECT_DOUBLE_EQ(s.value(), c.want) << c.in;
    }
    // Only real changes are reported: 0.62 landed where the value was.
    EXPECT_EQ(seen, (std::vector<double>{0.6, 0.65, 0, 1, 0}));
    // A range the step does not divide still reaches its max.
    s.set_step(0.3);
    s.set_value(1);
    EXPECT_DOUBLE_EQ(s.value(), 1);
    s.set_value(0.95);
    EXPECT_DOUBLE_EQ(s.value(), 0.9);
    s.set_step(0);
    s.set_value(0.123);
    EXPECT_DOUBLE_EQ(s.value(), 0.123);
}

TEST_F(UiFixture, SliderFollowsDragAndKeys) {
    auto* s = add(std::make_unique<HSlider>(), {0, 0, 100, 20});
    s->set_step(0.1);
    press({50, 10});  // no grabber: the whole width is the travel
    EXPECT_TRUE(s->is_dragging());
    EXPECT_DOUBLE_EQ(s->value(), 0.5);
    move({300, 10});  // dragged past the end: clamped
    EXPECT_DOUBLE_EQ(s->value(), 1.0);
    move({21, 10});
    EXPECT_DOUBLE_EQ(s->value(), 0.2);
    release({21, 10});
    EXPECT_FALSE(s->is_dragging());

    ASSERT_TRUE(s->grab_focus());
    EXPECT_TRUE(key(Key::RIGHT));
    send(InputEvent::key(Key::RIGHT, true, true));  // held keys repeat
    EXPECT_DOUBLE_EQ(s->value(), 0.4);
    EXPECT_TRUE(key(Key::LEFT));
    EXPECT_DOUBLE_EQ(s->value(), 0.3);

    s->set_editable(false);
    press({90, 10});
    release({90, 10});
    key(Key::RIGHT);
    EXPECT_DOUBLE_EQ(s->value(), 0.3);
}

TEST_F(UiFixture, TabsSwitchByPressAndKeys) {
    auto* bar = add(std::make_unique<TabBar>(), {0, 0, 300, 30});
    for (const char* t : {"Heroes", "Shop", "Quests"}) bar->add_tab(t);
    root->update_layout();
    EXPECT_EQ(bar->current_tab(), 0);
    std::vector<int> changed, clicked;
    bar->tab_changed.connect([&](int i) { changed.push_back(i); });
    bar->tab_clicked.connect([&](int i) { clicked.push_back(i); });

    auto rects = bar->tab_rects();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[1].position.x, rects[0].position.x + rects[0].size.x);
    press(rects[1].position + Vec2{2, 2});  // a tab switches on the press
    EXPECT_EQ(bar->current_tab(), 1);
    release(rects[1].position + Vec2{2, 2});
    click(rects[1].position + Vec2{2, 2});  // the current one again: clicked, not changed
    EXPECT_EQ(changed, (std::vector<int>{1}));
    EXPECT_EQ(clicked, (std::vector<int>{1, 1}));

    bar->set_tab_disabled(2, true);
    click(rects[2].position + Vec2{2, 2});
    EXPECT_EQ(bar->current_tab(), 1);
    ASSERT_TRUE(bar->grab_focus());
    key(Key::RIGHT);  // the only tab to the right is disabled
    EXPECT_EQ(bar->current_tab(), 1);
    key(Key::LEFT);
    EXPECT_EQ(bar->current_tab(), 0);

    bar->set_current_tab(7);
    EXPECT_EQ(bar->current_tab(), 2);
    bar->set_current_tab(-1);
    EXPECT_EQ(bar->current_tab(), 0);
    bar->clear_tabs();
    EXPECT_EQ(bar->current_tab(), -1);
}

}  // namespace
}  // namespace fw
