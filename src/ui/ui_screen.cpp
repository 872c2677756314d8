/*
 * Builds the common frame of a menu screen and routes its back and accept keys. The first _ready
 * runs _setup, assembles backdrop, margins, header and content in that order, and calls _build
 * last, when `content` is there to be filled. Afterwards the screen is driven by events: a resize
 * reapplies the margins, a currency change rewrites the counters, and unhandled input ends in
 * go_back or press_default. Navigation and toasts leave as events, so the screen never switches
 * itself.
 */
#include "ui/ui_screen.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/input/input_map.hpp"
#include "engine/input/input_router.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

namespace {

// The screen's backdrop: the raised surface colour at the top fading to the
// base colour at the bottom.
class ScreenGradient : public Control {
public:
    ScreenGradient() : Control("Background") {}

protected:
    void _draw(DrawList& list) override {
        Vec2 s = size();
        const std::array<Vec2, 4> points{Vec2{0, 0}, Vec2{s.x, 0}, Vec2{s.x, s.y}, Vec2{0, s.y}};
        // Colours pair with the points by index. The points run clockwise from the top left, so
        // the first two entries are the top edge and the last two the bottom.
        const std::array<Color, 4> colors{UiTokens::SURFACE, UiTokens::SURFACE, UiTokens::BASE, UiTokens::BASE};
        list.polygon_colors(points, colors);
    }
    // The polygon is computed from the size at drawing time, so a new size needs a new drawing.
    void _resized() override { queue_redraw(); }
};

std::unique_ptr<Label> make_label(std::string text, int size, const Color& color, std::string name) {
    auto label = std::make_unique<Label>(std::move(text), std::move(name));
    label->add_theme_font_size_override("font_size", size);
    label->add_theme_color_override("font_color", color);
    return label;
}

std::unique_ptr<Button> make_button(std::string text, std::string variation, Vec2 min_size) {
    auto b = std::make_unique<Button>(std::move(text));
    b->set_theme_type_variation(std::move(variation));
    b->set_custom_minimum_size(min_size);
    b->set_focus_mode(FocusMode::ALL);
    return b;
}

}  // namespace

UIScreen::UIScreen(Events& events, ScreenServices services, std::string name)
    : Control(std::move(name)), _events(events), _services(std::move(services)) {}

UIScreen::~UIScreen() = default;

void UIScreen::_ready() {
    // A second _ready must not add another frame or connect the handlers twice.
    if (_built) return;
    _built = true;
    build_frame();
}

void UIScreen::build_frame() {
    if (_services.theme) set_theme(_services.theme);
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);

    // Runs before anything reads title_text, show_back or show_currency, so this is the last point
    // where a screen can change them and still affect the header.
    _setup();

    auto background = std::make_unique<ScreenGradient>();
    background->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    background->set_mouse_filter(MouseFilter::IGNORE);
    // Added first, so that the body is drawn over it.
    add_child(std::move(background));

    auto margins = std::make_unique<MarginContainer>("Body");
    margins->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    margins->set_mouse_filter(MouseFilter::IGNORE);
    body = add_child(std::move(margins));
    // Needs `body` to be set, as it returns at once without it. This call covers the first layout
    // and the connection below the later ones.
    apply_safe_area();
    resized.connect(this, [this] { apply_safe_area(); });

    auto column = std::make_unique<VBoxContainer>("Column");
    column->add_theme_constant_override("separation", 6);
    VBoxContainer* box = body->add_child(std::move(column));

    // With an empty title and no back button `header` stays null, and the currency counters are
    // then not made either, whatever show_currency says.
    if (!title_text.empty() || show_back) header = box->add_child(make_header());

    auto area = std::make_unique<VBoxContainer>("Content");
    area->add_theme_constant_override("separation", 6);
    area->set_size_flags_vertical(SIZE_EXPAND_FILL);
    content = box->add_child(std::move(area));

    // The event's arguments are ignored: both counters are read again from the profile.
    _events.currency_changed.connect(this, [this](const std::string&, int64_t) { _refresh_currency(); });
    if (_services.input_router) {
        _services.input_router->add_handler(InputStage::UNHANDLED, *this, [this](InputEvent& e) { unhandled_key(e); });
    }

    // Comes after `content` exists and before default_button is tested, since _build is where a
    // screen can set it.
    _build();
    if (default_button) {
        // The deferred call may run after the screen is gone; the weak reference then turns it
        // into nothing.
        WeakRef<UIScreen> self(this);
        auto focus = [self] {
            if (UIScreen* s = self.get()) s->focus_default();
        };
        // If the call could not be deferred, the focus is set right away instead of being lost.
        if (!call_deferred(focus)) focus();
    }
}

