/*
 * Places a control by anchors or takes the place its container gives it, runs the marked layout
 * passes, and answers theme lookups from a cache. Setters change fields and call queue_layout,
 * which marks the control and leaves a trail of marks up to its top control. Before a drawn frame,
 * or on demand, update_layout starts at that top and layout_visit follows the marks down, clearing
 * them as it goes. Theme lookups go through theme_cache, which rebuilds itself when invalidated or
 * when Theme::edits() has moved. The context, found through the parents, supplies the viewport
 * size, the focus owner, the translations and the default theme.
 */
#include "engine/ui/control.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {

// Keeps overrides in a Theme of their own, so they are stored and looked up like shared items. It
// is created by the first add_theme_*_override; until then the pointer is null, and readers must
// test it.
struct Control::Overrides {
    Overrides() { theme.keep_edits_local(); }
    Theme theme;  // every override under the type ""
};

// What a control found in its themes, kept until its theme stack changes.
struct ControlThemeCache {
    // HAS_ITEM has to stay last: has_theme_item adds the ThemeKind value to it so that each kind
    // gets its own key. With HAS_ITEM at 6, a kind of value 2 is stored under op 8.
    enum Op : uint8_t { STYLEBOX, COLOR, FONT, FONT_SIZE, CONSTANT, ICON, HAS_ITEM };
    // The expanded list of types for one requested type. `type` is the request as it was made, so
    // an empty one is a key too; `own` remembers whether overrides may answer.
    struct Chain {
        std::string type;
        bool own = false;
        std::vector<std::string> types;
    };
    // One answer, keyed by op, name and type. The op decides which of the value fields is filled;
    // the others keep their defaults.
    struct Entry {
        uint8_t op = 0;
        std::string name;
        std::string type;
        bool found = false;
        Color color;
        int number = 0;
        FontRef font;
        StyleBoxRef box;
        TextureRef icon;
    };
    bool valid = false;
    // Theme::edits() at the time of filling. A different count now makes the whole cache stale,
    // even if nobody notified this control.
    uint64_t edits = 0;
    // Borrowed pointers, nearest theme first and the context's default theme last. The controls
    // and the context hold the references, so the list must be rebuilt when one of them swaps its
    // theme.
    std::vector<const Theme*> stack;
    // A deque: lookups hold a chain while they walk the themes.
    std::deque<Chain> chains;
    std::vector<Entry> entries;

    // Finds an entry or has `fill` compute it. A failed lookup is stored as well, so a name no
    // theme defines is searched for once. The returned reference lasts until the next insertion or
    // clearing, as the vector may move its elements; the getters therefore copy the value out at
    // once.
    template <class Fill>
    const Entry& item(uint8_t op, std::string_view name, std::string_view type, Fill fill) {
        for (const Entry& e : entries) {
            if (e.op == op && e.name == name && e.type == type) return e;
        }
        Entry e;
        e.op = op;
        e.name = std::string(name);
        e.type = std::string(type);
        fill(e);
        entries.push_back(std::move(e));
        return entries.back();
    }
};

