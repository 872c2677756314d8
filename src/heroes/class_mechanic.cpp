/*
 * Keeps a meter that rises and falls with play and turns its whole points into stat bonuses.
 * Time-based gains arrive through tick, kills and hits through event handlers, and they change the
 * value through add or put. put is the single place that stores the value, so the clamp, the
 * redraw and the bonus stay in step with it. add builds the burst on top of that.
 */
#include "heroes/class_mechanic.hpp"

#include <algorithm>
#include <cmath>

#include "contracts/events.hpp"
#include "core/stats.hpp"
#include "engine/render/draw_list.hpp"
#include "heroes/hero_spells.hpp"
#include "player/player.hpp"

namespace fw {

ClassMechanic::ClassMechanic(Player& hero, Var mech, Events& events, HeroSpells* spells)
    : CanvasItem(NAME), _p(hero), _m(std::move(mech)), _events(events), _spells(spells) {
    _gain = _m.get("gain").as_string("");
    set_position({0.0, OFFSET_Y});
    // The time gains count simulation steps, which the pause stops.
    set_physics_process(true);
    // Starting from the hero's current position keeps the first tick from taking the spawn point
    // as movement.
    _last = _p.position();
    _kill_conn = _events.enemy_killed.connect(
        this, [this](int64_t, const std::string&, Vec2 at, const std::string&) { _on_kill(at); });
    _hurt_conn = _events.player_damaged.connect(this, [this](double, const std::string&) { _on_hurt(); });
}

ClassMechanic::~ClassMechanic() {
    _kill_conn.disconnect();
    _hurt_conn.disconnect();
}

double ClassMechanic::max() const {
    return std::max(_m.get("max").as_real(10.0), 1.0);
}

void ClassMechanic::put(double v) {
    _val = std::clamp(v, 0.0, max());
    queue_redraw();
    // Bonuses depend on whole points only, so the stat source is rebuilt just when that number
    // changes. At 3.7 points a per-stack value of 2 gives 6.
    const int s = static_cast<int>(std::floor(_val));
    if (s == _stacks) return;
    _stacks = s;
    if (!_p.stats) return;
    Var mods = Var::array();
    const Var& per = _m.get("per_stack");
    if (per.is_array()) {
        for (const Var& e : per.as_array()) {
            mods.push_back(Var::dict({{"stat", e.get("stat").as_string()},
                                      {"op", e.get("op").as_string("pct")},
                                      {"value", e.get("value").as_real(0.0) * s}}));
        }
    }
    _p.stats->set_source(SOURCE, mods);
}

void ClassMechanic::add(double n) {
    put(std::min(std::max(_val + n, 0.0), max()));
    if (_val < max() || !_m.has("burst") || _bursting) return;
    // Empty first: a burst that kills comes back here through the kill gain
    // and must find a meter that is no longer full.
    put(0.0);
    // Kills made by the burst may still add points, but cannot start a second burst inside the
    // first. If they fill the meter, it stays full until a later add.
    _bursting = true;
    if (_spells) _spells->run_effects(_p, _m.get("burst"), "class");
    _bursting = false;
    _events.sfx_request.emit("skill", _p.position());
}

void ClassMechanic::tick(double dt) {
    if (_p.dead) return;
    const Vec2 now = _p.position();
    const Vec2 d = now - _last;
    // Compares squared lengths to avoid a root: 0.04 means more than 0.2 units in one step.
    const bool moved = d.x * d.x + d.y * d.y > MOVED_SQ;
    _last = now;
    _idle += dt;
    const double rate = _m.get("rate").as_real(1.0);
    // Losing is faster than gaining. With a rate of 2, three seconds of moving give 6 points and
    // one second of standing takes 4 away.
    if (_gain == "move") {
        add((moved ? rate : -2.0 * rate) * dt);
    } else if (_gain == "still") {
        add((moved ? -1.5 * rate : rate) * dt);
    } else if (_gain == "safe") {
        add(rate * dt);
    }
    if (_m.has("decay") && _idle > _m.get("decay").as_real(0.0) && _val > 0.0) put(0.0);
}

void ClassMechanic::_on_kill(Vec2 at) {
    if (_gain != "kill" || _p.dead) return;
    const double dist = at.distance_to(_p.position());
    // "far" is the least distance and "near" the greatest, both inclusive; when unset, every
    // distance up to 1e9 counts.
    if (dist < _m.get("far").as_real(0.0) || dist > _m.get("near").as_real(1e9)) return;
    _idle = 0.0;
    add(1.0);
}

void ClassMechanic::_on_hurt() {
    if (_gain == "hurt") {
        _idle = 0.0;
        add(1.0);
    } else if (_gain == "safe") {
        put(0.0);
    }
}

void ClassMechanic::_draw(DrawList& list) {
    if (_val <= 0.0) return;
    const Color bg{0.0, 0.0, 0.0, 0.55};
    list.rect(Rect2(-BAR_W / 2.0, 0.0, BAR_W, BAR_H), bg);
    const Color fill = Color::from_hex(_p.hero ? _p.hero->color : "", Color::WHITE);
    list.rect(Rect2(-BAR_W / 2.0, 0.0, BAR_W * _val / max(), BAR_H), fill);
}

}  // namespace fw
