/*
 * Builds styled widgets for the rest of the UI. The design-system factories mostly refine the
 * classic ones: btn() wraps button() and passes the result through squash(), icon_btn() refines
 * btn(), and the badge, chip, avatar and tooltip start from panel(). Styling comes from theme
 * variations, with overrides on the single widget where a colour or size is chosen per call. Each
 * factory gives up ownership of what it returns, so the handlers capture the event bus, the tokens
 * or the widget itself, not the kit.
 */
#include "ui/ui_kit.hpp"

#include <algorithm>
#include <cmath>

#include "contracts/events.hpp"
#include "engine/scene/tween.hpp"
#include "engine/text/translations.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

using Tk = UiTokens;

constexpr Vec2 NO_POSITION{0.0, 0.0};

void set_font_look(Control& c, int size, const Color& color) {
    c.add_theme_font_size_override("font_size", size);
    c.add_theme_color_override("font_color", color);
}

}  // namespace

// Lets the base class lay out the children first and then stretches the hit button over the full
// row. The order matters: the base pass places children inside the frame's margins and would
// otherwise undo the larger rectangle. A null or hidden button is left alone.
void ListRow::_sort_children() {
    PanelContainer::_sort_children();
    // The hit button answers for the frame's margins too.
    if (hit && hit->visible()) hit->set_rect({{0.0, 0.0}, size()});
}

UiKit::UiKit(UiTheme& ui, Events& events, const UiTokens& tokens, const Translations* translations)
    : _ui(ui), _events(events), _tokens(tokens), _translations(translations) {
    // The result is dropped; the call is made for its effect. label() asks _ui for the display
    // font directly, without going through theme() itself.
    _ui.theme();
}

// Gives one widget its own coloured version of a textured frame. The tint goes on a copy because
// the box is held by shared pointer, and changing it in place would recolour other widgets that
// hold the same box. A box that is not texture based comes back as it is, untinted.
StyleBoxRef UiKit::tinted(std::string_view name, int margin, int content, const Color& tint) const {
    StyleBoxRef base = _ui.ui_box(name, margin, content);
    const auto* tex = dynamic_cast<const StyleBoxTexture*>(base.get());
    if (!tex) return base;
    auto copy = std::make_shared<StyleBoxTexture>(*tex);
    copy->set_modulate(tint);
    return copy;
}

std::string UiKit::tr_or(std::string_view key, std::string_view fallback) const {
    if (!_translations) return std::string(fallback);
    return UiText(*_translations).tr_or(key, fallback);
}

void UiKit::when_in_tree(Node& node, std::function<void()> fn) {
    if (node.is_inside_tree()) {
        fn();
        return;
    }
    // One-shot, so a node that leaves the tree and enters again does not run fn a second time.
    node.tree_entered.connect(&node, std::move(fn), CONNECT_ONE_SHOT);
}

// --- Classic factories ----------------------------------------------------------------------

std::unique_ptr<Label> UiKit::label(std::string text, int size, const Color& color, HAlign align, bool hd) const {
    auto l = std::make_unique<Label>(std::move(text));
    set_font_look(*l, size, color);
    l->set_horizontal_alignment(align);
    // When the theme has no display font, the label quietly keeps its ordinary one.
    if (hd && _ui.font_hd()) l->add_theme_font_override("font", _ui.font_hd());
    return l;
}

std::unique_ptr<Label> UiKit::wrap(std::string text, int size, const Color& color, HAlign align) const {
    auto l = label(std::move(text), size, color, align);
    l->set_autowrap_mode(AutowrapMode::WORD_SMART);
    l->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    return l;
}

// Both sound handlers are connected only when there is a callback, so a caller that connects to
// `pressed` by itself gets no click or hover sound from here.
std::unique_ptr<Button> UiKit::button(std::string text, std::function<void()> cb, std::string variant,
                                      Vec2 min_size) const {
    auto b = std::make_unique<Button>(std::move(text));
    b->set_theme_type_variation(std::move(variant));
    b->set_custom_minimum_size(min_size);
    b->set_focus_mode(FocusMode::ALL);
    if (cb) {
        // The bus pointer is copied into the handlers so that they do not depend on this kit
        // object still existing.
        Events* events = &_events;
        b->pressed.connect(b.get(), [events, cb = std::move(cb)] {
            cb();
            events->sfx_request.emit("ui_click", NO_POSITION);
        });
        b->mouse_entered.connect(b.get(), [events] { events->sfx_request.emit("ui_hover", NO_POSITION); });
    }
    return b;
}