namespace {

// Above zero while a layout pass runs: rectangles set then are the pass's own.
int g_layout_depth = 0;

// Indices into _anchor and _offset. The values of Side are cast straight to these, so both must
// keep the same order.
constexpr int L = 0, T = 1, R = 2, B = 3;

// Anchors (left, top, right, bottom) of each preset.
std::array<double, 4> preset_anchors(LayoutPreset p) {
    switch (p) {
        case LayoutPreset::TOP_LEFT:
            return {0, 0, 0, 0};
        case LayoutPreset::TOP_RIGHT:
            return {1, 0, 1, 0};
        case LayoutPreset::BOTTOM_LEFT:
            return {0, 1, 0, 1};
        case LayoutPreset::BOTTOM_RIGHT:
            return {1, 1, 1, 1};
        case LayoutPreset::CENTER_LEFT:
            return {0, 0.5, 0, 0.5};
        case LayoutPreset::CENTER_TOP:
            return {0.5, 0, 0.5, 0};
        case LayoutPreset::CENTER_RIGHT:
            return {1, 0.5, 1, 0.5};
        case LayoutPreset::CENTER_BOTTOM:
            return {0.5, 1, 0.5, 1};
        case LayoutPreset::CENTER:
            return {0.5, 0.5, 0.5, 0.5};
        case LayoutPreset::LEFT_WIDE:
            return {0, 0, 0, 1};
        case LayoutPreset::TOP_WIDE:
            return {0, 0, 1, 0};
        case LayoutPreset::RIGHT_WIDE:
            return {1, 0, 1, 1};
        case LayoutPreset::BOTTOM_WIDE:
            return {0, 1, 1, 1};
        case LayoutPreset::VCENTER_WIDE:
            return {0, 0.5, 1, 0.5};
        case LayoutPreset::HCENTER_WIDE:
            return {0.5, 0, 0.5, 1};
        case LayoutPreset::FULL_RECT:
            return {0, 0, 1, 1};
    }
    // Reached for a value outside the enumerators, which is treated as TOP_LEFT.
    return {0, 0, 0, 0};
}

// Offsets of one axis for anchors (a0, a1) and a size, with a margin from
// the edges; and the grow direction that keeps the control where it sits.
void preset_axis(double a0, double a1, double size, double margin, double& o0, double& o1, GrowDirection& grow) {
    // Unequal anchors let the parent decide the length, so `size` plays no part here. With a
    // margin of 10 and a parent of 200 the axis runs from 10 to 190.
    if (a0 != a1) {  // stretched between two edges
        o0 = margin;
        o1 = -margin;
        grow = GrowDirection::END;
    } else if (a0 <= 0.0) {
        o0 = margin;
        o1 = margin + size;
        grow = GrowDirection::END;
    } else if (a0 >= 1.0) {
        // Measured back from the far edge: size 50 and margin 10 give offsets -60 and -10, so in a
        // parent of 200 the control runs from 140 to 190.
        o0 = -margin - size;
        o1 = -margin;
        grow = GrowDirection::BEGIN;
    } else {
        // The margin has no meaning around a centre and is ignored. Flooring keeps the offset
        // whole for odd sizes: 51 gives -25 and 26.
        o0 = -std::floor(size * 0.5);
        o1 = o0 + size;
        grow = GrowDirection::BOTH;
    }
}

// Widens an axis that is shorter than `min`, holding the side that the grow direction does not
// move. From 10..30 with a minimum of 50, END gives 10..60, BEGIN gives -20..30 and BOTH gives
// -5..45. Crossed sides (hi below lo) count as too short as well, so with a minimum of zero or
// more the length never ends up negative.
void grow_axis(double& lo, double& hi, double min, GrowDirection g) {
    if (hi - lo >= min) return;
    switch (g) {
        case GrowDirection::END:
            hi = lo + min;
            break;
        case GrowDirection::BEGIN:
            lo = hi - min;
            break;
        case GrowDirection::BOTH: {
            double c = (lo + hi) * 0.5;
            lo = std::floor(c - min * 0.5);
            hi = lo + min;
            break;
        }
    }
}

}  // namespace

Control::Control(std::string name) : CanvasItem(std::move(name)) {}

// Defined here because the header only forward-declares Overrides, ControlThemeCache and
// UiContext, and unique_ptr needs the complete types to delete them.
Control::~Control() = default;

// --- Rectangle -------------------------------------------------------------------

bool Control::in_container() const {
    // A top-level child opts out of its container's placement and is placed by its anchors like
    // any other control.
    return _parent_is_container && !top_level();
}

Control* Control::parent_control() const {
    // Cached by _parent_changed, so the many walks up the tree need no dynamic_cast.
    return _parent_ctrl;
}

Control* Control::top_control() {
    Control* c = this;
    while (Control* p = c->parent_control()) c = p;
    return c;
}

const Control* Control::top_control() const {
    // The other overload only follows parent pointers, so casting const away modifies nothing.
    return const_cast<Control*>(this)->top_control();
}

Vec2 Control::parent_area_size() const {
    if (Control* p = parent_control()) return p->size();
    // A control being put together outside any tree would otherwise make a
    // whole context of its own only to read the area it starts with.
    if (!get_tree() && !_context.get() && !_own_context) return UiContext::DEFAULT_VIEWPORT;
    return context()->viewport_size();
}

void Control::sync_transform() {
    // The canvas transform turns around the pivot: origin = pos + pivot - M * pivot.
    Transform2D m = Transform2D::make({}, _rot, _scl);
    // With pivot (10, 0) and scale 2, M * pivot is (20, 0) and the origin becomes pos + (-10, 0).
    // The pivot then lands on pos + (10, 0), the same place as without scaling.
    CanvasItem::set_position(_pos + _pivot - m.basis_xform(_pivot));
    CanvasItem::set_rotation(_rot);
    CanvasItem::set_scale(_scl);
}

// The common end of the setters and the layout pass. It clamps negative sizes to zero, and stores
// the rectangle and syncs the transform before calling _resized and emitting `resized`, so
// listeners see the new state. A mere move triggers neither. Offsets and layout marks are left to
// the caller.
bool Control::apply_rect_changed(Vec2 pos, Vec2 size) {
    size.x = std::max(0.0, size.x);
    size.y = std::max(0.0, size.y);
    bool moved = pos != _pos;
    bool sized = size != _size;
    if (!moved && !sized) return false;
    _pos = pos;
    _size = size;
    sync_transform();
    if (sized) {
        queue_redraw();
        _resized();
        resized.emit();
    }
    return true;
}

