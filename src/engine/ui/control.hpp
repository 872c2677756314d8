#pragma once
// Control: the base of the retained-mode interface.
//
// Rectangle: a control has a position (relative to its parent control, or to
// the viewport for a top control) and a size. A control whose parent is not a
// Container is placed by anchors and offsets: each side sits at
// anchor * parent size + offset; when that leaves it smaller than its
// minimum size it grows by its grow direction (toward the end, the begin or
// both ways). A Container places its children itself and ignores their
// anchors (see container.hpp): there the size flags and stretch ratios count.
//
// Minimum size: the larger of the custom minimum size and the content's own
// (`_get_minimum_size`, what a label's text or a box's children need). A
// control whose content changes calls `update_minimum_size` (or
// `queue_layout`): the control is marked for layout and so is every
// container above it whose placement may follow from it; the rest of the
// chain up to the top control only learns that something below needs a visit.
//
// Layout runs only where something changed: before every drawn frame a top
// control in a tree lays out its marked branches (nothing at all when none
// is marked), and `update_layout()` does the same on demand, also headless
// and outside any tree. A branch is laid out again when its control's size
// changed, when it was marked, or when the control's parent placed its
// children again; a pass that changed a size goes round once more so that
// minimum sizes that follow the width (wrapped text) settle. An edit of a
// shared theme, a new translation table or a new viewport size lays out the
// whole tree again.
//
// Transform: rotation and scale turn around the pivot offset (in the
// control's own pixels); modulate and visibility are inherited as for every
// CanvasItem. Only set them through Control's own setters, which keep the
// canvas transform in step with the pivot.
//
// Input: controls receive pointer events (mouse, wheel, touch) by
// hit-testing in reverse draw order, and key and pad events while they own
// the focus; see ui_context.hpp for the routing. Events reach `_gui_input`
// and the `gui_input` signal with positions in the control's own pixels.
//
// Theme: items are looked up through the control's overrides, the themes of
// its ancestors, the context's default theme, then fallbacks (theme.hpp).
// Each control remembers its answers until its theme, variation, overrides,
// parent or context change, or any shared theme is edited.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/input/input_event.hpp"
#include "engine/input/input_router.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/signal/signal.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/theme.hpp"

namespace fw {

class UiContext;
class Translations;
struct ControlThemeCache;

enum class MouseFilter : uint8_t {
    STOP,    // receives pointer events and keeps them from controls below
    PASS,    // receives them; unhandled ones go on to the parent control
    IGNORE,  // invisible to the pointer (its children are not)
};

enum class FocusMode : uint8_t {
    NONE,   // never takes the focus
    CLICK,  // takes it when pressed with the pointer
    ALL,    // pointer, keys and pad navigation
};

// Size flags for containers, a bit set; SHRINK_BEGIN is no bit at all.
enum SizeFlags : uint32_t {
    SIZE_SHRINK_BEGIN = 0,
    SIZE_FILL = 1,
    SIZE_EXPAND = 2,
    SIZE_EXPAND_FILL = 3,
    SIZE_SHRINK_CENTER = 4,
    SIZE_SHRINK_END = 8,
};

enum class GrowDirection : uint8_t { BEGIN, END, BOTH };

enum class LayoutPreset : uint8_t {
    TOP_LEFT,
    TOP_RIGHT,
    BOTTOM_LEFT,
    BOTTOM_RIGHT,
    CENTER_LEFT,
    CENTER_TOP,
    CENTER_RIGHT,
    CENTER_BOTTOM,
    CENTER,
    LEFT_WIDE,
    TOP_WIDE,
    RIGHT_WIDE,
    BOTTOM_WIDE,
    VCENTER_WIDE,
    HCENTER_WIDE,
    FULL_RECT,
};

// How set_offsets_preset sizes the control.
enum class PresetResize : uint8_t { MINSIZE, KEEP_SIZE };

class Control : public CanvasItem, public InputReceiver {
public:
    explicit Control(std::string name = "Control");
    ~Control() override;

