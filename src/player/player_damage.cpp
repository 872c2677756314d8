// The hero's hit intake, death, revives, healing and the maximum that follows
// the stat block.

#include <algorithm>
#include <cmath>

#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "engine/core/scratch_list.hpp"
#include "fx/fx.hpp"
#include "monetize/ads.hpp"
#include "player/player.hpp"

namespace fw {

void Player::take_damage(const DamageInfo& info) {
    if (dead || is_invulnerable()) return;

    // A dodge leaves no trace: no invulnerability, so the next hit can land.
    const double p = stat(Stat::DODGE, 0.0);
    if (p > 0.0 && rng().randf() < p) {
        if (Fx* fx = _services.fx) fx->pop_text(position(), "Dodge", Color::WHITE);
        return;
    }

    double amount = std::max(1.0, info.amount - stat(Stat::ARMOR, 0.0));

    if (reflect_left > 0.0) {
        if (WorldAPI* w = world()) {
            const double back = 2.0 * amount + 5.0;
            // A list of its own: a hit it deals can bring another hit on the hero.
            ScratchList<int32_t> near;
            w->query_radius_into(position(), REFLECT_RANGE, WorldAPI::MASK_ENEMY, near.items());
            for (int32_t id : near) {
                w->damage(id, DamageInfo::make(back, "reflect"));
            }
        }
        amount *= 0.25;
    }

    const double absorbed = std::min(shield, amount);
    shield -= absorbed;
    amount -= absorbed;
    // Swallowed whole by the shield: no invulnerability, nothing announced.
    if (amount <= 0.0) return;

    hp -= amount;
    iframes_left = IFRAMES;
    _flash_left = HIT_FLASH;
    queue_redraw();

    events().player_damaged.emit(amount, info.source);
    events().player_hp_changed.emit(hp, max_hp);
    events().screen_shake.emit(3.0, 0.15);
    events().haptic_request.emit("hit");

    if (hp <= 0.0) _die();
}

void Player::_die() {
    hp = 0.0;
    if (static_cast<double>(revives_used) < std::floor(stat(Stat::REVIVES, 0.0))) {
        ++revives_used;
        revive(0.5);
        return;
    }
    dead = true;
    if (!ad_revived && _services.ads && _services.ads->is_rewarded_ready("revive")) {
        awaiting_revive = true;
        _revive_timer = REVIVE_WAIT;
        events().revive_offered.emit();
        return;
    }
    events().player_died.emit();
}

void Player::revive(double frac) {
    dead = false;
    awaiting_revive = false;
    hp = max_hp * frac;
    invuln_left = 2.0;
    DamageInfo blast = DamageInfo::make(99999.0, "revive", Vec2{}, 200.0);
    _blast(REVIVE_BLAST, blast);
    events().player_hp_changed.emit(hp, max_hp);
    events().revived.emit();
}

void Player::_blast(double radius, const DamageInfo& info) {
    WorldAPI* w = world();
    if (!w) return;
    ScratchList<int32_t> near;
    w->query_radius_into(position(), radius, WorldAPI::MASK_ENEMY, near.items());
    for (int32_t id : near) w->damage(id, info);
}

// The offer can close before its modal does (a campfire revived the hero):
// an answer that comes after that must neither revive nor kill anyone.
void Player::revive_with_ad() {
    if (!awaiting_revive) return;
    ad_revived = true;
    revive(0.5);
}

void Player::decline_revive() {
    if (!awaiting_revive) return;
    awaiting_revive = false;
    _revive_timer = 0.0;
    events().player_died.emit();
}

void Player::heal(double amount) {
    if (dead || amount <= 0.0) return;
    const double before = hp;
    hp = std::min(max_hp, hp + amount);
    if (hp > before) {
        events().player_healed.emit(hp - before);
        events().player_hp_changed.emit(hp, max_hp);
    }
}

void Player::_on_stats_changed() {
    const double m = stat(Stat::MAX_HP, 100.0);
    if (m != max_hp) {
        const double rise = m - max_hp;
        max_hp = m;
        if (rise > 0.0 && !dead) hp += rise;
        hp = std::min(hp, max_hp);
        events().player_hp_changed.emit(hp, max_hp);
    }
    events().stats_changed.emit();
}

}  // namespace fw
