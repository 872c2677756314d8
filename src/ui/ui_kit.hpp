#pragma once
// UiKit: the widget factories every screen and overlay builds with. Each
// factory makes one ready-styled widget (sometimes with children) on the
// shared theme's variations, sizes and colours, wires the optional callback
// and hands the widget to the caller, who owns it and adds it to a layout.
// `toast` and `modal` are the exceptions: they place themselves into a host
// node, which owns them, and return a borrow.
//
// Two families: the classic factories most menu screens use (`label`,
// `button`, `panel`, `bar`, ...) and the design-system ones (`btn`, `card`,
// `tab_bar`, `list_row`, ...), which keep every finger target at least
// TOUCH_MIN high and give buttons press feedback.
//
// Texts are handed to the widgets as written; labels and buttons show them
// translated when they are keys of the translation table of their context.
// An empty callback means none.
//
// Lifetimes: `events` and `tokens` must outlive every widget made here
// (buttons request their sounds through the bus; squash and the fades ask
// the tokens about reduced motion at the moment they run).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/color.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/tab_bar.hpp"
#include "engine/ui/widgets.hpp"
#include "ui/ui_theme.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

class Events;
class Translations;

// A list row whose optional hit button covers the whole frame, margins
// included, so a press anywhere on the row counts.
class ListRow : public PanelContainer {
public:
    explicit ListRow(std::string name = "ListRow") : PanelContainer(std::move(name)) {}
    // The frameless button over the row; null for a row without a callback.
    Button* hit = nullptr;

protected:
    void _sort_children() override;
};

class UiKit {
public:
    static constexpr double TOAST_MARGIN = UiTokens::SPACE_6;
    static constexpr double MODAL_MIN_WIDTH = 320.0;
    static constexpr double TOOLTIP_MIN_WIDTH = 120.0;
    static constexpr double SCROLL_DEADZONE = 10.0;
    static constexpr Vec2 STORE_TILE_MIN{112.0, 140.0};

    // Builds the theme (and so its fonts) at once: the factories need both.
    UiKit(UiTheme& ui, Events& events, const UiTokens& tokens, const Translations* translations = nullptr);

    UiTheme& ui() const { return _ui; }
    const ThemeRef& theme() const { return _ui.theme(); }
    bool reduced() const { return _tokens.reduced(); }

    // --- Classic factories ------------------------------------------------------------
    // A single-line label; `hd` sets it in the display font.
    std::unique_ptr<Label> label(std::string text, int size = 16, const Color& color = UiTheme::TEXT,
                                 HAlign align = HAlign::LEFT, bool hd = false) const;
    // A label that wraps at words (breaking long ones) and takes the width it is given.
    std::unique_ptr<Label> wrap(std::string text, int size = 16, const Color& color = UiTheme::DIM,
                                HAlign align = HAlign::LEFT) const;
    // Takes the focus by key and pad, so every screen can be played without
    // a pointer (an in-run control that must leave the arrows to the hero
    // turns it off). With `cb`: a press calls it, then requests "ui_click";
    // the pointer entering requests "ui_hover". Silent without.
    std::unique_ptr<Button> button(std::string text, std::function<void()> cb = {}, std::string variant = {},
                                   Vec2 min_size = {0.0, 36.0}) const;
    std::unique_ptr<PanelContainer> panel(std::string variant = {}) const;
    std::unique_ptr<VBoxContainer> vbox(int sep = 6) const;
    std::unique_ptr<HBoxContainer> hbox(int sep = 6) const;
    std::unique_ptr<GridContainer> grid(int cols, int sep = 6) const;
    // Expands both ways, invisible to the pointer.
    std::unique_ptr<Control> spacer() const;
    // Expands both ways; one axis only; a touch must move 10 px before it scrolls.
    std::unique_ptr<ScrollContainer> scroll(bool horizontal = false) const;
    // A solid rectangle; a letter is drawn white and centred at 0.6 x its height.
    std::unique_ptr<ColorRect> swatch(const Color& c, Vec2 size = {32.0, 32.0}, std::string letter = {}) const;
    // 0 .. max_v without percentage text, filled flat in `color`.
    std::unique_ptr<ProgressBar> bar(double value, double max_v, const Color& color = UiTheme::GOOD,
                                     Vec2 size = {120.0, 14.0}) const;

