/*
 * Builds the interface theme on first use and keeps it for later calls. theme() loads the two
 * fonts, then fills a fresh Theme with general defaults, the classic look and the design-system
 * look. The fonts must come first, because the fill steps hand _font and _font_hd to the theme.
 * Framed boxes made from images go through slice() and single icons through ui_texture(), and both
 * note the path they used. texture_paths() merges those notes, so it covers the theme's images
 * only after theme() has run.
 */
#include "ui/ui_theme.hpp"

#include <algorithm>

#include "engine/render/texture_cache.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

using Tk = UiTokens;

constexpr std::string_view BUTTON = "Button";
constexpr std::string_view PANEL_CONTAINER = "PanelContainer";

// Item names of a button's text colour in every state but disabled.
constexpr std::array<std::string_view, 5> BUTTON_TEXT_STATES{"font_color", "font_hover_color", "font_pressed_color",
                                                             "font_focus_color", "font_hover_pressed_color"};

// Leaves the disabled colour alone, so each caller sets font_disabled_color itself.
void set_button_text(Theme& t, std::string_view type, const Color& c) {
    for (std::string_view item : BUTTON_TEXT_STATES) t.set_color(item, type, c);
}

}  // namespace

// An unknown kind gets the variation of the first entry in BTN_KINDS, so that entry doubles as the
// default and the table must not be empty.
std::string_view UiTheme::button_variation(std::string_view kind) {
    for (const ButtonKind& k : BTN_KINDS)
        if (k.kind == kind) return k.variation;
    return BTN_KINDS[0].variation;
}

UiTheme::UiTheme(TextureCache& textures, FontSourceLoader load_font)
    : _textures(textures), _load_font(std::move(load_font)) {}

// _theme is assigned only after every step has finished, so an exception midway leaves it empty
// and the next call builds again from the start.
const ThemeRef& UiTheme::theme() {
    if (_theme) return _theme;
    load_fonts();
    auto t = std::make_shared<Theme>();
    add_defaults(*t);
    add_classic(*t);
    add_design_system(*t);
    _theme = std::move(t);
    return _theme;
}

// Without a loader both sources stay null and still go into the font lists. The display source is
// shared: it is the second choice of the body font and the only listed source of the display font.
void UiTheme::load_fonts() {
    std::shared_ptr<FontSource> body, display;
    if (_load_font) {
        body = _load_font(Tk::FONT_BODY);
        display = _load_font(Tk::FONT_DISPLAY);
    }
    // The body face borrows glyphs it lacks from the display face; the
    // built-in face closes both chains, so text draws without any file.
    auto body_font = std::make_shared<Font>(std::vector<std::shared_ptr<FontSource>>{body, display}, Tk::TYPE_BODY);
    auto display_font = std::make_shared<Font>(std::vector<std::shared_ptr<FontSource>>{display}, Tk::TYPE_BODY);
    // Ligatures turn some letter pairs of the display face into single glyphs,
    // which reads badly in short pixel labels.
    display_font->set_ligatures(false);
    _font = std::move(body_font);
    _font_hd = std::move(display_font);
}

StyleBoxRef UiTheme::flat(const Color& c, int r, const Color& border, int bw) {
    auto b = std::make_shared<StyleBoxFlat>(c);
    b->set_corner_radius_all(r);
    b->set_border_color(border);
    b->set_border_width_all(bw);
    return b;
}

TextureRef UiTheme::texture(const std::string& path) {
    return _textures.get_or_placeholder(path);
}

// Cuts the image with the same margin on all four sides, while the padding around the content may
// differ per side. Every call makes a new box, so a caller may tint its box without changing
// others that use the same image.
std::shared_ptr<StyleBoxTexture> UiTheme::slice(std::string path, int margin, Content content) {
    auto b = std::make_shared<StyleBoxTexture>(texture(path), margin);
    b->set_content_margin(Side::LEFT, content.left);
    b->set_content_margin(Side::TOP, content.top);
    b->set_content_margin(Side::RIGHT, content.right);
    b->set_content_margin(Side::BOTTOM, content.bottom);
    // The path is moved away here, so this has to stay after the texture lookup that reads it.
    // Repeats are kept in _slices; texture_paths() drops them.
    _slices.push_back({std::move(path), {margin, margin, margin, margin}});
    return b;
}