// The inverse of rect_from_anchors without the growing. In a parent 200 wide, a right edge at 150
// with anchor 1 stores an offset of -50, and 200 - 50 gives 150 again.
void Control::offsets_from_rect() {
    Vec2 p = parent_area_size();
    _offset[L] = _pos.x - _anchor[L] * p.x;
    _offset[T] = _pos.y - _anchor[T] * p.y;
    _offset[R] = _pos.x + _size.x - _anchor[R] * p.x;
    _offset[B] = _pos.y + _size.y - _anchor[B] * p.y;
}

Rect2 Control::rect_from_anchors(Vec2 parent) const {
    double l = _anchor[L] * parent.x + _offset[L];
    double t = _anchor[T] * parent.y + _offset[T];
    double r = _anchor[R] * parent.x + _offset[R];
    double b = _anchor[B] * parent.y + _offset[B];
    // The minimum is applied to the result and never written back to the offsets, so the control
    // returns to its anchored size once its minimum drops.
    Vec2 min = combined_minimum_size();
    grow_axis(l, r, min.x, _grow_h);
    grow_axis(t, b, min.y, _grow_v);
    return {{l, t}, {r - l, b - t}};
}

void Control::rect_set_from_outside() {
    // A container puts a moved child back where it belongs at the next
    // layout, and a resized control lays its children out again.
    if (g_layout_depth == 0) queue_layout();
}

// The rectangle has to be applied first, because offsets_from_rect reads _pos and _size. Under a
// container the offsets stay as they are, since the container decides the place and the anchors
// are not used there.
void Control::set_position(Vec2 p) {
    apply_rect_changed(p, _size);
    if (!in_container()) offsets_from_rect();
    rect_set_from_outside();
}

// A size below the combined minimum is accepted for the moment; for a control placed by anchors,
// the next layout grows it again.
void Control::set_size(Vec2 s) {
    apply_rect_changed(_pos, s);
    if (!in_container()) offsets_from_rect();
    rect_set_from_outside();
}

void Control::set_rect(const Rect2& r) {
    apply_rect_changed(r.position, r.size);
    if (!in_container()) offsets_from_rect();
    rect_set_from_outside();
}

// Stops at the nearest CanvasLayer ancestor and puts its transform in front. Without one, the
// global transform is already the answer.
Transform2D Control::screen_transform() const {
    Transform2D xf = global_transform();
    for (Node* n = get_parent(); n; n = n->get_parent()) {
        if (auto* layer = dynamic_cast<CanvasLayer*>(n)) return layer->transform() * xf;
    }
    return xf;
}

Rect2 Control::global_rect() const {
    Transform2D xf = global_transform();
    Vec2 a = xf.xform({}), b = xf.xform(_size);
    // A negative scale swaps the two corners, so they are sorted to keep the size from going
    // negative.
    Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
    Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    return {lo, hi - lo};
}

// --- Anchors and offsets -----------------------------------------------------------

void Control::set_anchor(Side side, double value, bool keep_offset) {
    int i = static_cast<int>(side);
    if (!keep_offset) {
        Vec2 p = parent_area_size();
        double span = (i == L || i == R) ? p.x : p.y;
        // Must be computed before the anchor is overwritten. In a span of 200, anchor 0 with
        // offset 50 puts the edge at 50; moving the anchor to 1 turns the offset into -150, which
        // is the same edge.
        double edge = _anchor[i] * span + _offset[i];
        _offset[i] = edge - value * span;
    }
    _anchor[i] = value;
    queue_layout();
}

void Control::set_offset(Side side, double value) {
    _offset[static_cast<int>(side)] = value;
    queue_layout();
}

void Control::set_anchors_preset(LayoutPreset preset, bool keep_offsets) {
    auto a = preset_anchors(preset);
    set_anchor(Side::LEFT, a[L], keep_offsets);
    set_anchor(Side::TOP, a[T], keep_offsets);
    set_anchor(Side::RIGHT, a[R], keep_offsets);
    set_anchor(Side::BOTTOM, a[B], keep_offsets);
}

// Writes the offsets and grow directions but not the anchors: it takes those of the preset for its
// arithmetic, so the result fits only when the control's anchors match the same preset.
void Control::set_offsets_preset(LayoutPreset preset, PresetResize resize, double margin) {
    auto a = preset_anchors(preset);
    Vec2 size = resize == PresetResize::MINSIZE ? combined_minimum_size() : _size;
    preset_axis(a[L], a[R], size.x, margin, _offset[L], _offset[R], _grow_h);
    preset_axis(a[T], a[B], size.y, margin, _offset[T], _offset[B], _grow_v);
    queue_layout();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, PresetResize resize, double margin) {
    // Converting the offsets would be wasted work, as the next call overwrites all four.
    set_anchors_preset(preset, true);
    set_offsets_preset(preset, resize, margin);
}

