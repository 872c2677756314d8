/*
 * Turns key and pad events into focus moves and button activations by walking the control trees
 * held by UiContext. handle_unhandled_focus_input offers a press to shortcut buttons first, then
 * matches it against the four move actions and asks find_focus_neighbor for a target. That search
 * takes its list from focus_candidates, which narrows the controls to one canvas layer, and
 * compares their screen boxes. Nothing is cached between calls, so each move sees the tree as it
 * stands at that moment.
 */
#include "engine/ui/focus_navigation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/scene/canvas_item.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {

namespace {

// The nearest CanvasLayer ancestor decides; without one the node counts as layer 0. The search
// starts at the parent, so the node's own type is not looked at.
int layer_of(const Node* n) {
    for (const Node* p = n->get_parent(); p; p = p->get_parent()) {
        if (auto* layer = dynamic_cast<const CanvasLayer*>(p)) return layer->layer();
    }
    return 0;
}

// A hidden control ends the walk for its whole subtree, while a control that merely can't take
// focus is still searched for children. Parents come before children, siblings in child order.
void collect(Control* c, std::vector<Control*>& out) {
    if (!c->visible()) return;
    if (can_take_key_focus(*c)) out.push_back(c);
    for (size_t i = 0; i < c->get_child_count(); ++i) {
        if (auto* child = dynamic_cast<Control*>(c->get_child(i))) collect(child, out);
    }
}

// The control's rectangle on screen (its bounding box when rotated).
Rect2 screen_box(const Control& c) {
    Transform2D xf = c.screen_transform();
    Vec2 s = c.size();
    Vec2 pts[4] = {xf.xform({0, 0}), xf.xform({s.x, 0}), xf.xform({0, s.y}), xf.xform(s)};
    Vec2 lo = pts[0], hi = pts[0];
    // Under rotation any of the four corners can be the extreme one, so all are compared.
    for (Vec2 p : pts) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo, hi - lo};
}

double span_gap(double a0, double a1, double b0, double b1) {
    if (b1 < a0) return a0 - b1;
    if (b0 > a1) return b0 - a1;
    return 0.0;
}

}  // namespace

bool can_take_key_focus(const Control& c) {
    if (c.focus_mode() != FocusMode::ALL || !c.is_inside_tree() || !c.is_visible_in_tree() || !c.can_process())
        return false;
    // Each cast tests one widget type; a control of none of these types passes on the general
    // conditions above alone.
    if (auto* b = dynamic_cast<const Button*>(&c); b && b->disabled()) return false;
    if (auto* s = dynamic_cast<const HSlider*>(&c); s && !s->editable()) return false;
    if (auto* l = dynamic_cast<const LineEdit*>(&c); l && !l->editable()) return false;
    if (auto* t = dynamic_cast<const TextEdit*>(&c); t && !t->editable()) return false;
    return true;
}

std::vector<Control*> focus_candidates(const UiContext& ctx, const Control* from) {
    std::vector<Control*> all;
    std::vector<int> layers;
    for (Control* root : ctx.roots()) {
        if (!root->is_inside_tree() || !root->is_visible_in_tree()) continue;
        size_t before = all.size();
        collect(root, all);
        // Only the entries added by this root are filled with its layer, which keeps layers[i]
        // matched to all[i].
        layers.resize(all.size(), layer_of(root));
        (void)before;
    }
    // max_element below needs at least one entry to point at.
    if (all.empty()) return all;
    int want = from ? layer_of(from->top_control()) : *std::max_element(layers.begin(), layers.end());
    std::vector<Control*> out;
    for (size_t i = 0; i < all.size(); ++i) {
        if (layers[i] == want) out.push_back(all[i]);
    }
    return out;
}