// The name must carry its file extension here, as in "brown.png", whereas ui_box(), btn_style()
// and ui_texture() append ".png" themselves.
StyleBoxRef UiTheme::box(std::string_view path, int margin, int content) {
    return slice(std::string(T) + std::string(path), margin, {content, content, content, content});
}

StyleBoxRef UiTheme::ui_box(std::string_view name, int margin, int content) {
    return slice(std::string(UI) + std::string(name) + ".png", margin, {content, content, content, content});
}

// The raised frame pads 6 px above and 10 below, the pressed one 8 and 8. Both add up to 16, so
// the button keeps its height while the label drops 2 px when pressed.
StyleBoxRef UiTheme::btn_style(std::string_view name, bool pressed) {
    const Content c = pressed ? Content{10, 8, 10, 8} : Content{10, 6, 10, 10};
    return slice(std::string(UI) + std::string(name) + ".png", 8, c);
}

// Notes the path before looking the texture up, once per path however often the icon is asked for.
TextureRef UiTheme::ui_texture(std::string_view name) {
    std::string path = std::string(UI) + std::string(name) + ".png";
    if (std::find(_icon_paths.begin(), _icon_paths.end(), path) == _icon_paths.end()) _icon_paths.push_back(path);
    return texture(path);
}

// Lists each path once in order of first use, with the sliced images before the icons. The search
// is linear, which suits a list of this length.
std::vector<std::string> UiTheme::texture_paths() const {
    std::vector<std::string> out;
    auto add = [&out](const std::string& p) {
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    };
    for (const SliceUse& s : _slices) add(s.path);
    for (const std::string& p : _icon_paths) add(p);
    return out;
}

void UiTheme::add_defaults(Theme& t) {
    t.set_default_font(_font);
    t.set_default_font_size(16);
    t.set_color("font_color", "Label", TEXT);
    t.set_constant("line_spacing", "Label", 0);
}

void UiTheme::add_classic(Theme& t) {
    // Buttons: the plain button is blue; each colour is a variation of it.
    const std::array<std::pair<std::string_view, std::string_view>, 5> kinds{{
        {BUTTON, "blue"},
        {"GreenButton", "green"},
        {"RedButton", "red"},
        {"YellowButton", "yellow"},
        {"GreyButton", "grey"},
    }};
    for (const auto& [type, colour] : kinds) {
        // Button is the base of the other four, so it must not be registered as a variation of
        // itself.
        if (type != BUTTON) t.set_type_variation(type, BUTTON);
        const std::string base = std::string(T) + std::string(colour);
        // Vertical padding is 6 + 10 here, 10 + 6 when pressed and 8 + 8 when disabled. Each sums
        // to 16, so a change of state does not resize the button.
        auto normal = slice(base + ".png", 12, {8, 6, 8, 10});
        t.set_stylebox("normal", type, normal);
        t.set_stylebox("hover", type, normal);
        // The pressed frame moves the label 4 px down.
        auto pressed = slice(base + "_pressed.png", 12, {8, 10, 8, 6});
        t.set_stylebox("pressed", type, pressed);
        t.set_stylebox("hover_pressed", type, pressed);
        // Each colour shares the grey frame when disabled. For GreyButton the normal frame is the
        // same image, so the 0.6 alpha is what sets the two frames apart.
        auto disabled = slice(std::string(T) + "grey.png", 12, {8, 8, 8, 8});
        disabled->set_modulate(Color::WHITE.with_alpha(0.6));
        t.set_stylebox("disabled", type, disabled);
        // Buttons take the keyboard and pad focus, so the focused one must
        // show it: a gold frame, the button itself seen through it.
        auto focus = std::make_shared<StyleBoxFlat>(Color::TRANSPARENT);
        focus->set_draw_center(false);
        focus->set_border_color(GOLD);
        focus->set_border_width_all(2);
        focus->set_corner_radius_all(4);
        t.set_stylebox("focus", type, focus);
    }
    // These text settings are made on Button alone. The four colour variations set none of their
    // own and rely on the lookup falling back to their base type.
    set_button_text(t, BUTTON, Color::WHITE);
    t.set_color("font_disabled_color", BUTTON, Color::WHITE.with_alpha(0.55));
    t.set_color("font_outline_color", BUTTON, Color::BLACK.with_alpha(0.6));
    t.set_constant("outline_size", BUTTON, 2);
    t.set_font_size("font_size", BUTTON, 16);

    t.set_stylebox("panel", PANEL_CONTAINER, box("brown.png", 12, 10));
    t.set_type_variation("InnerPanel", PANEL_CONTAINER);
    t.set_stylebox("panel", "InnerPanel", box("tan_inlay.png", 10, 8));
    t.set_type_variation("DarkPanel", PANEL_CONTAINER);
    t.set_stylebox("panel", "DarkPanel", flat(Color::BLACK.with_alpha(0.55), 4));
    // Panel is a separate type from PanelContainer, so it needs its own entry to get the same dark
    // box as DarkPanel.
    t.set_stylebox("panel", "Panel", flat(Color::BLACK.with_alpha(0.55), 4));

    t.set_stylebox("background", "ProgressBar", flat(Color::BLACK.with_alpha(0.6), 2, rgb_hex(0x0b0818), 1));
    t.set_stylebox("fill", "ProgressBar", flat(GOOD, 2));
    t.set_font_size("font_size", "ProgressBar", 12);

    t.set_stylebox("slider", "HSlider", flat(Color::BLACK.with_alpha(0.6), 3));
    t.set_stylebox("grabber_area", "HSlider", flat(GOLD, 3));
    t.set_stylebox("grabber_area_highlight", "HSlider", flat(GOLD, 3));
    // This grabber is a 14 by 24 image made in code under a cache name. It has no file, so it
    // bypasses ui_texture() and does not show up in texture_paths().
    TextureRef grabber = _textures.generated("ui_theme/classic_grabber", [] { return Image::create(14, 24, TEXT); });
    t.set_icon("grabber", "HSlider", grabber);
    t.set_icon("grabber_highlight", "HSlider", grabber);
    t.set_constant("center_grabber", "HSlider", 1);

    t.set_stylebox("normal", "LineEdit", flat(Color::BLACK.with_alpha(0.6), 3, rgb_hex(0x6b5ca5), 1));
    t.set_stylebox("focus", "LineEdit", flat(Color::BLACK.with_alpha(0.7), 3, GOLD, 1));
    t.set_font_size("font_size", "LineEdit", 16);
    // Several lines of text (a support message) in the same frame.
    t.set_stylebox("normal", "TextEdit", flat(Color::BLACK.with_alpha(0.6), 3, rgb_hex(0x6b5ca5), 1));
    t.set_stylebox("focus", "TextEdit", flat(Color::BLACK.with_alpha(0.7), 3, GOLD, 1));
    t.set_font_size("font_size", "TextEdit", 16);
}

