// Goals: achievements, daily and weekly quests, and the battle pass.

#include <algorithm>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "meta/meta.hpp"
#include "meta/profile_values.hpp"

namespace fw {

using namespace meta_values;

namespace {

Var quest_reward(const QuestDef& q) {
    // Amounts of zero are left out, so the reward names just what it pays.
    Var r = Var::dict();
    if (q.gold > 0) r["gold"] = q.gold;
    if (q.gems > 0) r["gems"] = q.gems;
    if (q.bp_xp > 0) r["bp_xp"] = q.bp_xp;
    return r;
}

const QuestDef* find_quest(const std::vector<QuestDef>& pool, std::string_view id) {
    for (const QuestDef& q : pool)
        if (id == q.id) return &q;
    return nullptr;
}

bool list_has(const Var& list, int64_t value) {
    if (!list.is_array()) return false;
    // Comparing as reals lets a tier stored as 3 match one stored as 3.0.
    for (const Var& v : list.as_array())
        if (v.is_number() && v.as_real() == static_cast<double>(value)) return true;
    return false;
}

}  // namespace

const std::vector<QuestDef>& Meta::QUEST_POOL() {
    static const std::vector<QuestDef> pool = {
        {"q_kills", "kills", 300, 150, 0, 40},
        {"q_runs", "runs", 2, 100, 0, 40},
        {"q_seeds", "seeds_collected", 400, 120, 0, 40},
        {"q_bosses", "bosses_defeated", 1, 0, 5, 60},
        {"q_containers", "containers_opened", 8, 150, 0, 40},
        {"q_elites", "elites_killed", 10, 150, 0, 40},
    };
    return pool;
}

const std::vector<QuestDef>& Meta::WEEKLY_POOL() {
    static const std::vector<QuestDef> pool = {
        {"w_kills", "kills", 3000, 500, 30, 200},
        {"w_runs", "runs", 15, 500, 30, 200},
        {"w_wins", "wins", 3, 500, 40, 200},
    };
    return pool;
}

// --- Achievements -------------------------------------------------------------

Var Meta::check_achievements() {
    // Collects the ids of the first pass alone. Achievements completed by later passes are still
    // stored, announced and paid, but are not in the returned list.
    Var first_pass = Var::array();
    bool first = true;
    for (;;) {
        bool unlocked_any = false;
        for (const auto& def : _data.all("achievements")) {
            const auto* ach = dynamic_cast<const AchievementDef*>(def.get());
            if (!ach || flag(profile_get("achievements").get(ach->id))) continue;
            if (_save.stat_get(ach->stat) < ach->target) continue;
            // Stored before the event and the reward, so if either leads back into this method the
            // achievement already counts as unlocked and is not paid twice.
            record("achievements")[ach->id] = true;
            _save.stat_inc("achievements_unlocked");
            if (first) first_pass.push_back(ach->id);
            unlocked_any = true;
            _events.achievement_unlocked.emit(ach->id);
            grant_reward(ach->reward);
        }
        if (!unlocked_any) break;
        // Rewards and the unlock counter itself can complete further
        // achievements; every pass unlocks at least one, so this ends.
        _save.touch();
        first = false;
    }
    // Runs after the loop because a hero may be tied to an achievement that was stored just above.
    auto_unlock_heroes();
    return first_pass;
}

// --- Quests -------------------------------------------------------------------

void Meta::hand_out_quests() {
    Var& q = record("quests");
    const std::string day = today();
    // A new day or a list of the wrong kind brings a fresh set. Quests of the old day are replaced
    // whether or not they were claimed.
    if (text(q.get("day")) != day || !q.get("daily").is_array()) {
        std::vector<const QuestDef*> pool;
        for (const QuestDef& d : QUEST_POOL()) pool.push_back(&d);
        // Shuffling pointers leaves the shared pool in its order, and taking the first few of the
        // shuffled list means no quest is handed out twice.
        _rng.shuffle(pool);
        Var daily = Var::array();
        // "base" keeps the value of the running statistic at this moment, so that progress can be
        // measured as growth from here.
        for (size_t i = 0; i < pool.size() && i < static_cast<size_t>(DAILY_QUEST_COUNT); ++i)
            daily.push_back(
                Var::dict({{"id", pool[i]->id}, {"base", _save.stat_get(pool[i]->stat)}, {"claimed", false}}));
        q["day"] = day;
        q["daily"] = daily;
        _save.touch();
    }
    const std::string week = week_key();
    if (text(q.get("week")) != week || !q.get("weekly").is_array()) {
        const auto& pool = WEEKLY_POOL();
        const QuestDef& pick = pool[static_cast<size_t>(_rng.randi_range(0, static_cast<int64_t>(pool.size()) - 1))];
        q["week"] = week;
        q["weekly"] =
            Var::array({Var::dict({{"id", pick.id}, {"base", _save.stat_get(pick.stat)}, {"claimed", false}})});
        _save.touch();
    }
}

Var Meta::quests() {
    // Must come first: it leaves both lists as arrays, which the loops below read without
    // checking, and replaces quests whose day or week has passed.
    hand_out_quests();
    const Var q = profile_get("quests");
    Var views = Var::array();
    const std::pair<const char*, const std::vector<QuestDef>*> kinds[] = {{"daily", &QUEST_POOL()},
                                                                          {"weekly", &WEEKLY_POOL()}};
    for (const auto& [kind, pool] : kinds) {
        for (const Var& entry : q.get(kind).as_array()) {
            const QuestDef* def = find_quest(*pool, text(entry.get("id")));
            // An id that is no longer in the pool is skipped and gets no view.
            if (!def) continue;
            // For "q_kills" (target 300) with a base of 1000, a statistic of 1250 gives progress
            // 250, not done. At 1320 the growth is 320, so the quest is done and the progress
            // shown stays at 300.
            const double growth = _save.stat_get(def->stat) - real(entry.get("base"));
            const double target = static_cast<double>(def->target);
            views.push_back(Var::dict({
                {"id", def->id},
                {"kind", kind},
                {"stat", def->stat},
                {"target", def->target},
                {"progress", std::min(growth, target)},
                {"done", growth >= target},
                {"claimed", flag(entry.get("claimed"))},
                {"reward", quest_reward(*def)},
            }));
        }
    }
    return views;
}

bool Meta::claim_quest(std::string_view quest_id) {
    // Going through quests() renews the lists first, so a quest from a past day or week that was
    // not dealt again can no longer be claimed.
    const Var views = quests();
    for (const Var& view : views.as_array()) {
        if (text(view.get("id")) != quest_id || !flag(view.get("done")) || flag(view.get("claimed"))) continue;
        Var q = profile_get("quests");
        for (Var& entry : q.get(text(view.get("kind"))).as_array())
            if (text(entry.get("id")) == quest_id) entry["claimed"] = true;
        grant_reward(view.get("reward"));
        _save.stat_inc("quests_done");
        _save.touch();
        return true;
    }
    return false;
}

// --- Battle pass ----------------------------------------------------------------

std::shared_ptr<const BattlePassDef> Meta::bp_def() const {
    const auto records = _data.all("battle_passes");
    // Null stands for no pass, and so does a first record of another type, because the cast below
    // yields null. Callers check for it.
    if (records.empty()) return nullptr;
    return std::dynamic_pointer_cast<const BattlePassDef>(records.front());
}

// Counts the tiers that are fully paid for: at 100 experience per tier, 250 gives tier 2. The
// result runs from 0 to the number of tiers, and a step below 1 is treated as 1 to avoid dividing
// by zero.
int64_t Meta::bp_tier() const {
    const auto def = bp_def();
    const int64_t per = def ? def->xp_per_tier : BP_DEFAULT_XP_PER_TIER;
    const int64_t cap = def && def->tiers.is_array() && !def->tiers.empty() ? static_cast<int64_t>(def->tiers.size())
                                                                            : BP_DEFAULT_TIERS;
    const int64_t xp = std::max<int64_t>(whole(profile_get("bp").get("xp")), 0);
    return std::min(xp / std::max<int64_t>(per, 1), cap);
}

void Meta::add_bp_xp(int64_t n) {
    if (n <= 0) return;
    Var& bp = record("bp");
    const int64_t total = add_saturating(whole(bp.get("xp")), n);
    bp["xp"] = total;
    _save.touch();
    // Sends the new total, not the amount gained, along with the tier that follows from it; hence
    // the total is stored first.
    _events.battlepass_xp.emit(total, bp_tier());
}

bool Meta::claim_bp_tier(int64_t tier, bool premium) {
    const auto def = bp_def();
    if (!def || !def->tiers.is_array()) return false;
    // Tiers count from 1. The check against the list's size is needed besides bp_tier(), which
    // uses a default cap when the list is empty.
    if (tier < 1 || tier > bp_tier() || tier > static_cast<int64_t>(def->tiers.size())) return false;
    const char* list_key = premium ? "claimed_premium" : "claimed_free";
    Var& bp = record("bp");
    if (list_has(bp.get(list_key), tier)) return false;
    // Tier 3 is entry 2 of the list. A tier without a reward on the chosen track returns false and
    // is not noted as claimed.
    const Var& reward = def->tiers.at(static_cast<size_t>(tier - 1)).get(premium ? "premium" : "free");
    if (!reward.is_dict() || reward.empty()) return false;
    // Noted before the reward is paid, so a second claim made while paying would be refused.
    sub_list(bp, list_key).push_back(tier);
    _save.touch();
    grant_reward(reward);
    _events.battlepass_claimed.emit(tier, premium);
    return true;
}

int64_t Meta::claim_all_bp() {
    int64_t paid = 0;
    // Fixed before any reward is paid. Should a reward raise the tier, the new tiers wait for the
    // next call.
    const int64_t top = bp_tier();
    for (int64_t tier = 1; tier <= top; ++tier)
        for (bool premium : {false, true})
            if (claim_bp_tier(tier, premium)) ++paid;
    return paid;
}

}  // namespace fw
