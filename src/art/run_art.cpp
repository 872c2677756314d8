/*
 * Turns the ids, tiers, clocks and weapon definitions of a run into textures, source rectangles
 * and draw calls. Constant tables map ids to sheet names and styles, and static rules pick the
 * frame, size and tint without touching any instance. The instance methods load or generate
 * textures through per-purpose caches, so the first request for a key does the work and later ones
 * only look it up. The draw methods combine both halves: they take a cached texture, choose a
 * frame from it and append a rectangle to the caller's DrawList.
 */
#include "art/run_art.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <utility>

#include "contracts/defs.hpp"
#include "engine/log/log.hpp"
#include "perf/perf.hpp"

namespace fw {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Keyed by the id without its "enemy_" prefix. Keep the array size equal to the number of rows: a
// larger size compiles, but leaves empty pairs that enemy_keys() would return as blank ids.
constexpr std::array<Pair, 29> ENEMY{{
    {"berrybomb", "na_slime3"},      {"bubblin", "na_axolot_blue"}, {"cakewarden", "teacup_knight"},
    {"capcrawler", "na_mushroom"},   {"caramelblob", "jamjar"},     {"chillcaster", "frostbite"},
    {"crabble", "na_mollusc"},       {"driftjelly", "na_octopus2"}, {"lollisprite", "nightmare_wisp"},
    {"tidehulk", "na_kappa_green"},  {"fluffkin", "na_mouse"},      {"frostmoth", "na_butterfly_blue"},
    {"glowmoth", "dustmoth"},        {"grumbull", "na_beast"},      {"gumdrop", "candy_gremlin"},
    {"hollowlord", "lantern_ghoul"}, {"icicling", "na_spirit2"},    {"inkpuff", "inkblot"},
    {"marshbomb", "pillowgolem"},    {"yetifluff", "na_panda"},     {"mudblob", "mudpuddle"},
    {"puffbat", "bramble_bat"},      {"shellsnap", "na_mollusc2"},  {"shroomtank", "gloomcap"},
    {"snowgrump", "na_bear"},        {"spitcap", "na_mushroom2"},   {"sporeling", "na_larva"},
    {"sprinklet", "buttonbug"},      {"thistler", "thornball"},
}};

// Searched only after ENEMY has no row for the id, so an id present in both tables would get its
// ENEMY sheet.
constexpr std::array<Pair, 10> BOSS{{
    {"snowhowler", "na_tengu_blue"},
    {"hollow_oracle", "na_demon_cyclop"},
    {"nightmare_moth", "mb_moth_queen"},
    {"leviathan_bloom", "na_squid_red"},
    {"brambleking", "na_giant_bamboo"},
    {"clawdad", "na_giant_frog2"},
    {"frostwyrm", "na_giant_slime2"},
    {"capmother", "na_giant_slime"},
    {"sprinklebeast", "na_giant_racoon_gold"},
    {"grand_grumble", "mb_dustking"},
}};

// The first row is the fallback of fx_info(), so the list must not be empty and its order matters.
// The frame count divides the sheet width in draw_fx(); a wrong count cuts every frame in the
// wrong place.
const std::vector<FxSheetInfo> FX = {
    {"spark", "fx_circle_sprite_sheet_spark", 6},
    {"spark2", "fx_circle_sprite_sheet_spark2", 5},
    {"white", "fx_circle_sprite_sheet_white", 4},
    {"orange", "fx_circle_sprite_sheet_orange", 4},
    {"spirit", "fx_spirit_sprite_sheet", 5},
    {"spirit_blue", "fx_spirit_sprite_sheet_blue", 5},
    {"claw", "fx_claw_sprite_sheet", 4},
    {"cut", "fx_cut_sprite_sheet", 4},
    {"ice", "fx_ice_sprite_sheet", 10},
    {"flake", "fx_ice_sprite_sheet_flake", 9},
    {"thunder", "fx_thunder_sprite_sheet", 5},
    {"explosion", "fx_explosion_sprite_sheet", 9},
    {"slash", "fx_slash_sprite_sheet_slash01", 5},
};

// The default arguments let a table row stop at its last meaningful field; {} in the middle of a
// row marks a field as absent.
ProjStyle style(std::string shape, std::string impact, std::string blast = {}, std::string melee = {},
                std::optional<bool> trail = std::nullopt) {
    return {std::move(shape), std::move(impact), std::move(blast), std::move(melee), trail};
}

// The first row doubles as the style of an unknown kind. Each row names a shape and an impact, and
// overlay() cannot blank them, so proj_style() returns both filled in.
const std::vector<std::pair<std::string_view, ProjStyle>>& kind_styles() {
    static const std::vector<std::pair<std::string_view, ProjStyle>> rows = {
        {"projectile", style("dart", "white", {}, {}, true)},
        {"boomerang", style("acorn", "spark")},
        {"orbit", style("orb", "spark2")},
        {"aura", style("sparkle", "white")},
        {"area", style("star", "spark", "explosion")},
        {"lob", style("orb", "spark", "explosion")},
        {"beam", style("orb", "spark2")},
        {"melee", style("fang", "white", {}, "cut")},
        {"summon", style("cog", "white")},
        {"chain", style("orb", "thunder")},
        {"trail", style("spore", "white")},
    };
    return rows;
}

// Overrides laid on top of the kind's row, where blank fields keep what the kind gave. For a
// weapon of kind "melee", the "thornwhip" row changes the melee sheet from "cut" to "slash" and
// leaves shape "fang" and impact "white".
const std::vector<std::pair<std::string_view, ProjStyle>>& weapon_styles() {
    static const std::vector<std::pair<std::string_view, ProjStyle>> rows = {
        {"acornrang", style("acorn", {})},
        {"bubble", style("bubble", {}, {}, {}, false)},
        {"cog_legion", style("cog", {})},
        {"cogbot", style("cog", {})},
        {"comet_bow", style("star", "orange")},
        {"dewbow", style("dart", {})},
        {"fireflies", style("orb", {})},
        {"frostbell", style("shard", "flake")},
        {"glimmer_trail", style("star", {})},
        {"leafblade", style("leaf", {})},
        {"meteor_garden", style("flame", "orange")},
        {"tidal_orb", style("bubble", "white")},
        {"moonbeam", style({}, "spark")},
        {"petalstorm", style("petal", {})},
        {"quill", style("thorn", {})},
        {"royal_stingers", style("dart", "spark2")},
        {"shadow_fangs", style({}, {}, {}, "claw")},
        {"slimetrail", style("spore", {})},
        {"sparkchain", style({}, "thunder")},
        {"starfall", style("star", {})},
        {"stinger", style("dart", {})},
        {"thornstorm", style("thorn", {})},
        {"thornwhip", style({}, {}, {}, "slash")},
        {"twinclaw", style({}, {}, {}, "claw")},
    };
    return rows;
}

// One fixed look per pickup kind; px is the side of a strip frame, not the size drawn on screen.
struct PickupRow {
    std::string_view kind;
    std::string_view shape;
    Color color;
    int px;
};

constexpr std::array<PickupRow, 4> PICKUP{{
    {"seed", "seed", {0.9, 0.78, 0.4}, 10},
    {"gold", "coin", {1.0, 0.82, 0.2}, 10},
    {"heal", "heart", {1.0, 0.35, 0.45}, 11},
    {"magnet", "magnet", {0.95, 0.3, 0.3}, 12},
}};

// Indexed by the tier that pickup() derives from the amount, so the number of rows must match the
// tiers chosen there.
constexpr std::array<std::pair<Color, int>, 3> XP_TIERS{{
    {{0.45, 0.85, 1.0}, 8},
    {{0.5, 1.0, 0.55}, 10},
    {{1.0, 0.5, 0.9}, 12},
}};

// An empty result means "no row", which callers test before falling back. The returned view points
// into the table's string literals, so it stays valid after the key is gone.
std::string_view lookup(std::span<const Pair> rows, std::string_view key) {
    for (const auto& [k, v] : rows)
        if (k == key) return v;
    return {};
}

// Removes the prefix at most once and returns a view into the caller's text, so that text must
// outlive the result.
std::string_view strip_prefix(std::string_view s, std::string_view prefix) {
    return s.starts_with(prefix) ? s.substr(prefix.size()) : s;
}

// The % operator keeps the sign of n, so the second step lifts negative results into 0..m-1: for n
// = -1 and m = 4, -1 + 4 = 3. m must be positive.
int wrap(int64_t n, int m) {
    return static_cast<int>(((n % m) + m) % m);
}

// A bare cast would round towards zero and give frame 0 for both -0.5 and 0.5, holding that frame
// twice as long around zero. The value must fit an int.
int floor_int(double v) {
    return static_cast<int>(std::floor(v));
}

}  // namespace