void Control::set_grow_horizontal(GrowDirection d) {
    _grow_h = d;
    queue_layout();
}

void Control::set_grow_vertical(GrowDirection d) {
    _grow_v = d;
    queue_layout();
}

// --- Minimum size and flags -------------------------------------------------------

void Control::set_custom_minimum_size(Vec2 s) {
    // Clamped before the comparison, so a negative request on a control whose minimum is already
    // zero causes no layout.
    s = {std::max(0.0, s.x), std::max(0.0, s.y)};
    if (s == _custom_min) return;
    _custom_min = s;
    update_minimum_size();
}

// Asks the content on each call and caches nothing, so a change of content shows at once;
// update_minimum_size is still needed to get the control laid out.
Vec2 Control::combined_minimum_size() const {
    Vec2 own = _get_minimum_size();
    return {std::max(own.x, _custom_min.x), std::max(own.y, _custom_min.y)};
}

void Control::update_minimum_size() {
    minimum_size_changed.emit();
    queue_layout();
}

void Control::set_size_flags_horizontal(uint32_t flags) {
    _flags_h = flags;
    queue_layout();
}

void Control::set_size_flags_vertical(uint32_t flags) {
    _flags_v = flags;
    queue_layout();
}

void Control::set_size_flags_stretch_ratio(double ratio) {
    // Written as a test for "greater than zero" so that NaN ends up as 0 too.
    _stretch = ratio > 0.0 ? ratio : 0.0;
    queue_layout();
}

// --- Layout ------------------------------------------------------------------------

void Control::mark_layout(bool self) {
    if (self) _layout_self = true;
    // A container places its children by their minimum sizes, and its own
    // minimum size follows theirs: a change climbs through containers. A
    // control placed by anchors answers only to its own parent's size.
    bool placed = in_container();
    for (Control* p = _parent_ctrl; p; p = p->_parent_ctrl) {
        if (placed) {
            // The container itself must place its children again, so it gets the full mark rather
            // than the trail mark.
            p->_layout_self = true;
        } else {
            p->_layout_below = true;
        }
        // Once the climb meets a control that is not placed by a container, this stays false up to
        // the top. For a label in a box in a plain control, the box is marked for layout and the
        // plain control only as leading to it.
        placed = placed && p->in_container();
    }
}

void Control::queue_layout() {
    mark_layout(true);
}

// Asking the top is enough, because mark_layout leaves a mark on every control ancestor.
bool Control::layout_pending() const {
    const Control* top = top_control();
    return top->_layout_self || top->_layout_below;
}

// Visits one control in a pass. `placed` says that the parent has just laid out its children, so
// anchors must be applied again; `force` makes the whole visible branch lay itself out regardless
// of marks.
void Control::layout_visit(Vec2 parent_size, bool placed, bool force) {
    force = force || _layout_all;
    const bool self = _layout_self || force;
    const bool below = _layout_below;
    // Cleared before the work, not after it, so that marks set by _layout_children, _resized or
    // signal handlers survive and bring on another pass.
    _layout_self = _layout_below = _layout_all = false;
    // A container's child is skipped here because its parent has already given it a rectangle in
    // _layout_children.
    if (!in_container() && (self || placed)) {
        Rect2 r = rect_from_anchors(parent_size);
        apply_rect_changed(r.position, r.size);
    }
    if (!visible()) {
        // Its children wait until it is shown (which marks it).
        if (force) _layout_all = true;
        return;
    }
    // Compared with the size at the last visible visit rather than before this one, so a set_size
    // made between two layouts counts as a change too.
    const bool sized = _size != _laid_size;
    _laid_size = _size;
    if (self || sized) {
        // Runs before the children are visited: a container gives them their rectangles here, and
        // their own layout depends on those.
        _layout_children();
        for (size_t i = 0; i < get_child_count(); ++i) {
            if (auto* c = dynamic_cast<Control*>(get_child(i))) c->layout_visit(_size, true, force);
        }
    } else if (below) {
        for (size_t i = 0; i < get_child_count(); ++i) {
            auto* c = dynamic_cast<Control*>(get_child(i));
            // This control kept its size, so unmarked children still fit and their branches are
            // skipped whole.
            if (c && (c->_layout_self || c->_layout_below || c->_layout_all)) c->layout_visit(_size, false, false);
        }
    }
    // A minimum size may follow the width (wrapped text, flowing boxes):
    // after a new size, what placed this control looks once more.
    if (sized) {
        // A control placed by anchors is its own placer and marks itself; for one in a container,
        // mark_layout marks the container instead. If the next pass gives the same size, no new
        // mark is left and the loop in update_layout can end.
        if (!in_container()) _layout_self = true;
        mark_layout(false);
    }
}