namespace {

// Whether the node or one of its parents is queued for deletion.
bool leaving(const Node* node) {
    // Queuing a node marks that node alone, so a button inside a screen that is going away is
    // recognised only through its parents.
    for (const Node* n = node; n; n = n->get_parent())
        if (n->is_queued_for_deletion()) return true;
    return false;
}

}  // namespace

// An event is marked handled only when the screen acted on it, so a refused back or accept stays
// available to other handlers.
void UIScreen::unhandled_key(InputEvent& e) {
    if (e.is<BackRequestInput>()) {
        if (handle_back_request()) e.set_handled();
        return;
    }
    // Echoes are dropped so that holding the key down does not go back through several screens or
    // press the button repeatedly.
    if (!e.is_pressed() || e.is_echo()) return;
    const InputMap& map = context()->input_map();
    if (map.event_is_action_pressed("ui_cancel", e)) {
        if (handle_back_request()) e.set_handled();
    } else if (map.event_is_action_pressed("ui_accept", e)) {
        // With a control focused, the accept key is that control's.
        if (!context()->focus_owner() && press_default()) e.set_handled();
    }
}

void UIScreen::focus_default() {
    // A dialog that came up meanwhile keeps the focus it took; a button of
    // the screen being replaced (the one that led here) does not.
    if (const Control* owner = context()->focus_owner(); owner && owner->is_visible_in_tree() && !leaving(owner))
        return;
    // A hidden default button is left alone, and the focus stays as it was.
    if (default_button && default_button->is_visible_in_tree()) default_button->grab_focus();
}

// Returns whether the button was activated, which decides if the accept key counts as used. A
// missing, disabled or hidden button gives false.
bool UIScreen::press_default() {
    Button* b = default_button;
    if (!b || b->disabled() || !is_inside_tree() || !b->is_visible_in_tree()) return false;
    // Not through something drawn over it (an offer or a dialog with its dim):
    // the key belongs to that.
    if (const UiContext* ctx = context()) {
        // Only the centre is probed: a button at (100, 200) of size 80 by 40 is tested at (140,
        // 220). Hitting nothing, the button itself or one of its children lets the press through.
        const Control* hit = ctx->control_at(b->global_rect().center());
        if (hit && hit != b && !b->is_ancestor_of(hit)) return false;
    }
    // The button's handlers may lead to another screen, so neither the button nor the screen is
    // touched after this.
    b->activate();
    return true;
}

// In global coordinates, and 0 when there is no visible header, so that content placed below it
// can start at the top.
double UIScreen::title_area_bottom() const {
    if (!header || !header->is_visible_in_tree()) return 0.0;
    return header->global_rect().end().y;
}

// Besides returning the row this sets back_button, gold_label and gem_label. They point at
// children the row owns and stay valid as long as those children do.
std::unique_ptr<HBoxContainer> UIScreen::make_header() {
    auto row = std::make_unique<HBoxContainer>("Header");
    row->add_theme_constant_override("separation", 8);
    if (show_back) {
        auto back = make_button(BACK_TEXT, "RedButton", {72.0, 32.0});
        // Shown as written, never looked up as a translation key.
        back->set_auto_translate(false);
        back->pressed.connect(back.get(), [this] { go_back(); });
        back_button = row->add_child(std::move(back));
    }
    auto title = make_label(title_text, 24, UiTokens::GOLD, "Title");
    title->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    row->add_child(std::move(title));
    auto spacer = std::make_unique<Control>("Spacer");
    // The spacer takes the leftover width and so pushes the currency panel to the right edge.
    spacer->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    spacer->set_size_flags_vertical(SIZE_EXPAND_FILL);
    spacer->set_mouse_filter(MouseFilter::IGNORE);
    row->add_child(std::move(spacer));
    if (show_currency) {
        auto panel = std::make_unique<PanelContainer>("Currency");
        panel->set_theme_type_variation("DarkPanel");
        auto counters = std::make_unique<HBoxContainer>("Counters");
        counters->add_theme_constant_override("separation", 12);
        gold_label = counters->add_child(make_label("", 16, UiTokens::GOLD, "Gold"));
        gem_label = counters->add_child(make_label("", 16, UiTokens::GEM, "Gems"));
        panel->add_child(std::move(counters));
        row->add_child(std::move(panel));
        // The labels start empty and the refresh does nothing until both pointers are set, so it
        // has to follow the two add_child calls.
        _refresh_currency();
    }
    return row;
}

std::string UIScreen::tr(const std::string& key) const {
    return _services.translations ? _services.translations->tr(key) : key;
}

