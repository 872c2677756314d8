#pragma once
// UiContext: what one interface shares: the focus owner, the hovered control,
// the pointer capture, the viewport size top controls anchor to, the default
// theme, the text cache and the translation table.
//
// Routing (`route`, or the GUI pass of an InputRouter after `attach`):
//   - pointer events (mouse buttons, motion, wheel, touch) hit-test the top
//     controls of the context in reverse draw order (higher canvas layer
//     first, then later in the tree first) and, inside each, children before
//     parents, last child first. IGNORE controls are skipped. The event goes
//     to the control found; if it stays unhandled and the control's filter is
//     PASS, on to its parent control, and so on; a STOP control marks it
//     handled. A press makes the receiving control the capture: motion,
//     presses of other buttons and the releases go to it until every button
//     it holds is released, wherever the pointer is. A press of a button the
//     capture already holds (its release was lost) is a new press, hit-tested
//     afresh. A press also gives the receiving control the focus when its
//     mode allows.
//   - key and pad events go to the focus owner and bubble up its control
//     parents until handled; then, still unhandled, to `unhandled_focus_input`
//     (focus navigation hooks in there).
// Mouse motion, buttons and wheel update the hovered control to the one under
// the pointer (mouse_entered / mouse_exited), before the event is delivered,
// also while a control holds the capture.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/input/input_event.hpp"
#include "engine/input/input_map.hpp"
#include "engine/input/input_router.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/signal/signal.hpp"
#include "engine/ui/theme.hpp"

namespace fw {

class Control;
class Translations;

class UiContext : public Object {
public:
    static constexpr Vec2 DEFAULT_VIEWPORT{640.0, 360.0};

    explicit UiContext(Translations* translations = nullptr, Vec2 viewport_size = DEFAULT_VIEWPORT);
    ~UiContext() override;

    Translations* translations() const { return _translations; }
    void set_translations(Translations* t) { _translations = t; }
    Vec2 viewport_size() const { return _viewport; }
    void set_viewport_size(Vec2 size);
    TextCache& text_cache() { return *_text_cache; }
    const std::shared_ptr<TextCache>& shared_text_cache() const { return _text_cache; }
    // The theme below every control's own; never null (an empty theme at first).
    const ThemeRef& default_theme() const { return _default_theme; }
    void set_default_theme(ThemeRef theme);
    // The built-in face, for controls whose themes name no font.
    const FontRef& fallback_font() const { return _fallback_font; }

    // --- Input ------------------------------------------------------------------
    // Routes the GUI pass of router through this context while it lives.
    void attach(InputRouter& router, int priority = 0);
    // Delivers one event; returns whether a control handled it.
    bool route(InputEvent& event);
    // The topmost control at a screen point (filters applied), or null.
    Control* control_at(Vec2 screen_point) const;
    Control* hovered() const { return _hovered.get(); }
    Control* mouse_capture() const { return _capture.get(); }
    // Key and pad events nobody took; the focused control (may be null).
    // Starts as button shortcuts and focus navigation (focus_navigation.hpp).
    std::function<void(InputEvent&, Control*)> unhandled_focus_input;
    // The actions controls answer (ui_accept, ui_left, ...); a map of the
    // built-in actions until one is set. The map must outlive its use here.
    const InputMap& input_map() const { return _input_map ? *_input_map : _own_input_map; }
    void set_input_map(const InputMap* map) { _input_map = map; }

    // --- Focus --------------------------------------------------------------------
    Control* focus_owner() const { return _focus.get(); }
    // Gives the focus to control (null releases it), with the signals.
    void set_focus(Control* control);
    Signal<Control*> focus_changed;

    // Top controls currently in a tree under this context, in draw order.
    std::vector<Control*> roots() const;

private:
    friend class Control;
    void add_root(Control* c);
    void remove_root(Control* c);
    void forget(Control* c);
    void update_hover(Control* now);
    // The control that took the event (handled it or stopped it), or null.
    Control* deliver(Control* target, InputEvent& event, bool bubble_by_filter);
    // The ancestor of target that took a pointer event first, or null.
    Control* intercept(Control* target, InputEvent& event);

    Translations* _translations = nullptr;
    Vec2 _viewport;
    std::shared_ptr<TextCache> _text_cache;
    ThemeRef _default_theme;
    FontRef _fallback_font;
    std::vector<WeakRef<Control>> _roots;
    WeakRef<Control> _focus;
    WeakRef<Control> _hovered;
    WeakRef<Control> _capture;
    uint32_t _capture_buttons = 0;  // mouse_button_bit of the buttons the capture holds
    std::vector<std::pair<int, WeakRef<Control>>> _touch_capture;
    const InputMap* _input_map = nullptr;
    InputMap _own_input_map;
};

}  // namespace fw