// Meant for the top control, which alone stores the _laid values. `force` reports changes that any
// control may depend on; marks or a new area need a run but not a forced one.
bool Control::layout_needed(bool* force) const {
    const UiContext* ctx = context();
    const Translations* tr = ctx->translations();
    *force = Theme::edits() != _laid_theme_edits || tr != _laid_tr || (tr && tr->version() != _laid_tr_version);
    return *force || _layout_self || _layout_below || parent_area_size() != _laid_area;
}

void Control::update_layout() {
    Control* top = top_control();
    bool force = false;
    if (!top->layout_needed(&force)) return;
    const Vec2 area = top->parent_area_size();
    // The top's own rectangle comes from the area, so it needs the mark even if nothing in the
    // tree changed.
    if (area != top->_laid_area) top->_layout_self = true;
    // While this is above zero, rectangle setters do not queue layout, so a container placing its
    // children does not mark them again.
    ++g_layout_depth;
    // A wrapped label's height depends on the width it was given, so a pass
    // can change minimum sizes; a few passes settle any sane tree.
    for (int pass = 0; pass < 8; ++pass) {
        top->layout_visit(area, false, force);
        // The first pass has already forced the visible tree; the later ones need to follow only
        // the marks it left.
        force = false;
        if (!top->_layout_self && !top->_layout_below) break;
    }
    --g_layout_depth;
    // Drops what is left after eight passes, so a tree that does not settle is not laid out again
    // each frame. The next queue_layout below marks the top anew.
    top->_layout_self = top->_layout_below = false;
    top->_laid_area = area;
    top->_laid_theme_edits = Theme::edits();
    const Translations* tr = top->context()->translations();
    top->_laid_tr = tr;
    top->_laid_tr_version = tr ? tr->version() : 0;
}

// --- Transform and visibility -----------------------------------------------------

void Control::set_pivot_offset(Vec2 p) {
    _pivot = p;
    sync_transform();
}

// Changes the canvas transform but not _pos or _size, so no layout is queued and containers place
// the control as if it were not turned. The same holds for scale and pivot.
void Control::set_rotation(double radians) {
    _rot = radians;
    sync_transform();
}

void Control::set_scale(Vec2 s) {
    _scl = s;
    sync_transform();
}

void Control::set_visible(bool on) {
    if (on == visible()) return;
    CanvasItem::set_visible(on);
    if (!on && is_inside_tree()) {
        UiContext* ctx = context();
        Control* f = ctx->focus_owner();
        // A hidden control must not keep the focus, and hiding takes its descendants out of view
        // too, so both are checked.
        if (f && (f == this || is_ancestor_of(f))) ctx->set_focus(nullptr);
    }
    visibility_changed.emit();
    // A container above has to close or open the gap. When showing, the mark also makes the visit
    // pick up a branch layout that was put off in _layout_all.
    queue_layout();
}

// --- Pointer and focus -------------------------------------------------------------

void Control::set_focus_mode(FocusMode m) {
    _focus_mode = m;
    if (m == FocusMode::NONE) release_focus();
}

bool Control::grab_focus() {
    if (_focus_mode == FocusMode::NONE || !is_inside_tree() || !is_visible_in_tree()) return false;
    context()->set_focus(this);
    return true;
}

void Control::release_focus() {
    if (has_focus()) context()->set_focus(nullptr);
}

bool Control::has_focus() const {
    if (!_context.alive() && !_own_context && !parent_control()) return false;
    return context()->focus_owner() == this;
}

bool Control::has_point(Vec2 local) const {
    return Rect2({}, _size).has_point(local);
}

Control* Control::find_control_at(Vec2 local) {
    if (!visible()) return nullptr;
    // Goes from last to first because later children are drawn over earlier ones. Children are
    // asked before this control's own rectangle is tested, so a child reaching outside its parent
    // can still be hit.
    for (size_t i = get_child_count(); i-- > 0;) {
        auto* c = dynamic_cast<Control*>(get_child(i));
        if (!c || !c->visible()) continue;
        // A child's transform maps its pixels to this control's, so the inverse brings the point
        // into the child's own space, with rotation, scale and pivot accounted for.
        Vec2 p = c->transform().affine_inverse().xform(local);
        if (Control* hit = c->find_control_at(p)) return hit;
    }
    if (_mouse_filter != MouseFilter::IGNORE && has_point(local)) return this;
    return nullptr;
}

// --- Context -----------------------------------------------------------------------

