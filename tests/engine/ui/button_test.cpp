/*
 * Checks how a button turns input into signals, how large it asks to be and how its states look.
 * In the fixture tests, events go in through helpers such as press, release, key and send, and the
 * signals that come out are appended to one shared log. The tests compare the whole log, so the
 * order of signals is part of what is checked, and clearing it separates the stages. The pixel
 * test works without the fixture: it routes events through its own UiContext and reads colours
 * from a rendered image.
 */
#include "engine/ui/button.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_test_util.hpp"
#include "engine/ui/focus_navigation.hpp"
#include "ui_input_fixture.hpp"

namespace fw {
namespace {

using test::UiFixture;

struct ButtonFixture : UiFixture {
    std::vector<std::string> log;
    // The button goes to the fixture through a unique_ptr, and the test keeps a raw pointer. The
    // name is captured by copy because the lambdas run long after this call has returned.
    Button* make(const std::string& name, Rect2 rect) {
        Button* b = add(std::make_unique<Button>(name, name), rect);
        b->pressed.connect([this, name] { log.push_back(name + ":pressed"); });
        b->button_down.connect([this, name] { log.push_back(name + ":down"); });
        b->button_up.connect([this, name] { log.push_back(name + ":up"); });
        b->toggled.connect([this, name](bool on) { log.push_back(name + (on ? ":on" : ":off")); });
        return b;
    }
};

TEST_F(ButtonFixture, ActivatesOnReleaseInsideOnly) {
    Button* b = make("a", {10, 10, 80, 30});
    // The button covers x 10 to 90 and y 10 to 40. The release lands on another point than the
    // press, but still inside, and that is enough to fire.
    press({20, 20});
    EXPECT_TRUE(b->is_holding());
    EXPECT_EQ(b->draw_mode(), Button::DrawMode::HOVER_PRESSED);
    EXPECT_EQ(log, (std::vector<std::string>{"a:down"}));  // nothing fires on the press
    release({30, 25});
    EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:up", "a:pressed"}));

    // Dragged off before the release: it lets go without firing, and shows
    // itself up while the pointer is outside.
    log.clear();
    press({20, 20});
    move({200, 200});
    EXPECT_EQ(b->draw_mode(), Button::DrawMode::NORMAL);
    release({200, 200});
    EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:up"}));

    // A press that began elsewhere and ends on the button does nothing.
    log.clear();
    press({200, 200});
    release({20, 20});
    EXPECT_TRUE(log.empty());

    // The press mode fires on the press instead.
    b->set_action_mode(Button::ActionMode::ON_PRESS);
    press({20, 20});
    release({20, 20});
    // In this mode pressed comes before up, the reverse of the default order.
    EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:pressed", "a:up"}));
}

TEST_F(ButtonFixture, DisabledButtonSwallowsClicksAndDoesNothing) {
    bool below = false;
    auto under = std::make_unique<Button>("under");
    // Added first, this button lies below the other one and covers it completely. It would fire if
    // the disabled button let the click through.
    Button* u = add(std::move(under), {0, 0, 200, 200});
    u->pressed.connect([&] { below = true; });
    Button* b = make("a", {10, 10, 80, 30});
    b->set_disabled(true);
    click({20, 20});
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(below);
    EXPECT_EQ(b->draw_mode(), Button::DrawMode::DISABLED);

    // Disabling in the middle of a press lets go without firing.
    b->set_disabled(false);
    press({20, 20});
    b->set_disabled(true);
    release({20, 20});
    EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:up"}));
}

TEST_F(ButtonFixture, TouchPressAndRelease) {
    make("a", {10, 10, 80, 30});
    send(InputEvent::touch(0, {20, 20}, true));
    send(InputEvent::touch(0, {22, 21}, false));
    send(InputEvent::touch(1, {20, 20}, true));
    // The second finger lifts at 150, 150, outside the button, so it gives an up without a
    // pressed, like a mouse dragged off.
    send(InputEvent::touch(1, {150, 150}, false));
    EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:up", "a:pressed", "a:down", "a:up"}));
}

TEST_F(ButtonFixture, ToggleGroupKeepsExactlyOneDown) {
    auto group = std::make_shared<ButtonGroup>();
    Button* a = make("a", {0, 0, 50, 30});
    Button* b = make("b", {60, 0, 50, 30});
    Button* c = make("c", {120, 0, 50, 30});
    // Being in a group is enough for these buttons to keep a pressed state. The plain toggle
    // further down has to ask for it with set_toggle_mode.
    for (Button* x : {a, b, c}) x->set_button_group(group);
    a->set_pressed(true);
    log.clear();
    std::vector<Button*> group_presses;
    group->pressed.connect([&](Button* x) { group_presses.push_back(x); });

    click({70, 10});
    EXPECT_TRUE(b->is_pressed());
    EXPECT_FALSE(a->is_pressed());
    EXPECT_EQ(group->pressed_button(), b);
    // The old button goes off before the new one goes on, and both happen before pressed. A
    // listener to pressed therefore finds the group already settled.
    EXPECT_EQ(log, (std::vector<std::string>{"b:down", "b:up", "a:off", "b:on", "b:pressed"}));

    // Pressing the one that is down keeps it down (but still counts as a press).
    log.clear();
    click({70, 10});
    EXPECT_TRUE(b->is_pressed());
    EXPECT_EQ(log, (std::vector<std::string>{"b:down", "b:up", "b:pressed"}));
    EXPECT_EQ(group_presses, (std::vector<Button*>{b, b}));

    // With this set, a click on the button that is down releases it, and the group may have no
    // pressed button at all.
    group->set_allow_unpress(true);
    click({70, 10});
    EXPECT_EQ(group->pressed_button(), nullptr);

    // A plain toggle flips; a toggle's state drawn as pressed.
    Button* t = make("t", {0, 100, 50, 30});
    t->set_toggle_mode(true);
    click({10, 110});
    EXPECT_TRUE(t->is_pressed());
    // The pointer has to leave first, because a pressed button under it is drawn as HOVER_PRESSED.
    move({300, 230});
    EXPECT_EQ(t->draw_mode(), Button::DrawMode::PRESSED);
    // A freed member leaves the group.
    root->remove_child(c);
    EXPECT_EQ(group->buttons().size(), 2u);
}

TEST_F(ButtonFixture, AcceptWhileFocusedAndShortcuts) {
    Button* a = make("a", {0, 0, 50, 30});
    // Without the focus, ui_accept goes nowhere.
    tap_key(Key::ENTER);
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(a->grab_focus());
    EXPECT_TRUE(key(Key::ENTER));
    EXPECT_EQ(log, (std::vector<std::string>{"a:down"}));
    key(Key::ENTER, false);
    EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:up", "a:pressed"}));
    // The pad's accept button does the same; a repeat does not fire twice.
    log.clear();
    send(InputEvent::joy_button(JoyButton::A, true, 0));
    send(InputEvent::key(Key::SPACE, true, true));
    send(InputEvent::joy_button(JoyButton::A, false, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:up", "a:pressed"}));
    // Losing the focus mid-press lets go without firing.
    log.clear();
    key(Key::ENTER);
    a->release_focus();
    key(Key::ENTER, false);
    EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:up"}));

    log.clear();
    Button* s = make("s", {100, 0, 50, 30});
    // A shortcut needs no focus and emits pressed alone, with no down or up around it.
    s->set_shortcut(InputEvent::key(Key::M));
    EXPECT_TRUE(key(Key::M));
    EXPECT_EQ(log, (std::vector<std::string>{"s:pressed"}));
    s->hide();
    // False means that the key was not used, so a hidden or disabled button leaves it to others.
    EXPECT_FALSE(key(Key::M));
    s->show();
    s->set_disabled(true);
    EXPECT_FALSE(key(Key::M));
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ButtonFixture, MinimumSizeCoversTextIconAndFrames) {
    // The theme is set on the root and the button finds it from there, so no style is given to the
    // button itself.
    auto theme = std::make_shared<Theme>();
    auto normal = std::make_shared<StyleBoxFlat>(Color::BLACK);
    normal->set_content_margin(Side::LEFT, 8);
    normal->set_content_margin(Side::RIGHT, 8);
    normal->set_content_margin(Side::TOP, 6);
    normal->set_content_margin(Side::BOTTOM, 10);
    theme->set_stylebox("normal", "Button", normal);
    theme->set_constant("h_separation", "Button", 4);
    root->set_theme(theme);
    Button* b = make("", {0, 0, 0, 0});
    // With no text or icon only the margins count: 8 + 8 wide and 6 + 10 high.
    EXPECT_EQ(b->combined_minimum_size(), Vec2(16, 16));
    b->set_icon(Texture::from_image(Image::create(12, 10)));
    // The 12 by 10 icon is added to the margins. The separation of 4 is left out until there is a
    // text beside the icon.
    EXPECT_EQ(b->combined_minimum_size(), Vec2(28, 26));
    b->set_text("Play");
    // The text is measured with the font the button itself would use, so the expected size holds
    // for any font. Width adds up, while height takes the taller of icon and text.
    TextMetrics m = b->get_theme_font("font")->measure("Play", b->get_theme_font_size("font_size"));
    EXPECT_EQ(b->combined_minimum_size(), Vec2(16 + 12 + 4 + m.width, 16 + std::max(10, m.height)));
}

// A button drawn headless in each state: frame colour from its state box,
// the label moved down by the pressed frame's deeper top margin.
TEST(ButtonPixels, StatesDrawTheirFramesAndPressedMovesTheLabel) {
    SceneTree tree;
    UiContext ctx(nullptr, {64, 32});
    auto theme = std::make_shared<Theme>();
    // Each frame has 8 pixels of top and bottom margin in total, as 2 + 6 or 6 + 2. The label area
    // keeps its height and only moves.
    auto box = [](Color c, double top, double bottom) {
        auto b = std::make_shared<StyleBoxFlat>(c);
        b->set_content_margin(Side::LEFT, 4);
        b->set_content_margin(Side::RIGHT, 4);
        b->set_content_margin(Side::TOP, top);
        b->set_content_margin(Side::BOTTOM, bottom);
        return b;
    };
    theme->set_stylebox("normal", "Button", box(Color(0, 0, 1, 1), 2, 6));
    theme->set_stylebox("hover", "Button", box(Color(0, 1, 0, 1), 2, 6));
    theme->set_stylebox("pressed", "Button", box(Color(1, 0, 0, 1), 6, 2));
    auto disabled = box(Color(0.5, 0.5, 0.5, 1), 2, 6);
    theme->set_stylebox("disabled", "Button", disabled);
    theme->set_color("font_color", "Button", Color::WHITE);
    theme->set_color("font_disabled_color", "Button", Color(1, 1, 0, 1));
    auto own = std::make_unique<Button>("I");
    own->set_context(&ctx);
    own->set_theme(theme);
    own->set_size({64, 32});
    Button* b = tree.root()->add_child(std::move(own));
    // No main loop runs in this test, so the layout is brought up to date by hand before the first
    // drawing.
    b->update_layout();
    auto r = test::headless(64, 32);
    ASSERT_TRUE(r);

    auto shot = [&] {
        // The redraw is queued first so that the draw list is rebuilt for the current state and
        // not reused from the last shot.
        b->queue_redraw();
        b->update_draw_list();
        return test::render_list(*r, b->draw_list());
    };
    // The topmost row of white (label) pixels.
    auto label_top = [](const Image& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (test::pixel_near(img, x, y, {255, 255, 255, 255}, 40)) return y;
        return -1;
    };
    Image normal = shot();
    // The pixel at 1, 1 lies inside the 4 pixel side margin, so it shows the frame and never the
    // label.
    EXPECT_TRUE(test::pixel_near(normal, 1, 1, {0, 0, 255, 255}));
    int normal_top = label_top(normal);
    // Stops here if no label was found, as the -1 would make the comparison with the pressed label
    // meaningless.
    ASSERT_GE(normal_top, 0);

    auto e = InputEvent::mouse_motion({10, 10});
    ctx.route(e);
    EXPECT_TRUE(test::pixel_near(shot(), 1, 1, {0, 255, 0, 255}));

    auto down = InputEvent::mouse_button(MouseButton::LEFT, {10, 10}, true);
    ctx.route(down);
    Image pressed = shot();
    EXPECT_TRUE(test::pixel_near(pressed, 1, 1, {255, 0, 0, 255}));
    // The top margin grows from 2 to 6, which moves the label down by 4 rows.
    EXPECT_EQ(label_top(pressed), normal_top + 4);
    auto up = InputEvent::mouse_button(MouseButton::LEFT, {10, 10}, false);
    ctx.route(up);

    b->set_disabled(true);
    Image off = shot();
    // 0.5 * 255 is 127.5, which is expected as 128.
    EXPECT_TRUE(test::pixel_near(off, 1, 1, {128, 128, 128, 255}));
    EXPECT_EQ(label_top(off), -1);  // the label is yellow now
}

}  // namespace
}  // namespace fw
