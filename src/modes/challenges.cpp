// The seeded challenges: every player gets the same daily seed on the same
// UTC day and the same weekly seed in the same ISO week, so their runs on the
// shared boards are comparable. The seeds come from the shared text hash, the
// same one the game server uses for its own daily seed.

#include <ctime>

#include "contracts/challenge_seeds.hpp"
#include "core/save.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/hash.hpp"
#include "meta/meta.hpp"
#include "meta/profile_values.hpp"
#include "modes/modes.hpp"
#include "monetize/ads.hpp"
#include "online/online.hpp"

namespace fw {

using namespace meta_values;

namespace {

// Non-negative remainder, for picks by seed or week index.
size_t pick(int64_t value, size_t n) {
    const int64_t m = value % static_cast<int64_t>(n);
    return static_cast<size_t>(m < 0 ? m + static_cast<int64_t>(n) : m);
}

}  // namespace

int64_t Modes::_now() const {
    return _clock();
}

std::string Modes::utc_day() const {
    return utc_date_text(static_cast<std::time_t>(_now()));
}

Var Modes::iso_week() const {
    const IsoWeek w = fw::iso_week(static_cast<std::time_t>(_now()));
    return Var::dict({{"year", w.year}, {"week", w.week}, {"key", w.key}, {"index", w.index}});
}

Var Modes::weekly_info() const {
    const std::time_t t = static_cast<std::time_t>(_now());
    const IsoWeek w = fw::iso_week(t);
    const int64_t seed = weekly_seed(t);

    std::string mut;
    if (!mutator(weekly_server).empty()) {
        mut = weekly_server;
    } else if (!mutators.empty()) {
        mut = text(mutators.at(pick(seed, mutators.size())).get("id"));
    }
    // The map walks through the player's own unlocked maps, one per week.
    const auto open = unlocked_maps();
    const std::string map = open.empty() ? std::string() : open[pick(w.index, open.size())];
    return Var::dict({{"week", w.key}, {"mutator", mut}, {"map", map}, {"seed", seed}});
}

Var& Modes::_daily_record() {
    Var& rec = sub_record(_modes_record(), "daily");
    const std::string day = utc_day();
    if (text(rec.get("day")) != day) {
        rec.as_dict().clear();
        rec["day"] = day;
        rec["ranked_used"] = false;
        rec["extra"] = 0;
        rec["extra_used"] = 0;
        _save.touch();
    }
    return rec;
}

Var Modes::daily_state() {
    const std::string day = utc_day();
    if (_daily_day != day) {
        // A new day drops whatever seed the server gave for the last one.
        _daily_day = day;
        _daily_seed = daily_seed(static_cast<std::time_t>(_now()));
    }
    const Var& rec = _daily_record();

    std::string map, mut;
    if (!maps.empty()) map = text(maps.at(pick(_daily_seed, maps.size())).get("id"));
    if (!mutators.empty()) mut = text(mutators.at(pick(_daily_seed / 7, mutators.size())).get("id"));

    const bool ranked_used = flag(rec.get("ranked_used"));
    const int64_t extra = whole(rec.get("extra"));
    const int64_t extra_used = whole(rec.get("extra_used"));
    return Var::dict({
        {"day", day},
        {"seed", _daily_seed},
        {"map", map},
        {"mutator", mut},
        {"ranked_left", ranked_used ? 0 : 1},
        {"extra_left", std::max<int64_t>(0, extra - extra_used)},
        {"can_watch_ad", ranked_used && extra == 0},
        {"best", whole(_meta.challenge_state().get("best"))},
    });
}

bool Modes::_consume_attempt(Var& cfg) {
    Var& rec = _daily_record();
    if (!flag(rec.get("ranked_used"))) {
        rec["ranked_used"] = true;
        cfg["ranked"] = true;
    } else if (whole(rec.get("extra_used")) < whole(rec.get("extra"))) {
        rec["extra_used"] = whole(rec.get("extra_used")) + 1;
        cfg["ranked"] = false;
    } else {
        return false;
    }
    _save.touch();
    daily_changed.emit(daily_state());
    return true;
}

Task<bool> Modes::watch_ad_for_daily() {
    if (!flag(daily_state().get("can_watch_ad")) || !_ads) co_return false;
    const bool paid = co_await _ads->show_rewarded("daily_extra");
    if (paid) {
        Var& rec = _daily_record();
        rec["extra"] = whole(rec.get("extra")) + 1;
        _save.touch();
        daily_changed.emit(daily_state());
    }
    co_return paid;
}

Task<void> Modes::_request_ticket(int64_t seed) {
    if (!_online.is_online()) co_return;
    const std::optional<Var> answer = co_await _online.daily_start();
    if (!answer || !answer->is_dict() || !answer->has("token")) co_return;
    // A ticket for another seed would vouch for a run that never happened.
    if (whole(answer->get("seed"), -1) != seed) co_return;
    daily_ticket = Var::dict({
        {"daily_token",
         answer->get("token").is_string() ? answer->get("token").as_string() : answer->get("token").to_text()},
        {"daily_day", answer->get("day").is_string() ? answer->get("day").as_string() : answer->get("day").to_text()},
        {"seed", seed},
    });
}

Task<void> Modes::refresh_online() {
    if (!_online.is_online()) co_return;
    const Var day_seed = co_await _online.get_daily_seed();
    const std::string today = utc_day();
    if (day_seed.get("seed").is_number() && text(day_seed.get("day")) == today) {
        _daily_day = today;
        _daily_seed = day_seed.get("seed").as_int();
    }
    const Var weekly = co_await _online.get_weekly_config();
    const Var& mut = weekly.get("mutator");
    if (mut.is_dict()) {
        // A mutator the server defines itself: its values pass the same
        // checks as any mutator brought at run time.
        if (add_mutator(mut)) weekly_server = text(mut.get("id"));
    } else if (!mutator(text(mut)).empty()) {
        weekly_server = text(mut);
    }
    daily_changed.emit(daily_state());
}

}  // namespace fw
