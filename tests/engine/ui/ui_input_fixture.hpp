/*
 * Drives widget tests through a 320 by 240 context. SetUp builds root and hangs it in the scene
 * tree, add places the control under test, and the event helpers funnel through send into
 * ctx.route. A derived fixture with its own SetUp must call this one first, since add falls back
 * to root as the parent and lays it out.
 */
#pragma once
// A tree with one full-screen root control under a context, and helpers that
// feed it made-up pointer, key and text events.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw::test {

struct UiFixture : ::testing::Test {
    SceneTree tree;
    UiContext ctx{nullptr, {320, 240}};
    Control* root = nullptr;

    void SetUp() override {
        auto r = std::make_unique<Control>("root");
        r->set_context(&ctx);
        r->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        r->set_mouse_filter(MouseFilter::IGNORE);
        root = tree.root()->add_child(std::move(r));
    }

    // Ownership moves into the tree and the returned pointer only borrows. The layout runs after
    // insertion, so it takes in the new control before a test sends events.
    template <class T>
    T* add(std::unique_ptr<T> c, Rect2 rect, Control* parent = nullptr) {
        c->set_position(rect.position);
        c->set_size(rect.size);
        T* raw = (parent ? parent : root)->add_child(std::move(c));
        root->update_layout();
        return raw;
    }

    bool send(InputEvent e) { return ctx.route(e); }
    void move(Vec2 at) { send(InputEvent::mouse_motion(at)); }
    void press(Vec2 at) { send(InputEvent::mouse_button(MouseButton::LEFT, at, true)); }
    void release(Vec2 at) { send(InputEvent::mouse_button(MouseButton::LEFT, at, false)); }
    void click(Vec2 at) {
        move(at);
        press(at);
        release(at);
    }
    bool key(Key k, bool pressed = true) { return send(InputEvent::key(k, pressed)); }
    void tap_key(Key k) {
        key(k, true);
        key(k, false);
    }
    void type(const std::string& text) { send(InputEvent::text(text)); }
};

}  // namespace fw::test
