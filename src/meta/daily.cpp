// Recurring rewards: the daily login gift, the daily spin wheel, the garden
// harvest and the daily challenge record.

#include <algorithm>
#include <cmath>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "meta/meta.hpp"
#include "meta/profile_values.hpp"

namespace fw {

using namespace meta_values;

namespace {

Var typed(const char* type, int64_t amount) {
    return Var::dict({{"type", type}, {"amount", amount}});
}

Var slot(Var reward, double weight) {
    return Var::dict({{"reward", std::move(reward)}, {"weight", weight}});
}

// A missing weight (or one of the wrong kind) counts 1; a negative one counts
// 0, so a content typo can neither empty the wheel nor favour a slot.
double slot_weight(const Var& s) {
    return std::max(real(s.get("weight"), 1.0), 0.0);
}

}  // namespace

Var Meta::DEFAULT_DAILY() {
    return Var::array({typed("gold", 100), typed("gold", 150), typed("gems", 5), typed("gold", 250), typed("gems", 10),
                       typed("gold", 400), typed("gems", 30)});
}

Var Meta::DEFAULT_WHEEL() {
    Var jackpot = typed("gems", 50);
    jackpot["jackpot"] = true;
    return Var::array({slot(typed("gold", 100), 30), slot(typed("gold", 250), 20), slot(typed("gems", 3), 20),
                       slot(typed("bp_xp", 50), 15), slot(typed("gold", 500), 8), slot(typed("gems", 10), 5),
                       slot(jackpot, 2)});
}

// --- Daily gift ---------------------------------------------------------------

Var Meta::daily_def() const {
    // Just the first record counts, and it is used only if it holds a non-empty list of days.
    // Callers can therefore rely on at least one entry.
    const auto records = _data.all("daily_rewards");
    if (!records.empty())
        if (const auto* def = dynamic_cast<const DailyRewardDef*>(records.front().get());
            def && def->days.is_array() && !def->days.empty())
            return def->days;
    return DEFAULT_DAILY();
}

bool Meta::daily_can_claim() {
    // Compares for inequality, not order, so any stored day other than today's allows a claim.
    return text(record("daily").get("last")) != today();
}

// Gives a zero-based index into the calendar. The streak counts the claims already made, so it
// points at the next entry: on the default seven days a streak of 3 gives index 3, the 250 gold,
// and a streak of 7 wraps to 0. A gap of more than one day starts over at 0.
int64_t Meta::daily_next_day() {
    const Var& daily = record("daily");
    const int64_t gap = day_number(today()) - day_number(text(daily.get("last")));
    if (gap > 1) return 0;
    const int64_t length = static_cast<int64_t>(daily_def().size());
    const int64_t streak = std::max<int64_t>(whole(daily.get("streak")), 0);
    return length > 0 ? streak % length : 0;
}

Var Meta::claim_daily() {
    if (!daily_can_claim()) return Var::dict();
    // Must run before the streak and the last day are written, since it reads both. With a streak
    // of 3 claimed yesterday it gives index 3 and the streak then becomes 4; after a missed day
    // the gap is 2, the index 0 and the streak 1.
    const int64_t day = daily_next_day();
    const std::string now_day = today();
    Var& daily = record("daily");
    const int64_t gap = day_number(now_day) - day_number(text(daily.get("last")));
    const int64_t streak = gap <= 1 ? add_saturating(std::max<int64_t>(whole(daily.get("streak")), 0), 1) : 1;
    daily["streak"] = streak;
    daily["last"] = now_day;
    _save.touch();

    const Var calendar = daily_def();
    const Var& entry = calendar.at(static_cast<size_t>(day));
    // The copy keeps the calendar's content apart from the reward that is granted, emitted and
    // returned. An entry that is not a dictionary pays an empty reward, yet the day still counts
    // as claimed.
    Var reward = entry.is_dict() ? entry.deep_copy() : Var::dict();
    grant_reward(reward);
    _save.stat_inc("daily_claims");
    _save.stat_max("best_streak", static_cast<double>(streak));
    _events.daily_claimed.emit(day, reward);
    check_achievements();
    return reward;
}

// --- Spin wheel ---------------------------------------------------------------

Var Meta::_wheel() const {
    const auto records = _data.all("spin_wheels");
    if (!records.empty())
        if (const auto* def = dynamic_cast<const SpinWheelDef*>(records.front().get());
            def && def->slots.is_array() && !def->slots.empty())
            return def->slots;
    return DEFAULT_WHEEL();
}

// Not a pure query: the first call on a new day resets both counters. spin() depends on this, as
// it adds to the counters right after asking.
bool Meta::spin_available(bool via_ad) {
    Var& state = record("spin");
    const std::string now_day = today();
    if (text(state.get("day")) != now_day) {
        state["day"] = now_day;
        state["used"] = 0;
        state["ad_used"] = 0;
        _save.touch();
    }
    // These limits hold when no wheel record exists. A record's own limits apply even if its slots
    // are empty and _wheel() falls back to the default slots.
    int64_t free_limit = 1, ad_limit = 3;
    const auto records = _data.all("spin_wheels");
    if (!records.empty())
        if (const auto* def = dynamic_cast<const SpinWheelDef*>(records.front().get())) {
            free_limit = def->free_per_day;
            ad_limit = def->ad_spins_per_day;
        }
    return via_ad ? whole(state.get("ad_used")) < ad_limit : whole(state.get("used")) < free_limit;
}

// Walks the slots, taking each weight off r until nothing is left. On the default wheel, whose
// weights add up to 100, r = 55 becomes 25, then 5, then -15, so index 2 wins. An empty list gives
// -1.
int64_t Meta::wheel_slot_for(const Var& slots, double r) {
    const int64_t count = static_cast<int64_t>(slots.size());
    if (count == 0) return -1;
    for (int64_t i = 0; i < count; ++i) {
        r -= slot_weight(slots.at(static_cast<size_t>(i)));
        if (r <= 0.0) return i;
    }
    // Reached when r exceeds the sum of the weights, for instance through rounding; the last slot
    // then wins.
    return count - 1;
}

Var Meta::spin(bool via_ad) {
    if (!spin_available(via_ad)) return Var::dict();
    Var& state = record("spin");
    const char* counter = via_ad ? "ad_used" : "used";
    state[counter] = add_saturating(whole(state.get(counter)), 1);
    _save.touch();

    // The same list serves for the sum, the draw and the lookup, so the index fits it. _wheel()
    // does not return an empty list, which rules out -1 here.
    const Var slots = _wheel();
    double total = 0.0;
    for (const Var& s : slots.as_array()) total += slot_weight(s);
    const int64_t index = wheel_slot_for(slots, _rng.randf() * total);
    const Var& won = slots.at(static_cast<size_t>(index)).get("reward");
    Var reward = won.is_dict() ? won.deep_copy() : Var::dict();
    // Stored in the reward so that the caller and the spin_done listeners can tell which slot was
    // drawn.
    reward["index"] = index;
    grant_reward(reward);
    _save.stat_inc("spins");
    _events.spin_done.emit(reward);
    check_achievements();
    return reward;
}

// --- Harvest ------------------------------------------------------------------

double Meta::harvest_rate() const {
    // Adds up the levels of the buildings outside the "decor" category; a negative level counts as
    // 0.
    int64_t levels = 0;
    for (const auto& def : _data.all("hub_buildings")) {
        const auto* building = dynamic_cast<const HubBuildingDef*>(def.get());
        if (!building || building->category == "decor") continue;
        levels = add_saturating(levels, std::max<int64_t>(_save.hub_level(building->id), 0));
    }
    return static_cast<double>(levels) * HARVEST_GOLD_PER_LEVEL_HOUR;
}

int64_t Meta::harvest_pending() const {
    const double last = real(profile_get("harvest").get("last"));
    // Without a stored time nothing is owed; the first collect_harvest() starts the count.
    if (last <= 0.0) return 0;
    const double hours = std::min((static_cast<double>(_clock()) - last) / 3600.0, HARVEST_CAP_H);
    // A clock set back before the last harvest owes nothing.
    return std::max<int64_t>(saturating_trunc(harvest_rate() * hours), 0);
}

int64_t Meta::collect_harvest(bool doubled) {
    // Read before the time below is overwritten, or the elapsed hours would be lost. The time
    // restarts even when n is 0, and the fraction cut off by truncation is not carried over.
    int64_t n = harvest_pending();
    if (doubled) n = mul_saturating(n, 2);
    record("harvest")["last"] = _clock();
    if (n > 0) grant_reward(typed("gold", n));
    _save.touch();
    return n;
}

// --- Daily challenge ------------------------------------------------------------

Var Meta::challenge_state() {
    Var& state = record("challenge");
    const std::string now_day = today();
    if (text(state.get("day")) != now_day) {
        state["day"] = now_day;
        state["best"] = 0;
        state["done"] = false;
        _save.touch();
    }
    return state;
}

bool Meta::record_challenge(int64_t score) {
    Var state = challenge_state();
    state["done"] = true;
    _save.stat_inc("challenges_played");
    // A tie is not an improvement. As a new day starts with a best of 0, a first score of 0
    // returns false as well.
    const bool better = score > whole(state.get("best"));
    if (better) state["best"] = score;
    _save.touch();
    return better;
}

}  // namespace fw
