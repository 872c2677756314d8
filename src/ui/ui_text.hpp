#pragma once
// The short texts the interface shows — names with a fallback when a
// translation is missing, amounts, times, rewards — plus rarity colours and
// the screen margins kept clear of notches and system bars.
//
// Everything here is stateless. The translated operations live on UiText,
// which borrows the translation table; the rest are free functions.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"
#include "engine/render/color.hpp"
#include "engine/render/transform2d.hpp"
#include "engine/text/text_format.hpp"

namespace fw {

class Def;
class Translations;

// A reward record {type = "gold", amount = 1, id}: "250 gold", "12 BP XP",
// "Golden Bell x3".
std::string reward_text(const Var& reward);

// The colour written in `hex` (with or without '#'), or fallback.
Color color_of(std::string_view hex, const Color& fallback = Color::WHITE);
// The id with its first letter in capitals ("legendary" -> "Legendary").
std::string capitalized_first(std::string_view id);

// The platform name of the display facts is "Web".
bool is_web(std::string_view platform);

// What the platform layer knows about the screen, handed in by the caller so
// that the game side never asks SDL itself.
struct DisplayFacts {
    std::string platform;  // "Windows", "macOS", "Linux", "Web", "Android", "iOS", ...
    Vec2 window_size;
    Rect2 safe_area;  // in display pixels; on phones the window covers the display
    Vec2 screen_size;
};

struct SafeMargins {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    bool operator==(const SafeMargins&) const = default;
};

// The margins, in the viewport's own pixels, that the interface keeps clear.
// Desktop and web platforms, and a display that reports no width, give none.
// One horizontal factor (viewport width / window width) scales all four.
SafeMargins safe_margins(const DisplayFacts& display, double viewport_visible_width);

class UiText {
public:
    // `translations` must outlive this object.
    explicit UiText(const Translations& translations) : _translations(translations) {}

    // fallback for an empty key or a key without a translation.
    std::string tr_or(std::string_view key, std::string_view fallback) const;
    // The record's translated name; fallback (or its id in capitalised words)
    // when the name key has no translation; fallback when there is no record.
    std::string def_name(const Def* d, std::string_view fallback = {}) const;
    // The record's translated description, fallback without one; "" without a record.
    std::string def_desc(const Def* d, std::string_view fallback = {}) const;

private:
    const Translations& _translations;
};

}  // namespace fw
