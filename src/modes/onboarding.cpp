/*
 * Records the first-time milestones of a new player and eases their first two runs. Event handlers
 * and direct calls feed step(), which stores each milestone once in the profile and queues it for
 * the server; flush() later sends the queue in batches and removes what was answered. The run
 * handlers share `_run`, the number of the current counted run: the start handler sets it, and the
 * stage, miniboss and end handlers read it. Veterans get neither steps nor easing, and co-op runs
 * are not counted.
 */
#include "modes/onboarding.hpp"

#include <algorithm>
#include <cmath>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/stats.hpp"
#include "engine/log/log.hpp"
#include "meta/profile_values.hpp"
#include "modes/modes.hpp"
#include "online/remote_calls.hpp"

namespace fw {

using namespace meta_values;

namespace {

// Identity is the step id plus its time, without the props: the same id at t=100 and at t=250
// counts as two records, so one queued anew after a profile reset survives the answer to an older
// batch.
bool same_step(const Var& a, const Var& b) {
    return a.is_dict() && b.is_dict() && text(a.get("step")) == text(b.get("step")) &&
           whole(a.get("t")) == whole(b.get("t"));
}

}  // namespace

Onboarding::Onboarding(Services services) : _s(std::move(services)) {
    if (!_s.clock) _s.clock = &Save::system_now;
}

Onboarding::~Onboarding() = default;

int64_t Onboarding::_now() const {
    return _s.clock();
}

// A second call returns early, since connecting again would run each handler twice per event.
void Onboarding::start() {
    if (_started) return;
    _started = true;
    Events& ev = _s.events;
    ev.tutorial_step.connect(this, [this](const std::string& s) { step("tutorial_" + s); });
    ev.run_started.connect(this,
                           [this](const std::string&, const std::string& mode, int64_t) { _on_run_started(mode); });
    ev.run_ended.connect(this, [this](const Var& result) { _on_run_ended(result); });
    ev.level_up.connect(this, [this](int64_t) { step("first_level_up"); });
    ev.stage_started.connect(this, [this](int64_t index) {
        if (_run == 1 && index >= 2) step("run1_stage2");
    });
    ev.miniboss_defeated.connect(this, [this](const std::string&) {
        if (_run == 2) step("run2_miniboss");
    });
    ev.navigate.connect(this, [this](const std::string& screen, const Var&) {
        if (screen == "shop") step("first_shop_view");
    });
    // Steps recorded while offline stay queued in the profile; a successful sign-in is one of the
    // moments that sends them.
    ev.auth_done.connect(this, [this](bool ok, const std::string&) {
        if (ok) flush().detach();
    });
}

void Onboarding::launched() {
    step("first_launch");
}

// The reference points into the profile, so fetch it again after anything that may replace the
// profile, such as a co_await.
Var& Onboarding::record() {
    Var p = _s.save.profile();
    Var& r = p[KEY];
    if (!r.is_dict()) {
        // Veteran status is decided once, when the record is created: a profile that already has
        // runs by then is a veteran from then on.
        r = Var::dict({{"runs", 0},
                       {"steps", Var::dict()},
                       {"pending", Var::array()},
                       {"veteran", _s.save.stat_get("runs") > 0.0}});
        _s.save.touch();
    }
    // A record edited by hand or written by an older build keeps its shape.
    if (!r.get("steps").is_dict()) r["steps"] = Var::dict();
    if (!r.get("pending").is_array()) r["pending"] = Var::array();
    if (!r.get("runs").is_number()) r["runs"] = 0;
    return r;
}

bool Onboarding::is_new_player() {
    return !flag(record().get("veteran"));
}

// Being in `steps` is what makes a step one-time; it stays there after the queue entry is sent.
// The profile is saved before the send starts, so a failed call loses nothing.
void Onboarding::step(const std::string& id, const Var& props) {
    Var& r = record();
    if (flag(r.get("veteran")) || r.get("steps").has(id)) return;
    const int64_t t = _now();
    r["steps"][id] = t;
    r["pending"].push_back(Var::dict({{"step", id}, {"t", t}, {"props", props.is_dict() ? props : Var::dict()}}));
    _s.save.touch();
    _s.save.save_profile();
    if (_s.calls && _s.calls->is_online()) flush().detach();
}

// Sends at most BATCH steps per call; the rest wait for the next step or sign-in. `_flushing`
// stops a second call from sending the same entries while the first awaits its answer. Without an
// answer the queue is left as it was, to be retried.
Task<void> Onboarding::flush() {
    if (_flushing || !_s.calls || !_s.calls->is_online()) co_return;
    Var batch = Var::array();
    {
        const Var& pending = record().get("pending");
        for (size_t i = 0; i < pending.size() && i < BATCH; ++i) batch.push_back(pending.at(i).deep_copy());
    }
    if (batch.empty()) co_return;
    _flushing = true;
    Var payload = Var::dict({{"steps", batch}});
    std::optional<Var> answer = co_await _s.calls->_rpc(std::string("ftue_steps"), std::move(payload));
    _flushing = false;
    if (!answer) co_return;
    // The profile may have been pulled from the cloud or reset meanwhile:
    // take out exactly the records that went out, wherever they are now.
    Var& pending = record()["pending"];
    Array& list = pending.as_array();
    for (const Var& sent : batch.as_array()) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (same_step(*it, sent)) {
                list.erase(it);
                break;
            }
        }
    }
    _s.save.touch();
    _s.save.save_profile();
}

