#pragma once
// Focus navigation by keys and pad, and button shortcuts.
//
// Key and pad events that the focused control (and its parents) left alone
// end up here (UiContext::unhandled_focus_input starts as
// handle_unhandled_focus_input):
//   1. a visible, enabled button whose shortcut the event presses is
//      activated;
//   2. ui_left / ui_right / ui_up / ui_down move the focus to the nearest
//      control that can take it in that direction; without a focused control
//      they focus the first one (top-left-most) instead.
//
// Candidates take the focus by key (FocusMode::ALL), are visible in a tree
// and processing, and are enabled (a disabled button, slider or text field is
// passed over). They are looked for on the canvas layer of the focused
// control, or without one on the highest layer that has any, so a dialog
// above a screen keeps the focus inside itself. There is no wrapping: at the
// edge the focus stays where it is.
//
// Nearest: the candidate must lie ahead (its centre beyond the focused
// control's centre in that direction). Controls in line with the focused one
// (overlapping it across the direction) come first, nearest first, so a
// control in the same row beats a closer one diagonally off; without any,
// the smallest distance along the direction plus twice the gap across wins.
// With nothing focused and nothing to focus, the arrows stay unhandled and
// go on to the game.

#include <vector>

#include "engine/input/input_event.hpp"

namespace fw {

class Control;
class UiContext;

enum class FocusDirection : uint8_t { LEFT, RIGHT, UP, DOWN };

// Whether the control can take the focus by key right now.
bool can_take_key_focus(const Control& c);
// The controls that could take the focus from `from` (null: none focused),
// in tree draw order.
std::vector<Control*> focus_candidates(const UiContext& ctx, const Control* from);
// Where the focus goes from `from` in a direction; null when nowhere.
Control* find_focus_neighbor(const UiContext& ctx, const Control* from, FocusDirection dir);
// Shortcuts and focus moves for an event nobody took; marks it handled when
// it did something.
void handle_unhandled_focus_input(UiContext& ctx, InputEvent& event, Control* focused);

}  // namespace fw
