/*
 * Runs a companion frame by frame: it picks a goal around the hero or an enemy, acts by its
 * behaviour and moves towards that goal. Until setup has bound a record, an update does nothing.
 * Seed pickups arrive through an event and raise the form, which scales the numbers read through
 * stat() and so both the attacks and the passive bonus in the hero's stat block. Touch cooldowns
 * are measured on a clock summed from the frame times.
 */
#include "critters/critter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "art/art_lib.hpp"
#include "contracts/damage.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "engine/core/time_step.hpp"

namespace fw {

namespace {

constexpr double DEFAULT_EVOLVE_MULT = 0.6;
constexpr double DEFAULT_FEED_NEEDED = 60.0;
constexpr int64_t DEFAULT_MAX_FORM = 2;
const Color DEFAULT_COLOR = Color::from_hex("#cfe8ff");
constexpr Color FLASH_RING{1.0, 1.0, 0.6};

// Stats that grow with the form; "cooldown" shrinks instead, and the rest
// (ranges, speeds) stay as written.
bool scales_up(std::string_view name) {
    return name == "damage" || name == "heal" || name == "radius" || name == "shield" || name == "magnet" ||
           name == "armor";
}

}  // namespace

Critter::Critter(CritterServices services) : CanvasItem("Critter"), _services(services), _color(DEFAULT_COLOR) {
    set_process(true);
}

Critter::~Critter() {
    // Uses the same name as apply_passive; without this the bonus would outlive the critter in the
    // hero's block.
    if (stats && def) stats->remove_source(source_name());
}

void Critter::setup(std::shared_ptr<const CritterDef> def_, StatBlockRef stats_) {
    def = std::move(def_);
    stats = std::move(stats_);
    // An empty source tells touch() to build the hit again, so a new record's name is picked up.
    _touch_hit = DamageInfo{};
    if (!def) return;
    set_name(def->id.empty() ? "Critter" : def->id);
    // Placed in the run's coordinates, not the hero's: it lags behind and
    // catches up on its own.
    set_top_level(true);
    set_z_index(DRAW_ORDER);
    _angle = _services.rng.randf_range(0.0, 2.0 * std::numbers::pi);
    _color = Color::from_hex(def->params.get("color").as_string(""), DEFAULT_COLOR);
    _tex = nullptr;
    if (_services.art_lib && !def->sprite.empty()) {
        _tex = _services.art_lib->load_texture(def->sprite);
        // The sprite may be a full path or a bare name: "moth" is tried as it stands, then as
        // "assets/sprites/moth.png". If both fail, _draw falls back to the disc.
        if (!_tex) _tex = _services.art_lib->load_texture("assets/sprites/" + def->sprite + ".png");
    }
    apply_passive();
    // The address of DEFAULT_COLOR is only a unique tag that, with the id, names this connection.
    // The check keeps a second setup from connecting again and counting each seed twice.
    if (!_services.events.seed_collected.is_connected(SlotKey{id(), &DEFAULT_COLOR})) {
        _services.events.seed_collected.connect_keyed(SlotKey{id(), &DEFAULT_COLOR}, this,
                                                      [this](int64_t amount, Vec2) { feed(amount); });
    }
}

double Critter::param(std::string_view key, double fallback) const {
    if (!def) return fallback;
    return def->params.get(key).as_real(fallback);
}

double Critter::evolve_mult() const {
    return param("evolve_mult", DEFAULT_EVOLVE_MULT);
}
double Critter::feed_needed() const {
    return param("feed_needed", DEFAULT_FEED_NEEDED);
}
int64_t Critter::max_form() const {
    return def ? def->params.get("max_form").as_int(DEFAULT_MAX_FORM) : DEFAULT_MAX_FORM;
}

std::string Critter::source_name() const {
    return "critter:" + (def ? def->id : std::string());
}

// With the default multiplier 0.6, form 1 gives a factor of 1.6: damage 4 becomes 6.4 and a
// cooldown of 0.5 becomes 0.3125. The zero test guards the division, since a record may hold a
// negative evolve_mult.
double Critter::stat(std::string_view name, double fallback) const {
    const double base = def ? def->stats.get(name).as_real(fallback) : fallback;
    const double m = form_mult();
    if (name == "cooldown") return m != 0.0 ? base / m : base;
    if (scales_up(name)) return base * m;
    return base;
}

// The amounts come from stat(), so this must run again whenever the form changes: a magnet of 40
// at form 0 is 64 at form 1 by default.
void Critter::apply_passive() {
    if (!stats || !def) return;
    Var mods = Var::array();
    if (def->behavior == "collect") {
        mods.push_back(stat_mod(Stat::MAGNET, "add", stat("magnet", 40.0)));
    } else if (def->behavior == "shield") {
        mods.push_back(stat_mod(Stat::ARMOR, "add", stat("armor", 2.0)));
    }
    stats->set_source(source_name(), mods);
}

// The total is never reset, so the steps are cumulative: with 60 needed, form 1 comes at 60 seeds
// and form 2 at 120. One call grows at most one form; a larger surplus waits for the next pickup.
void Critter::feed(int64_t n) {
    fed += n;
    if (form < max_form() && static_cast<double>(fed) >= feed_needed() * static_cast<double>(form + 1)) {
        // The form has to rise before apply_passive, which reads it through stat().
        ++form;
        _flash = 1.0;
        apply_passive();
        if (def) _services.events.critter_added.emit(def->id);
    }
    queue_redraw();
}

CritterOwner* Critter::owner() const {
    return dynamic_cast<CritterOwner*>(get_parent());
}

void Critter::_enter_tree() {
    // Being top level, the critter would otherwise start at its own stored position and fly in
    // from there.
    if (CritterOwner* p = owner()) set_position(p->hero_pos());
}

void Critter::touch(WorldAPI& world, int32_t enemy_id) {
    // The floor of 0.1 s holds however far the form shrinks the cooldown.
    const double gap = std::max(stat("cooldown", 0.5), 0.1);
    if (auto it = _touched.find(enemy_id); it != _touched.end() && it->second + gap > _clock) return;
    _touched[enemy_id] = _clock;
    // Forgetting everything past 64 entries bounds the memory; the price is that a recently
    // touched enemy may be hit again early.
    if (static_cast<int>(_touched.size()) > TOUCH_MEMORY) _touched.clear();
    const Vec2 dir = (world.entity_pos(enemy_id) - position()).normalized();
    if (_touch_hit.source.empty()) _touch_hit = DamageInfo::make(0.0, source_name(), {}, 40.0);
    _touch_hit.amount = stat("damage", 4.0);
    _touch_hit.dir = dir;
    world.damage(enemy_id, _touch_hit);
}

void Critter::update(double dt) {
    CritterOwner* own = owner();
    WorldAPI* world = _services.game.world();
    if (!own || !world || !def) return;

    _clock += dt;
    _flash = count_down(_flash, dt);
    // Counts down for every behaviour, though only "heal" and "shield" read it. It starts at
    // START_ACTION, so their first action comes after about one second.
    _action -= dt;
    _angle += DRIFT_SPEED * dt;

    // The owner's other attachments come first, so slots differ per critter
    // without starting at 0.
    const double s = static_cast<double>(std::max(get_index(), 0));
    const Vec2 owner_pos = own->hero_pos();
    // Neighbouring slots are 2.1 radians apart and 6 units further out each: slot 0 circles at 26,
    // slot 2 at 38. "collect" has no branch below and simply stays here, working through its
    // passive.
    const Vec2 home = owner_pos + Vec2::from_angle(_angle * 0.4 + s * 2.1) * (26.0 + 6.0 * s);
    Vec2 goal = home;

    const std::string& b = def->behavior;
    if (b == "orbit") {
        goal = owner_pos + Vec2::from_angle(_angle * 2.0 + s * 2.1) * stat("orbit_radius", 36.0);
        // Reach is measured from where the critter stands before this frame's move.
        world->query_radius_into(position(), stat("radius", 8.0), WorldAPI::MASK_ENEMY, _near);
        for (int32_t e : _near) touch(*world, e);
    } else if (b == "follow_attack") {
        const int32_t target = world->query_nearest(position(), stat("range", 120.0));
        if (target != WorldAPI::NO_ID && world->is_alive(target)) {
            goal = world->entity_pos(target);
            world->query_radius_into(position(), stat("radius", 8.0), WorldAPI::MASK_ENEMY, _near);
            for (int32_t e : _near) touch(*world, e);
        }
    } else if (b == "heal") {
        if (time_up(_action)) {
            _action = stat("cooldown", 6.0);
            own->heal(stat("heal", 3.0));
            _flash = 0.6;
        }
    } else if (b == "shield") {
        if (time_up(_action)) {
            _action = stat("cooldown", 4.0);
            _flash = 0.4;
            const double dmg = stat("damage", 0.0);
            world->query_radius_into(owner_pos, stat("radius", 40.0), WorldAPI::MASK_ENEMY, _near);
            for (int32_t e : _near) {
                const Vec2 away = (world->entity_pos(e) - owner_pos).normalized();
                world->apply_knockback(e, away, 120.0);
                // Damage defaults to 0, so a plain shield only pushes enemies away from the hero.
                if (dmg > 0.0) world->damage(e, DamageInfo::make(dmg, source_name(), away));
            }
        }
    }

    // Catches up faster the farther it lags.
    const Vec2 to_goal = goal - position();
    const double dist = to_goal.length();
    // At speed 110 and 50 units away the factor is 2, so it moves at 220 units per second.
    const double step = stat("speed", 110.0) * dt * (1.0 + 0.02 * dist);
    // Landing on the goal when the step covers the distance prevents overshoot, and also avoids
    // dividing by a zero distance.
    set_position(dist <= step ? goal : position() + to_goal / dist * step);
    queue_redraw();
}

void Critter::_draw(DrawList& list) {
    const double scale = 1.0 + 0.15 * static_cast<double>(form);
    if (_flash > 0.0) {
        Color ring = FLASH_RING;
        ring.a = _flash;
        // As the flash falls from 1 to 0 the ring widens from 12 to 32 and fades out.
        list.arc({}, 12.0 + 20.0 * (1.0 - _flash), 0.0, 2.0 * std::numbers::pi, 32, ring, 2.0);
    }
    if (_tex) {
        const double w = _tex->width() * scale;
        const double h = _tex->height() * scale;
        list.texture_rect(_tex, Rect2{-w / 2.0, -h / 2.0, w, h});
    } else {
        list.circle({}, 5.0 * scale, _color);
    }
}

}  // namespace fw
