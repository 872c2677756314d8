#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene_tree.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/ui_context.hpp"
#include "engine/ui/widgets.hpp"

namespace fw {
namespace {

// Records what reaches it; handles presses when asked to.
class Probe : public Control {
public:
    explicit Probe(std::string name, std::vector<std::string>* log, bool take = false)
        : Control(std::move(name)), _log(log), _take(take) {}
    Vec2 last_local;

protected:
    void _gui_input(InputEvent& e) override {
        if (auto* mb = e.get<MouseButtonInput>()) last_local = mb->position;
        _log->push_back(name() + (e.is<KeyInput>() ? ":key" : e.is<MouseMotionInput>() ? ":move" : ":button"));
        if (_take) e.set_handled();
    }

private:
    std::vector<std::string>* _log;
    bool _take;
};

TEST(ControlAnchors, PresetsOffsetsAndGrowDirections) {
    UiContext ctx(nullptr, {200, 100});
    struct Case {
        LayoutPreset preset;
        Rect2 want;
    };
    const Case cases[] = {
        {LayoutPreset::FULL_RECT, {5, 5, 190, 90}},      {LayoutPreset::TOP_LEFT, {5, 5, 20, 10}},
        {LayoutPreset::BOTTOM_RIGHT, {175, 85, 20, 10}}, {LayoutPreset::CENTER, {90, 45, 20, 10}},
        {LayoutPreset::CENTER_BOTTOM, {90, 85, 20, 10}}, {LayoutPreset::HCENTER_WIDE, {90, 5, 20, 90}},
    };
    for (const Case& k : cases) {
        Control c;
        c.set_context(&ctx);
        c.set_custom_minimum_size({20, 10});
        c.set_anchors_and_offsets_preset(k.preset, PresetResize::MINSIZE, 5);
        c.update_layout();
        EXPECT_EQ(c.rect(), k.want) << static_cast<int>(k.preset);
    }

    // A toast-like control: centred at the bottom, 32 px up; it grows
    // sideways and upwards when its content does.
    Control toast;
    toast.set_context(&ctx);
    toast.set_anchors_and_offsets_preset(LayoutPreset::CENTER_BOTTOM, PresetResize::MINSIZE, 32);
    toast.set_grow_vertical(GrowDirection::BEGIN);
    toast.set_custom_minimum_size({60, 20});
    toast.update_layout();
    EXPECT_EQ(toast.rect(), Rect2(70, 48, 60, 20));

    // Offsets stay put when the viewport changes; anchors follow it.
    Control right;
    right.set_context(&ctx);
    right.set_anchors_and_offsets_preset(LayoutPreset::RIGHT_WIDE);
    right.set_offset(Side::LEFT, -30);
    right.update_layout();
    EXPECT_EQ(right.rect(), Rect2(170, 0, 30, 100));
    ctx.set_viewport_size({300, 50});
    right.update_layout();
    EXPECT_EQ(right.rect(), Rect2(270, 0, 30, 50));
}

TEST(ControlAnchors, ChildAnchorsToParentAndSetPositionKeepsAnchors) {
    UiContext ctx(nullptr, {400, 400});
    Control root;
    root.set_context(&ctx);
    root.set_size({100, 80});
    auto* child = root.add_child(std::make_unique<Control>());
    child->set_anchor(Side::RIGHT, 1.0);
    child->set_anchor(Side::BOTTOM, 1.0);
    child->set_offset(Side::RIGHT, -10);
    child->set_offset(Side::BOTTOM, -10);
    root.update_layout();
    EXPECT_EQ(child->rect(), Rect2(0, 0, 90, 70));
    child->set_position({5, 5});  // moves the offsets, keeps the size
    root.set_size({200, 80});
    root.update_layout();
    EXPECT_EQ(child->rect(), Rect2(5, 5, 190, 70));
}

TEST(ControlTransform, PivotScaleAndRotationMapPointsAroundThePivot) {
    Control c;
    c.set_size({40, 20});
    c.set_position({100, 50});
    c.set_pivot_offset({20, 10});
    c.set_scale({2, 2});
    // The pivot stays where it is; the corners move away from it.
    EXPECT_EQ(c.transform().xform({20, 10}), Vec2(120, 60));
    EXPECT_EQ(c.transform().xform({0, 0}), Vec2(80, 40));
    c.set_rotation(3.14159265358979 / 2);
    Vec2 p = c.transform().xform({40, 10});
    EXPECT_NEAR(p.x, 120, 1e-9);
    EXPECT_NEAR(p.y, 100, 1e-9);
    EXPECT_EQ(c.position(), Vec2(100, 50));
}

struct InputFixture : ::testing::Test {
    SceneTree tree;
    UiContext ctx{nullptr, {200, 200}};
    std::vector<std::string> log;
    Control* root = nullptr;

