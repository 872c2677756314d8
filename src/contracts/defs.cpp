/*
 * Fills typed records from JSON values. Def::apply takes each key of an object, finds the Field of
 * that name in the table of the record's real class and calls its setter, which ends in the
 * read_field overload for the member's type. The scalar readers share the two number helpers, so
 * numbers written as text are accepted alike. Each class has one table, built on first use from
 * its parent's table and never changed afterwards. A reader that can't use a value leaves the
 * member as it was, which is how defaults survive bad content.
 */
#include "contracts/defs.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace fw {

namespace {

// A number written as text ("12", " 2.5 "); nullopt for anything else.
std::optional<double> number_in_text(const std::string& s) {
    // For " 2.5 " this steps to the '2', strtod stops at the trailing blank, the second loop skips
    // it and the end of the text is reached, so the result is 2.5.
    const char* begin = s.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    // Blank text is no number, so the field keeps its default instead of becoming 0.
    if (*begin == '\0') return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE from
    // earlier code would reject a good number.
    errno = 0;
    double d = std::strtod(begin, &end);
    // In order: nothing was readable ("abc"), the value does not fit a double ("1e999"), or the
    // text spells NaN, which would spoil later comparisons.
    if (end == begin || errno == ERANGE || std::isnan(d)) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    // Anything left after the number rejects the whole text, so "12px" is not read as 12.
    if (*end != '\0') return std::nullopt;
    return d;
}

// The shared numeric reading: numbers and flags directly, text through number_in_text, and nullopt
// for null, lists and records so that callers can leave their field alone.
std::optional<double> number_of(const Var& v) {
    if (v.is_number() || v.is_bool()) return v.as_real();
    if (v.is_string()) return number_in_text(v.as_string());
    return std::nullopt;
}

}  // namespace

// Numbers and flags are turned into text too, so an id or key written without quotes in a content
// file still fills its field.
void read_field(const Var& v, std::string& out) {
    switch (v.type()) {
        case VarType::STRING:
            out = v.as_string();
            break;
        case VarType::INT:
        case VarType::REAL:
            out = v.to_text();
            break;
        case VarType::BOOL:
            out = v.as_bool() ? "true" : "false";
            break;
        default:
            break;  // null, lists and records have no text reading
    }
}

void read_field(const Var& v, int64_t& out) {
    // Whole numbers skip the detour through double, which is exact only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    if (v.is_int()) {
        out = v.as_int();
    } else if (auto d = number_of(v)) {
        // Reals, flags and text arrive here as a double. Text such as "1e30" passes number_in_text
        // but lies outside int64_t, where a plain cast would be undefined behaviour, so don't
        // replace this call with one.
        out = saturating_trunc(*d);
    }
}

// Stricter than it looks about text: "40" and " 40 " set 40.0, while "40 hp" changes nothing.
void read_field(const Var& v, double& out) {
    if (auto d = number_of(v)) out = *d;
}

void read_field(const Var& v, bool& out) {
    if (v.is_bool() || v.is_number()) {
        out = v.as_bool();
    } else if (v.is_string()) {
        const std::string s = v.as_string();
        // The words are matched exactly, in lower case. Other text must be a number, where zero is
        // false and the rest true: "0" clears the flag, "2" sets it, and "yes" or "True" leaves it
        // alone.
        if (s == "true") {
            out = true;
        } else if (s == "false") {
            out = false;
        } else if (auto d = number_in_text(s)) {
            out = *d != 0.0;
        }
    }
}

void read_field(const Var& v, Vec2& out) {
    // [x, y] or {"x": x, "y": y}; both parts must be numbers.
    Var x, y;
    // A list of any other length fills neither part, and the test at the end then relies on an
    // untouched Var not being a number.
    if (v.is_array() && v.size() == 2) {
        x = v.at(0);
        y = v.at(1);
    } else if (v.is_dict()) {
        x = v.get("x");
        y = v.get("y");
    }
    // Both parts are tested before the write, so a position is never half updated. Unlike the
    // scalar readers this one takes no numbers in text: ["3", "4"] is ignored.
    if (x.is_number() && y.is_number()) out = Vec2(x.as_real(), y.as_real());
}

// The kind comes from the field table, since a Var member can't tell by its type whether it should
// hold a list or a record.
void read_field(const Var& v, Var& out, FieldKind kind) {
    // The JSON container itself is kept, not a copy: records read from the
    // same parse share nothing with anyone else.
    if (kind == FieldKind::LIST && v.is_array()) out = v;
    // A value of the other shape matches neither test, so a list field never ends up holding a
    // record. An accepted value replaces the old container whole; nothing is merged key by key.
    if (kind == FieldKind::RECORD && v.is_dict()) out = v;
}

