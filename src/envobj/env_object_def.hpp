#pragma once
// EnvObjectDef: one environment object record of data/env_objects. The
// record's `effect` text is read once, at load, into an EnvKind; its colours
// into Colors; the open `params` record keeps the per-kind numbers, read
// through P() with the kind's own default.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/defs.hpp"
#include "engine/data/var.hpp"
#include "engine/render/color.hpp"

namespace fw {

enum class EnvKind {
    SPEED_PAD,
    SLOW,
    ICE,
    PUSH,
    BOUNCE,
    TELEPORT,
    SPRING,
    SHRINE,
    GEODE,
    CRATE,
    ALTAR,
    MAGNET,
    CLOCK,
    SHIELD,
    RAGE,
    TURRET,
    CAMPFIRE,
    CAGE,
    SPIKES,
    GEYSER,
    LIGHTNING,
    ROCKFALL,
    SPORES,
    QUICKSAND,
    BARREL,
    LANTERN,
};

// The kind named by an `effect` text; none for a text that is no kind.
std::optional<EnvKind> env_kind_from_text(std::string_view text);
// The `effect` text of a kind ("speed_pad", "slow", ...).
std::string_view env_kind_text(EnvKind kind);

class EnvObjectDef : public Def {
public:
    // Counts read from records (scatter points, loot pickups, altar enemies)
    // are held to this, so a typo cannot ask for millions of anything.
    static constexpr int64_t MAX_COUNT = 64;

    std::string effect;
    Var params = Var::dict();
    Var biomes = Var::dict();
    std::string art;
    std::string tint = "ffffff";
    std::string zone;
    double radius = 24.0;
    double scale = 1.0;
    double telegraph = 0.0;
    double cooldown = 0.0;
    bool affects_enemies = false;
    int64_t min_stage = 1;

    // Filled by finish() from the fields above.
    EnvKind kind = EnvKind::LANTERN;
    Color tint_color = Color::WHITE;
    std::optional<Color> zone_color;

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();

    // Reads the kind and colours; false (the record is unusable) when
    // `effect` names no kind. A bad colour falls back to white or no zone.
    bool finish();

    // The number under `key` in params, else the fallback.
    double P(std::string_view key, double fallback) const;
    // A whole count under `key`, clamped to 0..MAX_COUNT.
    int64_t count_param(std::string_view key, int64_t fallback) const;
    // A flag under `key` (true, or a non-zero number).
    bool flag_param(std::string_view key) const;
    // The spawn weight for a biome: its own entry, else "*", else 0.
    double weight_for(std::string_view biome) const;
};

// Clamps a count read from outside to 0..EnvObjectDef::MAX_COUNT; a value
// that is not a finite number gives 0.
int64_t clamp_count(double value);

}  // namespace fw
