/*
 * Turns effect lists into hits, changes of hero state, timed stat buffs and temporary weapons. A
 * cast announces its record and passes the list to run_effects, which sends each entry to _apply
 * at once or from a timer. The nova, screen and dash effects find their targets through the world
 * and give each one to _hit. Position and stats are read when an effect is applied, so a delayed
 * one starts from where the hero stands by then. Timers hold weak references, because heroes and
 * weapons can be freed before they fire.
 */
#include "heroes/hero_spells.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "contracts/damage.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/stats.hpp"
#include "enemies/spell_fx.hpp"
#include "engine/scene/scene_tree.hpp"
#include "weapons/combat_weapon.hpp"
#include "weapons/weapon_factory.hpp"

namespace fw {

namespace {

const Color NOVA_COLOR{1.0, 0.9, 0.6};
const Color SCREEN_COLOR{1.0, 0.95, 0.8};
const Color HEAL_COLOR{0.5, 1.0, 0.6};

// A missing or non-string colour gives the fallback.
Color color_of(const Var& effect, const Color& fallback) {
    const Var& c = effect.get("color");
    return c.is_string() ? Color::from_hex(c.as_string(), fallback) : fallback;
}

std::string fx_key(const Var& effect, const char* fallback) {
    return effect.get("fx").as_string(fallback);
}

// Calls `fn` after `seconds` on a tree timer bound to the hero, so it never
// runs once the hero is freed; a hero outside a tree has no timers and the
// call is dropped.
template <class Fn>
void after(Player& player, double seconds, Fn fn) {
    SceneTree* tree = player.get_tree();
    if (!tree) return;
    tree->create_timer(std::max(seconds, 0.0))->timeout.connect(&player, std::move(fn));
}

// True when p lies within rad of the segment, found by projecting p onto it and clamping to the
// ends. From (0, 0) to (80, 0) with rad 18, the point (40, 10) is 10 away and counts, while (100,
// 10) clamps to the end, is about 22 away and does not. A segment of no length is treated as its
// start point.
bool sweeps(Vec2 from, Vec2 to, Vec2 p, double rad) {
    const Vec2 seg = to - from;
    const double len2 = seg.x * seg.x + seg.y * seg.y;
    double t = len2 > 0.0 ? ((p.x - from.x) * seg.x + (p.y - from.y) * seg.y) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return (from + seg * t).distance_to(p) <= rad;
}

}  // namespace

void HeroSpells::cast(Player& player, const Var& record) {
    const bool ult = record.get("is_ult").as_bool(false);
    // The cut-in, sound and visuals precede the effects, which may already damage or move things
    // during this call.
    if (ult && _cutin) _cutin(player, record);
    player.events().sfx_request.emit(ult ? "ultimate" : "skill", player.position());
    if (_visuals) _visuals->cast(player, record, ult);
    run_effects(player, record.get("effects"), record.get("id").as_string("spell"));
}

void HeroSpells::run_effects(Player& player, const Var& effects, const std::string& source) {
    if (!effects.is_array()) return;
    for (const Var& effect : effects.as_array()) {
        if (!effect.is_dict()) continue;
        const double delay = effect.get("delay").as_real(0.0);
        if (delay > 0.0) {
            WeakRef<Player> ref(&player);
            // The lambda keeps its own effect and source, since the references passed in may be
            // gone when the timer fires. It also keeps a plain this, so this object must outlive
            // the pending timers.
            after(player, delay, [this, ref, effect, source] {
                Player* p = ref.get();
                if (p && !p->dead) _apply(*p, effect, source);
            });
        } else {
            _apply(player, effect, source);
        }
    }
}

// Chooses the action by the "type" string; an unknown type does nothing.
void HeroSpells::_apply(Player& p, const Var& e, const std::string& source) {
    const std::string type = e.get("type").as_string("");
    const Vec2 at = p.position();
    const double du = p.stat(Stat::DURATION, 1.0);
    WorldAPI* world = p.world();

    if (type == "nova") {
        // Hits and the drawn ring share this radius: 60 with an area stat of 1.5 reaches 90.
        const double r = e.get("radius").as_real(60.0) * p.stat(Stat::AREA, 1.0);
        if (world)
            for (int32_t id : world->query_radius(at, r)) _hit(p, *world, id, at, e, source);
        SpellFx::ring(world, &p, _art, at, r, color_of(e, NOVA_COLOR), fx_key(e, "spark"));
    } else if (type == "screen") {
        if (world)
            for (int32_t id : world->query_rect(world->view_rect())) _hit(p, *world, id, at, e, source);
        // This ring is only for show; the view rectangle decides who is hit.
        SpellFx::ring(world, &p, _art, at, SCREEN_RING, color_of(e, SCREEN_COLOR), fx_key(e, "spark"));
        p.events().screen_shake.emit(6.0, 0.4);
    } else if (type == "dash") {
        Vec2 dir = p.facing;
        // "back" wins over "to_target" and retreats from the aim, not from the facing. Without a
        // target in range, or with one exactly on the hero, the dash follows the facing.
        if (e.get("back").as_bool(false)) {
            dir = p.aim * -1.0;
        } else if (e.get("to_target").as_bool(false) && world) {
            const int32_t id = world->query_nearest(at, DASH_TARGET_RANGE);
            if (id != WorldAPI::NO_ID) {
                const Vec2 to = world->entity_pos(id) - at;
                if (to.length() > 0.0) dir = to.normalized();
            }
        }
        const double d = e.get("distance").as_real(80.0);
        p.dash_dir = dir;
        p.dash_left = d / Player::DASH_SPEED;
        // Invulnerability outlasts the dash by 0.15 s; max keeps a longer one that is already
        // running.
        p.invuln_left = std::max(p.invuln_left, p.dash_left + 0.15);
        const Vec2 end = at + dir * d;
        if (world && e.get("damage").as_real(0.0) > 0.0) {
            const double rad = DASH_HIT_WIDTH * p.stat(Stat::AREA, 1.0);
            // The circle around the midpoint covers the whole swept path, and sweeps then drops
            // what lies beside it. A dash of 80 with rad 18 queries a radius of 58, so an enemy 50
            // to the side of the midpoint is found but not hit.
            const Vec2 mid = (at + end) * 0.5;
            for (int32_t id : world->query_radius(mid, d / 2.0 + rad))
                if (sweeps(at, end, world->entity_pos(id), rad)) _hit(p, *world, id, at, e, source);
        }
        SpellFx::line(world, &p, _art, at, end, color_of(e, Color::WHITE), fx_key(e, "spirit"));
    } else if (type == "heal") {
        // "pct" is a fraction: 0.1 of 200 max hp plus a flat 5 heals 25.
        p.heal(p.max_hp * e.get("pct").as_real(0.0) + e.get("flat").as_real(0.0));
        SpellFx::ring(world, &p, _art, at, HEAL_RING, HEAL_COLOR, fx_key(e, "spark"));
    } else if (type == "shield") {
        // Shield amounts add up, while invulnerability keeps the longer time.
        p.shield += e.get("amount").as_real(0.0);
        p.invuln_left = std::max(p.invuln_left, e.get("invuln").as_real(0.0));
    } else if (type == "reflect") {
        p.reflect_left = std::max(p.reflect_left, e.get("duration").as_real(3.0) * du);
    } else if (type == "haste") {
        // A new haste replaces both the multiplier and the time left of a running one.
        p.speed_boost = e.get("mult").as_real(1.4);
        p.speed_boost_left = e.get("duration").as_real(2.0) * du;
    } else if (type == "buff") {
        _buff(p, e, source);
    } else if (type == "weapon") {
        _weapon(p, e, source);
    }
}

void HeroSpells::_hit(Player& p, WorldAPI& world, int32_t id, Vec2 origin, const Var& e, const std::string& source) {
    double amount = e.get("damage").as_real(0.0) * p.stat(Stat::DAMAGE, 1.0);
    // A forced crit skips the random draw. A base of 20 with a damage stat of 1.2 and a crit
    // multiplier of 1.5 deals 36.
    const bool crit = e.get("crit").as_bool(false) || _rng.randf() < p.stat(Stat::CRIT_CHANCE, 0.05);
    if (crit) amount *= p.stat(Stat::CRIT_MULT, 1.5);
    const Vec2 dir = (world.entity_pos(id) - origin).normalized();
    const double knockback = e.get("knockback").as_real(120.0);
    DamageInfo info = DamageInfo::make(amount, source, dir, knockback, crit);
    info.owner_peer = p.peer_id;
    info.status = e.get("status").as_string("");
    info.status_time = e.get("status_time").as_real(0.0);
    // An effect without damage can still push, and it sends no zero-damage hit to the world.
    if (amount > 0.0) {
        world.damage(id, info);
    } else if (knockback > 0.0 && world.is_alive(id)) {
        world.apply_knockback(id, dir, knockback);
    }
    // Checked again because the damage above may have killed the target.
    if (!info.status.empty() && world.is_alive(id))
        world.apply_status(id, info.status, info.status_time * p.stat(Stat::DURATION, 1.0));
}

// Adds the modifiers under a name made from the source and removes them by timer. Cast at 0 s and
// again at 3 s with 5 s each, the first timer fires at 5 s, sees generation 1 against 2 and leaves
// the buff; the second removes it at 8 s.
void HeroSpells::_buff(Player& p, const Var& e, const std::string& source) {
    if (!p.stats) return;
    const std::string name = "spell_" + source;
    const Var& mods = e.get("mods");
    p.stats->set_source(name, mods.is_array() ? mods : Var::array());
    const auto key = std::make_pair(p.id(), name);
    const int64_t gen = ++_buff_gen[key];
    const double seconds = e.get("duration").as_real(5.0) * p.stat(Stat::DURATION, 1.0);
    WeakRef<Player> ref(&p);
    after(p, seconds, [this, ref, key, gen, name] {
        Player* hero = ref.get();
        if (!hero || _buff_gen[key] != gen || !hero->stats) return;
        hero->stats->remove_source(name);
    });
}

void HeroSpells::_weapon(Player& p, const Var& e, const std::string& source) {
    const Var& w = e.get("weapon");
    const std::string kind = w.get("kind").as_string("projectile");
    // Deep copies, so the knockback added below does not end up in the spell's own record.
    Var stats = w.get("stats").is_dict() ? w.get("stats").deep_copy() : Var::dict();
    Var params = w.get("params").is_dict() ? w.get("params").deep_copy() : Var::dict();
    // A weapon whose params push must also carry the stat, or it would not.
    if (params.has("knockback") && !stats.has("knockback")) stats["knockback"] = 1;
    auto def = from_dict<WeaponDef>(Var::dict({{"id", source}, {"kind", kind}, {"stats", stats}, {"params", params}}));

    WeaponServices ws;
    ws.game = &p.game();
    ws.events = &p.events();
    ws.elevation = p.services().elevation;
    ws.fx = p.services().fx;
    ws.art = p.services().art;
    ws.rng = &p.rng();
    auto weapon = WeaponFactory::create(def, 1, p.stats, ws, p.services().weapon_behaviors);
    if (!weapon) return;
    weapon->set_owner_peer(p.peer_id);
    if (auto* combat = dynamic_cast<CombatWeapon*>(weapon.get())) combat->set_fire_timer(0.0);

    WeaponBehavior* placed = nullptr;
    const std::string anchor = e.get("anchor").as_string("player");
    if (anchor == "player") {
        placed = p.add_child(std::move(weapon));
    } else {
        WorldAPI* world = p.world();
        Vec2 at = p.position() + p.facing * WEAPON_AHEAD;
        if (anchor == "target" && world) {
            const int32_t id = world->query_nearest(p.position(), WEAPON_TARGET_RANGE);
            if (id != WorldAPI::NO_ID) at = world->entity_pos(id);
        }
        weapon->set_position(at);
        // Taken before the move, which leaves the unique_ptr empty.
        WeaponBehavior* raw = weapon.get();
        if (world) {
            if (!world->add_to_layer(std::move(weapon), WorldAPI::LAYER_PROJ)) return;
        } else if (Node* parent = p.get_parent()) {
            parent->add_child(std::move(weapon));
        } else {
            return;
        }
        placed = raw;
    }

    const double seconds = e.get("duration").as_real(1.5) * p.stat(Stat::DURATION, 1.0);
    const bool lasting = kind == "orbit" || kind == "aura" || kind == "summon";
    WeakRef<WeaponBehavior> ref(placed);
    SceneTree* tree = p.get_tree();
    if (!tree) return;
    // Lasting kinds are freed when the time is up. Others stop firing then and are freed
    // WEAPON_LINGER later: 1.5 s with a duration stat of 1.2 stops at 1.8 s and frees at 3.8 s.
    tree->create_timer(seconds)->timeout.connect(placed, [ref, lasting] {
        WeaponBehavior* wb = ref.get();
        if (!wb) return;
        if (lasting) {
            wb->queue_free();
            return;
        }
        // Stops firing; the shots in the air get time to land.
        if (auto* combat = dynamic_cast<CombatWeapon*>(wb)) combat->set_fire_timer(1e9);
        SceneTree* t = wb->get_tree();
        if (!t) return wb->queue_free();
        t->create_timer(WEAPON_LINGER)->timeout.connect(wb, [ref] {
            if (WeaponBehavior* last = ref.get()) last->queue_free();
        });
    });
}

}  // namespace fw
