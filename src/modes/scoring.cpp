// The score of a run, and the completion of its result record.
//
// During a run the score is this formula alone: every recomputation writes it
// into Game's score, replacing points the run core may have added on its own,
// so the HUD, the snapshot and the result all show one number.

#include <algorithm>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/log/log.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "meta/meta.hpp"
#include "meta/profile_values.hpp"
#include "modes/modes.hpp"
#include "online/online.hpp"

namespace fw {

using namespace meta_values;

namespace {

double score_key(const Var& scoring, std::string_view key, double fallback) {
    return real(scoring.get(key), fallback);
}

}  // namespace

// The defeat keys must go with the counters: they hold only a stage and an id, so a boss beaten in
// the last run would otherwise not count at the same stage of this one.
void Modes::_reset_score() {
    breakdown = Var::dict({{"kills", 0}, {"stages", 0}, {"bosses", 0}, {"minibosses", 0}, {"combo_peak", 0}});
    _combo = 0;
    _last_kill_t = -99.0;
    _defeats.clear();
}

// Adds up the weighted counters, then multiplies the whole sum by the run's score modifier and
// cuts off the fraction once, at the end. With the fallback weights, 200 kills, 2 stages, 1
// miniboss and a combo peak of 30 make 200 + 2000 + 500 + 300 = 3000, and a modifier of 1.5 turns
// that into 4500.
int64_t Modes::score() const {
    const double raw = whole(breakdown.get("kills")) * score_key(scoring, "kill", 1) +
                       whole(breakdown.get("stages")) * score_key(scoring, "stage", 1000) +
                       whole(breakdown.get("bosses")) * score_key(scoring, "boss", 5000) +
                       whole(breakdown.get("minibosses")) * score_key(scoring, "miniboss", 500) +
                       whole(breakdown.get("combo_peak")) * score_key(scoring, "combo", 10);
    return saturating_trunc(raw * real(active.get("mods").get("score"), 1.0));
}

void Modes::_recompute() {
    // A co-op partner's score is the host's, from its snapshots: the kills
    // happen on the host, so a partner's own count would be a wrong figure.
    const int64_t s = _game.is_host ? score() : _game.score;
    _game.score = s;
    score_changed.emit(s);
}

// The combo window is measured from the previous kill, not from the start of the streak. With a
// window of 1.5, kills at 10.0, 11.2 and 12.5 give combos of 1, 2 and 3; one at 14.5 starts again
// at 1, while the peak that scores stays 3.
void Modes::_on_enemy_killed() {
    if (active.empty()) return;
    breakdown["kills"] = whole(breakdown.get("kills")) + 1;
    const double t = _game.run_time;
    _combo = (t - _last_kill_t <= score_key(scoring, "combo_window", 1.5)) ? _combo + 1 : 1;
    _last_kill_t = t;
    breakdown["combo_peak"] = std::max(whole(breakdown.get("combo_peak")), _combo);
    _recompute();
}

// The index is taken as the number of stages cleared so far, so it replaces a lower count instead
// of being added to it: a repeated announcement changes nothing.
void Modes::_on_stage_cleared(int64_t index) {
    breakdown["stages"] = std::max(whole(breakdown.get("stages")), index);
    _recompute();
}

void Modes::_on_boss(const std::string& id, bool boss) {
    if (active.empty()) return;
    // The boss behaviour and the spawn director may both announce one defeat.
    const std::string key = format("%lld:%s", static_cast<long long>(_game.stage), id.c_str());
    // The stage is part of the key, so the same id counts again on another stage but only once
    // within one.
    if (!_defeats.insert(key).second) return;
    const char* counter = boss ? "bosses" : "minibosses";
    breakdown[counter] = whole(breakdown.get(counter)) + 1;
    _recompute();
}

// Completes the result record, updates the profile's bests and pays the bonus, then publishes the
// record. It needs the run's settings in active throughout and clears them as its last step.
void Modes::_on_run_ended(const Var& result) {
    if (active.empty() || !result.is_dict()) return;
    Var rec = result;

    const Var& win = rec.has("win") ? rec.get("win") : rec.get("won");
    const bool won = flag(win) || text(rec.get("outcome")) == "win";
    // Must come before score() below, so that a win is paid for the full number of stages even if
    // fewer were announced.
    if (won) breakdown["stages"] = std::max<int64_t>(whole(breakdown.get("stages")), Game::STAGE_COUNT);

    // A co-op partner ends with the host's score (carried by its end message).
    const int64_t sc = _game.is_host ? score() : whole(rec.get("score"));
    _game.score = sc;
    // The run clock is only the last resort: a number in time_s wins over one in time, and either
    // wins over the clock.
    double secs = _game.run_time;
    if (rec.get("time_s").is_number()) {
        secs = rec.get("time_s").as_real();
    } else if (rec.get("time").is_number()) {
        secs = rec.get("time").as_real();
    }

    const std::string mode = text(active.get("mode"));
    const std::string map = text(active.get("map"));
    const int64_t heat = whole(active.get("heat"));
    const bool ranked = mode == "daily" && flag(active.get("ranked"));
    rec["score"] = sc;
    rec["won"] = won;
    rec["time"] = secs;
    rec["heat"] = heat;
    rec["mode_id"] = mode;
    rec["mutator"] = text(active.get("mutator"));
    rec["ranked"] = ranked;
    // A deep copy keeps the published record apart from the live counters, which later handlers
    // write to.
    rec["score_breakdown"] = breakdown.deep_copy();
    rec["map"] = map;

    Var& modes = _modes_record();
    if (mode == "rush" && won) {
        rec["rush_time"] = secs;
        // Zero or less means no time is stored yet, so the first win sets one. After that only a
        // shorter time replaces it: with 310 stored, 295 is kept and 320 is not.
        const double best = real(modes.get("rush_best"));
        if (best <= 0.0 || secs < best) modes["rush_best"] = secs;
    }
    if (won && (mode == "story" || mode == "dream" || mode == "tutorial" || mode == "coop")) {
        _record_clear(map, heat, whole(active.get("prev_clear")));
    }
    if (mode == "tutorial") modes["tutorial_done"] = true;
    if (is_map(map)) {
        // The best score of a map counts lost runs too; the best heat below needs a win.
        Var& best = sub_record(modes, "best");
        best[map] = std::max(whole(best.get(map)), sc);
        if (won) {
            Var& best_heat = sub_record(modes, "best_heat");
            best_heat[map] = std::max(whole(best_heat.get(map)), heat);
        }
    }

    const double r = reward_mult();
    if (r > 1.0) {
        // Only the part above a multiplier of 1 is granted here. With 300 gold, stage 5 and a win,
        // the base is 300 + 125 + 200 = 625, and a multiplier of 1.5 pays 312.
        const double base =
            static_cast<double>(whole(rec.get("gold")) + whole(rec.get("stage")) * 25 + (won ? 200 : 0));
        const int64_t bonus = saturating_trunc(base * (r - 1.0));
        _meta.grant_reward(Var::dict({{"type", "gold"}, {"amount", bonus}}));
        rec["mode_bonus_gold"] = bonus;
    }
    if (ranked) _meta.record_challenge(sc);
    // Reads the score, mode, map, heat, time and win fields back from the record, so they must all
    // be written by now. Listeners of run_scored then find the boards in it as well.
    rec["boards"] = _boards(rec);

    _save.touch();
    last_result = rec;
    _events.run_scored.emit(rec);
    _submit_boards(rec);
    _remove_tutorial();
    // With active empty, a second end of the same run and late kills or boss defeats return at
    // their first check. It must stay last, because score() and the steps above read from it.
    active = Var::dict();
}

// The stored level is the highest heat won plus one, so 0 means never cleared. Winning at heat 2
// with a previous level of 2 stores 3; winning at heat 1 leaves it at 2.
void Modes::_record_clear(const std::string& map_id, int64_t heat, int64_t prev) {
    if (!is_map(map_id)) return;
    Var profile = _save.profile();
    Var& cleared = sub_record(profile, "cleared_maps");
    // The cleared level at run start: the run rewards already marked this
    // won map as cleared before this handler ran.
    const int64_t now = std::max({prev, whole(cleared.get(map_id)), add_saturating(heat, 1)});
    cleared[map_id] = now;

    const Array& list = maps.as_array();
    size_t i = 0;
    while (i < list.size() && text(list[i].get("id")) != map_id) ++i;
    // Only the first clear unlocks the next map in list order. A first clear of the last map
    // announces nothing, since the other branch needs an earlier clear.
    if (prev == 0 && i + 1 < list.size()) {
        const std::string next = text(list[i + 1].get("id"));
        _events.map_unlocked.emit(next);
        _events.toast.emit(fill_texts(_translations.tr("MODE_MAP_UNLOCKED"), {_map_name(next)}));
    } else if (now > prev && now <= MAX_HEAT && prev > 0) {
        _events.toast.emit(
            fill_texts(_translations.tr("MODE_HEAT_UNLOCKED"), {std::to_string(now), _map_name(map_id)}));
    }
    _save.touch();
}

Var Modes::_boards(const Var& result) const {
    const std::string mode = text(result.get("mode_id"));
    const std::string map = text(result.get("map"));
    const int64_t sc = whole(result.get("score"));
    Var boards = Var::array();
    auto add = [&boards](const std::string& name, int64_t value) {
        boards.push_back(Var::dict({{"board", name}, {"score", value}}));
    };
    if (mode == "story" || mode == "tutorial") {
        add("map_" + map, sc);
        add("best_run", sc);
    } else if (mode == "dream") {
        const int64_t heat = whole(result.get("heat"));
        add("map_" + map, sc);
        // Each band includes its upper end: heat 3 goes to the first, 6 to the second and 7 to the
        // third.
        add(heat <= 3 ? "heat_1_3" : heat <= 6 ? "heat_4_6" : "heat_7_10", sc);
        add("best_run", sc);
    } else if (mode == "daily") {
        if (flag(result.get("ranked"))) add("daily_all", sc);
    } else if (mode == "rush") {
        if (flag(result.get("won"))) {
            const double base = real(pacing.get("rush").get("score_base"), 3600.0);
            // Turns a shorter time into a higher score. With the fallback base, a win in 412.8
            // seconds gives 3600 - 412 = 3188; a run slower than the base still scores 1.
            add("boss_rush", std::max<int64_t>(1, saturating_trunc(base) - saturating_trunc(real(result.get("time")))));
        }
    } else if (mode == "coop") {
        add("coop_all", sc);
    }
    return boards;
}

// Of the boards that _boards can name, only best_run and the heat bands are sent from here.
void Modes::_submit_boards(const Var& result) {
    if (!_online.is_online()) return;
    const Var& boards = result.get("boards");
    if (!boards.is_array()) return;
    for (const Var& b : boards.as_array()) {
        const std::string name = text(b.get("board"));
        // The server fills these from the run report; sending them here too
        // would count the run twice.
        if (name.rfind("map_", 0) == 0 || name == "daily_all" || name == "coop_all" || name == "boss_rush") continue;
        Var meta = Var::dict({
            {"seconds", real(result.get("time"))},
            {"seed", whole(result.get("run_seed"))},
            {"hero", text(result.get("hero"))},
            {"heat", whole(result.get("heat"))},
            {"map", text(result.get("map"))},
        });
        _online.submit_score(name, whole(b.get("score")), meta).detach();
    }
}

}  // namespace fw
