#pragma once
// Events: the game's event bus.
//
// Every cross-service announcement is one named signal below, with its
// arguments in a fixed order. Delivery is synchronous and in connection order
// (see fw::Signal). Records and lists travel as fw::Var, which shares the
// underlying object, so a handler that adds keys is seen by the handlers after
// it.
//
// Besides the typed members the bus can be asked about its events by name:
// `has_event`, `list_events` and `connect_by_name`, which hooks a handler that
// ignores the arguments to any event (tutorial steps trigger on these).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class Player;
struct DamageInfo;
struct NetInput;
struct NetSnapshot;

class Events {
public:
    Events();
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;

    // Run flow and stages
    Signal<const std::string&, const std::string&, int64_t> run_started;  // (hero_id, mode, seed)
    // The run result record. Handlers see one shared record, so keys added by an
    // earlier handler are visible to later ones. The modes service connects with
    // CONNECT_FIRST so that its scoring keys are in the record before the overlay,
    // audio, social, codex and the rest read it.
    Signal<const Var&> run_ended;                     // (result)
    Signal<> run_paused;                              // ()
    Signal<> run_resumed;                             // ()
    Signal<int64_t> stage_started;                    // (index)
    Signal<int64_t> stage_cleared;                    // (index)
    Signal<int64_t, const std::string&> stage_intro;  // (index, biome)
    Signal<const Var&> stage_timeline_event;          // (ev)
    Signal<const std::string&> announce;              // (text)
    Signal<double, bool> bloom_changed;               // (value, active)

    // Bosses and elites
    Signal<const std::string&, int64_t> boss_spawned;                             // (def_id, id)
    Signal<const std::string&> boss_defeated;                                     // (def_id)
    Signal<int64_t, double, double, int64_t> boss_hp_changed;                     // (id, hp, max_hp, phase)
    Signal<int64_t, int64_t> boss_phase_changed;                                  // (id, phase)
    Signal<const std::string&, double, double> boss_hp;                           // (def_id, hp, max_hp)
    Signal<const std::string&> miniboss_defeated;                                 // (def_id)
    Signal<int64_t, const std::string&, const std::string&, bool> elite_spawned;  // (id, def_id, affix, champion)
    Signal<const std::string&, Vec2> elite_killed;                                // (def_id, pos)

    // The hero
    Signal<Player*> player_spawned;                     // (player)
    Signal<double, const std::string&> player_damaged;  // (amount, source)
    Signal<double> player_healed;                       // (amount)
    Signal<> player_died;                               // ()
    Signal<double, double> player_hp_changed;           // (hp, max_hp)
    Signal<> revive_offered;                            // ()
    Signal<> revived;                                   // ()
    Signal<const std::string&> skill_used;              // (hero_id)
    Signal<const std::string&> skill_ready;             // (hero_id)
    Signal<double, double> skill_cooldown;              // (remaining, total)
    Signal<> stats_changed;                             // ()

    // Experience, level-ups and loadout
    Signal<int64_t, int64_t, int64_t> xp_gained;                    // (amount, total, next)
    Signal<int64_t> level_up;                                       // (level)
    Signal<const Var&> levelup_choices;                             // (choices)
    Signal<const Var&> levelup_picked;                              // (choice)
    Signal<> levelup_rerolled;                                      // ()
    Signal<const Var&> levelup_banished;                            // (choice)
    Signal<> levelup_skipped;                                       // ()
    Signal<const std::string&, int64_t> weapon_added;               // (id, level)
    Signal<const std::string&, int64_t> weapon_leveled;             // (id, level)
    Signal<const std::string&, const std::string&> weapon_evolved;  // (from_id, to_id)
    Signal<const std::string&, int64_t> trinket_added;              // (id, level)
    Signal<const std::string&> critter_added;                       // (id)
    Signal<> loadout_changed;                                       // ()
    Signal<const std::string&, Vec2> projectile_fired;              // (weapon_id, pos)

    // Enemies and combat
    Signal<int64_t, const std::string&, Vec2> enemy_spawned;                     // (id, def_id, pos)
    Signal<int64_t, const DamageInfo&, double> enemy_damaged;                    // (id, info, dealt)
    Signal<int64_t, const std::string&, Vec2, const std::string&> enemy_killed;  // (id, def_id, pos, source)
    Signal<Vec2, double, bool> damage_number;                                    // (pos, amount, crit)

    // Run currencies, pickups and containers
    Signal<int64_t> seeds_changed;                                         // (total)
    Signal<int64_t, Vec2> seed_collected;                                  // (amount, pos)
    Signal<int64_t> gold_changed;                                          // (total)
    Signal<const std::string&, double, Vec2> pickup_collected;             // (kind, amount, pos)
    Signal<int64_t, const std::string&, Vec2, int64_t> container_spawned;  // (id, def_id, pos, cost)
    Signal<const std::string&, int64_t, const Var&> container_opened;      // (def_id, cost, loot)
    Signal<const std::string&, int64_t> container_failed;                  // (def_id, cost)
    Signal<int64_t> container_cost_changed;                                // (next_cost)