// Empty text means "not given", so an overlay can replace a text but never clear it.
void ProjStyle::overlay(const ProjStyle& over) {
    if (!over.shape.empty()) shape = over.shape;
    if (!over.impact.empty()) impact = over.impact;
    if (!over.blast.empty()) blast = over.blast;
    if (!over.melee.empty()) melee = over.melee;
    // Tests whether a value is present, not whether it is true, so an explicit false still
    // switches off a trail set by a lower layer.
    if (over.trail) trail = over.trail;
}

const std::vector<std::string>& RunArt::shapes() {
    static const std::vector<std::string> list = {"orb",    "spore", "dart",  "thorn",  "leaf",  "petal", "star",
                                                  "bubble", "cog",   "acorn", "shard",  "flame", "fang",  "sparkle",
                                                  "gem",    "coin",  "heart", "magnet", "seed",  "chest"};
    return list;
}

std::string_view RunArt::enemy_sheet_name(std::string_view id) {
    return lookup(ENEMY, id);
}
std::string_view RunArt::boss_sheet_name(std::string_view id) {
    return lookup(BOSS, id);
}

// Built once, on the first call, in table order; the reference stays valid for the rest of the
// program.
const std::vector<std::string>& RunArt::enemy_keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const auto& [id, sheet] : ENEMY) k.emplace_back(id);
        return k;
    }();
    return keys;
}

