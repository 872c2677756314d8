#pragma once
// UiTokens: the one table of design values the interface is built from —
// palette, rarity colours, fonts and type scale, spacing, shape, the touch
// minimum and motion timings. Change a token here and every screen follows.
//
// The values are compile-time constants. An instance exists only to answer
// the reduced-motion question: it reads the settings store on every call, so
// flipping the switch in the settings screen takes effect on the next fade.

#include <array>
#include <cstdint>
#include <string_view>

#include "contracts/rarity.hpp"
#include "engine/core/vec2.hpp"
#include "engine/render/color.hpp"

namespace fw {

class Settings;

enum class FontFace : uint8_t { DISPLAY, BODY };

struct TypeStep {
    std::string_view name;
    int size;
    FontFace face;
};

class UiTokens {
public:
    // --- Palette ----------------------------------------------------------------
    static constexpr Color BASE = rgb_hex(0x1b1633);
    static constexpr Color BASE_DEEP = rgb_hex(0x120e24);
    static constexpr Color SURFACE = rgb_hex(0x2e2458);
    static constexpr Color SURFACE_2 = rgb_hex(0x3d3170);
    static constexpr Color SURFACE_HI = rgb_hex(0x4a3f8c);
    static constexpr Color PAPER = rgb_hex(0xf2eaf1);
    static constexpr Color PAPER_SHADE = rgb_hex(0xd49b74);
    static constexpr Color INK = rgb_hex(0xf4ecd8);
    static constexpr Color INK_DIM = rgb_hex(0xa9a3b8);
    static constexpr Color INK_DARK = rgb_hex(0x141b1b);
    static constexpr Color OUTLINE = rgb_hex(0x141b1b);
    static constexpr Color ACCENT = rgb_hex(0xffd86b);
    static constexpr Color ACCENT_SHADE = rgb_hex(0xc9952e);
    static constexpr Color PETAL = rgb_hex(0xf59a86);
    static constexpr Color PETAL_SHADE = rgb_hex(0xb8586a);
    static constexpr Color MINT = rgb_hex(0xb4e3cf);
    static constexpr Color SUCCESS = rgb_hex(0x8be37f);
    static constexpr Color SUCCESS_SHADE = rgb_hex(0x3f8f4a);
    static constexpr Color WARN = rgb_hex(0xffad5d);
    static constexpr Color WARN_SHADE = rgb_hex(0xe46d3a);
    static constexpr Color DANGER = rgb_hex(0xff7b7b);
    static constexpr Color DANGER_SHADE = rgb_hex(0xb03a48);
    static constexpr Color INFO = rgb_hex(0x7fe3ff);
    static constexpr Color GOLD = rgb_hex(0xffd86b);
    static constexpr Color GEM = rgb_hex(0x7fe3ff);
    static constexpr Color SCRIM = rgb_hex(0x120e24, 0xcc / 255.0);

    // --- Rarities -----------------------------------------------------------------
    static constexpr Color RARITY_COMMON = RARITY_COLOR_COMMON;
    static constexpr Color RARITY_UNCOMMON = RARITY_COLOR_UNCOMMON;
    static constexpr Color RARITY_RARE = RARITY_COLOR_RARE;
    static constexpr Color RARITY_EPIC = RARITY_COLOR_EPIC;
    static constexpr Color RARITY_LEGENDARY = RARITY_COLOR_LEGENDARY;
    static constexpr Color RARITY_EVOLUTION = RARITY_COLOR_EVOLUTION;
    // The rarity vocabulary of the whole game, lowest first.
    static constexpr const std::array<RarityColor, 6>& RARITY = RARITIES;
    // The colour of a rarity id; an unknown id (or "") is common.
    static constexpr Color rarity(std::string_view id) { return rarity_color(id); }
    static constexpr bool is_rarity(std::string_view id) { return fw::is_rarity(id); }

    // --- Fonts and type scale -------------------------------------------------------
    static constexpr std::string_view FONT_DISPLAY = "assets/theme/pixelify.ttf";
    static constexpr std::string_view FONT_BODY = "assets/theme/m5x7.ttf";
    static constexpr int TYPE_CAPTION = 10;
    static constexpr int TYPE_BODY = 16;
    static constexpr int TYPE_LABEL = 20;
    static constexpr int TYPE_TITLE = 30;
    static constexpr int TYPE_DISPLAY = 40;
    static constexpr int TYPE_BODY_LG = 32;
    // Which face each step of the scale is set in.
    static constexpr std::array<TypeStep, 6> TYPE_FONT{{
        {"caption", TYPE_CAPTION, FontFace::DISPLAY},
        {"body", TYPE_BODY, FontFace::BODY},
        {"label", TYPE_LABEL, FontFace::DISPLAY},
        {"title", TYPE_TITLE, FontFace::DISPLAY},
        {"display", TYPE_DISPLAY, FontFace::DISPLAY},
        {"body_lg", TYPE_BODY_LG, FontFace::BODY},
    }};
    // The face of a step name; the body face for a name not on the scale.
    static constexpr FontFace type_face(std::string_view step) {
        for (const TypeStep& s : TYPE_FONT)
            if (s.name == step) return s.face;
        return FontFace::BODY;
    }

    // --- Spacing and shape (pixels) --------------------------------------------------
    static constexpr int SPACE_0 = 0;
    static constexpr int SPACE_1 = 4;
    static constexpr int SPACE_2 = 8;
    static constexpr int SPACE_3 = 12;
    static constexpr int SPACE_4 = 16;
    static constexpr int SPACE_5 = 24;
    static constexpr int SPACE_6 = 32;
    static constexpr int SPACE_7 = 48;
    static constexpr int SPACE_8 = 64;
    static constexpr int RADIUS_NONE = 0;
    static constexpr int RADIUS_NOTCH = 2;
    static constexpr int RADIUS_ROUND = 4;
    static constexpr int BORDER_PIXEL = 2;
    static constexpr int BORDER_SLICE = 6;
    static constexpr Vec2 SHADOW_DROP{0, 2};
    static constexpr Vec2 SHADOW_TEXT{1, 1};
    static constexpr Vec2 SHADOW_LIFT{2, 2};
    // Smallest height of anything a finger must hit (and width of a text-less button).
    static constexpr int TOUCH_MIN = 44;

    // --- Motion (seconds) ------------------------------------------------------------
    static constexpr double MOTION_INSTANT = 0.0;
    static constexpr double MOTION_FAST = 0.08;
    static constexpr double MOTION_BASE = 0.15;
    static constexpr double MOTION_SLOW = 0.3;
    // A hold, not a motion: toasts stay readable for this long even when
    // motion is reduced, so it is used directly, never through dur().
    static constexpr double MOTION_TOAST = 2.4;
    static constexpr Vec2 SQUASH{1.08, 0.9};
    static constexpr double SQUASH_TIME = 0.08;

    // `settings` must outlive the tokens.
    explicit UiTokens(const Settings& settings) : _settings(settings) {}

    // The settings key "reduced_motion", read anew on every call (false when absent).
    bool reduced() const;
    // 0 under reduced motion, else `seconds`: every fade that must vanish
    // with motion switched off takes its length through here.
    double dur(double seconds) const;

private:
    const Settings& _settings;
};

}  // namespace fw