    // --- Rectangle ------------------------------------------------------------
    // Relative to the parent control (or the viewport). Setting position or
    // size moves the offsets along, keeping the anchors.
    Vec2 position() const { return _pos; }
    void set_position(Vec2 p);
    Vec2 size() const { return _size; }
    void set_size(Vec2 s);
    Rect2 rect() const { return {_pos, _size}; }
    // Position and size at once, as containers place their children.
    void set_rect(const Rect2& r);
    // Without rotation or scale: the rectangle in the canvas layer's pixels.
    Rect2 global_rect() const;
    // The control's own pixels to screen pixels (canvas layer included).
    Transform2D screen_transform() const;
    // The parent control's size, or the context's viewport size at the top.
    Vec2 parent_area_size() const;

    // --- Anchors and offsets --------------------------------------------------
    double anchor(Side side) const { return _anchor[static_cast<int>(side)]; }
    // keep_offset: the offset stays; else the rect stays and the offset moves.
    void set_anchor(Side side, double value, bool keep_offset = false);
    double offset(Side side) const { return _offset[static_cast<int>(side)]; }
    void set_offset(Side side, double value);
    void set_anchors_preset(LayoutPreset preset, bool keep_offsets = false);
    void set_offsets_preset(LayoutPreset preset, PresetResize resize = PresetResize::MINSIZE, double margin = 0.0);
    void set_anchors_and_offsets_preset(LayoutPreset preset, PresetResize resize = PresetResize::MINSIZE,
                                        double margin = 0.0);
    GrowDirection grow_horizontal() const { return _grow_h; }
    void set_grow_horizontal(GrowDirection d);
    GrowDirection grow_vertical() const { return _grow_v; }
    void set_grow_vertical(GrowDirection d);

    // --- Minimum size and container hints ------------------------------------
    Vec2 custom_minimum_size() const { return _custom_min; }
    void set_custom_minimum_size(Vec2 s);
    // max(custom minimum, content minimum) per axis.
    Vec2 combined_minimum_size() const;
    // Announces a change of the content's minimum size.
    void update_minimum_size();
    uint32_t size_flags_horizontal() const { return _flags_h; }
    void set_size_flags_horizontal(uint32_t flags);
    uint32_t size_flags_vertical() const { return _flags_v; }
    void set_size_flags_vertical(uint32_t flags);
    double size_flags_stretch_ratio() const { return _stretch; }
    void set_size_flags_stretch_ratio(double ratio);

    // --- Layout -----------------------------------------------------------------
    // Lays out the whole control tree this control belongs to (from its top
    // control), now.
    void update_layout();
    // Asks for layout before the next frame.
    void queue_layout();
    bool layout_pending() const;
    // The highest control of the chain of control parents (this when none).
    Control* top_control();
    const Control* top_control() const;
    // The parent if it is a control.
    Control* parent_control() const;

    // --- Transform and visibility ---------------------------------------------
    Vec2 pivot_offset() const { return _pivot; }
    void set_pivot_offset(Vec2 p);
    double rotation() const { return _rot; }
    void set_rotation(double radians);
    Vec2 scale() const { return _scl; }
    void set_scale(Vec2 s);
    void set_visible(bool on);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Whether this control would take room in a container: visible itself.
    bool visible() const { return CanvasItem::visible(); }

    // --- Pointer and focus ----------------------------------------------------
    MouseFilter mouse_filter() const { return _mouse_filter; }
    void set_mouse_filter(MouseFilter f) { _mouse_filter = f; }
    FocusMode focus_mode() const { return _focus_mode; }
    // NONE releases the focus if this control has it.
    void set_focus_mode(FocusMode m);
    // Takes the focus from whichever control of the context has it; false
    // when the focus mode is NONE or the control is not visible in a tree.
    bool grab_focus();
    void release_focus();
    bool has_focus() const;
    // Local point test for hit-testing; the rectangle by default.
    virtual bool has_point(Vec2 local) const;
    // The topmost visible control of this subtree at a local point, skipping
    // IGNORE controls (their children still count); null when none.
    virtual Control* find_control_at(Vec2 local);