// The parent's fields are copied, setters included. Those setters cast to the parent class, which
// is valid for an object of the derived class. With parent fields a, b and own fields b, c the
// table becomes a, the new b, c.
FieldTable::FieldTable(const FieldTable* parent, std::initializer_list<Field> own) {
    if (parent) _fields = parent->_fields;
    for (const Field& f : own) {
        bool replaced = false;
        for (Field& mine : _fields) {
            if (mine.name == f.name) {
                // Overwriting in place keeps names unique, which find() depends on because it
                // returns the first match; an appended duplicate would never be reached. Two own
                // fields of one name end up as the later one.
                mine = f;
                replaced = true;
                break;
            }
        }
        if (!replaced) _fields.push_back(f);
    }
}

// A linear search by exact, case-sensitive name. The pointer refers into the table's own vector,
// so it lives as long as the table; the static tables below last until the program ends.
const Field* FieldTable::find(std::string_view name) const {
    for (const Field& f : _fields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

void Def::apply(const Var& object) {
    if (!object.is_dict()) return;
    // fields() is virtual, so this is the table of the object's real class even though apply
    // belongs to Def. The setters cast without a check and need exactly that. Calling apply from a
    // base constructor would pick the base table, which is why from_dict calls it on the finished
    // object.
    const FieldTable& table = fields();
    for (const auto& [key, value] : object.as_dict()) {
        // "script" named a behaviour file in older content; behaviours are
        // chosen by name now, so the key must never reach a field.
        if (key == "script") continue;
        // Keys without a field are dropped, and fields without a key keep their present value
        // rather than going back to the default. A second apply on the same record therefore lays
        // its keys over those of the first.
        if (const Field* f = table.find(key)) f->set(*this, value);
    }
}

// The root table, with no parent. As a function-local static it is built once, on the first call,
// and C++ makes that thread-safe. It also lets tables in other source files use this one as a
// parent without depending on start-up order.
const FieldTable& Def::field_table() {
    static const FieldTable table(nullptr, {
                                               field("id", &Def::id),
                                               field("name_key", &Def::name_key),
                                               field("desc_key", &Def::desc_key),
                                               field("icon", &Def::icon),
                                               field("tags", &Def::tags, FieldKind::LIST),
                                           });
    return table;
}

// The text is the JSON key and the member pointer its target. Var members must state LIST or
// RECORD, or the static_assert in field() stops the build. Keep that choice in step with the
// member's default (tree starts as an array, skill as a dict), so that the shape holds whether or
// not the file has the key.
const FieldTable& HeroDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("sprite", &HeroDef::sprite),
                                                           field("color", &HeroDef::color),
                                                           field("base_stats", &HeroDef::base_stats, FieldKind::RECORD),
                                                           field("start_weapon", &HeroDef::start_weapon),
                                                           field("skill", &HeroDef::skill, FieldKind::RECORD),
                                                           field("unlock", &HeroDef::unlock, FieldKind::RECORD),
                                                           field("tree", &HeroDef::tree, FieldKind::LIST),
                                                           field("spells", &HeroDef::spells, FieldKind::LIST),
                                                           field("ultimate", &HeroDef::ultimate, FieldKind::RECORD),
                                                           field("skins", &HeroDef::skins, FieldKind::LIST),
                                                           field("title_key", &HeroDef::title_key),
                                                           field("hero_level", &HeroDef::hero_level, FieldKind::RECORD),
                                                           field("passive", &HeroDef::passive, FieldKind::RECORD),
                                                           field("style", &HeroDef::style, FieldKind::RECORD),
                                                           field("sprite_fallback", &HeroDef::sprite_fallback),
                                                       });
    return table;
}

// apply skips the key "script" by exact match, so "script_path" is a separate key and does load,
// here and in the trinket and critter tables.
const FieldTable& WeaponDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("kind", &WeaponDef::kind),
                                                           field("stats", &WeaponDef::stats, FieldKind::RECORD),
                                                           field("max_level", &WeaponDef::max_level),
                                                           field("levels", &WeaponDef::levels, FieldKind::LIST),
                                                           field("evolution", &WeaponDef::evolution),
                                                           field("script_path", &WeaponDef::script_path),
                                                           field("projectile_sprite", &WeaponDef::projectile_sprite),
                                                           field("sfx", &WeaponDef::sfx),
                                                           field("params", &WeaponDef::params, FieldKind::RECORD),
                                                       });
    return table;
}

