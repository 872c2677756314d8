#pragma once
// Theme: the look of interface controls as a table of items keyed by
// (kind, name, type). A type is a control class ("Button", "Label",
// "PanelContainer") or a named variation of one ("GreenButton" based on
// "Button"); a variation answers every item it does not set from its base
// type, and bases may chain.
//
// Controls look items up through their own overrides, then the themes of
// their ancestors (nearest first), then the interface context's default
// theme, then the fallbacks of the nearest theme (default font and size).
// Themes are shared (ThemeRef) and may be edited while in use: every edit of
// a shared theme bumps `edits()`, and controls drop their cached lookups and
// lay out again before the next frame when it moved.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/color.hpp"
#include "engine/render/font.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/style_box.hpp"

namespace fw {

using FontRef = std::shared_ptr<const Font>;

enum class ThemeKind : uint8_t { COLOR, CONSTANT, FONT, FONT_SIZE, STYLEBOX, ICON };

class Theme {
public:
    static constexpr int FALLBACK_FONT_SIZE = 16;

    Theme() = default;
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;

    // --- Items ------------------------------------------------------------------
    void set_color(std::string_view name, std::string_view type, const Color& c);
    void set_constant(std::string_view name, std::string_view type, int value);
    void set_font(std::string_view name, std::string_view type, FontRef font);
    void set_font_size(std::string_view name, std::string_view type, int size);
    void set_stylebox(std::string_view name, std::string_view type, StyleBoxRef box);
    void set_icon(std::string_view name, std::string_view type, TextureRef icon);
    // Removes one item; false when it was not set.
    bool clear_item(ThemeKind kind, std::string_view name, std::string_view type);

    // The item set for exactly this type (no variation walk); empty when unset.
    std::optional<Color> color(std::string_view name, std::string_view type) const;
    std::optional<int> constant(std::string_view name, std::string_view type) const;
    FontRef font(std::string_view name, std::string_view type) const;
    std::optional<int> font_size(std::string_view name, std::string_view type) const;
    StyleBoxRef stylebox(std::string_view name, std::string_view type) const;
    TextureRef icon(std::string_view name, std::string_view type) const;
    bool has_item(ThemeKind kind, std::string_view name, std::string_view type) const;

    // Every item set, sorted by kind, then type, then name (for copying or
    // writing a theme out).
    struct ItemKey {
        ThemeKind kind;
        std::string name;
        std::string type;
    };
    std::vector<ItemKey> item_keys() const;

    // --- Variations ---------------------------------------------------------------
    // Declares `variation` as a variation of `base`. A base of "" removes it.
    // A declaration that would make a cycle is refused (false).
    bool set_type_variation(std::string_view variation, std::string_view base);
    // The base of a variation, "" for a plain type.
    std::string type_variation_base(std::string_view variation) const;
    // The type followed by its bases, nearest first.
    std::vector<std::string> type_chain(std::string_view type) const;
    // Every declared variation with its base, sorted by variation.
    std::vector<std::pair<std::string, std::string>> type_variations() const;

    // --- Defaults ---------------------------------------------------------------
    // Used when no type in the chain has the font or size; null / 0 = unset.
    const FontRef& default_font() const { return _default_font; }
    void set_default_font(FontRef font) {
        _default_font = std::move(font);
        bump();
    }
    int default_font_size() const { return _default_font_size; }
    void set_default_font_size(int size) {
        _default_font_size = size > 0 ? size : 0;
        bump();
    }

    // Bumped by every change, so controls can tell a cached lookup is stale.
    uint64_t version() const { return _version; }
    // Bumped by every change of any theme that is not kept local.
    static uint64_t edits();
    // A control's own overrides: their edits reach only that control's
    // subtree, which it tells itself, so they leave `edits()` alone.
    void keep_edits_local() { _local = true; }

private:
    struct Item {
        Color color;
        int number = 0;
        FontRef font;
        StyleBoxRef box;
        TextureRef icon;
    };
    static std::string key(ThemeKind kind, std::string_view name, std::string_view type);
    const Item* find(ThemeKind kind, std::string_view name, std::string_view type) const;
    void put(ThemeKind kind, std::string_view name, std::string_view type, Item item);
    void bump();

    std::unordered_map<std::string, Item> _items;
    std::unordered_map<std::string, std::string> _variations;
    FontRef _default_font;
    int _default_font_size = 0;
    uint64_t _version = 0;
    bool _local = false;
};

using ThemeRef = std::shared_ptr<Theme>;

}  // namespace fw