const std::vector<std::string>& RunArt::boss_keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const auto& [id, sheet] : BOSS) k.emplace_back(id);
        return k;
    }();
    return keys;
}

const std::vector<FxSheetInfo>& RunArt::fx_sheets() {
    return FX;
}

bool RunArt::is_fx_key(std::string_view key) {
    return std::any_of(FX.begin(), FX.end(), [&](const FxSheetInfo& f) { return key == f.key; });
}

const FxSheetInfo& RunArt::fx_info(std::string_view key) {
    for (const FxSheetInfo& f : FX)
        if (key == f.key) return f;
    return FX.front();
}

RunArt::RunArt(ArtLib& art, const Perf* perf) : _art(art), _perf(perf) {}

// Tests for the key rather than for a usable texture, so a failed load is not tried again on every
// frame.
TextureRef RunArt::_load_cached(std::unordered_map<std::string, TextureRef>& cache, const std::string& key,
                                const std::string& path) {
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    TextureRef t = _art.load_texture(path);
    cache.emplace(key, t);
    return t;
}

// Tries the mapped name in the enemies folder, then in the bosses folder, then the art entry's own
// "sheet". For example "enemy_gumdrop" becomes "gumdrop", then "candy_gremlin", then
// assets/enemies/candy_gremlin_sheet.png. The cache key is the id as passed, so "gumdrop" and
// "enemy_gumdrop" hold separate entries.
TextureRef RunArt::enemy_sheet(std::string_view sprite_id) {
    const std::string id(sprite_id);
    if (auto it = _sheets.find(id); it != _sheets.end()) return it->second;
    // The order matters: "enemy_boss_x" is reduced to "x", but "boss_enemy_x" only to "enemy_x".
    const std::string_view key = strip_prefix(strip_prefix(sprite_id, "enemy_"), "boss_");
    std::string_view name = enemy_sheet_name(key);
    if (name.empty()) name = boss_sheet_name(key);
    if (name.empty()) name = key;
    const std::string n(name);
    TextureRef t = _art.load_texture("assets/enemies/" + n + "_sheet.png");
    if (!t) t = _art.load_texture("assets/bosses/" + n + "_sheet.png");
    if (!t) {
        // The entry is looked up by the full id, prefix included, unlike the table and file names
        // above.
        const ArtEntry& e = _art.entry(sprite_id);
        if (auto f = e.find("sheet"); f != e.end()) t = _art.load_entry_texture(id, f->second);
    }
    _sheets.emplace(id, t);
    return t;
}