// All three are ids of other records, kept as plain text and not resolved on loading. The
// reference pass looks them up later, once the records they name can be in the catalogue.
const FieldTable& EvolutionDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("weapon", &EvolutionDef::weapon),
                                                           field("trinket", &EvolutionDef::trinket),
                                                           field("result_weapon", &EvolutionDef::result_weapon),
                                                       });
    return table;
}

// A "max_level" of "7" in quotes is read as 7, while "mods" given as a record is ignored and
// leaves the empty list.
const FieldTable& TrinketDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("max_level", &TrinketDef::max_level),
                                                           field("mods", &TrinketDef::mods, FieldKind::LIST),
                                                           field("per_level", &TrinketDef::per_level, FieldKind::LIST),
                                                           field("rarity", &TrinketDef::rarity),
                                                           field("script_path", &TrinketDef::script_path),
                                                       });
    return table;
}

// The behaviour is stored as text without checking that it exists, so a misspelt name loads like
// any other.
const FieldTable& CritterDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("sprite", &CritterDef::sprite),
                                                           field("behavior", &CritterDef::behavior),
                                                           field("stats", &CritterDef::stats, FieldKind::RECORD),
                                                           field("params", &CritterDef::params, FieldKind::RECORD),
                                                           field("script_path", &CritterDef::script_path),
                                                       });
    return table;
}

// BossDef builds on this table, so a field added here is read for bosses as well. The "seed_drop"
// default [1.0, 1.0] is replaced whole by a list of any length; the number of entries is not
// checked here.
const FieldTable& EnemyDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("sprite", &EnemyDef::sprite),
                                                           field("tier", &EnemyDef::tier),
                                                           field("hp", &EnemyDef::hp),
                                                           field("speed", &EnemyDef::speed),
                                                           field("damage", &EnemyDef::damage),
                                                           field("radius", &EnemyDef::radius),
                                                           field("xp", &EnemyDef::xp),
                                                           field("seed_drop", &EnemyDef::seed_drop, FieldKind::LIST),
                                                           field("drop_chance", &EnemyDef::drop_chance),
                                                           field("behavior", &EnemyDef::behavior),
                                                           field("params", &EnemyDef::params, FieldKind::RECORD),
                                                           field("min_stage", &EnemyDef::min_stage),
                                                           field("weight", &EnemyDef::weight),
                                                           field("knockback_resist", &EnemyDef::knockback_resist),
                                                           field("death_fx", &EnemyDef::death_fx),
                                                       });
    return table;
}

const FieldTable& BossDef::field_table() {
    // The parent must be the EnemyDef table, not the one of Def: with Def's, keys such as "hp" and
    // "speed" would count as unknown and bosses would silently keep the enemy defaults. The chain
    // gives 5 common, 15 enemy and 4 own fields, 24 in all.
    static const FieldTable table(&EnemyDef::field_table(), {
                                                                field("phases", &BossDef::phases, FieldKind::LIST),
                                                                field("intro_key", &BossDef::intro_key),
                                                                field("music", &BossDef::music),
                                                                field("reward", &BossDef::reward, FieldKind::RECORD),
                                                            });
    return table;
}

// "containers" is kept as a raw record; the reference pass expects the weights one level down,
// under its "container" key.
const FieldTable& StageDef::field_table() {
    static const FieldTable table(&Def::field_table(),
                                  {
                                      field("index", &StageDef::index),
                                      field("biome", &StageDef::biome),
                                      field("duration", &StageDef::duration),
                                      field("timeline", &StageDef::timeline, FieldKind::LIST),
                                      field("spawn_budget", &StageDef::spawn_budget, FieldKind::RECORD),
                                      field("containers", &StageDef::containers, FieldKind::RECORD),
                                      field("miniboss", &StageDef::miniboss),
                                      field("boss", &StageDef::boss),
                                      field("difficulty", &StageDef::difficulty),
                                  });
    return table;
}

// "music" is a field of bosses too, but each class searches its own table, so equal names in
// unrelated classes don't clash.
const FieldTable& BiomeDef::field_table() {
    static const FieldTable table(&Def::field_table(),
                                  {
                                      field("tileset", &BiomeDef::tileset),
                                      field("palette", &BiomeDef::palette, FieldKind::LIST),
                                      field("music", &BiomeDef::music),
                                      field("ambient", &BiomeDef::ambient),
                                      field("hazards", &BiomeDef::hazards, FieldKind::LIST),
                                      field("props", &BiomeDef::props, FieldKind::LIST),
                                      field("evolve_steps", &BiomeDef::evolve_steps, FieldKind::LIST),
                                  });
    return table;
}

