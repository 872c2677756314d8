#pragma once
// Meta: the rules of progression between runs.
//
// Meta keeps no state of its own. Everything it decides is read from and
// written into the profile of Save, and every change marks the profile dirty
// so that the profile store writes it on its own schedule; record_run is the
// only operation that writes the file at once.
//
// The rules, by topic (one source file each):
//  - run rewards and reward granting (rewards.cpp): record_run,
//    double_run_rewards, grant_reward, the single way anything pays a reward;
//  - hero experience, levels and the run's stat block (hero_progress.cpp);
//  - hero unlocks, garden upgrades and talent trees (hub.cpp);
//  - daily gift, spin wheel, harvest and the daily challenge record (daily.cpp);
//  - achievements, quests and the battle pass (goals.cpp).
//
// Days change at 00:00 UTC and weeks at Monday 00:00 UTC, read from the
// injected clock; a rule notices the change the next time it looks at its
// state. Profile values of the wrong type read as absent.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/stats.hpp"
#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/rng/rng.hpp"

namespace fw {

class BattlePassDef;
class Data;
class Events;
class Save;

// One quest of the built-in pools: the counter it watches, how much that
// counter must grow, and what it pays.
struct QuestDef {
    const char* id;
    const char* stat;
    int64_t target;
    int64_t gold;
    int64_t gems;
    int64_t bp_xp;
};

class Meta : public Object {
public:
    // Current Unix time in whole seconds (UTC); tests inject their own.
    using Clock = std::function<int64_t()>;
    static int64_t system_now();

    static constexpr int64_t HERO_MAX_LEVEL = 30;
    static constexpr double HARVEST_CAP_H = 8.0;
    static constexpr double HARVEST_GOLD_PER_LEVEL_HOUR = 12.0;
    // Tiers counted when there is no battle pass record (or it has no tiers).
    static constexpr int64_t BP_DEFAULT_TIERS = 30;
    static constexpr int64_t BP_DEFAULT_XP_PER_TIER = 100;
    static constexpr int64_t DAILY_QUEST_COUNT = 3;
    // Day number given to a date that was never set, so the gap from
    // "never" is always large.
    static constexpr int64_t NEVER_DAY = -99999;

    static const std::vector<QuestDef>& QUEST_POOL();
    static const std::vector<QuestDef>& WEEKLY_POOL();
    // Login gifts and wheel slots used when the catalogue has none.
    static Var DEFAULT_DAILY();
    static Var DEFAULT_WHEEL();

    // All three must outlive the service. Handlers are connected by start().
    Meta(Events& events, Data& data, Save& save, Clock clock = &Meta::system_now);
    Meta(const Meta&) = delete;
    Meta& operator=(const Meta&) = delete;

    // Connects the handlers of the run events that feed the profile counters.
    // A second call connects nothing more.
    void start();

    // The wheel's and the quests' random source (never seeded per player).
    Rng& rng() { return _rng; }

    // --- Run rewards --------------------------------------------------------
    // Adds "rewards" to the result record, pays them, updates counters, bests
    // and map clears, runs the achievement check and writes the profile. A
    // record that already holds "rewards" (or is not a record) is left alone.
    void record_run(const Var& result);
    // Pays the run's gold and hero experience a second time, once; marks
    // rewards["doubled"]. Battle-pass experience is not paid again.
    void double_run_rewards(const Var& result);

    // --- Hero experience and stats -----------------------------------------
    static int64_t hero_xp_needed(int64_t level);
    int64_t hero_level(std::string_view hero_id) const;
    // (experience into the current level, experience that level needs).
    std::pair<int64_t, int64_t> hero_xp_progress(std::string_view hero_id) const;
    // Adds experience (nothing for n <= 0); returns the levels gained.
    int64_t add_hero_xp(std::string_view hero_id, int64_t n);
    Var hero_level_mods(std::string_view hero_id) const;
    Var hub_mods() const;
    Var tree_mods(std::string_view hero_id) const;
    // A fresh block: the hero's base stats, then sources "hub", "tree" and
    // "herolevel". An unknown hero gets the defaults with hub and level.
    StatBlockRef build_player_stats(std::string_view hero_id) const;
    int64_t bestiary_kills(std::string_view enemy_id) const;