void UiTheme::add_design_system(Theme& t) {
    add_ds_buttons(t);
    add_ds_panels(t);
    add_ds_controls(t);
}

void UiTheme::add_ds_buttons(Theme& t) {
    for (const ButtonKind& k : BTN_KINDS) {
        const std::string_view type = k.variation;
        // The variation is based on the classic Button, so whatever is not set below comes from
        // there. That is why the outline is explicitly cleared further down.
        t.set_type_variation(type, BUTTON);
        // The icon button wears the secondary frames.
        const std::string family = "btn_" + std::string(k.kind == "icon" ? "secondary" : k.kind);
        // The frame names follow from the kind: "primary" uses btn_primary, btn_primary_pressed
        // and btn_primary_hover. A new kind therefore needs all three images, while the disabled
        // and focus frames are common to every kind.
        auto normal = btn_style(family);
        auto pressed = btn_style(family + "_pressed", true);
        t.set_stylebox("normal", type, normal);
        t.set_stylebox("hover", type, btn_style(family + "_hover"));
        // The pressed box also serves hover_pressed, so the label stays down while the pointer
        // rests on a held button.
        t.set_stylebox("pressed", type, pressed);
        t.set_stylebox("hover_pressed", type, pressed);
        t.set_stylebox("disabled", type, btn_style("btn_disabled"));
        // A visible frame for keyboard and pad focus.
        t.set_stylebox("focus", type, ui_box("na_focus", 6, 0));
        // These three kinds take the dark ink; any other kind, the icon button included, takes the
        // regular one.
        const bool dark_text = k.kind == "primary" || k.kind == "danger" || k.kind == "success";
        set_button_text(t, type, dark_text ? Tk::INK_DARK : Tk::INK);
        t.set_color("font_disabled_color", type, Tk::INK_DIM);
        // Undoes the black 2 px outline that the classic Button entry would otherwise pass on to
        // this variation.
        t.set_color("font_outline_color", type, Color::TRANSPARENT);
        t.set_constant("outline_size", type, 0);
        t.set_font("font", type, _font_hd);
        t.set_font_size("font_size", type, Tk::TYPE_LABEL);
        t.set_constant("h_separation", type, Tk::SPACE_2);
    }
}