    const std::string& tooltip_text() const { return _tooltip; }
    void set_tooltip_text(std::string text) { _tooltip = std::move(text); }
    // The tooltip at a local point; the tooltip text by default.
    virtual std::string get_tooltip(Vec2 /*local*/) const { return _tooltip; }

    // --- Context ----------------------------------------------------------------
    // The interface context: the nearest one set on this control or a control
    // ancestor; else the tree's shared one; else one the top control makes
    // for its tree. Never null. Remembered from entering the tree (or the
    // first ask) until the control's parent or context changes.
    UiContext* context() const;
    // Null: take the ancestors' again.
    void set_context(UiContext* ctx);
    // Translation when auto-translate is on and the context has a table, else
    // the text itself.
    std::string atr(std::string_view text) const;
    bool auto_translate() const { return _auto_translate; }
    void set_auto_translate(bool on);

    // --- Theme ------------------------------------------------------------------
    const ThemeRef& theme() const { return _theme; }
    void set_theme(ThemeRef theme);
    // The nearest theme of this control or an ancestor control (may be null).
    ThemeRef effective_theme() const;
    const std::string& theme_type_variation() const { return _variation; }
    void set_theme_type_variation(std::string variation);

    // Lookups. An empty type means the control's own: its variation (and the
    // variation's bases), then its class types. Overrides answer first when
    // the type is the control's own.
    StyleBoxRef get_theme_stylebox(std::string_view name, std::string_view type = {}) const;
    // Opaque black when nothing sets the colour.
    Color get_theme_color(std::string_view name, std::string_view type = {}) const;
    // Never null: falls back to the theme's default font, then the built-in face.
    FontRef get_theme_font(std::string_view name, std::string_view type = {}) const;
    // Falls back to the theme's default size, then Theme::FALLBACK_FONT_SIZE.
    int get_theme_font_size(std::string_view name, std::string_view type = {}) const;
    // 0 when unset.
    int get_theme_constant(std::string_view name, std::string_view type = {}) const;
    TextureRef get_theme_icon(std::string_view name, std::string_view type = {}) const;
    bool has_theme_item(ThemeKind kind, std::string_view name, std::string_view type = {}) const;

    void add_theme_color_override(std::string_view name, const Color& c);
    void add_theme_constant_override(std::string_view name, int value);
    void add_theme_font_override(std::string_view name, FontRef font);
    void add_theme_font_size_override(std::string_view name, int size);
    void add_theme_stylebox_override(std::string_view name, StyleBoxRef box);
    void add_theme_icon_override(std::string_view name, TextureRef icon);
    bool has_theme_override(ThemeKind kind, std::string_view name) const;
    void remove_theme_override(ThemeKind kind, std::string_view name);
    // Relayout and redraw this subtree after a theme it uses was edited.
    void notify_theme_changed();

    // --- Signals ----------------------------------------------------------------
    Signal<> mouse_entered;
    Signal<> mouse_exited;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> resized;
    Signal<> minimum_size_changed;
    Signal<> visibility_changed;
    // Every event delivered to this control, after `_gui_input`, unless that
    // marked it handled.
    Signal<InputEvent&> gui_input;

protected:
    // The content's own minimum size.
    virtual Vec2 _get_minimum_size() const { return {}; }
    // Class types for theme lookups, most specific first ("CheckBox", "Button").
    virtual std::vector<std::string> _theme_types() const { return {"Control"}; }
    // After the rectangle changed during layout or by a setter.
    virtual void _resized() {}
    // Containers place their children here (called during layout).
    virtual void _layout_children() {}
    virtual void _focus_changed(bool /*focused*/) {}
    virtual void _mouse_hover_changed(bool /*inside*/) {}
    virtual void _theme_changed() {}
    // Pointer events on their way to `target`, a descendant, before it sees
    // them (nearest ancestor first), in this control's pixels. Marking one
    // handled takes it: a scroll area takes over a drag that began on a button.
    virtual void _gui_intercept(InputEvent& /*event*/, Control& /*target*/) {}