    // --- Rewards, skins, selection -----------------------------------------
    // Pays a typed reward or a bundle (amounts of zero or less pay nothing),
    // then announces reward_granted with the record as given.
    void grant_reward(const Var& reward);
    bool owns_skin(std::string_view skin_id) const;
    void equip_skin(std::string_view hero_id, std::string_view skin_id);
    // Only an unlocked hero can be selected; announces hero_selected.
    void select_hero(std::string_view hero_id);
    // The profile's selected hero, else the default hero.
    std::string selected_hero() const;

    // --- Calendar -----------------------------------------------------------
    // Today's UTC date, "YYYY-MM-DD".
    std::string today() const;
    // The Monday-based UTC week number as decimal text.
    std::string week_key() const;
    // Whole days since 1970-01-01 of a "YYYY-MM-DD" text; NEVER_DAY for the
    // empty text or anything that is not such a date.
    static int64_t day_number(std::string_view date);
    int64_t now() const { return _clock(); }

    // --- Hero unlocks, garden, talent trees ---------------------------------
    Var hero_unlock_progress(std::string_view hero_id) const;
    bool try_unlock_hero(std::string_view hero_id);
    // The building's next level entry (a copy), or an empty record.
    Var hub_next_level(std::string_view building_id) const;
    bool can_buy_hub_upgrade(std::string_view building_id) const;
    bool buy_hub_upgrade(std::string_view building_id);
    bool can_buy_tree_node(std::string_view hero_id, std::string_view node_id) const;
    bool buy_tree_node(std::string_view hero_id, std::string_view node_id);

    // --- Daily gift, spin wheel, harvest, daily challenge --------------------
    Var daily_def() const;
    bool daily_can_claim();
    int64_t daily_next_day();
    // The reward paid, or an empty record when today's gift was claimed.
    Var claim_daily();
    // The wheel in use (the screens draw it).
    Var _wheel() const;
    bool spin_available(bool via_ad = false);
    // The reward with "index" added, or an empty record when no spin is left.
    Var spin(bool via_ad = false);
    // The winning slot for a roll r in [0, total weight): the first slot at
    // which r minus the running weights reaches 0 or less, else the last.
    static int64_t wheel_slot_for(const Var& slots, double r);
    double harvest_rate() const;
    int64_t harvest_pending() const;
    int64_t collect_harvest(bool doubled = false);
    // The profile's "challenge" record itself, reset when the day changed.
    Var challenge_state();
    bool record_challenge(int64_t score);

    // --- Achievements, quests, battle pass ----------------------------------
    // Ids unlocked by this call's first pass; repeats until nothing more
    // unlocks, then runs the automatic hero unlocks.
    Var check_achievements();
    // Quest views, daily first; hands out new quests on a new day or week.
    Var quests();
    bool claim_quest(std::string_view quest_id);
    std::shared_ptr<const BattlePassDef> bp_def() const;
    int64_t bp_tier() const;
    void add_bp_xp(int64_t n);
    bool claim_bp_tier(int64_t tier, bool premium);
    int64_t claim_all_bp();

private:
    // Event handlers.
    void on_enemy_killed(const std::string& def_id);

    // The profile record under key, replaced by an empty one when it is
    // missing or holds another kind of value.
    Var& record(std::string_view key);
    Var profile_get(std::string_view key) const;
    void auto_unlock_heroes();
    void hand_out_quests();

    Events& _events;
    Data& _data;
    mutable std::string _warned_hero;  // the unknown selected hero last warned about
    Save& _save;
    Clock _clock;
    Rng _rng;
    bool _started = false;
};

}  // namespace fw