// The old stat source is removed before the early return, so a veteran or co-op run can't inherit
// the easing. Runs count when they start, finished or not, and a negative stored count restarts at
// 1.
void Onboarding::_on_run_started(const std::string& mode) {
    _run = 0;
    if (_s.game.stats && _s.game.stats->has_source(STAT_SOURCE)) _s.game.stats->remove_source(STAT_SOURCE);
    Var& r = record();
    if (flag(r.get("veteran")) || mode == "coop") return;
    const int64_t runs = add_saturating(std::max<int64_t>(0, whole(r.get("runs"))), 1);
    r["runs"] = runs;
    _s.save.touch();
    _run = runs;
    if (_run == 1) step("first_run_start");
    if (_run <= 2) _tune(_run - 1);
}

// `i` is zero-based and indexes the tuning tables: run 1 passes 0, run 2 passes 1.
void Onboarding::_tune(int64_t i) {
    const std::string id = _s.game.map_id + "_s1";
    auto stage = std::dynamic_pointer_cast<StageDef>(_s.data.defs["stages"].find(id));
    if (stage) {
        Var timeline = Var::array();
        for (const Var& entry : stage->timeline.as_array()) {
            if (entry.is_dict() && text(entry.get("type")) == "miniboss") {
                // The entry is rebuilt with its own params, so the original timeline record keeps
                // its values.
                Var e = Var::dict();
                for (const auto& [key, value] : entry.as_dict()) e[key] = value;
                Var params = entry.get("params").is_dict() ? entry.get("params").deep_copy() : Var::dict();
                params["hp_scale"] = MB_HP_SCALE[i];
                e["params"] = params;
                timeline.push_back(e);
            } else {
                timeline.push_back(entry);
            }
        }
        stage->timeline = timeline;
        // This multiplies in place, unlike the overwritten `hp_scale`, so it must run only once
        // per stage object.
        if (i == 0 && text(_s.modes.active.get("mode")) != "tutorial") stage->difficulty *= FIRST_STAGE_EASE;
    }
    if (_s.game.stats) {
        _s.game.stats->set_source(
            STAT_SOURCE, Var::array({Var::dict({{"stat", "max_hp"}, {"op", "mul"}, {"value", HERO_HP_MUL[i]}})}));
        _s.events.stats_changed.emit();
    }
}

void Onboarding::_on_run_ended(const Var& result) {
    if (_run < 1 || _run > 3) return;
    static const char* const NAMES[] = {"first_run_end", "second_run_end", "third_run_end"};
    const Var& win = result.has("win") ? result.get("win") : result.get("won");
    const Var& time_s = result.get("time_s");
    // A missing, non-numeric or non-finite time becomes 0, and a negative one is raised to 0
    // below; 83.7 is reported as 83.
    const int64_t secs = time_s.is_number() && std::isfinite(time_s.as_real()) ? saturating_trunc(time_s.as_real()) : 0;
    step(NAMES[_run - 1],
         Var::dict(
             {{"stage", whole(result.get("stage"), 1)}, {"won", flag(win)}, {"time", std::max<int64_t>(0, secs)}}));
    // The third counted run unlocks the hero whether it was won or lost.
    if (_run == 3 && !_s.save.is_hero_unlocked(SECOND_HERO)) {
        _s.save.unlock_hero(SECOND_HERO);
        _s.save.save_profile();
        step("hero2_unlocked");
        const std::string name = _s.hero_name ? _s.hero_name(SECOND_HERO) : std::string(SECOND_HERO);
        _s.events.toast.emit(format("New hero unlocked: %s!", name.c_str()));
    }
    _run = 0;
}

// A known age records the step at once; otherwise age_reported() records it later, and does
// nothing unless this call left it waiting.
void Onboarding::age_gate_found(bool known) {
    if (known) {
        step("age_gate");
    } else {
        _age_waiting = true;
    }
}

void Onboarding::age_reported() {
    if (!_age_waiting) return;
    _age_waiting = false;
    step("age_gate");
}

}  // namespace fw