// "base_cost" is a whole number and "cost_growth" a real, so a fraction in the former goes through
// saturating_trunc while the latter keeps it.
const FieldTable& ContainerDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("sprite", &ContainerDef::sprite),
                                                           field("base_cost", &ContainerDef::base_cost),
                                                           field("cost_growth", &ContainerDef::cost_growth),
                                                           field("loot_table", &ContainerDef::loot_table),
                                                           field("rarity", &ContainerDef::rarity),
                                                           field("open_time", &ContainerDef::open_time),
                                                       });
    return table;
}

// Just the outer shape of "entries" is checked on loading. The entries stay raw Vars, so code that
// walks them must cope with missing or odd keys.
const FieldTable& LootTable::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("rolls", &LootTable::rolls),
                                                           field("entries", &LootTable::entries, FieldKind::LIST),
                                                       });
    return table;
}

// "reward" is a single record here, whereas an offer takes a list. "hidden" uses the flag reader,
// so true, 1 and "true" all set it.
const FieldTable& AchievementDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("stat", &AchievementDef::stat),
                                                           field("target", &AchievementDef::target),
                                                           field("reward", &AchievementDef::reward, FieldKind::RECORD),
                                                           field("hidden", &AchievementDef::hidden),
                                                           field("category", &AchievementDef::category),
                                                       });
    return table;
}

// "position" and "pos" are separate fields with different readers. {"x": 3, "y": 4} sets position
// to (3, 4) but would be ignored for pos, which takes any list and keeps it unread.
const FieldTable& HubBuildingDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("category", &HubBuildingDef::category),
                                                           field("position", &HubBuildingDef::position),
                                                           field("sprite", &HubBuildingDef::sprite),
                                                           field("levels", &HubBuildingDef::levels, FieldKind::LIST),
                                                           field("unlock", &HubBuildingDef::unlock, FieldKind::RECORD),
                                                           field("pos", &HubBuildingDef::pos, FieldKind::LIST),
                                                       });
    return table;
}

// "days" is a whole number here but a list in the daily rewards. A list given to a battle pass is
// ignored and the default of 30 stays.
const FieldTable& BattlePassDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("season", &BattlePassDef::season),
                                                           field("xp_per_tier", &BattlePassDef::xp_per_tier),
                                                           field("tiers", &BattlePassDef::tiers, FieldKind::LIST),
                                                           field("days", &BattlePassDef::days),
                                                       });
    return table;
}

// The mirror case of the battle pass: a plain number for "days" is ignored and the list stays
// empty, so check_daily then finds nothing to walk.
const FieldTable& DailyRewardDef::field_table() {
    static const FieldTable table(&Def::field_table(),
                                  {
                                      field("days", &DailyRewardDef::days, FieldKind::LIST),
                                      field("streak_bonus", &DailyRewardDef::streak_bonus, FieldKind::RECORD),
                                  });
    return table;
}

// An explicit 0 for either count is stored as 0; the defaults 1 and 3 apply when the key is absent
// or its value can't be read.
const FieldTable& SpinWheelDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("slots", &SpinWheelDef::slots, FieldKind::LIST),
                                                           field("free_per_day", &SpinWheelDef::free_per_day),
                                                           field("ad_spins_per_day", &SpinWheelDef::ad_spins_per_day),
                                                       });
    return table;
}

// "reward" must be a list even for one reward: a bare record is ignored and the offer would grant
// nothing. Leaving out "arm" keeps it empty, and arm_key() then falls back to the id.
const FieldTable& OfferDef::field_table() {
    static const FieldTable table(&Def::field_table(), {
                                                           field("kind", &OfferDef::kind),
                                                           field("triggers", &OfferDef::triggers, FieldKind::LIST),
                                                           field("cooldown_s", &OfferDef::cooldown_s),
                                                           field("min_sessions", &OfferDef::min_sessions),
                                                           field("priority", &OfferDef::priority),
                                                           field("arm", &OfferDef::arm),
                                                           field("reward", &OfferDef::reward, FieldKind::LIST),
                                                           field("price", &OfferDef::price, FieldKind::RECORD),
                                                       });
    return table;
}

}  // namespace fw