Control* find_focus_neighbor(const UiContext& ctx, const Control* from, FocusDirection dir) {
    auto cands = focus_candidates(ctx, from);
    if (!from) {
        // The first control in reading order: topmost, then leftmost.
        Control* best = nullptr;
        // Strict comparisons below keep the earlier candidate when two boxes share a position.
        Rect2 best_box;
        for (Control* c : cands) {
            Rect2 b = screen_box(*c);
            if (!best || b.position.y < best_box.position.y ||
                (b.position.y == best_box.position.y && b.position.x < best_box.position.x)) {
                best = c;
                best_box = b;
            }
        }
        return best;
    }
    Rect2 a = screen_box(*from);
    Vec2 ac = a.position + a.size * 0.5;
    // Screen y grows downwards, so UP is negative; DOWN is the fall-through case.
    Vec2 d = dir == FocusDirection::LEFT    ? Vec2{-1, 0}
             : dir == FocusDirection::RIGHT ? Vec2{1, 0}
             : dir == FocusDirection::UP    ? Vec2{0, -1}
                                            : Vec2{0, 1};
    bool horizontal = d.y == 0;
    Control* best = nullptr;
    double best_score = std::numeric_limits<double>::infinity();
    double best_dist = 0;
    for (Control* c : cands) {
        if (c == from) continue;
        Rect2 b = screen_box(*c);
        Vec2 bc = b.position + b.size * 0.5;
        double ahead = (bc.x - ac.x) * d.x + (bc.y - ac.y) * d.y;
        // The half-unit margin drops controls whose centres practically coincide along this axis,
        // such as those stacked in a column when moving sideways.
        if (ahead <= 0.5) continue;
        double along, across;
        if (horizontal) {
            // The gap between facing edges, negative when the boxes overlap along the direction;
            // it is clamped to zero in the score, and the centre distance then breaks the tie.
            along = d.x > 0 ? b.position.x - (a.position.x + a.size.x) : a.position.x - (b.position.x + b.size.x);
            across = span_gap(a.position.y, a.position.y + a.size.y, b.position.y, b.position.y + b.size.y);
        } else {
            along = d.y > 0 ? b.position.y - (a.position.y + a.size.y) : a.position.y - (b.position.y + b.size.y);
            across = span_gap(a.position.x, a.position.x + a.size.x, b.position.x, b.position.x + b.size.x);
        }
        // Controls in line (overlapping across the direction) come first.
        double score = std::max(0.0, along) + 2.0 * across + (across > 0 ? 1e6 : 0.0);
        double dist = (bc - ac).length();
        // Example moving right from a 100x20 box at (0,0): a box at (300,0) scores 200, one at
        // (120,40) scores 20 + 2*20 + 1e6, so the one in the same row wins.
        if (score < best_score || (score == best_score && dist < best_dist)) {
            best = c;
            best_score = score;
            best_dist = dist;
        }
    }
    return best;
}

void handle_unhandled_focus_input(UiContext& ctx, InputEvent& event, Control* focused) {
    if (event.is_handled()) return;
    // Releases and back requests skip the shortcuts but still reach the move actions below.
    if (event.is_pressed() && !event.is<BackRequestInput>()) {
        // Shortcuts: the first button in draw order from the top that answers.
        auto roots = ctx.roots();
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
            std::vector<Button*> buttons;
            std::vector<Control*> stack{*it};
            while (!stack.empty()) {
                // Taking from the back visits a control before its children and later siblings
                // before earlier ones, which sets the order in which buttons are tried.
                Control* c = stack.back();
                stack.pop_back();
                if (!c->visible()) continue;
                if (auto* b = dynamic_cast<Button*>(c); b && b->shortcut()) buttons.push_back(b);
                for (size_t i = 0; i < c->get_child_count(); ++i) {
                    if (auto* child = dynamic_cast<Control*>(c->get_child(i))) stack.push_back(child);
                }
            }
            // Buttons are tried after the walk of this root is complete, and the function returns
            // on the first that answers, so the list is not read again after an activation.
            for (Button* b : buttons) {
                if (b->try_shortcut(event)) {
                    event.set_handled();
                    return;
                }
            }
        }
    }
    const InputMap& map = ctx.input_map();
    static constexpr std::pair<const char*, FocusDirection> MOVES[] = {
        {"ui_left", FocusDirection::LEFT},
        {"ui_right", FocusDirection::RIGHT},
        {"ui_up", FocusDirection::UP},
        {"ui_down", FocusDirection::DOWN},
    };
    for (auto [action, dir] : MOVES) {
        if (!map.event_is_action_pressed(action, event, true)) continue;
        // A focus left on a hidden control counts as none, so the move starts over at the first
        // control of the highest layer with candidates.
        if (focused && !focused->is_visible_in_tree()) focused = nullptr;
        Control* to = find_focus_neighbor(ctx, focused, dir);
        // At an edge there is no target, yet the event is still marked handled while something has
        // the focus.
        if (to) to->grab_focus();
        // With nothing to focus the arrows belong to the game.
        if (to || focused) event.set_handled();
        // The first matching action ends the search, so an event bound to two directions moves
        // once, in table order.
        return;
    }
}

}  // namespace fw