std::unique_ptr<PanelContainer> UiKit::panel(std::string variant) const {
    auto p = std::make_unique<PanelContainer>("Panel");
    p->set_theme_type_variation(std::move(variant));
    return p;
}

std::unique_ptr<VBoxContainer> UiKit::vbox(int sep) const {
    auto b = std::make_unique<VBoxContainer>();
    b->add_theme_constant_override("separation", sep);
    return b;
}

std::unique_ptr<HBoxContainer> UiKit::hbox(int sep) const {
    auto b = std::make_unique<HBoxContainer>();
    b->add_theme_constant_override("separation", sep);
    return b;
}

std::unique_ptr<GridContainer> UiKit::grid(int cols, int sep) const {
    auto g = std::make_unique<GridContainer>(cols);
    g->add_theme_constant_override("h_separation", sep);
    g->add_theme_constant_override("v_separation", sep);
    return g;
}

// An empty control that takes up free space, pushing its neighbours apart in a box. Ignoring the
// mouse keeps it from catching presses meant for what lies beneath.
std::unique_ptr<Control> UiKit::spacer() const {
    auto s = std::make_unique<Control>("Spacer");
    s->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    s->set_size_flags_vertical(SIZE_EXPAND_FILL);
    s->set_mouse_filter(MouseFilter::IGNORE);
    return s;
}

std::unique_ptr<ScrollContainer> UiKit::scroll(bool horizontal) const {
    auto s = std::make_unique<ScrollContainer>();
    s->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    s->set_size_flags_vertical(SIZE_EXPAND_FILL);
    s->set_scroll_deadzone(SCROLL_DEADZONE);
    s->set_horizontal(horizontal);
    return s;
}

std::unique_ptr<ColorRect> UiKit::swatch(const Color& c, Vec2 size, std::string letter) const {
    auto r = std::make_unique<ColorRect>(c, "Swatch");
    r->set_custom_minimum_size(size);
    if (!letter.empty()) {
        // The font size follows the height alone: the default 32 high swatch gives 0.6 x 32 =
        // 19.2, floored to 19. A narrow swatch does not shrink its letter.
        auto l = label(std::move(letter), static_cast<int>(std::floor(0.6 * size.y)), Color::WHITE, HAlign::CENTER);
        l->set_vertical_alignment(VAlign::CENTER);
        l->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        l->set_mouse_filter(MouseFilter::IGNORE);
        r->add_child(std::move(l));
    }
    return r;
}

std::unique_ptr<ProgressBar> UiKit::bar(double value, double max_v, const Color& color, Vec2 size) const {
    auto b = std::make_unique<ProgressBar>();
    b->set_min(0.0);
    b->set_max(max_v);
    b->set_value(value);
    b->set_show_percentage(false);
    b->set_custom_minimum_size(size);
    // Overrides only the fill of this one bar; its background still comes from the theme.
    b->add_theme_stylebox_override("fill", UiTheme::flat(color, Tk::RADIUS_NOTCH));
    return b;
}

// --- Design-system factories ----------------------------------------------------------------

std::unique_ptr<Label> UiKit::heading(std::string text, int size, const Color& color) const {
    auto l = std::make_unique<Label>(std::move(text), "Heading");
    l->set_theme_type_variation("Heading");
    set_font_look(*l, size, color);
    return l;
}

// Adds the press animation to an existing button and hands the same button back; null passes
// straight through. The handler is added beside the button's other connections, so its click
// callback is unaffected.
std::unique_ptr<Button> UiKit::squash(std::unique_ptr<Button> b) const {
    if (!b) return b;
    Button* raw = b.get();
    const UiTokens* tokens = &_tokens;
    b->button_down.connect(raw, [raw, tokens] {
        // Asked at each press rather than when the button is made, so a changed motion setting
        // applies to buttons already on screen. A button outside the tree is skipped before a
        // tween is requested from it.
        if (tokens->reduced() || !raw->is_inside_tree()) return;
        // Taken from the current size at each press, because layout may have resized the button
        // since it was made. A 160 x 38 button gets the pivot (80, 19); without it the scaling
        // would not be around the centre.
        raw->set_pivot_offset(raw->size() * 0.5);
        // The squash itself is immediate; only the way back to full scale is animated.
        raw->set_scale(Tk::SQUASH);
        std::shared_ptr<Tween> t = raw->create_tween();
        // Keeps the spring running in a paused tree and at real speed under a changed time scale,
        // so a button in a pause menu does not stay squashed.
        t->set_pause_mode(TweenPauseMode::PROCESS).set_ignore_time_scale(true);
        t->tween_property<Vec2>([raw](const Vec2& s) { raw->set_scale(s); }, Tk::SQUASH, Vec2{1.0, 1.0},
                                Tk::MOTION_BASE)
            .set_trans(Trans::BACK)
            .set_ease(Ease::OUT);
    });
    return b;
}