// Bits are tested from the highest rank down, so flags 5 (boss and elite) count as a boss. Each
// tier has its own cap: with r = 10 a plain enemy gets 17.5 cut to 16, an elite 21.875 cut to
// 21.3, a miniboss 20 and a boss 22.5. Changing a factor or cap changes collisions, not just
// looks.
double RunArt::body_radius(double r, int flags) {
    if (flags & 1) return std::min(BODY_BOSS * r, 48.0);
    if (flags & 2) return std::min(BODY_MINIBOSS * r, 32.0);
    if (flags & 4) return std::min(BODY * BODY_ELITE * r, 21.3);
    return std::min(BODY * r, 16.0);
}

// Returns the bits body_radius() tests; an unknown tier counts as a plain enemy.
int RunArt::tier_flags(std::string_view tier) {
    if (tier == "boss") return 1;
    if (tier == "miniboss") return 2;
    if (tier == "elite") return 4;
    return 0;
}

// Rounds the wanted size up to a multiple of half a sheet frame, or of 16 px if that is larger, so
// sprites scale in coarse steps. With a 64 px wide sheet and radius 10, raw is 30 and the result
// 32.
double RunArt::enemy_px(const Texture* sheet, double radius) {
    const double raw = std::max(18.0, 3.0 * radius);
    if (!sheet) return raw;
    const double step = std::max(sheet->width() / 8.0, 16.0);
    // The 0.05 forgives a slight overshoot: at step 16, a raw size of 48.6 gives 3.0375 - 0.05 and
    // stays at 48 instead of jumping to 64.
    return step * std::ceil(raw / step - 0.05);
}

// The frame side is a quarter of the sheet width. A walking clock of 0.7 gives floor(5.6) = 5,
// which wraps to column 1.
Rect2 RunArt::enemy_rect(const Texture& sheet, bool moving, double clock) {
    const double c = sheet.width() / 4.0;
    const int column = wrap(floor_int(clock * (moving ? 8.0 : 5.0)), 4);
    const int row = moving ? 1 : 0;
    return {column * c, row * c, c, c};
}

// Phases outside 0..3 take the nearest end of the table, so the index is always in range.
Color RunArt::phase_tint(int phase) {
    static constexpr std::array<Color, 4> TINTS{{Color::WHITE, {1.12, 1.0, 0.85}, {1.3, 0.85, 0.8}, {1.4, 0.7, 0.95}}};
    return TINTS[static_cast<size_t>(std::clamp(phase, 0, 3))];
}

// Only a texture that came from a file has a neighbour to look for: "a/fox.png" leads to
// "a/fox_dirs.png".
TextureRef RunArt::hero_sheet(const TextureRef& base) {
    if (!base || base->is_generated() || base->path().empty()) return nullptr;
    const std::filesystem::path p(base->path());
    // generic_string() writes forward slashes on every platform, so this path can match the key
    // hero_sheet_id() builds for the same file in the shared cache.
    std::string path = (p.parent_path() / (p.stem().string() + "_dirs.png")).generic_string();
    return _load_cached(_hero_sheets, path, path);
}