UiContext* Control::context() const {
    const SceneTree* t = get_tree();
    const uint64_t gen = t ? t->ui_context_generation() : 0;
    // The cache holds for one generation of the tree's shared context, or 0 outside a tree. The
    // weak reference covers a context that has been destroyed: it yields null and the search below
    // starts afresh.
    if (_ctx_valid && _ctx_tree_gen == gen) {
        if (UiContext* ctx = _ctx_cache.get()) return ctx;
    }
    UiContext* found = _context.get();
    if (!found && _parent_ctrl) found = _parent_ctrl->context();
    // In a tree that shares one context, every screen and overlay joins it.
    if (!found && t && t->ui_context()) found = t->ui_context();
    if (!found) {
        // Only a top control gets this far, since a parent's context() never returns null. The
        // whole control tree below therefore shares this one.
        if (!_own_context) _own_context = std::make_unique<UiContext>();
        found = _own_context.get();
    }
    _ctx_cache = WeakRef<UiContext>(found);
    _ctx_valid = true;
    _ctx_tree_gen = gen;
    return found;
}

// Drops cached contexts and theme answers without signals or hooks. Going through direct Control
// children suffices: a control below some other kind of node has no parent control and inherits
// nothing from here.
void Control::invalidate_subtree() {
    _ctx_valid = false;
    if (_theme_cache) _theme_cache->valid = false;
    for (size_t i = 0; i < get_child_count(); ++i) {
        if (auto* c = dynamic_cast<Control*>(get_child(i))) c->invalidate_subtree();
    }
}

void Control::set_context(UiContext* ctx) {
    bool root = _registered;
    if (root) unregister_root();
    _context = WeakRef<UiContext>(ctx);
    if (root) register_root();
    notify_theme_changed();
}

std::string Control::atr(std::string_view text) const {
    if (!_auto_translate || text.empty()) return std::string(text);
    Translations* tr = context()->translations();
    return tr ? tr->tr(text) : std::string(text);
}

void Control::set_auto_translate(bool on) {
    if (on == _auto_translate) return;
    _auto_translate = on;
    // Translated and raw text may differ in length as well as in content, so both drawing and the
    // minimum size are refreshed.
    queue_redraw();
    update_minimum_size();
}

void Control::register_root() {
    if (_registered) return;
    context()->add_root(this);
    _registered = true;
}

void Control::unregister_root() {
    if (!_registered) return;
    context()->remove_root(this);
    _registered = false;
}

void Control::_enter_tree() {
    // Parents enter first, so the parent's context is already known.
    _ctx_valid = false;
    if (_theme_cache) _theme_cache->valid = false;
    context();
    sync_transform();
    // Only a top control registers with the context and hooks the frame; its update_layout covers
    // everything below, so the others need just a mark.
    if (parent_control()) {
        queue_layout();
        return;
    }
    register_root();
    _layout_self = true;
    // Lay out before every drawn frame: the tree emits process_frame after
    // the nodes' _process, before the frame is drawn.
    _frame_hook = get_tree()->process_frame.connect(this, [this] { update_layout(); });
}

void Control::_exit_tree() {
    // forget and unregister_root both reach the context through context(), so the cached one is
    // dropped only after them; otherwise the search might end at a different context.
    context()->forget(this);
    _frame_hook.disconnect();
    unregister_root();
    _ctx_valid = false;
    if (_theme_cache) _theme_cache->valid = false;
}

void Control::_parent_changed() {
    Node* p = get_parent();
    _parent_ctrl = dynamic_cast<Control*>(p);
    // Both parent facts are worked out once here and read as plain fields during layout. Without a
    // parent they become null and false.
    _parent_is_container = dynamic_cast<Container*>(p) != nullptr;
    invalidate_subtree();
    queue_layout();
}

void Control::_children_changed() {
    queue_layout();
}

// --- Theme -----------------------------------------------------------------------------

void Control::set_theme(ThemeRef theme) {
    _theme = std::move(theme);
    notify_theme_changed();
}

ThemeRef Control::effective_theme() const {
    for (const Control* c = this; c; c = c->parent_control()) {
        if (c->_theme) return c->_theme;
    }
    return nullptr;
}

void Control::set_theme_type_variation(std::string variation) {
    if (variation == _variation) return;
    _variation = std::move(variation);
    notify_theme_changed();
}

