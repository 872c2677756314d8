// Run rewards and reward granting.

#include <algorithm>
#include <string>

#include "contracts/events.hpp"
#include "core/save.hpp"
#include "meta/meta.hpp"
#include "meta/profile_values.hpp"

namespace fw {

using namespace meta_values;

namespace {

// A flag of the run result: a stored flag, or a number read as one; other
// kinds are absent.
bool result_flag(const Var& result, const char* key, bool& out) {
    // out is left as it was when the key is absent or of another kind, so the caller's initial
    // value serves as the default.
    const Var& v = result.get(key);
    if (v.is_bool() || v.is_number()) {
        out = v.as_bool();
        return true;
    }
    return false;
}

Var gold_reward(int64_t amount) {
    return Var::dict({{"type", "gold"}, {"amount", amount}});
}

// Kinds whose typed reward unlocks "<type>:<id>".
constexpr const char* UNLOCK_KINDS[] = {"item", "decor", "frame", "title", "trail"};

}  // namespace

void Meta::record_run(const Var& result) {
    // The "rewards" entry written near the end is what makes a second call with the same record
    // harmless: neither counters nor payments are repeated.
    if (!result.is_dict() || result.has("rewards")) return;

    bool won = false;
    // "won" takes precedence; "win" is consulted only when "won" is missing or unreadable, so a
    // stored won = false is not overridden.
    if (!result_flag(result, "won", won)) result_flag(result, "win", won);
    const int64_t stage = whole(result.get("stage"), 1);
    const std::string mode = text(result.get("mode"), "normal");
    const std::string map = text(result.get("map"));
    std::string hero = text(result.get("hero"));
    if (hero.empty()) hero = selected_hero();
    const int64_t score = whole(result.get("score"));
    const int64_t seeds = whole(result.get("seeds"));
    const int64_t heat = whole(result.get("heat"));
    const double time = result.get("time").is_number() ? real(result.get("time")) : real(result.get("time_s"));
    const int64_t kills = whole(result.get("kills"));
    const int64_t run_gold = whole(result.get("gold"));
    bool doubled = false;
    result_flag(result, "doubled", doubled);

    // Counters and bests.
    _save.stat_inc("runs");
    // Co-op runs count whatever their outcome: the buddy cosmetics read it.
    if (mode == "coop") _save.stat_inc("coop_runs");
    if (won) {
        _save.stat_inc("wins");
        if (!map.empty()) {
            Var& cleared = record("cleared_maps");
            // Stores the heat plus one, so that 0 can mean "not cleared": a win at heat 0 stores
            // 1, a win at heat 2 stores 3. The larger value stays, so a later win at a lower heat
            // takes nothing back.
            cleared[map] = std::max(whole(cleared.get(map)), add_saturating(heat, 1));
        }
    }
    _save.stat_inc("seeds_collected", static_cast<double>(seeds));
    _save.stat_inc("play_time", time);
    // The collection's "Longest run", whatever the outcome.
    _save.stat_max("best_time", time);
    _save.stat_max("best_stage", static_cast<double>(stage));
    _save.stat_max("best_kills", static_cast<double>(kills));
    _save.stat_max("best_score", static_cast<double>(score));
    // The longest run, whatever its outcome (the collection's "Longest run").
    _save.stat_max("best_time", time);
    if (won) {
        // The fastest win is a minimum, so it is compared and written by hand. A stored 0.0 means
        // no win has been timed yet; without that test no real time could ever be lower.
        const double best_time = _save.stat_get("best_time_win");
        if (best_time == 0.0 || time < best_time) {
            Var& stats = record("stats");
            stats["best_time_win"] = time;
        }
    }

    Var& best = record("best");
    // Boards are separate per map and mode, such as "any:normal" for a run without a map. The
    // plain "any" key below has no mode and holds the best score over all of them.
    const std::string board = (map.empty() ? std::string("any") : map) + ":" + mode;
    // A missing board reads as 0, so a score of 0 is not reported as a new best.
    const bool new_best = score > whole(best.get(board));
    if (new_best) best[board] = score;
    if (score > whole(best.get("any"))) best["any"] = score;

    // Rewards.
    const double gmul = build_player_stats(hero)->get_stat(Stat::GOLD_GAIN, 1.0);
    // The result's counters come from outside the rules (a resumed snapshot,
    // a co-op host): the sums saturate instead of wrapping into absurd or
    // negative rewards.
    auto sum = [](std::initializer_list<int64_t> terms) {
        int64_t total = 0;
        for (int64_t t : terms) total = add_saturating(total, t);
        return total;
    };
    // A won run at stage 4 with 120 gold and 53 seeds gives 120 + 10 + 100 + 200 = 430. With a
    // gold gain of 1.5 the payment is 645; fractions are cut off after the multiplication.
    const int64_t gold_base = sum({run_gold, seeds / 5, mul_saturating(stage, 25), won ? 200 : 0});
    int64_t gold = saturating_trunc(static_cast<double>(gold_base) * gmul);
    // With 170 kills the same run earns 21 + 80 + 100 = 201 hero experience, and 20 + 40 + 50 =
    // 110 battle-pass experience.
    int64_t hero_xp = sum({kills / 8, mul_saturating(stage, 20), won ? 100 : 0});
    const int64_t bp_xp = sum({20, mul_saturating(stage, 10), won ? 50 : 0});
    // Doubling comes after the gain factor and leaves bp_xp alone, the same split
    // double_run_rewards keeps.
    if (doubled) {
        gold = mul_saturating(gold, 2);
        hero_xp = mul_saturating(hero_xp, 2);
    }

    // An amount of 0 adds no currency, yet reward_granted is still announced.
    grant_reward(gold_reward(gold));
    const int64_t levels = add_hero_xp(hero, hero_xp);
    add_bp_xp(bp_xp);

    Var rewards = Var::dict({
        {"gold", gold},
        {"hero_xp", hero_xp},
        {"bp_xp", bp_xp},
        {"hero_levels", levels},
        {"new_best", new_best},
    });
    // The copy shares its record with result, so the entry becomes visible to everyone holding the
    // result although the parameter is const.
    Var writable = result;
    writable["rewards"] = rewards;

    _save.touch();
    // Runs after the counters, bests and payments, so achievements see this run's numbers, and
    // before save_profile, so whatever they unlock goes into the same write.
    check_achievements();
    _save.save_profile();
}

void Meta::double_run_rewards(const Var& result) {
    if (!result.is_dict()) return;
    Var rewards = result.get("rewards");
    // Needs the rewards that record_run left behind: without them there is no amount to repeat,
    // and a set "doubled" mark means the second payment was already made.
    if (!rewards.is_dict() || rewards.empty() || flag(rewards.get("doubled"))) return;
    std::string hero = text(result.get("hero"));
    if (hero.empty()) hero = selected_hero();
    grant_reward(gold_reward(whole(rewards.get("gold"))));
    add_hero_xp(hero, whole(rewards.get("hero_xp")));
    // rewards shares its record with the result, so this mark is what the check above finds on the
    // next call.
    rewards["doubled"] = true;
    _save.touch();
}

void Meta::grant_reward(const Var& reward) {
    const std::string type = text(reward.get("type"));
    const int64_t n = whole(reward.get("amount"));
    const std::string id = text(reward.get("id"));

    // Without a type the record is a bundle, and each field present is paid: {gold: 50, gems: 2}
    // adds both currencies. A typed record pays a single kind, from "amount" or "id".
    if (type.empty()) {
        for (const char* kind : {"gold", "gems"}) {
            const int64_t amount = whole(reward.get(kind));
            if (amount > 0) _save.add_currency(kind, amount);
        }
        const int64_t bp = whole(reward.get("bp_xp"));
        if (bp > 0) add_bp_xp(bp);
        const int64_t hxp = whole(reward.get("hero_xp"));
        // A reward names no hero for its experience, so it goes to whoever is selected at the
        // moment of payment.
        if (hxp > 0) add_hero_xp(selected_hero(), hxp);
        const std::string hero = text(reward.get("unlock_hero"));
        if (!hero.empty()) _save.unlock_hero(hero);
        const std::string item = text(reward.get("unlock_item"));
        if (!item.empty()) {
            record("unlocks")["item:" + item] = true;
            _save.touch();
        }
    } else if (type == "gold" || type == "gems") {
        if (n > 0) _save.add_currency(type, n);
    } else if (type == "bp_xp") {
        if (n > 0) add_bp_xp(n);
    } else if (type == "hero_xp") {
        if (n > 0) add_hero_xp(selected_hero(), n);
    } else if (type == "hero") {
        if (!id.empty()) _save.unlock_hero(id);
    } else if (type == "skin") {
        if (!id.empty()) {
            record("skins")[id] = true;
            _save.touch();
        }
    } else if (type == "seeds") {
        if (n > 0) {
            // Seeds are not a currency here: they pile up in the profile under "pending_seeds",
            // saturating at the top of the range.
            Var profile = _save.profile();
            profile["pending_seeds"] = add_saturating(whole(profile.get("pending_seeds")), n);
            _save.touch();
        }
    } else if (std::find_if(std::begin(UNLOCK_KINDS), std::end(UNLOCK_KINDS),
                            [&](const char* k) { return type == k; }) != std::end(UNLOCK_KINDS)) {
        if (!id.empty()) {
            // The prefix keeps kinds apart within one record: a frame and a title with the id
            // "moon" become "frame:moon" and "title:moon".
            record("unlocks")[type + ":" + id] = true;
            _save.touch();
        }
    }
    // Announced for every call, including an unknown type or an amount that paid nothing, so a
    // listener can't take the event as proof of a payment.
    _events.reward_granted.emit(reward);
}

}  // namespace fw