    // --- Design-system factories ----------------------------------------------------
    std::unique_ptr<Label> heading(std::string text, int size = UiTokens::TYPE_TITLE,
                                   const Color& color = UiTokens::INK) const;
    // Press feedback: on button-down the button is squashed around its centre
    // and springs back, unless motion is reduced or it is outside the tree.
    std::unique_ptr<Button> squash(std::unique_ptr<Button> b) const;
    // `kind` is a key of BTN_KINDS ("primary" for any other); at least
    // TOUCH_MIN high, and TOUCH_MIN wide without text.
    std::unique_ptr<Button> btn(std::string text, std::function<void()> cb = {}, std::string_view kind = "primary",
                                TextureRef icon = nullptr) const;
    std::unique_ptr<Button> icon_btn(TextureRef icon, std::function<void()> cb = {}, std::string tip = {}) const;
    std::unique_ptr<PanelContainer> ds_panel(std::string variant = "DsPanel") const;
    // The rarity frame for one of RARITIES, else "DsCard".
    std::unique_ptr<PanelContainer> card(std::string_view rarity = {}) const;
    // `current` is clamped into the tabs; `cb` hears changes with the new index.
    std::unique_ptr<TabBar> tab_bar(const std::vector<std::string>& tabs, std::function<void(int)> cb = {},
                                    int current = 0) const;
    std::unique_ptr<CheckButton> toggle(std::string text, bool on = false, std::function<void(bool)> cb = {}) const;
    std::unique_ptr<HSlider> slider(double value, double min_v = 0.0, double max_v = 1.0, double step = 0.05,
                                    std::function<void(double)> cb = {}) const;
    std::unique_ptr<ProgressBar> progress(double value, double max_v, const Color& color = UiTokens::SUCCESS,
                                          Vec2 size = {160.0, 16.0}, bool show_text = false) const;
    // A tinted pill holding a caption in the display font.
    std::unique_ptr<PanelContainer> badge(std::string text, const Color& color = UiTokens::ACCENT,
                                          const Color& text_color = UiTokens::INK_DARK) const;
    // An icon and an amount ("Amount"); gems when `kind` is "gem", else gold.
    std::unique_ptr<PanelContainer> currency_chip(std::string_view kind, double amount,
                                                  TextureRef icon = nullptr) const;
    // A square frame holding the image "Face".
    std::unique_ptr<PanelContainer> avatar(TextureRef tex, std::string_view rarity = {}, int size = 48) const;
    std::unique_ptr<PanelContainer> rarity_card(std::string_view rarity, std::string title = {}, std::string body = {},
                                                TextureRef icon = nullptr) const;
    std::unique_ptr<PanelContainer> tooltip(std::string text) const;

    // A notice at the bottom centre of `host` that stays MOTION_TOAST seconds,
    // fades out and frees itself. Kinds: "info", "success", "warn", "danger".
    PanelContainer* toast(Node& host, std::string text, std::string_view kind = "info") const;
    // A dialog over the whole of `host` that swallows the pointer: a scrim and
    // a centred panel with the title, the body and the buttons (right-aligned).
    // Any of the buttons closes it after running its own callback. Returns
    // the dialog's root; without buttons it stays until the caller frees it.
    Control* modal(Node& host, std::string title, std::unique_ptr<Control> body = nullptr,
                   std::vector<std::unique_ptr<Button>> buttons = {}) const;
    // A row for lists, at least TOUCH_MIN high; with `cb` a press anywhere on
    // it calls `cb`.
    std::unique_ptr<ListRow> list_row(std::string title, std::string subtitle = {},
                                      std::unique_ptr<Control> right = nullptr, std::function<void()> cb = {},
                                      bool selected = false, TextureRef icon = nullptr) const;
    // An item for gems (or gold) with its price on the "Buy" button.
    std::unique_ptr<PanelContainer> store_tile(std::string title, TextureRef icon, double price,
                                               std::string_view currency = "gem", std::string_view rarity = "common",
                                               std::function<void()> cb = {}, std::string tag = {}) const;

    // The colour of a toast kind ("error" is not one: it reads as "info").
    static Color toast_color(std::string_view kind);

private:
    // A copy of a design-system frame tinted by `tint`.
    StyleBoxRef tinted(std::string_view name, int margin, int content, const Color& tint) const;
    std::string tr_or(std::string_view key, std::string_view fallback) const;
    // Runs `fn` now when `node` is in the tree, else once it enters one.
    static void when_in_tree(Node& node, std::function<void()> fn);

    UiTheme& _ui;
    Events& _events;
    const UiTokens& _tokens;
    const Translations* _translations;
};

}  // namespace fw
