#pragma once
// UiTheme: the one theme every screen, overlay and run widget is styled by,
// holding two skins side by side:
//
// - classic, nine-slice textures under "assets/theme/": five coloured button
//   kinds (plain "Button" is blue, "GreenButton", "RedButton", "YellowButton",
//   "GreyButton"), the brown panel, "InnerPanel", "DarkPanel", bars, slider
//   and text field;
// - design system, nine-slice textures under "assets/ui/": "PrimaryButton"
//   and the other kinds of BTN_KINDS, "DsPanel" and ten more panels, rarity
//   frames ("FrameEpic") and avatars ("AvatarEpic"), tabs, switches, check
//   boxes, "DsSlider", "DsBar", "Heading" and the tooltip.
//
// A widget picks a skin by naming a variation; both skins live in the same
// theme. The theme is built on the first theme() call and never changes
// afterwards, so it can be shared freely.
//
// Item names, per control type (what the widgets look up):
//   Button: styleboxes normal, hover, pressed, hover_pressed, disabled, focus;
//     colours font_color, font_hover_color, font_pressed_color,
//     font_hover_pressed_color, font_focus_color, font_disabled_color,
//     font_outline_color; constants outline_size, h_separation; font, font_size.
//   Label: font_color, font_shadow_color, font_outline_color; constants
//     line_spacing, shadow_offset_x, shadow_offset_y, outline_size.
//   PanelContainer, Panel, TooltipPanel: stylebox panel.
//   ProgressBar: styleboxes background, fill; font_color, font_outline_color,
//     outline_size.
//   HSlider: styleboxes slider, grabber_area, grabber_area_highlight; icons
//     grabber, grabber_highlight, grabber_disabled; constant center_grabber.
//   LineEdit: styleboxes normal, focus.
//   TabBar: styleboxes tab_selected, tab_unselected, tab_hovered,
//     tab_disabled, tab_focus; colours font_selected_color,
//     font_hovered_color, font_unselected_color, font_disabled_color.
//   CheckButton, CheckBox: icons checked, unchecked (and *_disabled).
//   TooltipLabel: font_color, font, font_size.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/font.hpp"
#include "engine/ui/theme.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

class TextureCache;

// Opens a packaged font file ("assets/theme/m5x7.ttf") as a source; null when
// it is missing or unreadable, and the built-in face draws instead. The app
// layer hands in one backed by its TTF cache; tests may pass nothing.
using FontSourceLoader = std::function<std::shared_ptr<FontSource>(std::string_view packaged_path)>;

struct ButtonKind {
    std::string_view kind;
    std::string_view variation;
};

// One nine-slice texture the theme uses, with its unscaled border per side
// (left, top, right, bottom).
struct SliceUse {
    std::string path;
    std::array<int, 4> margin;
};

class UiTheme {
public:
    static constexpr std::string_view T = "assets/theme/";
    static constexpr std::string_view UI = "assets/ui/";

    static constexpr Color TEXT = UiTokens::INK;
    static constexpr Color DIM = UiTokens::INK_DIM;
    static constexpr Color GOLD = UiTokens::GOLD;
    static constexpr Color GEM = UiTokens::GEM;
    static constexpr Color GOOD = UiTokens::SUCCESS;
    static constexpr Color BAD = UiTokens::DANGER;
    static constexpr Color BG = UiTokens::BASE;
    static constexpr Color BG2 = UiTokens::SURFACE;

    static constexpr std::array<std::string_view, 6> RARITIES{"common", "uncommon",  "rare",
                                                              "epic",   "legendary", "evolution"};
    static constexpr std::array<ButtonKind, 6> BTN_KINDS{{
        {"primary", "PrimaryButton"},
        {"secondary", "SecondaryButton"},
        {"ghost", "GhostButton"},
        {"danger", "DangerButton"},
        {"success", "SuccessButton"},
        {"icon", "IconButton"},
    }};
    // The variation of a button kind; "PrimaryButton" for a kind not in BTN_KINDS.
    static std::string_view button_variation(std::string_view kind);
    // Classic classes for the colours the plain skin knows.
    static constexpr std::array<std::string_view, 5> CLASSIC_COLORS{"blue", "green", "red", "yellow", "grey"};

    // Textures of the design-system folder that screens use outside the theme.
    static constexpr std::array<std::string_view, 2> LOOSE_TEXTURES{"icon_gem", "icon_gold"};

    // `textures` must outlive this object; it is where frames are loaded from.
    explicit UiTheme(TextureCache& textures, FontSourceLoader load_font = {});

    // The theme, built on the first call (fonts, defaults, classic skin, then
    // the design-system skin); every later call returns the same object.
    const ThemeRef& theme();
    // Body and display fonts; null until theme() has run.
    const FontRef& font() const { return _font; }
    const FontRef& font_hd() const { return _font_hd; }

    // --- Frame builders -------------------------------------------------------------
    // Fill, corner radius, border colour and width.
    static StyleBoxRef flat(const Color& c, int r = 3, const Color& border = Color::TRANSPARENT, int bw = 0);
    // "assets/theme/" + path, texture margin and content margin on all sides.
    StyleBoxRef box(std::string_view path, int margin = 12, int content = 8);
    // "assets/ui/" + name + ".png", texture margin and content margin on all sides.
    StyleBoxRef ui_box(std::string_view name, int margin = 8, int content = 8);
    // A design-system button frame; pressed frames sit the label 2 px lower.
    StyleBoxRef btn_style(std::string_view name, bool pressed = false);
    // A texture of the design-system folder by name (icons, toggles).
    TextureRef ui_texture(std::string_view name);

    // Every nine-slice texture the built theme uses, in build order (a path
    // may repeat with the same margins); empty before theme().
    const std::vector<SliceUse>& slices() const { return _slices; }
    // Every texture path the theme loads, icons included, without repeats.
    std::vector<std::string> texture_paths() const;

private:
    struct Content {
        int left, top, right, bottom;
    };
    std::shared_ptr<StyleBoxTexture> slice(std::string path, int margin, Content content);
    TextureRef texture(const std::string& path);
    void load_fonts();
    void add_defaults(Theme& t);
    void add_classic(Theme& t);
    void add_design_system(Theme& t);
    void add_ds_buttons(Theme& t);
    void add_ds_panels(Theme& t);
    void add_ds_controls(Theme& t);

    TextureCache& _textures;
    FontSourceLoader _load_font;
    ThemeRef _theme;
    FontRef _font;
    FontRef _font_hd;
    std::vector<SliceUse> _slices;
    std::vector<std::string> _icon_paths;
};

}  // namespace fw