void UiTheme::add_ds_panels(Theme& t) {
    // One row per panel variation. `margin` is the border kept when the image is sliced and
    // `content` the padding inside the panel, each in pixels and equal on all four sides.
    struct PanelStyle {
        std::string_view variation;
        std::string_view texture;
        int margin;
        int content;
    };
    // The array size must match the number of rows. An extra row does not compile, but a missing
    // one leaves an empty row that the loop below would register as a variation without a name.
    static constexpr std::array<PanelStyle, 11> panels{{
        {"DsPanel", "panel", 8, Tk::SPACE_3},
        {"DsDark", "panel_dark", 8, Tk::SPACE_3},
        {"DsCard", "card", 8, Tk::SPACE_3},
        {"DsCardHover", "card_hover", 8, Tk::SPACE_3},
        {"PaperPanel", "paper", 8, Tk::SPACE_3},
        {"ToastPanel", "toast", 8, Tk::SPACE_3},
        {"RowPanel", "row", 4, Tk::SPACE_3},
        {"RowSelected", "row_selected", 4, Tk::SPACE_3},
        {"PillPanel", "pill", 4, Tk::SPACE_1},
        {"ChipPanel", "chip", 4, Tk::SPACE_1},
        {"ScrimPanel", "scrim", 8, Tk::SPACE_3},
    }};
    for (const PanelStyle& p : panels) {
        t.set_type_variation(p.variation, PANEL_CONTAINER);
        t.set_stylebox("panel", p.variation, ui_box(p.texture, p.margin, p.content));
    }
    // Each rarity yields two variations: "legendary" would give FrameLegendary with the image
    // frame_legendary and AvatarLegendary with avatar_legendary. The capitalised form is used for
    // the type name and the plain id for the file, so a new rarity needs both images.
    for (std::string_view rarity : RARITIES) {
        const std::string cap = capitalized_first(rarity);
        const std::string frame = "Frame" + cap;
        const std::string avatar = "Avatar" + cap;
        t.set_type_variation(frame, PANEL_CONTAINER);
        t.set_stylebox("panel", frame, ui_box("frame_" + std::string(rarity), 10, 12));
        t.set_type_variation(avatar, PANEL_CONTAINER);
        t.set_stylebox("panel", avatar, ui_box("avatar_" + std::string(rarity), 6, 4));
    }
    t.set_type_variation("AvatarFrame", PANEL_CONTAINER);
    t.set_stylebox("panel", "AvatarFrame", ui_box("na_avatar_frame", 10, 5));
    // The tooltip's box is set here and its text under TooltipLabel in add_ds_controls(). The two
    // belong together: the dark ink there is meant to be read on this paper image.
    t.set_stylebox("panel", "TooltipPanel", ui_box("paper", 8, 6));
}

