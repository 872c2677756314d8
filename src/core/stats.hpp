#pragma once
// Stat and StatBlock: the numbers that describe the hero's strength in a run.
//
// A block holds base values and any number of named modifier sources (garden
// upgrades, talent tree, hero level, each trinket, a shrine's timed buff, ...).
// Each stat is computed by one fixed formula:
//
//   (base + sum of "add") * (1 + sum of "pct") * product of "mul"
//
// so flat bonuses come first, percentages add up with each other (two +50%
// give +100%), and multipliers compound.
//
// A modifier is a record {"stat": key, "op": "add" | "pct" | "mul", "value": real};
// a missing op reads as "add" and a missing value as 0. A source holds the list
// object it was given (shared, not copied); results are cached per stat until
// the block changes, so a caller that edits a list in place must hand it back
// through set_source for the change to count.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/number_cache.hpp"
#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

struct StatDefault {
    const char* key;
    double value;
};

struct Stat {
    static constexpr const char* MAX_HP = "max_hp";
    static constexpr const char* HP_REGEN = "hp_regen";
    static constexpr const char* ARMOR = "armor";
    static constexpr const char* MOVE_SPEED = "move_speed";
    static constexpr const char* DAMAGE = "damage";
    static constexpr const char* AREA = "area";
    static constexpr const char* COOLDOWN = "cooldown";
    static constexpr const char* PROJ_SPEED = "proj_speed";
    static constexpr const char* DURATION = "duration";
    static constexpr const char* AMOUNT = "amount";
    static constexpr const char* PIERCE = "pierce";
    static constexpr const char* KNOCKBACK = "knockback";
    static constexpr const char* CRIT_CHANCE = "crit_chance";
    static constexpr const char* CRIT_MULT = "crit_mult";
    static constexpr const char* LUCK = "luck";
    static constexpr const char* MAGNET = "magnet";
    static constexpr const char* XP_GAIN = "xp_gain";
    static constexpr const char* SEED_GAIN = "seed_gain";
    static constexpr const char* GOLD_GAIN = "gold_gain";
    static constexpr const char* REVIVES = "revives";
    static constexpr const char* REROLLS = "rerolls";
    static constexpr const char* BANISHES = "banishes";
    static constexpr const char* SKIPS = "skips";
    static constexpr const char* DODGE = "dodge";
    static constexpr const char* SKILL_CD = "skill_cd";
    static constexpr const char* CONTAINER_DISCOUNT = "container_discount";

    // Every stat key with its default, in this fixed order.
    static constexpr std::array<StatDefault, 26> DEFAULTS = {{
        {MAX_HP, 100.0},     {HP_REGEN, 0.0},
        {ARMOR, 0.0},        {MOVE_SPEED, 80.0},
        {DAMAGE, 1.0},       {AREA, 1.0},
        {COOLDOWN, 1.0},     {PROJ_SPEED, 1.0},
        {DURATION, 1.0},     {AMOUNT, 0.0},
        {PIERCE, 0.0},       {KNOCKBACK, 1.0},
        {CRIT_CHANCE, 0.05}, {CRIT_MULT, 1.5},
        {LUCK, 1.0},         {MAGNET, 40.0},
        {XP_GAIN, 1.0},      {SEED_GAIN, 1.0},
        {GOLD_GAIN, 1.0},    {REVIVES, 0.0},
        {REROLLS, 1.0},      {BANISHES, 1.0},
        {SKIPS, 1.0},        {DODGE, 0.0},
        {SKILL_CD, 1.0},     {CONTAINER_DISCOUNT, 0.0},
    }};

    // A fresh record of DEFAULTS (key to real), in table order.
    static Var defaults();
    static bool is_stat(std::string_view key);
};

// A modifier record, for code that builds sources by hand.
Var stat_mod(std::string_view stat, std::string_view op, double value);

class StatBlock;
using StatBlockRef = std::shared_ptr<StatBlock>;

class StatBlock {
public:
    // Starts with a copy of Stat::DEFAULTS as base values and no sources.
    StatBlock();
    StatBlock(const StatBlock&) = delete;
    StatBlock& operator=(const StatBlock&) = delete;

    static StatBlockRef create() { return std::make_shared<StatBlock>(); }

    // Emitted after every change of bases or sources.
    Signal<> changed;

    void set_base(std::string_view stat, double value);
    // Every key of the record whose value is a number (or a flag) becomes a
    // base value; other values are skipped with a warning. One `changed`.
    void set_bases(const Var& record);
    // The base value, or the fallback when the block has no base for it.
    double base_value(std::string_view stat, double fallback = 0.0) const;
    bool has_base(std::string_view stat) const;

    // Stores the list object under the name; a name already in use keeps its
    // place in the order and gets the new list.
    void set_source(std::string_view name, const Var& modifiers);
    // Removes the source; an unknown name changes nothing and emits nothing.
    void remove_source(std::string_view name);
    bool has_source(std::string_view name) const;
    // The stored list (shared), null for an unknown name.
    Var source(std::string_view name) const;
    std::vector<std::string> source_names() const;

    // The computed value; see the formula at the top. The cache is keyed by
    // stat alone, so for a stat without a base the fallback of the first call
    // stays the answer until the block changes.
    double get_stat(std::string_view stat, double fallback = 0.0);

    // A new block with a copy of the bases and a deep copy of every source
    // list; empty cache, no listeners.
    StatBlockRef duplicate_block() const;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using RealMap = std::unordered_map<std::string, double, Hash, std::equal_to<>>;

    void invalidate();
    double compute(std::string_view stat, double fallback) const;

    RealMap _base;
    std::vector<std::pair<std::string, Var>> _sources;
    NumberCache _cache;
};

}  // namespace fw
