#pragma once
// RunArt: the run's sprites and the rules that size and animate them.
//
// - enemy and boss sheets (four columns of square frames: row 0 idle, row 1
//   walk), their frame and drawn-size rules and the boss phase tint;
// - the enemy body radius by tier: game logic, the world's collision radius
//   comes from it, so it is a pure function;
// - hero direction sheets ("<base>_dirs.png": columns down, up, left, right,
//   rows 0..3 walk, optional row 4 the alternate idle frame) and their frame;
// - projectile styles from a weapon's kind, id and params;
// - sprite-sheet effects drawn by progress;
// - generated four-frame strips of twenty shapes, outlined in OUTLINE;
// - the soft ground shadow and the pickup strips.
//
// Everything loaded or generated is cached for the life of the instance
// (a missing sheet is cached as none). Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "art/art_lib.hpp"
#include "engine/core/vec2.hpp"
#include "engine/render/color.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/image.hpp"
#include "engine/render/transform2d.hpp"

namespace fw {

class Perf;
class WeaponDef;

// What a weapon's shots look like. Empty texts and an unset trail are keys
// the style lacks; the weapon defaults them (orb, white, explosion, cut, off).
struct ProjStyle {
    std::string shape;
    std::string impact;
    std::string blast;
    std::string melee;
    std::optional<bool> trail;

    // The keys `over` has replace these.
    void overlay(const ProjStyle& over);
    bool operator==(const ProjStyle&) const = default;
};

struct FxSheetInfo {
    const char* key;
    const char* file;
    int frames;
};

class RunArt {
public:
    static constexpr double BODY = 1.75;
    static constexpr double BODY_ELITE = 1.25;
    static constexpr double BODY_MINIBOSS = 2.0;
    static constexpr double BODY_BOSS = 2.25;
    static constexpr Color OUTLINE{0.16, 0.1, 0.2};
    static constexpr Color SHADOW_COLOR{0.08, 0.04, 0.12};

    // The shapes strip() draws, in the order the contact sheet shows them.
    static const std::vector<std::string>& shapes();
    // Enemy id / boss id to sheet name; "" when the id keeps its own name.
    static std::string_view enemy_sheet_name(std::string_view enemy_id);
    static std::string_view boss_sheet_name(std::string_view boss_id);
    static const std::vector<std::string>& enemy_keys();
    static const std::vector<std::string>& boss_keys();
    static const std::vector<FxSheetInfo>& fx_sheets();
    // The FX row of a key, else spark's.
    static const FxSheetInfo& fx_info(std::string_view key);
    static bool is_fx_key(std::string_view key);

    // perf may be null (shadows always on); it is read at every draw_shadow.
    explicit RunArt(ArtLib& art, const Perf* perf = nullptr);

    // --- Enemies --------------------------------------------------------------
    TextureRef enemy_sheet(std::string_view sprite_id);
    static double body_radius(double radius, int flags);
    static int tier_flags(std::string_view tier);
    static double enemy_px(const Texture* sheet, double body_radius);
    static Rect2 enemy_rect(const Texture& sheet, bool moving, double clock);
    static Color phase_tint(int phase);

    // --- Heroes ---------------------------------------------------------------
    TextureRef hero_sheet(const TextureRef& base);
    TextureRef hero_sheet_id(std::string_view sprite_id);
    static Rect2 hero_rect(const Texture& sheet, Vec2 facing, bool moving, double clock);

    // --- Shots and effects ----------------------------------------------------
    static ProjStyle proj_style(const WeaponDef& weapon);
    TextureRef fx(std::string_view key);
    void draw_fx(DrawList& target, std::string_view key, Vec2 position, double k, double size, double rotation = 0.0,
                 const Color& color = Color::WHITE);

    // --- Strips, shadow, pickups ----------------------------------------------
    // The four-frame strip of a shape (16 px frames by default); a shape
    // without a rule gives a transparent strip.
    TextureRef strip(std::string_view shape, const Color& color, int px = 16);
    static void draw_strip(DrawList& target, const TextureRef& strip, int frame, Vec2 position, double size,
                           double rotation = 0.0, const Color& color = Color::WHITE);
    TextureRef shadow();
    void draw_shadow(DrawList& target, Vec2 feet, double width);
    TextureRef pickup(std::string_view kind, double amount, const Color& color);
    TextureRef sparkle();

    // The pixels behind strip() and shadow(), for tools and tests.
    static Image make_strip(std::string_view shape, const Color& color, int px);
    static Image make_shadow();

private:
    TextureRef _load_cached(std::unordered_map<std::string, TextureRef>& cache, const std::string& key,
                            const std::string& path);

    ArtLib& _art;
    const Perf* _perf;
    std::unordered_map<std::string, TextureRef> _sheets;
    std::unordered_map<std::string, TextureRef> _hero_sheets;
    std::unordered_map<std::string, TextureRef> _fx;
    std::unordered_map<std::string, TextureRef> _strips;
    std::unordered_map<std::string, TextureRef> _pickups;
    TextureRef _shadow;
    TextureRef _sparkle;
};

}  // namespace fw