ControlThemeCache& Control::theme_cache() const {
    if (!_theme_cache) _theme_cache = std::make_unique<ControlThemeCache>();
    ControlThemeCache& tc = *_theme_cache;
    const uint64_t edits = Theme::edits();
    // Shared themes are not told who uses them. Each control compares the global edit count when
    // it is next asked, and throws everything away if it moved.
    if (!tc.valid || tc.edits != edits) {
        tc.valid = true;
        tc.edits = edits;
        tc.entries.clear();
        tc.chains.clear();
        tc.stack.clear();
        for (const Control* c = this; c; c = c->_parent_ctrl) {
            if (c->_theme) tc.stack.push_back(c->_theme.get());
        }
        // Appended last, so any theme set on a control in the chain is asked before it.
        if (const ThemeRef& d = context()->default_theme()) tc.stack.push_back(d.get());
    }
    return tc;
}

const std::vector<const Theme*>& Control::theme_stack() const {
    return theme_cache().stack;
}

const std::vector<std::string>& Control::lookup_chain(std::string_view type, bool* own) const {
    ControlThemeCache& tc = theme_cache();
    for (const ControlThemeCache::Chain& ch : tc.chains) {
        if (ch.type == type) {
            *own = ch.own;
            return ch.types;
        }
    }
    std::vector<std::string> own_types;
    if (!_variation.empty()) own_types.push_back(_variation);
    for (auto& t : _theme_types()) own_types.push_back(t);
    // An empty request starts at the variation, or at the first class type if there is none. An
    // explicit type that is not among the control's own gets no overrides and none of the class
    // types added.
    std::string start = type.empty() ? (own_types.empty() ? std::string() : own_types.front()) : std::string(type);
    *own = type.empty() || std::find(own_types.begin(), own_types.end(), start) != own_types.end();

    // Follow variation bases; any theme of the stack may declare one.
    const std::vector<const Theme*>& stack = tc.stack;
    std::vector<std::string> chain;
    auto push_with_bases = [&](std::string t) {
        // The duplicate test ends a loop such as A based on B based on A; the counter caps the
        // length of a chain on top of that.
        for (int guard = 0; !t.empty() && guard < 32; ++guard) {
            if (std::find(chain.begin(), chain.end(), t) != chain.end()) return;
            chain.push_back(t);
            std::string base;
            // The nearest theme that names a base decides; farther ones are not asked for this
            // type.
            for (const Theme* th : stack) {
                base = th->type_variation_base(t);
                if (!base.empty()) break;
            }
            t = base;
        }
    };
    push_with_bases(start);
    // With variation "Big" based on "Button" and class types "CheckBox" and "Button", the first
    // call gives Big, Button and this loop adds CheckBox after them. Types already present are not
    // repeated.
    if (*own) {
        for (auto& t : own_types) push_with_bases(t);
    }
    tc.chains.push_back({std::string(type), *own, std::move(chain)});
    return tc.chains.back().types;
}

template <class F>
auto Control::lookup(std::string_view name, std::string_view type, F get) const
    -> decltype(get(std::declval<const Theme&>(), name, type)) {
    bool own = false;
    const std::vector<std::string>& chain = lookup_chain(type, &own);
    if (own && _overrides) {
        if (auto v = get(_overrides->theme, name, "")) return v;
    }
    // Themes are the outer loop, so nearness beats precision: an ancestor's theme that sets an
    // item for "Button" wins over the default theme's entry for "CheckBox". The result type must
    // convert to bool, and the empty value at the end means not found.
    for (const Theme* th : theme_stack()) {
        for (const std::string& t : chain) {
            if (auto v = get(*th, name, t)) return v;
        }
    }
    return {};
}

using ThemeEntry = ControlThemeCache::Entry;

// The pattern of the getters: the lambda runs once per name and type, then the cache answers. A
// missing box is remembered as null, so callers have to check for it.
StyleBoxRef Control::get_theme_stylebox(std::string_view name, std::string_view type) const {
    return theme_cache()
        .item(ControlThemeCache::STYLEBOX, name, type,
              [&](ThemeEntry& e) {
                  e.box = lookup(name, type, [](const Theme& t, std::string_view n, std::string_view ty) {
                      return t.stylebox(n, ty);
                  });
              })
        .box;
}

Color Control::get_theme_color(std::string_view name, std::string_view type) const {
    return theme_cache()
        .item(ControlThemeCache::COLOR, name, type,
              [&](ThemeEntry& e) {
                  auto c = lookup(name, type, [](const Theme& t, std::string_view n, std::string_view ty) {
                      return t.color(n, ty);
                  });
                  e.color = c ? *c : Color::BLACK;
              })
        .color;
}

FontRef Control::get_theme_font(std::string_view name, std::string_view type) const {
    return theme_cache()
        .item(ControlThemeCache::FONT, name, type,
              [&](ThemeEntry& e) {
                  e.font = lookup(name, type, [](const Theme& t, std::string_view n, std::string_view ty) {
                      return t.font(n, ty);
                  });
                  // A named font in any theme of the stack comes before the default fonts, even
                  // before that of a nearer theme. Only when both searches fail does the context's
                  // fallback font step in.
                  if (e.font) return;
                  for (const Theme* th : theme_stack()) {
                      if (th->default_font()) {
                          e.font = th->default_font();
                          return;
                      }
                  }
                  e.font = context()->fallback_font();
              })
        .font;
}

