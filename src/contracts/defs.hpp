#pragma once
// Catalogue records: the typed form of the game's content files.
//
// Every record class derives from Def and lists its fields once, in a
// FieldTable: name, how the JSON value is read, and the member it lands in.
// `apply` walks the keys of a JSON object and sets the fields they name, so a
// content file can leave out anything (defaults stay) and carry keys the code
// does not know yet (they are ignored). A value of the wrong JSON kind is
// converted where a sensible reading exists and otherwise leaves the default:
// content mistakes never stop the game.
//
// A record class of another module follows the same two steps:
//
//   class EnvObjectDef : public Def {
//   public:
//       std::string effect = "pad";
//       const FieldTable& fields() const override { return field_table(); }
//       static const FieldTable& field_table() {
//           static const FieldTable table(&Def::field_table(), {field("effect", &EnvObjectDef::effect)});
//           return table;
//       }
//   };

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"

namespace fw {

class Def;

// How a JSON value is read into a field.
enum class FieldKind { TEXT, INT, REAL, FLAG, LIST, RECORD, VEC2 };

// Readers of one JSON value into a field; each leaves `out` unchanged when the
// value has no sensible reading for that kind.
void read_field(const Var& v, std::string& out);
void read_field(const Var& v, int64_t& out);
void read_field(const Var& v, double& out);
void read_field(const Var& v, bool& out);
void read_field(const Var& v, Vec2& out);
void read_field(const Var& v, Var& out, FieldKind kind);

struct Field {
    std::string name;
    FieldKind kind;
    std::function<void(Def&, const Var&)> set;
};

// The fields of one record class, inherited ones included.
class FieldTable {
public:
    // Starts from the parent's fields (when given); an own field of the same
    // name replaces the inherited one.
    FieldTable(const FieldTable* parent, std::initializer_list<Field> own);

    const Field* find(std::string_view name) const;
    const std::vector<Field>& fields() const { return _fields; }

private:
    std::vector<Field> _fields;
};

// A field bound to a member of record class T. Text, whole number, real, flag
// and 2D position members pick their kind from the member type; fw::Var
// members say whether they hold a list or a record.
template <class T, class M>
Field field(std::string name, M T::*member) {
    static_assert(std::is_base_of_v<Def, T>, "fields belong to record classes");
    constexpr FieldKind kind = std::is_same_v<M, std::string> ? FieldKind::TEXT
                               : std::is_same_v<M, int64_t>   ? FieldKind::INT
                               : std::is_same_v<M, double>    ? FieldKind::REAL
                               : std::is_same_v<M, bool>      ? FieldKind::FLAG
                                                              : FieldKind::VEC2;
    static_assert(std::is_same_v<M, std::string> || std::is_same_v<M, int64_t> || std::is_same_v<M, double> ||
                      std::is_same_v<M, bool> || std::is_same_v<M, Vec2>,
                  "use field(name, member, FieldKind::LIST or RECORD) for fw::Var members");
    return {std::move(name), kind, [member](Def& d, const Var& v) { read_field(v, static_cast<T&>(d).*member); }};
}

template <class T>
Field field(std::string name, Var T::*member, FieldKind kind) {
    static_assert(std::is_base_of_v<Def, T>, "fields belong to record classes");
    return {std::move(name), kind,
            [member, kind](Def& d, const Var& v) { read_field(v, static_cast<T&>(d).*member, kind); }};
}

// Base of every catalogue record. Records are shared (std::shared_ptr).
class Def {
public:
    Def() = default;
    Def(const Def&) = default;
    Def& operator=(const Def&) = default;
    virtual ~Def() = default;

    std::string id;
    std::string name_key;
    std::string desc_key;
    std::string icon;
    Var tags = Var::array();

    // Sets every field that a key of the object names (the key "script"
    // excepted); a non-record value changes nothing.
    void apply(const Var& object);

