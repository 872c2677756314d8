/*
 * Turns run events into lasting profile counters and answers the questions other rules ask about
 * skins, the selected hero and the calendar. Writers reach a profile record through record, change
 * it in place and then mark the profile with touch; readers go through profile_get, which creates
 * nothing. Counting begins when start is called, not at construction. Calendar answers derive from
 * _clock, so an injected clock moves days and weeks together.
 */
#include "meta/meta.hpp"

#include <chrono>
#include <cstdio>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/hash.hpp"
#include "meta/profile_values.hpp"

namespace fw {

using namespace meta_values;

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil), exact for every year.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, which puts the leap day last and lets one formula cover the
    // month lengths. 1970-01-01 becomes year 1969 with doy 306, and comes out as 584388 + 135080 -
    // 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Rounds toward minus infinity where plain division rounds toward zero: floor_div(-1, 7) is -1,
// not 0. Clock values before 1970 therefore still land in the right day and week.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// A sign, a space or an empty text fails, so std::stoll in day_number gets nothing it could throw
// on.
bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

}  // namespace

int64_t Meta::system_now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

Meta::Meta(Events& events, Data& data, Save& save, Clock clock)
    : _events(events), _data(data), _save(save), _clock(clock ? std::move(clock) : Clock(&Meta::system_now)) {
    _rng.randomize();
}

void Meta::start() {
    // Connecting a second time would count each kill, boss and container twice.
    if (_started) return;
    _started = true;
    _events.enemy_killed.connect(
        this, [this](int64_t, const std::string& def_id, Vec2, const std::string&) { on_enemy_killed(def_id); });
    _events.elite_killed.connect(this, [this](const std::string&, Vec2) { _save.stat_inc("elites_killed"); });
    _events.boss_defeated.connect(this, [this](const std::string&) { _save.stat_inc("bosses_defeated"); });
    _events.miniboss_defeated.connect(this, [this](const std::string&) { _save.stat_inc("minibosses_defeated"); });
    _events.container_opened.connect(
        this, [this](const std::string&, int64_t, const Var&) { _save.stat_inc("containers_opened"); });
    _events.weapon_evolved.connect(this,
                                   [this](const std::string&, const std::string&) { _save.stat_inc("evolutions"); });
    _events.level_up.connect(this, [this](int64_t level) { _save.stat_max("best_level", static_cast<double>(level)); });
}

void Meta::on_enemy_killed(const std::string& def_id) {
    Var& bestiary = record("bestiary");
    // The old count is read before the increment because bestiary_updated announces a first kill
    // only. A stored value of the wrong kind reads as 0, so the next kill counts as the first.
    const int64_t before = whole(bestiary.get(def_id));
    bestiary[def_id] = add_saturating(before, 1);
    _save.stat_inc("kills");
    _save.touch();
    if (before <= 0) _events.bestiary_updated.emit(def_id);
}

int64_t Meta::bestiary_kills(std::string_view enemy_id) const {
    return whole(profile_get("bestiary").get(enemy_id));
}

Var& Meta::record(std::string_view key) {
    // A copied Var shares its record with the original, so the returned reference points into the
    // stored profile and not into this local.
    Var profile = _save.profile();
    return sub_record(profile, key);
}

Var Meta::profile_get(std::string_view key) const {
    return _save.profile().get(key);
}

// --- Skins and selection ----------------------------------------------------

bool Meta::owns_skin(std::string_view skin_id) const {
    return flag(profile_get("skins").get(skin_id));
}

void Meta::equip_skin(std::string_view hero_id, std::string_view skin_id) {
    record("equipped_skin")[hero_id] = std::string(skin_id);
    _save.touch();
}

void Meta::select_hero(std::string_view hero_id) {
    // A locked hero changes nothing in the profile and announces nothing.
    if (!_save.is_hero_unlocked(hero_id)) return;
    _save.set_value("selected_hero", std::string(hero_id));
    _events.hero_selected.emit(std::string(hero_id));
}

std::string Meta::selected_hero() const {
    std::string hero = text(profile_get("selected_hero"));
    if (hero.empty()) return Save::DEFAULT_HERO;
    // A profile from another build, or edited by hand, may name a hero this
    // catalogue lacks: the default hero plays instead, said once per name.
    if (!_data.hero(hero)) {
        if (_warned_hero != hero) {
            _warned_hero = hero;
            log_warning(format("Meta: the profile selects the hero \"%s\", which the catalogue lacks; using %s",
                               hero.c_str(), Save::DEFAULT_HERO));
        }
        // The profile keeps the unknown name, so the choice holds again once the catalogue has
        // that hero.
        return Save::DEFAULT_HERO;
    }
    return hero;
}

// --- Calendar ---------------------------------------------------------------

std::string Meta::today() const {
    return utc_date_text(static_cast<std::time_t>(_clock()));
}

std::string Meta::week_key() const {
    // Day 0 was a Thursday, hence the shift by 3: days 0 to 3 give week 0, and day 4, the first
    // Monday, gives (4 + 3) / 7 = 1.
    const int64_t day = floor_div(_clock(), 86400);
    return std::to_string(floor_div(day + 3, 7));
}

int64_t Meta::day_number(std::string_view date) {
    // The shape is checked before the pieces are cut out: "2024-1-05" has nine characters and
    // gives NEVER_DAY.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return NEVER_DAY;
    const std::string_view ys = date.substr(0, 4), ms = date.substr(5, 2), ds = date.substr(8, 2);
    if (!digits(ys) || !digits(ms) || !digits(ds)) return NEVER_DAY;
    const int64_t y = std::stoll(std::string(ys)), m = std::stoll(std::string(ms)), d = std::stoll(std::string(ds));
    if (m < 1 || m > 12 || d < 1 || d > 31) return NEVER_DAY;
    return days_from_civil(y, m, d);
}

}  // namespace fw