int Control::get_theme_font_size(std::string_view name, std::string_view type) const {
    return theme_cache()
        .item(ControlThemeCache::FONT_SIZE, name, type,
              [&](ThemeEntry& e) {
                  auto s = lookup(name, type, [](const Theme& t, std::string_view n, std::string_view ty) {
                      return t.font_size(n, ty);
                  });
                  if (s) {
                      e.number = *s;
                      return;
                  }
                  // Set first and overwritten by the nearest theme with a positive default size;
                  // zero or less counts as no default.
                  e.number = Theme::FALLBACK_FONT_SIZE;
                  for (const Theme* th : theme_stack()) {
                      if (th->default_font_size() > 0) {
                          e.number = th->default_font_size();
                          return;
                      }
                  }
              })
        .number;
}

int Control::get_theme_constant(std::string_view name, std::string_view type) const {
    return theme_cache()
        .item(ControlThemeCache::CONSTANT, name, type,
              [&](ThemeEntry& e) {
                  auto v = lookup(name, type, [](const Theme& t, std::string_view n, std::string_view ty) {
                      return t.constant(n, ty);
                  });
                  // Unset and set to 0 look the same to the caller; has_theme_item tells them
                  // apart.
                  e.number = v ? *v : 0;
              })
        .number;
}

TextureRef Control::get_theme_icon(std::string_view name, std::string_view type) const {
    return theme_cache()
        .item(ControlThemeCache::ICON, name, type,
              [&](ThemeEntry& e) {
                  e.icon = lookup(name, type, [](const Theme& t, std::string_view n, std::string_view ty) {
                      return t.icon(n, ty);
                  });
              })
        .icon;
}

// Reports what lookup finds, overrides included, but not the fallbacks: a font can be missing here
// while get_theme_font still returns one.
bool Control::has_theme_item(ThemeKind kind, std::string_view name, std::string_view type) const {
    const auto op = static_cast<uint8_t>(ControlThemeCache::HAS_ITEM + static_cast<uint8_t>(kind));
    return theme_cache()
        .item(op, name, type,
              [&](ThemeEntry& e) {
                  e.found = lookup(name, type, [kind](const Theme& t, std::string_view n, std::string_view ty) {
                      return t.has_item(kind, n, ty);
                  });
              })
        .found;
}

// Stores the item under the type "", the key that lookup uses for overrides. Children do not see
// the value, since lookup reads only the control's own overrides. The other add_theme_*_override
// methods work the same way.
void Control::add_theme_color_override(std::string_view name, const Color& c) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    _overrides->theme.set_color(name, "", c);
    notify_theme_changed();
}

void Control::add_theme_constant_override(std::string_view name, int value) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    _overrides->theme.set_constant(name, "", value);
    notify_theme_changed();
}

void Control::add_theme_font_override(std::string_view name, FontRef font) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    _overrides->theme.set_font(name, "", std::move(font));
    notify_theme_changed();
}

void Control::add_theme_font_size_override(std::string_view name, int size) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    _overrides->theme.set_font_size(name, "", size);
    notify_theme_changed();
}

void Control::add_theme_stylebox_override(std::string_view name, StyleBoxRef box) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    _overrides->theme.set_stylebox(name, "", std::move(box));
    notify_theme_changed();
}

void Control::add_theme_icon_override(std::string_view name, TextureRef icon) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    _overrides->theme.set_icon(name, "", std::move(icon));
    notify_theme_changed();
}

bool Control::has_theme_override(ThemeKind kind, std::string_view name) const {
    return _overrides && _overrides->theme.has_item(kind, name, "");
}

void Control::remove_theme_override(ThemeKind kind, std::string_view name) {
    // Notifies only when clear_item reports true, so asking to remove an override that is not
    // there costs no relayout.
    if (_overrides && _overrides->theme.clear_item(kind, name, "")) notify_theme_changed();
}

// The caches go first, so that _theme_changed already reads new values. Children follow before
// update_minimum_size, so they have refreshed themselves by the time this control announces a
// minimum size that may depend on theirs.
void Control::notify_theme_changed() {
    _ctx_valid = false;
    if (_theme_cache) _theme_cache->valid = false;
    queue_redraw();
    _theme_changed();
    for (size_t i = 0; i < get_child_count(); ++i) {
        if (auto* c = dynamic_cast<Control*>(get_child(i))) c->notify_theme_changed();
    }
    update_minimum_size();
}

}  // namespace fw