TextureRef RunArt::hero_sheet_id(std::string_view sprite_id) {
    const std::string_view name = strip_prefix(strip_prefix(sprite_id, "hero_"), "critters/");
    const std::string path = "assets/heroes/critters/" + std::string(name) + "_dirs.png";
    return _load_cached(_hero_sheets, path, path);
}

// The sideways columns need a strictly larger x, so exact diagonals show the up or down column,
// and a zero facing shows down.
Rect2 RunArt::hero_rect(const Texture& sheet, Vec2 facing, bool moving, double clock) {
    const double c = sheet.width() / 4.0;
    int column = 0;
    if (std::abs(facing.x) > std::abs(facing.y))
        column = facing.x > 0 ? 3 : 2;
    else if (facing.y < 0)
        column = 1;
    // Standing still alternates rows 0 and 4, each for 0.4 clock units. The height check keeps a
    // sheet with only four rows on row 0, since row 4 would lie outside it.
    int row = 0;
    if (moving)
        row = wrap(floor_int(clock * 8.0), 4);
    else if (wrap(floor_int(clock * 2.5), 2) == 1 && sheet.height() >= 5 * c)
        row = 4;
    return {column * c, row * c, c, c};
}

// Layers three sources, each overriding the one before: the weapon's kind, its id, then its "fx"
// parameter.
ProjStyle RunArt::proj_style(const WeaponDef& weapon) {
    ProjStyle out = kind_styles().front().second;
    for (const auto& [kind, s] : kind_styles())
        if (kind == weapon.kind) out = s;
    for (const auto& [id, s] : weapon_styles())
        if (id == weapon.id) out.overlay(s);
    // The parameter is either a dictionary of style keys or a single name. A single name is
    // checked against the effect sheets first: "ice" sets the impact, while "flame" is no sheet
    // and sets the shape. An effect key equal to a shape name would therefore hide that shape.
    const Var& fx = weapon.params.get("fx");
    if (fx.is_dict()) {
        ProjStyle over;
        over.shape = fx.get("shape").as_string();
        over.impact = fx.get("impact").as_string();
        over.blast = fx.get("blast").as_string();
        over.melee = fx.get("melee").as_string();
        // Leaves the trail unset unless a real bool is given, so the lower layers keep their say.
        if (fx.get("trail").is_bool()) over.trail = fx.get("trail").as_bool();
        out.overlay(over);
    } else if (fx.is_string() && !fx.as_string().empty()) {
        if (is_fx_key(fx.as_string()))
            out.impact = fx.as_string();
        else
            out.shape = fx.as_string();
    }
    return out;
}

// Cached under the requested key even when fx_info() fell back, so an unknown key holds its own
// reference to the spark sheet.
TextureRef RunArt::fx(std::string_view key) {
    const FxSheetInfo& info = fx_info(key);
    return _load_cached(_fx, std::string(key), std::string("assets/fx/") + info.file + ".png");
}

void RunArt::draw_fx(DrawList& target, std::string_view key, Vec2 position, double k, double size, double rotation,
                     const Color& color) {
    const TextureRef sheet = fx(key);
    if (!sheet) return;
    // Falls back exactly as fx() does, so the frame count always belongs to the sheet that was
    // loaded.
    const int n = fx_info(key).frames;
    const double fw = static_cast<double>(sheet->width()) / n;
    const double h = sheet->height();
    // k runs from 0 to 1. With 5 frames, 0.5 shows frame 2; 1.0 gives 5, which the clamp holds at
    // the last frame, 4.
    const int frame = std::clamp(floor_int(k * n), 0, n - 1);
    // Makes the longer side of a frame equal to size and keeps its proportions: a 32 x 16 frame at
    // size 64 is drawn 64 x 32.
    const double scale = size / std::max(fw, h);
    const Transform2D xf = Transform2D::make(position, rotation, {scale, scale});
    target.texture_rect(sheet, xf, Rect2{-fw / 2.0, -h / 2.0, fw, h}, Rect2{frame * fw, 0.0, fw, h}, color);
}