    virtual const FieldTable& fields() const { return field_table(); }
    static const FieldTable& field_table();
};

// A new record of class T filled from a JSON object.
template <class T>
std::shared_ptr<T> from_dict(const Var& object) {
    auto def = std::make_shared<T>();
    def->apply(object);
    return def;
}

class HeroDef : public Def {
public:
    std::string sprite;
    std::string color = "#ffffff";
    Var base_stats = Var::dict();
    std::string start_weapon;
    Var skill = Var::dict();
    Var unlock = Var::dict();
    Var tree = Var::array();
    Var spells = Var::array();
    Var ultimate = Var::dict();
    Var skins = Var::array();
    std::string title_key;
    Var hero_level = Var::dict();
    Var passive = Var::dict();
    Var style = Var::dict();
    std::string sprite_fallback;

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class WeaponDef : public Def {
public:
    std::string kind = "projectile";
    Var stats = Var::dict();
    int64_t max_level = 8;
    Var levels = Var::array();
    std::string evolution;
    std::string script_path;
    std::string projectile_sprite;
    std::string sfx;
    Var params = Var::dict();

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class EvolutionDef : public Def {
public:
    std::string weapon;
    std::string trinket;
    std::string result_weapon;

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class TrinketDef : public Def {
public:
    int64_t max_level = 5;
    Var mods = Var::array();
    Var per_level = Var::array();
    std::string rarity = "common";
    std::string script_path;

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class CritterDef : public Def {
public:
    std::string sprite;
    std::string behavior = "orbit";
    Var stats = Var::dict();
    Var params = Var::dict();
    std::string script_path;

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class EnemyDef : public Def {
public:
    std::string sprite;
    std::string tier = "normal";
    double hp = 10.0;
    double speed = 40.0;
    double damage = 5.0;
    double radius = 6.0;
    int64_t xp = 1;
    Var seed_drop = Var::array({1.0, 1.0});
    double drop_chance = 0.0;
    std::string behavior = "chase";
    Var params = Var::dict();
    int64_t min_stage = 1;
    double weight = 1.0;
    double knockback_resist = 0.0;
    std::string death_fx = "sparkle";

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class BossDef : public EnemyDef {
public:
    Var phases = Var::array();
    std::string intro_key;
    std::string music;
    Var reward = Var::dict();

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class StageDef : public Def {
public:
    int64_t index = 1;
    std::string biome;
    double duration = 180.0;
    Var timeline = Var::array();
    Var spawn_budget = Var::dict();
    Var containers = Var::dict();
    std::string miniboss;
    std::string boss;
    double difficulty = 1.0;

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class BiomeDef : public Def {
public:
    std::string tileset;
    Var palette = Var::array();
    std::string music;
    std::string ambient;
    Var hazards = Var::array();
    Var props = Var::array();
    Var evolve_steps = Var::array();

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class ContainerDef : public Def {
public:
    std::string sprite;
    int64_t base_cost = 10;
    double cost_growth = 1.25;
    std::string loot_table;
    std::string rarity = "common";
    double open_time = 0.6;

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class LootTable : public Def {
public:
    int64_t rolls = 1;
    Var entries = Var::array();

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class AchievementDef : public Def {
public:
    std::string stat;
    double target = 1.0;
    Var reward = Var::dict();
    bool hidden = false;
    std::string category;

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class HubBuildingDef : public Def {
public:
    std::string category = "stats";
    Vec2 position;
    std::string sprite;
    Var levels = Var::array();
    Var unlock = Var::dict();
    Var pos = Var::array();

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class BattlePassDef : public Def {
public:
    int64_t season = 1;
    int64_t xp_per_tier = 100;
    Var tiers = Var::array();
    int64_t days = 30;

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class DailyRewardDef : public Def {
public:
    Var days = Var::array();
    Var streak_bonus = Var::dict();

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

class SpinWheelDef : public Def {
public:
    Var slots = Var::array();
    int64_t free_per_day = 1;
    int64_t ad_spins_per_day = 3;

    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

// A catalogue offer that the targeting service may put in front of the player.
class OfferDef : public Def {
public:
    // "starter", "comeback" or "ad_prompt" (never picked as an offer).
    std::string kind = "starter";
    // Contexts it may be shown in; empty: every context.
    Var triggers = Var::array();
    double cooldown_s = 86400.0;
    int64_t min_sessions = 0;
    double priority = 1.0;
    // The arm key part; empty: the id.
    std::string arm;
    // What taking it grants: reward records, each paid on its own (a bundle
    // record cannot carry seeds). And its price in game currency ({"gems": n},
    // {"gold": n}; empty: free).
    Var reward = Var::array();
    Var price = Var::dict();

    const std::string& arm_key() const { return arm.empty() ? id : arm; }
    const FieldTable& fields() const override { return field_table(); }
    static const FieldTable& field_table();
};

}  // namespace fw
