/*
 * Picks a hook class from a script path and runs its effect when an event or frame reaches it.
 * After attach, the signals call the virtual triggers, and each override looks up the hero, and
 * where needed the world, afresh before it acts. Kill hooks count up to a threshold, the aura runs
 * on a countdown, and thorns answers each hit directly. The level scales every effect.
 */
#include "trinkets/trinket_hooks.hpp"

#include <algorithm>

#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/hero_loadout.hpp"
#include "core/trinket_stats.hpp"
#include "engine/core/time_step.hpp"
#include "engine/scene/scene_tree.hpp"
#include "trinkets/trinket_factory.hpp"

namespace fw {

TrinketHookKind hook_kind_of(std::string_view script_path) {
    std::string_view name = script_path;
    if (size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // Cuts at the first dot, not the last: "thorns.a.b" gives "thorns".
    if (size_t dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    if (name == "kill_heal") return TrinketHookKind::KILL_HEAL;
    if (name == "kill_nova") return TrinketHookKind::KILL_NOVA;
    if (name == "slow_aura") return TrinketHookKind::SLOW_AURA;
    if (name == "thorns") return TrinketHookKind::THORNS;
    return TrinketHookKind::NONE;
}

std::unique_ptr<TrinketHook> TrinketHook::create(TrinketHookKind kind) {
    switch (kind) {
        case TrinketHookKind::KILL_HEAL:
            return std::make_unique<KillHealHook>();
        case TrinketHookKind::KILL_NOVA:
            return std::make_unique<KillNovaHook>();
        case TrinketHookKind::SLOW_AURA:
            return std::make_unique<SlowAuraHook>();
        case TrinketHookKind::THORNS:
            return std::make_unique<ThornsHook>();
        case TrinketHookKind::NONE:
            break;
    }
    return nullptr;
}

void TrinketHook::setup(std::shared_ptr<const TrinketDef> d, int64_t lvl, StatBlockRef block) {
    def = std::move(d);
    level = lvl;
    stats = std::move(block);
}

void TrinketHook::attach(Game& game, Events& events, SceneTree& tree) {
    _game = &game;
    events.enemy_killed.connect(this,
                                [this](int64_t, const std::string&, Vec2, const std::string&) { on_enemy_killed(); });
    events.player_damaged.connect(this, [this](double, const std::string&) { on_player_damaged(); });
    tree.process_frame.connect(this, [this, &tree] { on_frame(tree.process_delta()); });
}

std::string TrinketHook::damage_source() const {
    // Without a def the source is built from an empty id.
    return TrinketStats::source_name(def ? def->id : "");
}

HeroLoadout* TrinketHook::hero() const {
    return _game ? _game->hero() : nullptr;
}

WorldAPI* TrinketHook::world() const {
    return _game ? _game->world() : nullptr;
}

int64_t KillHealHook::kills_needed() const {
    // Level 1 needs 22 kills and level 5 needs 10; level 6 would give 7 and is held at 8, as is
    // every level above.
    return std::max<int64_t>(25 - 3 * level, 8);
}

void KillHealHook::on_enemy_killed() {
    ++count;
    HeroLoadout* h = hero();
    // The count is kept while the hero is missing, so the first kill after the hero returns can
    // heal at once. It then drops to 0, so surplus kills earn no second heal.
    if (count < kills_needed() || !h) return;
    count = 0;
    h->heal(2.0 * lv());
}

void KillNovaHook::on_enemy_killed() {
    ++count;
    HeroLoadout* h = hero();
    WorldAPI* w = world();
    if (count < KILLS || !h || !w) return;
    count = 0;
    const DamageInfo hit = DamageInfo::make(10.0 * lv(), damage_source());
    for (int32_t id : w->query_radius(h->hero_pos(), 70.0 + 8.0 * lv())) w->damage(id, hit);
}

void SlowAuraHook::on_frame(double dt) {
    timer -= dt;
    HeroLoadout* h = hero();
    WorldAPI* w = world();
    if (!time_up(timer) || !h || !w) return;
    // Reached only when the slow is really applied; until then an expired timer stays expired and
    // the next frame tries again. The 0.8 s slow outlasts this period, so enemies that stay in
    // range are slowed again before it ends.
    timer = PERIOD;
    for (int32_t id : w->query_radius(h->hero_pos(), 50.0 + 6.0 * lv())) {
        w->apply_status(id, "slow", 0.8, 0.3 + 0.05 * lv());
    }
}

void ThornsHook::on_player_damaged() {
    HeroLoadout* h = hero();
    WorldAPI* w = world();
    if (!h || !w) return;
    const DamageInfo hit = DamageInfo::make(8.0 * lv(), damage_source());
    // At level 2 this is 16 damage within 52 px.
    for (int32_t id : w->query_radius(h->hero_pos(), 40.0 + 6.0 * lv())) w->damage(id, hit);
}

}  // namespace fw
