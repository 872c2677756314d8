/*
 * Builds a name table over the bus's typed signals and answers lookups from it. The constructor
 * registers each signal once; reg stores its name, argument count, address and a matching connect
 * function in _entries, and its position in _index. find is the shared step behind has_event,
 * arg_count and connect_by_name, while list_events walks _entries directly. Emitting through a
 * typed member does not touch the table.
 */
#include "contracts/events.hpp"

namespace fw {

// The entries hold the addresses of this object's own signals, so the table is only valid for this
// instance; a copied table would still point at the first bus.
Events::Events() {
    // One slot for each of the 100 registrations below, so the vector does not reallocate while it
    // fills. It is not a limit: _index stores positions, which would survive growth.
    _entries.reserve(100);
    // The argument count is deduced from the signal's type, here 3. The string is what lookups
    // match, so it has to be kept equal to the member's name by hand. A signal left out here would
    // still work through its member but be unknown by name. The order of these calls is the order
    // list_events reports.
    reg("run_started", run_started);
    reg("run_ended", run_ended);
    reg("run_paused", run_paused);
    reg("run_resumed", run_resumed);
    reg("stage_started", stage_started);
    reg("stage_cleared", stage_cleared);
    reg("stage_intro", stage_intro);
    reg("stage_timeline_event", stage_timeline_event);
    reg("announce", announce);
    reg("bloom_changed", bloom_changed);
    reg("boss_spawned", boss_spawned);
    reg("boss_defeated", boss_defeated);
    reg("boss_hp_changed", boss_hp_changed);
    reg("boss_phase_changed", boss_phase_changed);
    reg("boss_hp", boss_hp);
    reg("miniboss_defeated", miniboss_defeated);
    reg("elite_spawned", elite_spawned);
    reg("elite_killed", elite_killed);
    reg("player_spawned", player_spawned);
    reg("player_damaged", player_damaged);
    reg("player_healed", player_healed);
    reg("player_died", player_died);
    reg("player_hp_changed", player_hp_changed);
    reg("revive_offered", revive_offered);
    reg("revived", revived);
    reg("skill_used", skill_used);
    reg("skill_ready", skill_ready);
    reg("skill_cooldown", skill_cooldown);
    reg("stats_changed", stats_changed);
    reg("xp_gained", xp_gained);
    reg("level_up", level_up);
    reg("levelup_choices", levelup_choices);
    reg("levelup_picked", levelup_picked);
    reg("levelup_rerolled", levelup_rerolled);
    reg("levelup_banished", levelup_banished);
    reg("levelup_skipped", levelup_skipped);
    reg("weapon_added", weapon_added);
    reg("weapon_leveled", weapon_leveled);
    reg("weapon_evolved", weapon_evolved);
    reg("trinket_added", trinket_added);
    reg("critter_added", critter_added);
    reg("loadout_changed", loadout_changed);
    reg("projectile_fired", projectile_fired);
    reg("enemy_spawned", enemy_spawned);
    reg("enemy_damaged", enemy_damaged);
    reg("enemy_killed", enemy_killed);
    reg("damage_number", damage_number);
    reg("seeds_changed", seeds_changed);
    reg("seed_collected", seed_collected);
    reg("gold_changed", gold_changed);
    reg("pickup_collected", pickup_collected);
    reg("container_spawned", container_spawned);
    reg("container_opened", container_opened);
    reg("container_failed", container_failed);
    reg("container_cost_changed", container_cost_changed);
    reg("currency_changed", currency_changed);
    reg("hero_unlocked", hero_unlocked);
    reg("hero_selected", hero_selected);
    reg("hub_upgrade_bought", hub_upgrade_bought);
    reg("tree_node_bought", tree_node_bought);
    reg("achievement_unlocked", achievement_unlocked);
    reg("bestiary_updated", bestiary_updated);
    reg("battlepass_xp", battlepass_xp);
    reg("battlepass_claimed", battlepass_claimed);
    reg("daily_claimed", daily_claimed);
    reg("spin_done", spin_done);
    reg("reward_granted", reward_granted);
    reg("save_loaded", save_loaded);
    reg("save_written", save_written);
    reg("setting_changed", setting_changed);
    reg("mode_selected", mode_selected);
    reg("map_unlocked", map_unlocked);
    reg("run_scored", run_scored);
    reg("tutorial_step", tutorial_step);
    reg("online_state_changed", online_state_changed);
    reg("auth_done", auth_done);
    reg("leaderboard_loaded", leaderboard_loaded);
    reg("cloud_save_synced", cloud_save_synced);
    reg("room_joined", room_joined);
    reg("room_left", room_left);
    reg("peer_joined", peer_joined);
    reg("peer_left", peer_left);
    reg("match_found", match_found);
    reg("net_input_received", net_input_received);
    reg("net_snapshot_received", net_snapshot_received);
    reg("net_event_received", net_event_received);
    reg("daily_challenge_ready", daily_challenge_ready);
    reg("social_updated", social_updated);
    reg("clan_emote_received", clan_emote_received);
    reg("coop_invite_received", coop_invite_received);
    reg("share_card_ready", share_card_ready);
    reg("room_emote_received", room_emote_received);
    reg("navigate", navigate);
    reg("toast", toast);
    reg("popup_requested", popup_requested);
    reg("screen_shake", screen_shake);
    reg("hitstop", hitstop);
    reg("sfx_request", sfx_request);
    reg("music_request", music_request);
    reg("haptic_request", haptic_request);
}

const Events::Entry* Events::find(std::string_view name) const {
    // The map is keyed by std::string, so the view is copied into one for the lookup. The returned
    // pointer stays good for the life of the bus, because entries are added only in the
    // constructor.
    auto it = _index.find(std::string(name));
    return it == _index.end() ? nullptr : &_entries[it->second];
}

bool Events::has_event(std::string_view name) const {
    return find(name) != nullptr;
}

int Events::arg_count(std::string_view name) const {
    const Entry* e = find(name);
    // Zero is a real answer, as for run_paused, so a missing event needs a value of its own.
    return e ? e->arg_count : -1;
}

std::vector<std::pair<std::string, int>> Events::list_events() const {
    std::vector<std::pair<std::string, int>> out;
    out.reserve(_entries.size());
    for (const auto& e : _entries) out.emplace_back(e.name, e.arg_count);
    return out;
}

Connection Events::connect_by_name(std::string_view name, std::function<void()> handler, const Object* owner) {
    const Entry* e = find(name);
    // An empty handler is refused here, since calling an empty std::function would throw later,
    // when the event is emitted.
    if (!e || !handler) return {};
    // The signal's type was erased to void*. e->connect is the connect_void instance that reg
    // chose with the same argument types, so its cast back is exact; pairing it with another
    // entry's sig would be undefined behaviour. It wraps the handler in a lambda that takes the
    // event's arguments and drops them.
    return e->connect(e->sig, std::move(handler), owner);
}

}  // namespace fw