    void SetUp() override {
        auto r = std::make_unique<Control>("root");
        r->set_context(&ctx);
        r->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        r->set_mouse_filter(MouseFilter::IGNORE);
        root = tree.root()->add_child(std::move(r));
    }
    Probe* probe(Control& parent, const std::string& name, Rect2 rect, MouseFilter f, bool take = false) {
        auto p = std::make_unique<Probe>(name, &log, take);
        p->set_position(rect.position);
        p->set_size(rect.size);
        p->set_mouse_filter(f);
        return parent.add_child(std::move(p));
    }
    void click(Vec2 at, bool pressed = true) {
        auto e = InputEvent::mouse_button(MouseButton::LEFT, at, pressed);
        ctx.route(e);
    }
};

TEST_F(InputFixture, FiltersDecideWhoSeesAClick) {
    Probe* back = probe(*root, "back", {0, 0, 100, 100}, MouseFilter::STOP);
    Probe* pass = probe(*back, "pass", {10, 10, 50, 50}, MouseFilter::PASS);
    Probe* ignore = probe(*pass, "ignore", {0, 0, 20, 20}, MouseFilter::IGNORE);
    root->update_layout();

    // Last child on top, children before parents; IGNORE is skipped, PASS
    // hands on, STOP keeps it.
    click({15, 15});
    EXPECT_EQ(log, (std::vector<std::string>{"pass:button", "back:button"}));
    EXPECT_EQ(pass->last_local, Vec2(5, 5));  // positions arrive in the control's pixels
    log.clear();
    click({90, 90});
    EXPECT_EQ(log, (std::vector<std::string>{"back:button"}));
    log.clear();
    click({150, 150});  // only the IGNORE root there
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ctx.control_at({12, 12}), pass);
    (void)ignore;