void UIScreen::go_back() {
    // An empty back_to is emitted like any other target; its meaning is up to the listeners.
    nav(back_to);
}

// A screen that is hidden, outside the tree or without a back button refuses, so the request can
// go on to someone else.
bool UIScreen::handle_back_request() {
    if (!show_back || !is_inside_tree() || !is_visible_in_tree()) return false;
    go_back();
    return true;
}

void UIScreen::nav(const std::string& screen, const Var& a) {
    _events.navigate.emit(screen, a);
}

void UIScreen::toast(const std::string& t) {
    _events.toast.emit(t);
}

void UIScreen::clear(Node& n) {
    // Fetched once, before the loop, and used to schedule the release of each child. Children are
    // taken from the end of the list.
    SceneTree* tree = n.get_tree();
    while (n.get_child_count() > 0) {
        std::unique_ptr<Node> child = n.remove_child(n.get_child(n.get_child_count() - 1));
        if (!tree) continue;  // outside a tree nothing can be running inside it
        // Out of the list at once, but freed at the end of the frame: the
        // caller may be a handler of one of these very children.
        auto keep = std::make_shared<std::unique_ptr<Node>>(std::move(child));
        // The shared pointer makes the closure copyable, which a captured unique_ptr would not. It
        // holds the child alive until the deferred call resets it.
        tree->call_deferred([keep] { keep->reset(); });
    }
}

// `on_pick` is called for the starting tab before the row is returned, so it must not count on the
// row having a parent or on the caller already holding it.
std::unique_ptr<HBoxContainer> UIScreen::tabs(const std::vector<std::string>& names, std::function<void(int)> on_pick,
                                              int start) {
    auto row = std::make_unique<HBoxContainer>("Tabs");
    row->add_theme_constant_override("separation", 4);
    auto group = std::make_shared<ButtonGroup>();
    // One callback shared by all tabs, so any state it carries is common to them and lives as long
    // as a button that can call it.
    auto pick = std::make_shared<std::function<void(int)>>(std::move(on_pick));
    std::vector<Button*> buttons;
    for (size_t i = 0; i < names.size(); ++i) {
        auto b = make_button(names[i], "GreyButton", {0.0, 30.0});
        b->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        b->set_button_group(group);
        const int index = static_cast<int>(i);
        b->pressed.connect(b.get(), [pick, index] {
            if (*pick) (*pick)(index);
        });
        buttons.push_back(row->add_child(std::move(b)));
    }
    // Needed before the clamp: without buttons its upper bound would be -1, below the lower bound
    // 0, which std::clamp does not allow.
    if (buttons.empty()) return row;
    // An index past either end picks the nearest tab rather than none.
    const int first = std::clamp(start, 0, static_cast<int>(buttons.size()) - 1);
    // Marked as pressed without a signal because the callback is called directly below; otherwise
    // the first tab could be picked twice. With three tabs a start of 7 marks tab 2, and -1 marks
    // tab 0.
    buttons[static_cast<size_t>(first)]->set_pressed_no_signal(true);
    if (*pick) (*pick)(first);
    return row;
}

void UIScreen::apply_safe_area() {
    if (!body) return;
    SafeMargins m;
    if (_services.safe_margins) m = _services.safe_margins(context()->viewport_size());
    // A margin of 23.7 gives 23 plus SAFE_AREA_PAD, while a negative, NaN or infinite one gives
    // the pad alone. The finite check matters because casting NaN or infinity to int is undefined.
    auto side = [](double v) { return std::floor(std::isfinite(v) ? std::max(v, 0.0) : 0.0) + SAFE_AREA_PAD; };
    body->add_theme_constant_override("margin_left", static_cast<int>(side(m.left)));
    body->add_theme_constant_override("margin_top", static_cast<int>(side(m.top)));
    body->add_theme_constant_override("margin_right", static_cast<int>(side(m.right)));
    body->add_theme_constant_override("margin_bottom", static_cast<int>(side(m.bottom)));
}

void UIScreen::_refresh_currency() {
    // A header without counters leaves both labels null, yet the currency event still arrives
    // here.
    if (!gold_label || !gem_label) return;
    // Without a profile both amounts read as 0.
    const double gold = _services.save ? static_cast<double>(_services.save->get_currency("gold")) : 0.0;
    const double gems = _services.save ? static_cast<double>(_services.save->get_currency("gems")) : 0.0;
    gold_label->set_text(tr("UI_GOLD") + " " + fmt_num(gold));
    gem_label->set_text(tr("UI_GEMS") + " " + fmt_num(gems));
}

}  // namespace fw