std::unique_ptr<Button> UiKit::btn(std::string text, std::function<void()> cb, std::string_view kind,
                                   TextureRef icon) const {
    // Must be read before text is moved into button() below. An empty text gives TOUCH_MIN; any
    // other gives 0, leaving the width to the content.
    const double width = text.empty() ? Tk::TOUCH_MIN : 0.0;
    auto b = button(std::move(text), std::move(cb), std::string(UiTheme::button_variation(kind)),
                    {width, static_cast<double>(Tk::TOUCH_MIN)});
    if (icon) b->set_icon(std::move(icon));
    return squash(std::move(b));
}

std::unique_ptr<Button> UiKit::icon_btn(TextureRef icon, std::function<void()> cb, std::string tip) const {
    auto b = btn({}, std::move(cb), "icon", std::move(icon));
    // Replaces the minimum that btn() set, stating both sides so the button is at least a
    // TOUCH_MIN square.
    b->set_custom_minimum_size({static_cast<double>(Tk::TOUCH_MIN), static_cast<double>(Tk::TOUCH_MIN)});
    b->set_alignment(HAlign::CENTER);
    b->set_tooltip_text(std::move(tip));
    return b;
}

std::unique_ptr<PanelContainer> UiKit::ds_panel(std::string variant) const {
    return panel(std::move(variant));
}

// The rarity is checked before the variation name is built, so an empty or unknown rarity gets the
// plain card instead of a name made up from it. A listed "common" would become "FrameCommon".
std::unique_ptr<PanelContainer> UiKit::card(std::string_view rarity) const {
    if (Tk::is_rarity(rarity)) return panel("Frame" + capitalized_first(rarity));
    return panel("DsCard");
}

std::unique_ptr<TabBar> UiKit::tab_bar(const std::vector<std::string>& tabs, std::function<void(int)> cb,
                                       int current) const {
    auto bar = std::make_unique<TabBar>();
    for (const std::string& t : tabs) bar->add_tab(t);
    // Held at 0 for an empty list, where size - 1 would be -1 and std::clamp would get an upper
    // bound below its lower one. With three tabs the bound is 2, so a current of 7 selects tab 2
    // and -1 selects tab 0.
    const int last = std::max(static_cast<int>(tabs.size()) - 1, 0);
    bar->set_current_tab(std::clamp(current, 0, last));
    bar->set_custom_minimum_size({0.0, static_cast<double>(Tk::TOUCH_MIN)});
    bar->set_focus_mode(FocusMode::NONE);
    // Connected after the starting tab is set, so choosing that tab here does not reach cb.
    if (cb) bar->tab_changed.connect(bar.get(), [cb = std::move(cb)](int i) { cb(i); });
    return bar;
}

std::unique_ptr<CheckButton> UiKit::toggle(std::string text, bool on, std::function<void(bool)> cb) const {
    auto t = std::make_unique<CheckButton>(std::move(text), "Toggle");
    // Sets the starting state without raising `toggled`; cb hears only later changes.
    t->set_pressed_no_signal(on);
    t->set_custom_minimum_size({0.0, static_cast<double>(Tk::TOUCH_MIN)});
    t->set_focus_mode(FocusMode::NONE);
    if (cb) t->toggled.connect(t.get(), [cb = std::move(cb)](bool state) { cb(state); });
    return t;
}

std::unique_ptr<HSlider> UiKit::slider(double value, double min_v, double max_v, double step,
                                       std::function<void(double)> cb) const {
    auto s = std::make_unique<HSlider>("Slider");
    s->set_theme_type_variation("DsSlider");
    s->set_min(min_v);
    s->set_max(max_v);
    s->set_step(step);
    // The range and step are in place before the value, and the value is set silently, so building
    // a settings page does not report its own starting values as changes.
    s->set_value_no_signal(value);
    s->set_custom_minimum_size({160.0, static_cast<double>(Tk::TOUCH_MIN)});
    s->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    if (cb) s->value_changed.connect(s.get(), [cb = std::move(cb)](double v) { cb(v); });
    return s;
}