    // Profile, progression and settings
    Signal<const std::string&, int64_t> currency_changed;             // (kind, total)
    Signal<const std::string&> hero_unlocked;                         // (hero_id)
    Signal<const std::string&> hero_selected;                         // (hero_id)
    Signal<const std::string&, int64_t> hub_upgrade_bought;           // (id, level)
    Signal<const std::string&, const std::string&> tree_node_bought;  // (hero_id, node_id)
    Signal<const std::string&> achievement_unlocked;                  // (id)
    Signal<const std::string&> bestiary_updated;                      // (enemy_id)
    Signal<int64_t, int64_t> battlepass_xp;                           // (xp, tier)
    Signal<int64_t, bool> battlepass_claimed;                         // (tier, premium)
    Signal<int64_t, const Var&> daily_claimed;                        // (day, reward)
    Signal<const Var&> spin_done;                                     // (reward)
    Signal<const Var&> reward_granted;                                // (reward)
    Signal<> save_loaded;                                             // ()
    Signal<> save_written;                                            // ()
    // Announced for every key before the settings file is written.
    Signal<const std::string&, const Var&> setting_changed;  // (key, value)

    // Modes and menus
    Signal<const Var&> mode_selected;          // (cfg)
    Signal<const std::string&> map_unlocked;   // (map_id)
    Signal<const Var&> run_scored;             // (result)
    Signal<const std::string&> tutorial_step;  // (step)

    // Online, rooms and co-op
    Signal<const std::string&> online_state_changed;                   // (state)
    Signal<bool, const std::string&> auth_done;                        // (ok, user_id)
    Signal<const std::string&, const Var&> leaderboard_loaded;         // (board, records)
    Signal<bool> cloud_save_synced;                                    // (ok)
    Signal<const std::string&, const std::string&, bool> room_joined;  // (room_id, code, is_host)
    Signal<> room_left;                                                // ()
    Signal<int64_t, const std::string&> peer_joined;                   // (peer_id, name)
    Signal<int64_t> peer_left;                                         // (peer_id)
    Signal<const std::string&> match_found;                            // (room_id)
    Signal<int64_t, const NetInput&> net_input_received;               // (peer_id, input)
    Signal<const NetSnapshot&> net_snapshot_received;                  // (snap)
    Signal<int64_t, const Var&, int64_t> net_event_received;           // (op, data, from_peer)
    Signal<int64_t, const std::string&> daily_challenge_ready;         // (seed, day)

    // Social
    Signal<const std::string&, const Var&> social_updated;                                   // (kind, data)
    Signal<const std::string&, const std::string&, const std::string&> clan_emote_received;  // (user_id, name, emote)
    Signal<const std::string&, const std::string&> coop_invite_received;                     // (code, from_name)
    Signal<const std::string&> share_card_ready;                                             // (path)
    Signal<int64_t, const std::string&, const std::string&> room_emote_received;             // (peer_id, name, emote)

    // Navigation and feedback requests
    Signal<const std::string&, const Var&> navigate;         // (screen, args)
    Signal<const std::string&> toast;                        // (text)
    Signal<const std::string&, const Var&> popup_requested;  // (kind, args)
    Signal<double, double> screen_shake;                     // (amount, duration)
    // Declared for effect requests; nothing announces it yet.
    Signal<double> hitstop;                        // (duration)
    Signal<const std::string&, Vec2> sfx_request;  // (name, pos)
    Signal<const std::string&> music_request;      // (name)
    Signal<const std::string&> haptic_request;     // (kind)

    // Lookup by name.
    bool has_event(std::string_view name) const;
    // Number of arguments of the event, or -1 when there is no such event.
    int arg_count(std::string_view name) const;
    // Every event as (name, number of arguments), in declaration order.
    std::vector<std::pair<std::string, int>> list_events() const;
    // Connects a handler that ignores the event's arguments. Returns an empty
    // connection when the event does not exist. With an owner, the connection
    // is cut when the owner is freed.
    Connection connect_by_name(std::string_view name, std::function<void()> handler, const Object* owner = nullptr);

private:
    using ConnectVoid = Connection (*)(void* sig, std::function<void()> handler, const Object* owner);

    struct Entry {
        std::string name;
        int arg_count = 0;
        void* sig = nullptr;
        ConnectVoid connect = nullptr;
    };

    template <class... Args>
    static Connection connect_void(void* sig_ptr, std::function<void()> handler, const Object* owner) {
        auto* sig = static_cast<Signal<Args...>*>(sig_ptr);
        return sig->connect(owner, [h = std::move(handler)](Args...) { h(); });
    }

    template <class... Args>
    void reg(std::string_view name, Signal<Args...>& sig) {
        _index.emplace(std::string(name), _entries.size());
        _entries.push_back({std::string(name), static_cast<int>(sizeof...(Args)), &sig, &connect_void<Args...>});
    }

    const Entry* find(std::string_view name) const;

    std::vector<Entry> _entries;
    std::unordered_map<std::string, size_t> _index;
};

}  // namespace fw
