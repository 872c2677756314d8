#pragma once
// The rarity vocabulary the whole game shares (offers, containers, loot,
// cosmetics), lowest first, with the colour each rarity is shown in.

#include <array>
#include <string_view>

#include "engine/render/color.hpp"

namespace fw {

struct RarityColor {
    std::string_view id;
    Color color;
};

inline constexpr Color RARITY_COLOR_COMMON = rgb_hex(0xc8c3d4);
inline constexpr Color RARITY_COLOR_UNCOMMON = rgb_hex(0x8be37f);
inline constexpr Color RARITY_COLOR_RARE = rgb_hex(0x7fb8ff);
inline constexpr Color RARITY_COLOR_EPIC = rgb_hex(0xc58bff);
inline constexpr Color RARITY_COLOR_LEGENDARY = rgb_hex(0xffd86b);
inline constexpr Color RARITY_COLOR_EVOLUTION = rgb_hex(0xff9df5);

inline constexpr std::array<RarityColor, 6> RARITIES{{
    {"common", RARITY_COLOR_COMMON},
    {"uncommon", RARITY_COLOR_UNCOMMON},
    {"rare", RARITY_COLOR_RARE},
    {"epic", RARITY_COLOR_EPIC},
    {"legendary", RARITY_COLOR_LEGENDARY},
    {"evolution", RARITY_COLOR_EVOLUTION},
}};

// The rarity's colour; any id that is not a rarity (or "") gives the common colour.
constexpr Color rarity_color(std::string_view id) {
    for (const RarityColor& r : RARITIES)
        if (r.id == id) return r.color;
    return RARITY_COLOR_COMMON;
}

constexpr bool is_rarity(std::string_view id) {
    for (const RarityColor& r : RARITIES)
        if (r.id == id) return true;
    return false;
}

}  // namespace fw