std::unique_ptr<ProgressBar> UiKit::progress(double value, double max_v, const Color& color, Vec2 size,
                                             bool show_text) const {
    auto b = std::make_unique<ProgressBar>("Progress");
    b->set_theme_type_variation("DsBar");
    b->set_min(0.0);
    b->set_max(max_v);
    b->set_value(value);
    b->set_show_percentage(show_text);
    b->set_custom_minimum_size(size);
    // Unlike bar(), which fills with a flat colour, this tints the theme's fill texture, so the
    // artwork keeps its shape.
    b->add_theme_stylebox_override("fill", tinted("bar_fill", 4, 0, color));
    return b;
}

std::unique_ptr<PanelContainer> UiKit::badge(std::string text, const Color& color, const Color& text_color) const {
    auto p = panel("PillPanel");
    p->set_name("Badge");
    // Only the pill takes the tint; the text keeps its own colour.
    p->add_theme_stylebox_override("panel", tinted("pill", 4, Tk::SPACE_1, color));
    // Shrinking on both axes keeps the pill close around its text; a container would otherwise be
    // free to stretch it.
    p->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
    p->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    p->add_child(label(std::move(text), Tk::TYPE_CAPTION, text_color, HAlign::CENTER, true));
    return p;
}

std::unique_ptr<PanelContainer> UiKit::currency_chip(std::string_view kind, double amount, TextureRef icon) const {
    // Decides both the fallback icon and the colour of the amount. Any kind other than "gem"
    // counts as gold, including an empty or misspelt one.
    const bool gem = kind == "gem";
    auto p = panel("ChipPanel");
    p->set_name("CurrencyChip");
    p->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
    auto row = hbox(Tk::SPACE_1);
    auto pic =
        std::make_unique<TextureRect>(icon ? std::move(icon) : _ui.ui_texture(gem ? "icon_gem" : "icon_gold"), "Icon");
    // The picture's own resolution then does not count towards the layout, so a large texture
    // still fits the 20 x 20 box and keeps its proportions.
    pic->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
    pic->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
    pic->set_custom_minimum_size({20.0, 20.0});
    pic->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    row->add_child(std::move(pic));
    auto value = label(fmt_num(amount), Tk::TYPE_LABEL, gem ? Tk::GEM : Tk::GOLD, HAlign::LEFT, true);
    value->set_name("Amount");
    value->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    // An amount is a number, never a translation key.
    value->set_auto_translate(false);
    row->add_child(std::move(value));
    p->add_child(std::move(row));
    return p;
}

std::unique_ptr<PanelContainer> UiKit::avatar(TextureRef tex, std::string_view rarity, int size) const {
    // The same check as in card(): a listed rarity picks its own frame, and anything else gets the
    // neutral one.
    auto p = panel(Tk::is_rarity(rarity) ? "Avatar" + capitalized_first(rarity) : std::string("AvatarFrame"));
    p->set_name("Avatar");
    p->set_custom_minimum_size({static_cast<double>(size), static_cast<double>(size)});
    p->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
    auto face = std::make_unique<TextureRect>(std::move(tex), "Face");
    face->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
    face->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
    p->add_child(std::move(face));
    return p;
}

std::unique_ptr<PanelContainer> UiKit::tooltip(std::string text) const {
    auto p = panel("PaperPanel");
    p->set_name("Tooltip");
    // The tip must not take the pointer from the control it describes.
    p->set_mouse_filter(MouseFilter::IGNORE);
    p->set_custom_minimum_size({TOOLTIP_MIN_WIDTH, 0.0});
    p->add_child(wrap(std::move(text), Tk::TYPE_BODY, Tk::INK_DARK));
    return p;
}

// Toast::KINDS names its DANGER colour "error" while this function names it "danger". The two sets
// of names are not interchangeable: each side falls back to the info colour for a name it does not
// know.
Color UiKit::toast_color(std::string_view kind) {
    if (kind == "success") return Tk::SUCCESS;
    if (kind == "warn") return Tk::WARN;
    if (kind == "danger") return Tk::DANGER;
    return Tk::INFO;
}

}  // namespace fw