    // A later sibling drawn on top takes the click first and stops it.
    probe(*root, "front", {0, 0, 30, 30}, MouseFilter::STOP);
    log.clear();
    click({15, 15});
    EXPECT_EQ(log, (std::vector<std::string>{"front:button"}));
}

TEST_F(InputFixture, HiddenScaledAndLayeredControls) {
    Probe* a = probe(*root, "a", {0, 0, 50, 50}, MouseFilter::STOP);
    a->set_scale({2, 2});
    root->update_layout();
    EXPECT_EQ(ctx.control_at({90, 90}), a);  // scaled up to 100 x 100
    a->hide();
    EXPECT_EQ(ctx.control_at({10, 10}), nullptr);

    // A root on a higher canvas layer answers before one lower down, even
    // when it came earlier in the tree.
    auto* layer = tree.root()->add_child(std::make_unique<CanvasLayer>(5));
    tree.root()->move_child(layer, 0);
    auto top = std::make_unique<Probe>("top", &log);
    top->set_context(&ctx);
    top->set_size({200, 200});
    Control* top_ptr = layer->add_child(std::move(top));
    a->show();
    EXPECT_EQ(ctx.control_at({10, 10}), top_ptr);
}

TEST_F(InputFixture, PressCapturesThePointerUntilRelease) {
    Probe* a = probe(*root, "a", {0, 0, 50, 50}, MouseFilter::STOP);
    Probe* b = probe(*root, "b", {100, 0, 50, 50}, MouseFilter::STOP);
    root->update_layout();
    click({10, 10});
    EXPECT_EQ(ctx.mouse_capture(), a);
    auto move = InputEvent::mouse_motion({120, 10});
    ctx.route(move);
    click({120, 10}, false);
    EXPECT_EQ(log, (std::vector<std::string>{"a:button", "a:move", "a:button"}));
    EXPECT_EQ(ctx.mouse_capture(), nullptr);
    EXPECT_EQ(ctx.hovered(), b);

    // Another button pressed while one is held goes to the capture too, and
    // the capture lasts until the last of them is released.
    log.clear();
    click({10, 10});
    auto right = InputEvent::mouse_button(MouseButton::RIGHT, {120, 10}, true);
    ctx.route(right);
    auto right_up = InputEvent::mouse_button(MouseButton::RIGHT, {120, 10}, false);
    ctx.route(right_up);
    EXPECT_EQ(ctx.mouse_capture(), a);
    click({120, 10}, false);
    EXPECT_EQ(log, (std::vector<std::string>{"a:button", "a:button", "a:button", "a:button"}));
    EXPECT_EQ(ctx.mouse_capture(), nullptr);
}

TEST_F(InputFixture, HoverSignalsAndFocusRouting) {
    Probe* a = probe(*root, "a", {0, 0, 50, 50}, MouseFilter::STOP);
    Probe* b = probe(*root, "b", {100, 0, 50, 50}, MouseFilter::STOP, true);
    root->update_layout();
    std::vector<std::string> sig;
    a->mouse_entered.connect([&] { sig.push_back("a+"); });
    a->mouse_exited.connect([&] { sig.push_back("a-"); });
    b->mouse_entered.connect([&] { sig.push_back("b+"); });
    a->focus_entered.connect([&] { sig.push_back("fa+"); });
    a->focus_exited.connect([&] { sig.push_back("fa-"); });
    for (Vec2 p : {Vec2{10, 10}, Vec2{20, 20}, Vec2{110, 10}}) {
        auto m = InputEvent::mouse_motion(p);
        ctx.route(m);
    }
    EXPECT_EQ(sig, (std::vector<std::string>{"a+", "a-", "b+"}));
    sig.clear();

    // Focus: NONE refuses, a click takes it when allowed, keys go to the owner.
    EXPECT_FALSE(a->grab_focus());
    a->set_focus_mode(FocusMode::ALL);
    b->set_focus_mode(FocusMode::CLICK);
    click({10, 10});
    EXPECT_TRUE(a->has_focus());
    log.clear();
    auto key = InputEvent::key(Key::ENTER);
    EXPECT_FALSE(ctx.route(key));
    EXPECT_EQ(log, (std::vector<std::string>{"a:key"}));

    Control* seen = nullptr;
    ctx.unhandled_focus_input = [&](InputEvent&, Control* f) { seen = f; };
    auto key2 = InputEvent::key(Key::ENTER);
    ctx.route(key2);
    EXPECT_EQ(seen, a);

    click({110, 10});
    EXPECT_TRUE(b->has_focus());
    // A press moves the hover to where it lands before the control under it
    // takes the focus.
    EXPECT_EQ(sig, (std::vector<std::string>{"a+", "fa+", "a-", "b+", "fa-"}));
    // Hiding the owner drops the focus; freeing a control forgets it.
    b->hide();
    EXPECT_EQ(ctx.focus_owner(), nullptr);
    a->grab_focus();
    root->remove_child(a);
    EXPECT_EQ(ctx.focus_owner(), nullptr);
}

TEST_F(InputFixture, RouterGuiPassReachesControls) {
    InputRouter router;
    ctx.attach(router);
    Probe* a = probe(*root, "a", {0, 0, 50, 50}, MouseFilter::STOP);
    root->update_layout();
    bool world = false;
    router.add_handler(InputStage::UNHANDLED, ctx, [&](InputEvent&) { world = true; });
    auto e = InputEvent::mouse_button(MouseButton::LEFT, {10, 10});
    router.route(e);
    EXPECT_TRUE(e.is_handled());
    EXPECT_FALSE(world);
    auto miss = InputEvent::mouse_button(MouseButton::LEFT, {150, 150});
    router.route(miss);
    EXPECT_TRUE(world);  // nothing took it: the world gets it
    (void)a;
}

TEST_F(InputFixture, LayoutRunsOnTheTreesFrame) {
    auto* v = root->add_child(std::make_unique<VBoxContainer>());
    auto* c = v->add_child(std::make_unique<ColorRect>(Color::WHITE));
    c->set_custom_minimum_size({30, 40});
    tree.frame(1.0 / 60, 1.0 / 60);
    EXPECT_EQ(root->size(), Vec2(200, 200));
    EXPECT_EQ(v->size(), Vec2(30, 40));
    int resized = 0;
    c->resized.connect([&] { ++resized; });
    c->set_custom_minimum_size({30, 50});
    tree.frame(1.0 / 60, 1.0 / 60);
    EXPECT_EQ(c->size().y, 50);
    EXPECT_EQ(resized, 1);
}

}  // namespace
}  // namespace fw
