/*
 * Once per frame, finds the control whose tooltip text applies to the hovered control, and shows a
 * panel once that target has stayed the same for the delay. The tree drives _process, which passes
 * real elapsed time to advance; that compares the target and text with the remembered ones,
 * restarts the clock on a change, and calls show_tip when enough time has built up. _ready has to
 * build the panel and label first, since advance does nothing until they exist.
 */
#include "engine/ui/tooltip.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_tree.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {

namespace {

class TooltipPanel : public PanelContainer {
public:
    // The panel must not become the hovered control itself: advance would then look for a tooltip
    // on the panel instead of on the control beneath it.
    TooltipPanel() : PanelContainer("TooltipPanel") { set_mouse_filter(MouseFilter::IGNORE); }

protected:
    std::vector<std::string> _theme_types() const override { return {"TooltipPanel", "PanelContainer"}; }
};

class TooltipLabel : public Label {
public:
    TooltipLabel() : Label({}, "TooltipLabel") {}

protected:
    std::vector<std::string> _theme_types() const override { return {"TooltipLabel", "Label"}; }
};

// The control whose tooltip covers `c`, and its text.
Control* tooltip_owner(Control* c, std::string* text) {
    for (; c; c = c->parent_control()) {
        // The text is asked for at the control's centre, not at the pointer, so moving within one
        // control does not change the answer.
        std::string t = c->get_tooltip(c->size() * 0.5);
        if (!t.empty()) {
            *text = std::move(t);
            return c;
        }
    }
    return nullptr;
}

}  // namespace

TooltipLayer::TooltipLayer(UiContext& ctx, std::string name) : CanvasLayer(LAYER, std::move(name)), _ctx(&ctx) {
    set_process_mode(ProcessMode::ALWAYS);
}

TooltipLayer::~TooltipLayer() = default;

void TooltipLayer::_ready() {
    if (_panel) return;
    auto panel = std::make_unique<TooltipPanel>();
    panel->set_context(_ctx.get());
    panel->hide();
    auto label = std::make_unique<TooltipLabel>();
    // Ownership moves into the tree here; _label and _panel are plain pointers that own nothing.
    _label = panel->add_child(std::move(label));
    _panel = add_child(std::move(panel));
    set_process(true);
}

void TooltipLayer::_process(double /*dt*/) {
    if (SceneTree* tree = get_tree()) advance(tree->process_delta_real());
}

bool TooltipLayer::is_showing() const {
    return _panel && _panel->visible();
}

std::string TooltipLayer::shown_text() const {
    return is_showing() ? _text : std::string();
}

void TooltipLayer::hide_tip() {
    if (_panel) _panel->hide();
}

void TooltipLayer::advance(double real_dt) {
    UiContext* ctx = _ctx.get();
    if (!ctx || !_panel) return;
    std::string text;
    Control* owner = tooltip_owner(ctx->hovered(), &text);
    if (owner && !owner->is_visible_in_tree()) owner = nullptr;
    if (owner != _owner.get() || (owner && text != _text)) {
        // A new target: the delay starts again.
        _owner = WeakRef<Control>(owner);
        _text = text;
        _rest = 0.0;
        hide_tip();
    }
    if (!owner) return;
    // Negative time counts as zero. With a delay of 0.5 and frames of 0.2 s, the sum runs 0.2,
    // 0.4, 0.6, so the tip appears on the third frame. A delay of 0 shows it in the same call that
    // found the target.
    _rest += std::max(0.0, real_dt);
    if (_rest >= _delay && !is_showing()) show_tip(*owner, text);
}

void TooltipLayer::show_tip(Control& owner, const std::string& text) {
    _panel->set_theme(owner.effective_theme());
    _label->set_text(text);
    // Theme and text are set before the size is cleared and the layout run, so the size read below
    // belongs to this tip and not to the previous one.
    _panel->set_size({});
    _panel->show();
    _panel->update_layout();
    Vec2 size = _panel->size();
    Rect2 r = owner.global_rect();
    Transform2D xf = owner.screen_transform();
    Vec2 top_left = xf.xform({}), bottom_right = xf.xform(owner.size());
    r = {top_left, bottom_right - top_left};
    Vec2 vp = _ctx->viewport_size();
    double x = std::floor(r.position.x + (r.size.x - size.x) * 0.5);
    // A control at x 600, 40 wide, with a panel 100 wide gives 570; in a 640 viewport that is
    // clamped to 540. The inner max keeps the upper bound from dropping below 0, which std::clamp
    // requires.
    x = std::clamp(x, 0.0, std::max(0.0, vp.x - size.x));
    double y = r.position.y + r.size.y + GAP;
    if (y + size.y > vp.y) y = std::max(0.0, r.position.y - GAP - size.y);
    _panel->set_position({x, y});
}

}  // namespace fw