    void _enter_tree() override;
    void _exit_tree() override;
    void _parent_changed() override;
    void _children_changed() override;

private:
    friend class UiContext;
    friend class Container;

    struct Overrides;
    void sync_transform();
    void offsets_from_rect();
    Rect2 rect_from_anchors(Vec2 parent) const;
    bool apply_rect_changed(Vec2 pos, Vec2 size);
    // After a rectangle setter outside a layout pass.
    void rect_set_from_outside();
    // Marks the containers above whose placement may follow from this
    // control (and, when `self`, the control itself) for layout; the rest of
    // the chain only as leading to it.
    void mark_layout(bool self);
    void layout_visit(Vec2 parent_size, bool placed, bool force);
    // Whether the tree needs a layout run now (marks, or what every control
    // depends on: the area, shared themes, the translations).
    bool layout_needed(bool* force) const;
    void invalidate_subtree();

    // --- Theme cache ---
    ControlThemeCache& theme_cache() const;
    const std::vector<const Theme*>& theme_stack() const;
    // The types to try for a lookup of `type`, with variation bases; `own`
    // tells whether overrides answer.
    const std::vector<std::string>& lookup_chain(std::string_view type, bool* own) const;
    // First answer of get(theme, name, type) through overrides and themes.
    template <class F>
    auto lookup(std::string_view name, std::string_view type, F get) const
        -> decltype(get(std::declval<const Theme&>(), name, type));
    void register_root();
    void unregister_root();
    bool in_container() const;

    Vec2 _pos;
    Vec2 _size;
    std::array<double, 4> _anchor{0, 0, 0, 0};
    std::array<double, 4> _offset{0, 0, 0, 0};
    GrowDirection _grow_h = GrowDirection::END;
    GrowDirection _grow_v = GrowDirection::END;
    Vec2 _custom_min;
    uint32_t _flags_h = SIZE_FILL;
    uint32_t _flags_v = SIZE_FILL;
    double _stretch = 1.0;
    Vec2 _pivot;
    double _rot = 0.0;
    Vec2 _scl{1.0, 1.0};
    MouseFilter _mouse_filter = MouseFilter::STOP;
    FocusMode _focus_mode = FocusMode::NONE;
    std::string _tooltip;
    bool _auto_translate = true;
    // Layout marks: this control's own layout is due; something below is.
    bool _layout_self = true;
    bool _layout_below = false;
    // The size at the last layout visit: a change since lays the branch out.
    Vec2 _laid_size{-1.0, -1.0};
    // A visit while hidden skipped a whole-branch layout: do it when shown.
    bool _layout_all = false;
    // Top controls: what the last run depended on.
    Vec2 _laid_area{-1.0, -1.0};
    uint64_t _laid_theme_edits = ~uint64_t{0};
    const Translations* _laid_tr = nullptr;
    uint64_t _laid_tr_version = ~uint64_t{0};
    bool _hovered = false;
    Control* _parent_ctrl = nullptr;
    bool _parent_is_container = false;
    WeakRef<UiContext> _context;
    mutable std::unique_ptr<UiContext> _own_context;
    // The context found last, while it is valid.
    mutable WeakRef<UiContext> _ctx_cache;
    mutable bool _ctx_valid = false;
    mutable uint64_t _ctx_tree_gen = 0;
    mutable std::unique_ptr<ControlThemeCache> _theme_cache;
    ThemeRef _theme;
    std::string _variation;
    std::unique_ptr<Overrides> _overrides;
    Connection _frame_hook;
    bool _registered = false;
};

}  // namespace fw
