// PickupSystem: placing, moving and collecting pickups.

#include "core/pickups.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/hero_loadout.hpp"
#include "core/stats.hpp"
#include "engine/rng/rng.hpp"

namespace fw {

namespace {

// Pickups live in a list shared with the run world: spawning fills a record, the tick moves it,
// and one close enough to the player is removed and then paid out. Payment scales experience,
// seeds and gold by the current stats, or by a fallback when there are none, and announces the
// pickup last. Event handlers may change the list meanwhile, so no reference into it is used after
// a payout.
double stat_of(const Game& game, const char* key, double fallback) {
    return game.stats ? game.stats->get_stat(key, fallback) : fallback;
}

}  // namespace

int64_t round_count(double v) {
    // NaN fails every comparison below and would reach the cast, so it must be caught first.
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    // Converting a real past the range of a whole number is undefined.
    if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

PickupSystem::PickupSystem(Game& game, Events& events, std::vector<Pick>& picks, Rng& scatter)
    : _game(game), _events(events), _picks(picks), _scatter(scatter) {
    // The extra 16 leave room for heals, which spawn accepts beyond MAX_PICK.
    _picks.reserve(MAX_PICK + 16);
    _spare.reserve(MAX_PICK + 16);
}

std::string PickupSystem::sprite_for(std::string_view kind) {
    std::string out = "pickup_";
    out += kind;
    return out;
}

Color PickupSystem::color_for(std::string_view kind, double amount) {
    if (kind == "xp") return amount < 5.0 ? Color{0.5, 0.9, 1.0} : Color{1.0, 0.7, 1.0};
    if (kind == "seed") return {0.9, 0.8, 0.4};
    if (kind == "gold") return {1.0, 0.85, 0.2};
    if (kind == "heal") return {1.0, 0.4, 0.5};
    if (kind == "magnet") return {0.6, 0.6, 1.0};
    return Color::WHITE;
}

void PickupSystem::spawn(std::string_view kind, Vec2 pos, double amount, const Var& options) {
    spawn(kind, pos, amount, options.get("mag").as_bool(false));
}

void PickupSystem::spawn(std::string_view kind, Vec2 pos, double amount, bool mag) {
    // Heals are never lost to the cap: paying them out early would waste them
    // on a hero at full health.
    if (_picks.size() >= MAX_PICK && kind != "heal") {
        collect(kind, amount, pos);
        return;
    }
    if (_spare.empty()) {
        _picks.emplace_back();
    } else {
        // A reused record still holds its old values, so the fields are all set anew below; assign
        // lets its strings keep their storage.
        _picks.push_back(std::move(_spare.back()));
        _spare.pop_back();
    }
    Pick& p = _picks.back();
    p.pos = pos;
    p.kind.assign(kind);
    p.amount = amount;
    p.mag = mag;
    p.spd = FLY_SPEED;
    p.t = _scatter.randf();
    const double angle = _scatter.randf_range(0.0, 2.0 * std::numbers::pi);
    const double speed = _scatter.randf_range(20.0, 60.0);
    p.vel = Vec2::from_angle(angle) * speed;
    p.sprite.assign("pickup_");
    p.sprite.append(kind);
    p.color = color_for(kind, amount);
}

// The last record takes the freed slot, so order is not kept. The backward walk in update relies
// on this: a record swapped in from behind has already had its turn.
void PickupSystem::remove_at(size_t i) {
    if (i + 1 != _picks.size()) std::swap(_picks[i], _picks.back());
    _spare.push_back(std::move(_picks.back()));
    _picks.pop_back();
}

void PickupSystem::update(double dt, Vec2 player_pos) {
    const double magnet = stat_of(_game, Stat::MAGNET, DEFAULT_MAGNET);
    const double magnet_sq = magnet * magnet;
    for (size_t i = _picks.size(); i-- > 0;) {
        // Collecting runs handlers that may collect or drop other pickups.
        if (i >= _picks.size()) continue;
        Pick& p = _picks[i];
        p.t += dt;
        const Vec2 to_player = player_pos - p.pos;
        const double d2 = to_player.length_squared();
        // The flag is never cleared here, so a pickup once caught keeps flying even if the player
        // leaves the radius.
        if (!p.mag && d2 < magnet_sq) p.mag = true;
        if (p.mag) {
            p.spd += FLY_ACCEL * dt;
            const double d = std::sqrt(d2);
            // The step is cut to the remaining distance, so a fast pickup lands on the player
            // instead of overshooting. Speed starts at 120 and reaches 470 after half a second.
            if (d > 0.0) p.pos += to_player * (std::min(p.spd * dt, d) / d);
        } else {
            p.pos += p.vel * dt;
            // At a tick of 1/60 s this keeps 0.9 of the velocity; the floor of 0 stops a tick
            // longer than 1/6 s from reversing it.
            p.vel *= std::max(0.0, 1.0 - SCATTER_DRAG * dt);
        }
        // Measured before the move, so a pickup dropped at the player's feet
        // is taken this tick even while it still scatters.
        if (d2 < COLLECT_DIST_SQ) {
            // Kind, amount and place are copied out because remove_at puts another record in this
            // slot or drops it. Removal comes before payment, so handlers no longer find this
            // pickup in the list.
            _kind_buf.assign(p.kind);
            const double amount = p.amount;
            const Vec2 pos = p.pos;
            remove_at(i);
            collect(_kind_buf, amount, pos);
        }
    }
}

void PickupSystem::draw_all() {
    for (Pick& p : _picks) p.mag = true;
}

void PickupSystem::collect(std::string_view kind, double amount, Vec2 pos) {
    // Copied: `kind` may be the scratch buffer, and handlers may collect too.
    const std::string k(kind);
    if (k == "xp") {
        _game.add_xp(round_count(amount * stat_of(_game, Stat::XP_GAIN, 1.0)));
    } else if (k == "seed") {
        // At least one seed is paid, even when the multipliers round the amount down to 0.
        const int64_t n =
            std::max<int64_t>(1, round_count(amount * stat_of(_game, Stat::SEED_GAIN, 1.0) * _game.bloom_mult()));
        _game.add_seeds(n);
        _events.seed_collected.emit(n, pos);
    } else if (k == "gold") {
        _game.add_gold(round_count(amount * stat_of(_game, Stat::GOLD_GAIN, 1.0)));
    } else if (k == "gem") {
        // Gems drop their fraction and take no stat bonus: 2.9 pays 2.
        _game.gems += round_count(std::trunc(amount));
    } else if (k == "heal") {
        if (HeroLoadout* hero = _game.hero()) hero->heal(amount);
    } else if (k == "magnet") {
        draw_all();
    }
    // Reports the amount before any bonus, and is sent for every kind, even one no branch above
    // pays.
    _events.pickup_collected.emit(k, amount, pos);
}

}  // namespace fw