// Each new combination of shape, colour and px adds a texture that stays cached, so pass colours
// from a small set and leave animated tints to the colour argument of draw_strip().
TextureRef RunArt::strip(std::string_view shape, const Color& color, int px) {
    const std::string key = std::string(shape) + ":" + color.to_hex(true) + ":" + std::to_string(px);
    if (auto it = _strips.find(key); it != _strips.end()) return it->second;
    TextureRef t = Texture::from_image(make_strip(shape, color, px));
    _strips.emplace(key, t);
    return t;
}

// The frame side is the strip's height. The frame number wraps, so callers can pass a running
// counter: 6 shows frame 2.
void RunArt::draw_strip(DrawList& target, const TextureRef& strip, int frame, Vec2 position, double size,
                        double rotation, const Color& color) {
    if (!strip) return;
    const double h = strip->height();
    const Rect2 src{wrap(frame, 4) * h, 0.0, h, h};
    // Without rotation the centred rectangle can be given directly in target coordinates, and no
    // transform is needed.
    if (rotation == 0.0) {
        target.texture_rect(strip, Rect2{position.x - size / 2.0, position.y - size / 2.0, size, size}, src, color);
        return;
    }
    const Transform2D xf = Transform2D::make(position, rotation, {1.0, 1.0});
    target.texture_rect(strip, xf, Rect2{-size / 2.0, -size / 2.0, size, size}, src, color);
}

Image RunArt::make_shadow() {
    Image img = Image::create(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // Distance from the centre of an ellipse with radii 8 and 4. The centre lies between
            // pixels, which keeps the shadow symmetric. Pixel (8, 4) gets about 0.14 and the dark
            // core, (0, 3) about 0.95 and the faint rim, and the corner (0, 0) about 1.28 and no
            // paint.
            const double d = std::hypot((x - 7.5) / 8.0, (y - 3.5) / 4.0);
            if (d < 0.7)
                img.set_pixel(x, y, SHADOW_COLOR.with_alpha(0.32));
            else if (d < 1.0)
                img.set_pixel(x, y, SHADOW_COLOR.with_alpha(0.18));
        }
    return img;
}

TextureRef RunArt::shadow() {
    if (!_shadow) _shadow = Texture::from_image(make_shadow());
    return _shadow;
}

// Centres the ellipse on the feet and flattens it to 0.4 of its width: a width of 20 covers 4 px
// above and 4 px below.
void RunArt::draw_shadow(DrawList& target, Vec2 feet, double w) {
    if (_perf && !_perf->shadows) return;
    target.texture_rect(shadow(), Rect2{feet.x - w / 2.0, feet.y - 0.2 * w, w, 0.4 * w});
}

// Experience ignores the colour argument and picks a gem by amount: 4.9 is tier 0, 5 is tier 1 and
// 20 is tier 2. Keying by tier lets all amounts share three textures.
TextureRef RunArt::pickup(std::string_view kind, double amount, const Color& color) {
    if (kind == "xp") {
        const int tier = amount < 5.0 ? 0 : amount < 20.0 ? 1 : 2;
        const std::string key = "xp:" + std::to_string(tier);
        if (auto it = _pickups.find(key); it != _pickups.end()) return it->second;
        TextureRef t = strip("gem", XP_TIERS[tier].first, XP_TIERS[tier].second);
        _pickups.emplace(key, t);
        return t;
    }
    // The key is the kind alone, so for a kind without a table row the colour of the first request
    // stays in use.
    const std::string key(kind);
    if (auto it = _pickups.find(key); it != _pickups.end()) return it->second;
    TextureRef t;
    for (const PickupRow& row : PICKUP)
        if (row.kind == kind) t = strip(row.shape, row.color, row.px);
    if (!t) t = strip("orb", color, 10);
    _pickups.emplace(key, t);
    return t;
}

// Keeps its own reference, so repeated calls skip building the text key that strip() needs for its
// lookup.
TextureRef RunArt::sparkle() {
    if (!_sparkle) _sparkle = strip("sparkle", Color::WHITE, 8);
    return _sparkle;
}

}  // namespace fw
