/*
 * Converts loosely typed environment records into values the simulation can use without checking
 * them again. The field table fills the plain members, after which finish() must run to derive the
 * kind and colours and to replace unusable numbers. Later reads of the open params and biomes
 * records go through small accessors that fall back to a default, or to zero, when an entry has
 * the wrong type or is not finite.
 */
#include "envobj/env_object_def.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace fw {

namespace {

// The one table behind both directions of the lookup, so a new kind needs its row here and a
// larger size. A size set too high would still compile and leave zeroed pairs at the end, which
// carry the first kind.
constexpr std::array<std::pair<std::string_view, EnvKind>, 26> KINDS = {{
    {"speed_pad", EnvKind::SPEED_PAD}, {"slow", EnvKind::SLOW},         {"ice", EnvKind::ICE},
    {"push", EnvKind::PUSH},           {"bounce", EnvKind::BOUNCE},     {"teleport", EnvKind::TELEPORT},
    {"spring", EnvKind::SPRING},       {"shrine", EnvKind::SHRINE},     {"geode", EnvKind::GEODE},
    {"crate", EnvKind::CRATE},         {"altar", EnvKind::ALTAR},       {"magnet", EnvKind::MAGNET},
    {"clock", EnvKind::CLOCK},         {"shield", EnvKind::SHIELD},     {"rage", EnvKind::RAGE},
    {"turret", EnvKind::TURRET},       {"campfire", EnvKind::CAMPFIRE}, {"cage", EnvKind::CAGE},
    {"spikes", EnvKind::SPIKES},       {"geyser", EnvKind::GEYSER},     {"lightning", EnvKind::LIGHTNING},
    {"rockfall", EnvKind::ROCKFALL},   {"spores", EnvKind::SPORES},     {"quicksand", EnvKind::QUICKSAND},
    {"barrel", EnvKind::BARREL},       {"lantern", EnvKind::LANTERN},
}};

}  // namespace

std::optional<EnvKind> env_kind_from_text(std::string_view text) {
    for (const auto& [name, kind] : KINDS)
        if (name == text) return kind;
    return std::nullopt;
}

std::string_view env_kind_text(EnvKind kind) {
    for (const auto& [name, k] : KINDS)
        if (k == kind) return name;
    return "";
}

// Built once, on the first call, and chained to the base class table so inherited fields load too.
// kind, tint_color and zone_color are left out because finish() computes them.
const FieldTable& EnvObjectDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("effect", &EnvObjectDef::effect),
                                                           field("params", &EnvObjectDef::params, FieldKind::RECORD),
                                                           field("biomes", &EnvObjectDef::biomes, FieldKind::RECORD),
                                                           field("art", &EnvObjectDef::art),
                                                           field("tint", &EnvObjectDef::tint),
                                                           field("zone", &EnvObjectDef::zone),
                                                           field("radius", &EnvObjectDef::radius),
                                                           field("scale", &EnvObjectDef::scale),
                                                           field("telegraph", &EnvObjectDef::telegraph),
                                                           field("cooldown", &EnvObjectDef::cooldown),
                                                           field("affects_enemies", &EnvObjectDef::affects_enemies),
                                                           field("min_stage", &EnvObjectDef::min_stage),
                                                       });
    return table;
}

// An unknown effect returns before anything else is touched, so colours and numbers are then still
// unchecked.
bool EnvObjectDef::finish() {
    const std::optional<EnvKind> k = env_kind_from_text(effect);
    if (!k) return false;
    kind = *k;
    tint_color = Color::from_hex(tint, Color::WHITE);
    zone_color = zone.empty() ? std::nullopt : Color::parse_hex(zone);
    // Sizes and times feed divisions and distance tests: keep them sane.
    if (!std::isfinite(radius) || radius < 1.0) radius = 24.0;
    if (!std::isfinite(scale) || scale <= 0.0) scale = 1.0;
    if (!std::isfinite(telegraph) || telegraph < 0.0) telegraph = 0.0;
    if (!std::isfinite(cooldown) || cooldown < 0.0) cooldown = 0.0;
    if (!params.is_dict()) params = Var::dict();
    if (!biomes.is_dict()) biomes = Var::dict();
    return true;
}

double EnvObjectDef::P(std::string_view key, double fallback) const {
    const Var& v = params.get(key);
    // Flags pass as numbers, but a number written as text does not and yields the fallback.
    if (!v.is_number() && !v.is_bool()) return fallback;
    const double d = v.as_real(fallback);
    return std::isfinite(d) ? d : fallback;
}

// The fallback goes through the same clamp as a stored value. A 2.9 gives 2, -3 gives 0 and 500
// gives 64.
int64_t EnvObjectDef::count_param(std::string_view key, int64_t fallback) const {
    return clamp_count(P(key, static_cast<double>(fallback)));
}

bool EnvObjectDef::flag_param(std::string_view key) const {
    const Var& v = params.get(key);
    if (v.is_bool()) return v.as_bool();
    if (v.is_number()) return v.as_real() != 0.0;
    return false;
}

double EnvObjectDef::weight_for(std::string_view biome) const {
    const Var* v = nullptr;
    // A biome's own entry hides the wildcard even when it is 0, which lets a record exclude one
    // biome: with "*" at 1 and the biome at 0 the weight is 0.
    if (biomes.has(biome)) {
        v = &biomes.get(biome);
    } else if (biomes.has("*")) {
        v = &biomes.get("*");
    }
    if (!v || !v->is_number()) return 0.0;
    const double w = v->as_real();
    return std::isfinite(w) && w > 0.0 ? w : 0.0;
}

int64_t clamp_count(double value) {
    // Must come before the cast, as NaN would pass through the clamp and converting it to an
    // integer is undefined. Clamping while still a double keeps huge values within range.
    if (!std::isfinite(value)) return 0;
    return static_cast<int64_t>(std::clamp(std::floor(value), 0.0, static_cast<double>(EnvObjectDef::MAX_COUNT)));
}

}  // namespace fw
