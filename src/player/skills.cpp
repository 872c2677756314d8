/*
 * Turns a skill record into changes on the player and damage in the run world. Skills::cast either
 * hands the record to the spell interpreter or resolves its numbers against the player's stats
 * into a CastValues, then looks the id up in a table of effects, with nova as the fallback.
 * Effects that deal damage go through the world, and most of them share area_hit. Starfall is the
 * one that outlives the cast, through scene tree timers, so it carries plain numbers instead of
 * the CastValues.
 */
#include "player/skills.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <unordered_map>

#include "contracts/damage.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/stats.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/fx.hpp"
#include "player/player.hpp"

namespace fw {

namespace {

// Lives only for the duration of one cast, because `record` and `params` are references. Anything
// that runs later must copy what it needs. The three numbers already include the player's stat
// multipliers.
struct CastValues {
    const Var& record;
    const Var& params;
    double dur;
    double dmg;
    double rad;
};

// Reads the raw value with no stat scaling, so a shield of 40 stays 40 whatever the player's
// stats.
double param(const CastValues& c, std::string_view key, double fallback) {
    return c.params.get(key).as_real(fallback);
}

void fx_hit(Player& p, Vec2 pos, std::string_view kind) {
    if (Fx* fx = p.services().fx) fx->hit(pos, kind);
}

// Uses the player's position at the moment of landing, so later stars follow a moving hero. Each
// falls 20 to 160 units away in a random direction.
void land_star(Player& p, double damage, double radius) {
    Rng& rng = p.rng();
    const double angle = rng.randf_range(0.0, 2.0 * std::numbers::pi);
    const double dist = rng.randf_range(20.0, 160.0);
    const Vec2 at = p.position() + Vec2::from_angle(angle) * dist;
    Skills::area_hit(p, at, radius, damage);
    fx_hit(p, at, "star");
}

// Every star is scheduled from the cast, star i at 0.12 x (1 + 2 + ... + i)
// seconds: timed from the previous star instead, each wait would start on
// the frame that star landed and the stars would drift later one by one.
// The timers are tree timers, which count on while the game is paused and
// run slower under slow motion; their connections are bound to the player,
// so once it is freed the remaining stars never land.
void starfall(Player& p, int count, double damage, double radius) {
    if (count <= 0) return;
    // The first star lands within the cast itself. Without a tree there are no timers, and it is
    // the only one.
    land_star(p, damage, radius);
    SceneTree* tree = p.get_tree();
    if (!tree) return;
    double at = 0.0;
    for (int i = 1; i < count; ++i) {
        // `at` accumulates, giving 0.12, 0.36 and 0.72 for stars 1 to 3. With the default count of
        // 8, the last one lands at 3.36 seconds.
        at += Skills::STAR_STEP * i;
        tree->create_timer(at)->timeout.connect(&p, [&p, damage, radius] { land_star(p, damage, radius); });
    }
}

using Effect = std::function<void(Player&, const CastValues&)>;

// Built on the first call and shared by all later casts. Ids may share an effect, as "dash" and
// "shadow_step" do.
const std::unordered_map<std::string, Effect>& effects() {
    static const std::unordered_map<std::string, Effect> table = [] {
        std::unordered_map<std::string, Effect> t;
        t["curl"] = [](Player& p, const CastValues& c) {
            p.invuln_left = c.dur;
            p.reflect_left = c.dur;
        };
        t["shell"] = [](Player& p, const CastValues& c) {
            p.shield += param(c, "shield", 40.0);
            // Keeps a longer invulnerability that is already running: 0.2 left becomes 0.5, while
            // 2.0 stays.
            p.invuln_left = std::max(p.invuln_left, 0.5);
        };
        const Effect dash = [](Player& p, const CastValues& c) {
            p.dash_dir = p.facing;
            // The effect only sets the direction and the time left. The damage below is dealt at
            // once, before that time runs.
            p.dash_left = Skills::DASH_TIME;
            p.invuln_left = std::max(p.invuln_left, 0.4);
            // Only around the landing point ahead, not along the way.
            Skills::area_hit(p, p.position() + p.facing * Skills::DASH_REACH, Skills::DASH_RADIUS, c.dmg);
        };
        t["dash"] = dash;
        t["shadow_step"] = dash;
        t["volley"] = [](Player& p, const CastValues& c) {
            WorldAPI* world = p.world();
            if (!world) return;
            const auto targets = world->query_radius(p.position(), Skills::VOLLEY_RANGE);
            // Also keeps the modulo below from dividing by zero.
            if (targets.empty()) return;
            const int64_t n = c.params.get("count").as_int(12);
            for (int64_t i = 0; i < n; ++i) {
                // Hits go round the targets in turn: 12 over 5 targets gives the first two 3 each
                // and the others 2.
                const int32_t id = targets[static_cast<size_t>(i) % targets.size()];
                world->damage(id, DamageInfo::make(c.dmg, "skill", p.aim, 60.0));
            }
        };
        t["starfall"] = [](Player& p, const CastValues& c) {
            const int n = static_cast<int>(c.params.get("count").as_int(8));
            // Each star covers half the scaled radius, so the default 80 gives 40 at a stat of 1.
            starfall(p, n, c.dmg, c.rad * 0.5);
        };
        const Effect bloom = [](Player& p, const CastValues& c) {
            p.heal(param(c, "heal", 0.35 * p.max_hp));
            p.shield += param(c, "shield", 10.0);
        };
        t["bloom"] = bloom;
        t["heal"] = bloom;
        t["haste"] = [](Player& p, const CastValues& c) {
            p.speed_boost = param(c, "mult", 1.6);
            p.speed_boost_left = c.dur;
        };
        t["ultimate_clear"] = [](Player& p, const CastValues& c) {
            // The radius is fixed, so neither the record nor the area stat changes it. Default
            // damage of 20 becomes 200 at a stat of 1.
            Skills::area_hit(p, p.position(), 9999.0, c.dmg * 10.0);
        };
        return t;
    }();
    return table;
}

void nova(Player& p, const CastValues& c) {
    Skills::area_hit(p, p.position(), c.rad, c.dmg);
    fx_hit(p, p.position(), "nova");
}

}  // namespace

void Skills::area_hit(Player& player, Vec2 pos, double radius, double damage) {
    WorldAPI* world = player.world();
    if (!world) return;
    for (int32_t id : world->query_radius(pos, radius)) {
        const Vec2 dir = (world->entity_pos(id) - pos).normalized();
        world->damage(id, DamageInfo::make(damage, "skill", dir, AREA_KNOCKBACK));
    }
}

bool Skills::can_cast(const Player& player, const Var& record) {
    return !record.has("effects") || player.services().spells != nullptr;
}

void Skills::cast(Player& player, const Var& record) {
    if (record.has("effects")) {
        if (SpellCaster* caster = player.services().spells) caster->cast(player, record);
        // Leaves before the table and the sound request, so an effect-list record triggers neither
        // here.
        return;
    }
    // Static because `params` is a reference that needs an object to refer to when the record has
    // no dictionary.
    static const Var NO_PARAMS = Var::dict();
    const Var& params = record.get("params").is_dict() ? record.get("params") : NO_PARAMS;
    // The record's own duration comes first, then the one in params, then the default. With
    // neither given and a stat of 1.5, the effect lasts 4.5.
    const double base_dur = record.get("duration").as_real(params.get("duration").as_real(DEFAULT_DURATION));
    const CastValues c{
        record,
        params,
        base_dur * player.stat(Stat::DURATION, 1.0),
        params.get("damage").as_real(DEFAULT_DAMAGE) * player.stat(Stat::DAMAGE, 1.0),
        params.get("radius").as_real(DEFAULT_RADIUS) * player.stat(Stat::AREA, 1.0),
    };
    const std::string id = record.get("id").as_string("");
    const auto& table = effects();
    if (auto it = table.find(id); it != table.end()) {
        it->second(player, c);
    } else {
        nova(player, c);
    }
    player.events().sfx_request.emit("skill", player.position());
}

}  // namespace fw