void UiTheme::add_ds_controls(Theme& t) {
    t.set_color("font_color", "TooltipLabel", Tk::INK_DARK);
    t.set_font("font", "TooltipLabel", _font);
    t.set_font_size("font_size", "TooltipLabel", Tk::TYPE_BODY);

    t.set_type_variation("Heading", "Label");
    t.set_font("font", "Heading", _font_hd);
    t.set_font_size("font_size", "Heading", Tk::TYPE_TITLE);
    t.set_color("font_color", "Heading", Tk::INK);
    t.set_color("font_shadow_color", "Heading", Tk::OUTLINE);
    // Theme constants are whole numbers, so the cast drops any fraction of the shadow offset.
    t.set_constant("shadow_offset_x", "Heading", static_cast<int>(Tk::SHADOW_TEXT.x));
    t.set_constant("shadow_offset_y", "Heading", static_cast<int>(Tk::SHADOW_TEXT.y));

    // The four tab boxes share the same slice margin and padding of 8, so selecting or hovering a
    // tab does not shift its text or its neighbours.
    t.set_stylebox("tab_selected", "TabBar", ui_box("na_tab_selected", 8, 8));
    t.set_stylebox("tab_unselected", "TabBar", ui_box("na_tab_unselected", 8, 8));
    t.set_stylebox("tab_hovered", "TabBar", ui_box("na_tab_hover", 8, 8));
    t.set_stylebox("tab_disabled", "TabBar", ui_box("na_tab_disabled", 8, 8));
    t.set_stylebox("tab_focus", "TabBar", std::make_shared<StyleBoxEmpty>());
    t.set_color("font_selected_color", "TabBar", Tk::INK_DARK);
    t.set_color("font_hovered_color", "TabBar", Tk::INK_DARK);
    t.set_color("font_unselected_color", "TabBar", Tk::INK);
    t.set_color("font_disabled_color", "TabBar", Tk::INK_DIM);
    t.set_font("font", "TabBar", _font_hd);
    t.set_font_size("font_size", "TabBar", Tk::TYPE_LABEL);

    // Switches and check boxes are drawn by their icons alone.
    auto none = std::make_shared<StyleBoxEmpty>();
    // One empty box serves all six states of both types. Sharing it is fine as long as nobody
    // changes it afterwards, since a change would show in every state at once.
    for (std::string_view type : {std::string_view("CheckButton"), std::string_view("CheckBox")}) {
        for (std::string_view state : {"normal", "hover", "pressed", "hover_pressed", "disabled", "focus"})
            t.set_stylebox(state, type, none);
        set_button_text(t, type, Tk::INK);
        // The disabled label keeps the full ink colour; for CheckButton the disabled state shows
        // in its own pair of icons.
        t.set_color("font_disabled_color", type, Tk::INK);
        t.set_font_size("font_size", type, Tk::TYPE_BODY);
    }
    t.set_icon("checked", "CheckButton", ui_texture("na_toggle_on"));
    t.set_icon("unchecked", "CheckButton", ui_texture("na_toggle_off"));
    t.set_icon("checked_disabled", "CheckButton", ui_texture("na_toggle_on_disabled"));
    t.set_icon("unchecked_disabled", "CheckButton", ui_texture("na_toggle_off_disabled"));
    t.set_icon("checked", "CheckBox", ui_texture("na_check_on"));
    t.set_icon("unchecked", "CheckBox", ui_texture("na_check_off"));

    t.set_type_variation("DsSlider", "HSlider");
    {
        std::string bg = std::string(UI) + "bar_bg.png";
        // The track gets 4 px of padding above and below, 8 px in total, while the fill box below
        // adds none.
        t.set_stylebox("slider", "DsSlider", slice(bg, 4, {0, 4, 0, 4}));
        auto fill = slice(std::string(UI) + "bar_fill.png", 4, {0, 0, 0, 0});
        // The tint sits on this box, not on the image. DsBar uses the same bar_fill.png with its
        // own box and another tint, so the two colours do not mix.
        fill->set_modulate(Tk::ACCENT);
        t.set_stylebox("grabber_area", "DsSlider", fill);
        t.set_stylebox("grabber_area_highlight", "DsSlider", fill);
    }
    t.set_icon("grabber", "DsSlider", ui_texture("na_grabber"));
    t.set_icon("grabber_highlight", "DsSlider", ui_texture("na_grabber_hover"));
    // The classic HSlider entry sets no disabled grabber, so this icon is defined for DsSlider
    // alone.
    t.set_icon("grabber_disabled", "DsSlider", ui_texture("na_grabber_disabled"));

    t.set_type_variation("DsBar", "ProgressBar");
    t.set_stylebox("background", "DsBar", ui_box("bar_bg", 4, 0));
    {
        // A second box is made from the fill image instead of reusing the slider's, because this
        // one is tinted with the success colour.
        auto fill = slice(std::string(UI) + "bar_fill.png", 4, {0, 0, 0, 0});
        fill->set_modulate(Tk::SUCCESS);
        t.set_stylebox("fill", "DsBar", fill);
    }
    t.set_font("font", "DsBar", _font_hd);
    t.set_font_size("font_size", "DsBar", Tk::TYPE_CAPTION);
    t.set_color("font_color", "DsBar", Tk::INK);
    t.set_color("font_outline_color", "DsBar", Tk::OUTLINE);
    // The outline is set on the variation because the caption may lie across both the filled and
    // the empty part of the bar.
    t.set_constant("outline_size", "DsBar", 2);

    // The currency icons are used by screens, not the theme; loading them
    // here keeps them in the one texture list the packaging is checked against.
    for (std::string_view name : LOOSE_TEXTURES) ui_texture(name);
}

}  // namespace fw
