/*
 * Runs timed events: a cleaned list of them decides which one is on now, and that one sets up the
 * game mode, pays currency for scored runs and offers a stall to spend it in. The list comes from
 * the cache in the profile or else from a packaged file, and refresh replaces it with the
 * server's. Input from outside passes through clean_list, so the other methods rely on its shape.
 * The clock carries an offset to the server's time. start must run before the mode or the signals
 * work.
 */
#include "seasonal/seasonal.hpp"

#include <algorithm>
#include <cmath>

#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/text/text_format.hpp"
#include "meta/meta.hpp"
#include "meta/profile_values.hpp"
#include "modes/modes.hpp"
#include "online/remote_calls.hpp"

namespace fw {

using namespace meta_values;

namespace {

std::string capped(const Var& v, size_t cap, std::string_view fallback = {}) {
    std::string s = text(v, fallback);
    if (s.size() > cap) s.resize(cap);
    return s;
}

// A count or amount from outside: finite, at least 0, else the fallback.
int64_t count_of(const Var& v, int64_t fallback) {
    // The finite test comes before the conversion to an integer. With a fallback of 25, -3 gives
    // 25 while 0 stays 0.
    if (!v.is_number() || !std::isfinite(v.as_real()) || v.as_real() < 0.0) return fallback;
    return saturating_trunc(v.as_real());
}

// Unix seconds from outside; anything that is not a finite number is 0.
int64_t time_of(const Var& v) {
    if (!v.is_number() || !std::isfinite(v.as_real())) return 0;
    return saturating_trunc(v.as_real());
}

// The first match wins when ids repeat. No match gives an empty record; an empty id is refused up
// front, since it would match records that have none.
Var find_by_id(const Var& list, std::string_view id) {
    if (!list.is_array() || id.empty()) return Var::dict();
    for (const Var& r : list.as_array())
        if (r.is_dict() && text(r.get("id")) == id) return r;
    return Var::dict();
}

Var clean_item(const Var& raw) {
    Var item = Var::dict();
    item["id"] = capped(raw.get("id"), Seasonal::MAX_ID_LEN);
    // Reads item and not raw for the fallback: the id must be set first, as it stands in for a
    // missing name.
    item["name"] = capped(raw.get("name"), Seasonal::MAX_NAME_LEN, text(item.get("id")));
    // A cost the stall cannot take stays out: the buy is then refused.
    const Var& cost = raw.get("cost");
    if (cost.is_number() && std::isfinite(cost.as_real()) && cost.as_real() >= 0.0)
        item["cost"] = saturating_trunc(cost.as_real());
    // A negative limit reads as no limit at all.
    item["limit"] = count_of(raw.get("limit"), 0);
    item["reward"] = raw.get("reward").is_dict() ? raw.get("reward").deep_copy() : Var::dict();
    return item;
}

// Builds a new record from the known fields, so other keys are dropped and later code can rely on
// the shape: mutator and currency are records and shop is an array. A bad end becomes 0, which
// keeps active from choosing the event at any present-day time.
Var clean_event(const Var& raw) {
    Var e = Var::dict();
    e["id"] = capped(raw.get("id"), Seasonal::MAX_ID_LEN);
    e["name"] = capped(raw.get("name"), Seasonal::MAX_NAME_LEN);
    e["desc"] = capped(raw.get("desc"), Seasonal::MAX_DESC_LEN);
    e["color"] = capped(raw.get("color"), 16, "#ffb35c");
    e["start"] = time_of(raw.get("start"));
    e["end"] = time_of(raw.get("end"));
    e["map"] = capped(raw.get("map"), Seasonal::MAX_ID_LEN, "meadow");

    const Var& m = raw.get("mutator");
    if (m.is_dict() && !text(m.get("id")).empty()) {
        Var mut = Var::dict();
        mut["id"] = capped(m.get("id"), Seasonal::MAX_ID_LEN);
        mut["name"] = capped(m.get("name"), Seasonal::MAX_NAME_LEN);
        mut["desc"] = capped(m.get("desc"), Seasonal::MAX_DESC_LEN);
        for (const char* key : {"enemy", "reward", "player_mods", "player_scale"})
            if (m.has(key)) mut[key] = m.get(key).deep_copy();
        e["mutator"] = mut;
    } else {
        e["mutator"] = Var::dict();
    }

    const Var& c = raw.get("currency");
    Var cur = Var::dict();
    cur["id"] = capped(c.get("id"), Seasonal::MAX_ID_LEN);
    cur["name"] = capped(c.get("name"), Seasonal::MAX_NAME_LEN);
    // Zero passes count_of, so earned_for raises per_kills to at least 1 before dividing by it.
    cur["per_kills"] = count_of(c.get("per_kills"), 25);
    cur["per_stage"] = count_of(c.get("per_stage"), 10);
    cur["win"] = count_of(c.get("win"), 0);
    e["currency"] = cur;

    Var shop = Var::array();
    const Var& items = raw.get("shop");
    if (items.is_array()) {
        for (const Var& it : items.as_array()) {
            if (shop.size() >= Seasonal::MAX_STALL_ITEMS) break;
            if (!it.is_dict() || text(it.get("id")).empty()) continue;
            shop.push_back(clean_item(it));
        }
    }
    e["shop"] = shop;
    return e;
}

}  // namespace

Seasonal::Seasonal(Events& events, Save& save, Meta& meta, Modes& modes, const Files& files, RemoteCalls* calls,
                   Clock clock)
    : _events(events),
      _save(save),
      _meta(meta),
      _modes(modes),
      _files(files),
      _calls(calls),
      _clock(clock ? std::move(clock) : Clock(&Save::system_now)) {}

// The registered mode holds this, so it must be taken out before the object goes; modes must
// therefore outlive it.
Seasonal::~Seasonal() {
    _modes.extra_modes.erase(MODE);
}

// A second call does nothing, so the signals are connected once. The list is loaded before the
// mutators, which are read from it.
void Seasonal::start() {
    if (_started) return;
    _started = true;
    _load_initial();
    _add_mutators();
    // The event is looked up whenever the mode is asked for its settings, so a refreshed list or a
    // newly begun event counts without registering again.
    _modes.extra_modes[MODE] = [this](const Var&) { return _config(); };
    _events.run_scored.connect(this, [this](const Var& result) { _on_run_scored(result); });
    _events.auth_done.connect(this, [this](bool ok, const std::string&) { _on_auth_done(ok); });
}

// --- Lists -----------------------------------------------------------------------

Var Seasonal::clean_list(const Var& list) {
    Var out = Var::array();
    if (!list.is_array()) return out;
    for (const Var& raw : list.as_array()) {
        if (out.size() >= MAX_EVENTS) break;
        if (!raw.is_dict() || text(raw.get("id")).empty()) continue;
        out.push_back(clean_event(raw));
    }
    return out;
}

void Seasonal::use_list(const Var& list) {
    _list = clean_list(list);
    _add_mutators();
    changed.emit();
}

// The cache is emptied first, or _load_initial would read the server's list back from it. _list is
// emptied too, because _load_initial leaves it alone when the packaged file cannot be used. The
// zero offset returns to the device's clock.
void Seasonal::forget_server_list() {
    _save.set_value(CACHE_KEY, Var::array());
    _offset = 0;
    _list = Var::array();
    _load_initial();
    _add_mutators();
    changed.emit();
}

Var Seasonal::clean_board(const Var& answer) {
    if (!answer.is_dict()) return Var::dict();
    Var records = Var::array();
    const Var& given = answer.get("records");
    if (given.is_array()) {
        for (const Var& r : given.as_array()) {
            if (records.size() >= static_cast<size_t>(BOARD_LIMIT)) break;
            if (!r.is_dict()) continue;
            records.push_back(Var::dict({{"rank", count_of(r.get("rank"), 0)},
                                         {"name", capped(r.get("name"), MAX_NAME_LEN, "?")},
                                         {"score", count_of(r.get("score"), 0)},
                                         {"user_id", capped(r.get("user_id"), MAX_ID_LEN)}}));
        }
    }
    Var out = Var::dict({{"records", records}});
    const Var& me = answer.get("me");
    if (me.is_dict() && me.get("rank").is_number())
        out["me"] = Var::dict({{"rank", count_of(me.get("rank"), 0)}, {"score", count_of(me.get("score"), 0)}});
    return out;
}

// Nothing and 0 differ here: an item without a usable cost cannot be bought, while a cost of 0 is
// free.
std::optional<int64_t> Seasonal::item_cost(const Var& item) {
    const Var& c = item.get("cost");
    if (!c.is_number() || !std::isfinite(c.as_real()) || c.as_real() < 0.0) return std::nullopt;
    return saturating_trunc(c.as_real());
}

// A cache with at least one entry wins over the packaged file; an empty one counts as no cache.
// Each early return after a warning leaves _list unchanged.
void Seasonal::_load_initial() {
    const Var& cache = _save.profile().get(CACHE_KEY);
    if (cache.is_array() && !cache.empty()) {
        _list = clean_list(cache);
        return;
    }
    const auto text_opt = _files.read(DATA_FILE);
    if (!text_opt) {
        log_warning(format("Seasonal: %s is missing; no packaged events", DATA_FILE));
        return;
    }
    // Size and nesting are checked on the raw text, before the parser has to work through it.
    if (text_opt->size() > MAX_PACKAGED_BYTES || !json_depth_within(*text_opt)) {
        log_warning(format("Seasonal: %s is too large or too deep; no packaged events", DATA_FILE));
        return;
    }
    const auto parsed = Var::parse(*text_opt);
    if (!parsed || !parsed->get("events").is_array()) {
        log_warning(format("Seasonal: %s has no \"events\" list; no packaged events", DATA_FILE));
        return;
    }
    _list = clean_list(parsed->get("events"));
    if (_list.size() != parsed->get("events").size())
        log_warning(format("Seasonal: %s: entries without an id were skipped", DATA_FILE));
}

// Runs after each change of the list, so ids that are already known are skipped. The first record
// under an id stays: a later list does not change a mutator by sending the same id again.
void Seasonal::_add_mutators() {
    for (const Var& e : _list.as_array()) {
        const Var& m = e.get("mutator");
        const std::string id = text(m.get("id"));
        if (id.empty() || !_modes.mutator(id).empty()) continue;
        Var rec = m.deep_copy();
        rec["name_key"] = text(m.get("name")).empty() ? id : text(m.get("name"));
        rec["desc_key"] = text(m.get("desc"));
        _modes.add_mutator(rec);
    }
}

// --- Clock and events ------------------------------------------------------------

int64_t Seasonal::now() const {
    // With a server time of 1000 and a device time of 940 the offset is 60, so a device time of
    // 950 later reads as 1010.
    return saturating_add(_clock(), _offset);
}

Var Seasonal::active() const {
    const int64_t t = now();
    // The start counts and the end does not: an event from 100 to 200 is active at 100 and over at
    // 200. When events overlap, the first in the list wins.
    for (const Var& e : _list.as_array())
        if (whole(e.get("start")) <= t && t < whole(e.get("end"))) return e;
    return Var::dict();
}

Var Seasonal::upcoming() const {
    const int64_t t = now();
    for (const Var& e : _list.as_array()) {
        const int64_t s = whole(e.get("start"));
        // Takes the first event in list order that starts within the window, not the nearest one;
        // an event that starts right now is no longer upcoming.
        if (s > t && s - t < UPCOMING_WINDOW) return e;
    }
    return Var::dict();
}

int64_t Seasonal::time_left(const Var& e) const {
    return std::max<int64_t>(0, whole(e.get("end")) - now());
}

void Seasonal::open(const std::string& back) {
    _events.navigate.emit(SCREEN, Var::dict({{"scene", SCENE}, {"back", back}}));
}

bool Seasonal::play() {
    // Checked before select, so the chosen mode is left alone when no event is on.
    if (active().empty()) return false;
    _modes.select(MODE);
    return _modes.start(text(_save.profile().get("selected_hero"), Modes::DEFAULT_HERO));
}

Var Seasonal::_config() const {
    const Var e = active();
    if (e.empty()) return Var::dict({{"ok", false}});
    return Var::dict({{"map", text(e.get("map"), "meadow")},
                      {"mutator", text(e.get("mutator").get("id"))},
                      {"event_id", text(e.get("id"))},
                      {"core_mode", "solo"}});
}

// --- Currency and stall ----------------------------------------------------------

Var& Seasonal::_state(std::string_view id) {
    Var p = _save.profile();
    Var& all = sub_record(p, STATE_KEY);
    Var& st = all[id];
    if (!st.is_dict()) st = Var::dict();
    if (!st.get("cur").is_number()) st["cur"] = 0;
    if (!st.get("bought").is_dict()) st["bought"] = Var::dict();
    return st;
}

int64_t Seasonal::currency(const Var& e) const {
    const std::string id = text(e.get("id"));
    if (id.empty()) return 0;
    return std::max<int64_t>(0, whole(_save.profile().get(STATE_KEY).get(id).get("cur")));
}

// Accepts an event id or a currency id. A currency id is turned into the id of the first listed
// event that uses it, since balances are stored per event. An id that matches nothing goes to the
// active event, and with none active is used as it is. Amounts below 1, such as 0.5, are refused.
bool Seasonal::add_currency(std::string_view id, double n) {
    if (id.empty() || !std::isfinite(n) || n < 1.0) return false;
    const int64_t amount = saturating_trunc(n);
    std::string key;
    for (const Var& e : _list.as_array()) {
        if (text(e.get("id")) == id || text(e.get("currency").get("id")) == id) {
            key = text(e.get("id"));
            break;
        }
    }
    if (key.empty()) key = text(active().get("id"));
    if (key.empty()) key = std::string(id);
    Var& st = _state(key);
    st["cur"] = saturating_add(std::max<int64_t>(0, whole(st.get("cur"))), amount);
    _save.touch();
    changed.emit();
    return true;
}

// Returns copies, so "bought" and "left" stay out of _list. With a limit of 3, one bought leaves 2
// and five bought leave 0; a limit of 0 gives -1, for no limit.
Var Seasonal::shop(const Var& e) const {
    Var out = Var::array();
    const std::string id = text(e.get("id"));
    if (id.empty()) return out;
    const Var& bought = _save.profile().get(STATE_KEY).get(id).get("bought");
    for (const Var& item : e.get("shop").as_array()) {
        Var view = item.deep_copy();
        const int64_t n = std::max<int64_t>(0, whole(bought.get(text(item.get("id")))));
        const int64_t limit = whole(item.get("limit"));
        view["bought"] = n;
        view["left"] = limit > 0 ? std::max<int64_t>(0, limit - n) : -1;
        out.push_back(view);
    }
    return out;
}

// Buys from the active event's stall. The refusals come before the charge, so a refused buy costs
// nothing. With 50 in hand and a cost of 20, the balance becomes 30 and the item's count goes up
// by one.
bool Seasonal::buy(std::string_view item_id) {
    const Var e = active();
    if (e.empty()) return false;
    const Var item = find_by_id(e.get("shop"), item_id);
    if (item.empty()) return false;
    const std::optional<int64_t> cost = item_cost(item);
    if (!cost) return false;
    const std::string id = text(e.get("id"));
    Var& st = _state(id);
    const int64_t balance = std::max<int64_t>(0, whole(st.get("cur")));
    const int64_t n = std::max<int64_t>(0, whole(st.get("bought").get(item_id)));
    const int64_t limit = whole(item.get("limit"));
    if (balance < *cost || (limit > 0 && n >= limit)) return false;
    // Charge and count are written before the reward is granted, and save_profile follows at once
    // rather than leaving it to a later save.
    st["cur"] = balance - *cost;
    st["bought"][item_id] = n + 1;
    const Var& reward = item.get("reward");
    _meta.grant_reward(reward);
    _save.touch();
    _save.save_profile();
    _events.toast.emit("+" + (reward_text ? reward_text(reward) : text(reward.get("type"))));
    changed.emit();
    return true;
}

// Kills count in whole steps: with 25 per step and 10 per stage, 60 kills, stage 3 and a win worth
// 20 give 2 + 30 + 20 = 52, and a multiplier of 1.5 makes 78.
int64_t Seasonal::earned_for(const Var& result, const Var& e) const {
    const Var& c = e.get("currency");
    const int64_t per_kills = std::max<int64_t>(1, whole(c.get("per_kills"), 25));
    const int64_t kills = std::max<int64_t>(0, whole(result.get("kills")));
    const int64_t stage = std::max<int64_t>(0, whole(result.get("stage")));
    int64_t n = kills / per_kills;
    n = add_saturating(n, mul_saturating(stage, whole(c.get("per_stage"), 10)));
    if (flag(result.get("won"))) n = add_saturating(n, whole(c.get("win")));
    const double mult = _modes.reward_mult();
    const double v = static_cast<double>(n) * (std::isfinite(mult) ? mult : 1.0);
    return std::max<int64_t>(0, saturating_trunc(v));
}

// --- Runs and the server ---------------------------------------------------------

void Seasonal::_on_run_scored(const Var& result) {
    if (text(result.get("mode_id")) != MODE) return;
    // The event is looked up when the run is scored, so a run that began during an event but is
    // scored after its end, with no other event on, earns nothing and is not reported.
    const Var e = active();
    if (e.empty()) return;
    const int64_t n = earned_for(result, e);
    // A run that earns nothing shows no toast but is still reported when online.
    if (n > 0) {
        add_currency(text(e.get("id")), static_cast<double>(n));
        const std::string name = text(e.get("currency").get("name"));
        _events.toast.emit(format("+%d %s", static_cast<int>(std::min<int64_t>(n, INT32_MAX)),
                                  name.empty() ? "event tokens" : name.c_str()));
    }
    if (_calls && _calls->is_online()) {
        const Var& t = result.get("time").is_number() ? result.get("time") : result.get("time_s");
        _report(Var::dict({{"event_id", text(e.get("id"))},
                           {"score", whole(result.get("score"))},
                           {"kills", whole(result.get("kills"))},
                           {"seconds", t.is_number() && std::isfinite(t.as_real()) ? saturating_trunc(t.as_real()) : 0},
                           {"hero", text(result.get("hero"))}}))
            .detach();
    }
}

Task<void> Seasonal::_report(Var payload) {
    // Not retried; a failure is silent.
    co_await try_await(_calls->_rpc(std::string("season_report"), std::move(payload)));
}

void Seasonal::_on_auth_done(bool ok) {
    if (ok) refresh(true).detach();
}

// Until a usable answer arrives nothing changes, so a failed call keeps the old list, cache and
// offset.
Task<void> Seasonal::refresh(bool quiet) {
    if (!_calls) co_return;
    std::optional<Var> answer;
    if (quiet) {
        answer = co_await _calls->_rpc_quiet(std::string("season_active"), Var::dict());
    } else {
        answer = co_await _calls->_rpc(std::string("season_active"), Var::dict());
    }
    if (!answer || !answer->is_dict() || !answer->has("events")) co_return;
    const Var& server_now = answer->get("now");
    const int64_t device = _clock();
    _offset = server_now.is_number() && std::isfinite(server_now.as_real())
                  ? saturating_trunc(server_now.as_real()) - device
                  : 0;
    // The "events" part goes in ahead of "upcoming", so that when there are more than MAX_EVENTS
    // the cut in clean_list falls on the upcoming ones first.
    Var combined = Var::array();
    for (const char* key : {"events", "upcoming"}) {
        const Var& part = answer->get(key);
        if (!part.is_array()) continue;
        for (const Var& e : part.as_array()) combined.push_back(e);
    }
    _list = clean_list(combined);
    _save.set_value(CACHE_KEY, _list.deep_copy());
    _add_mutators();
    changed.emit();
}

Task<Var> Seasonal::board(Var e) {
    const std::string id = text(e.get("id"));
    // Not signed in: no call, so no sign-in dialog over the screen; the
    // board just needs a connection.
    if (id.empty() || !_calls || !_calls->is_online()) co_return Var::dict();
    Var payload = Var::dict({{"event_id", id}, {"limit", BOARD_LIMIT}});
    std::optional<Var> answer = co_await _calls->_rpc(std::string("season_board"), std::move(payload));
    if (!answer) co_return Var::dict();
    Var b = clean_board(*answer);
    // A board with no rows still counts when it has the player's own place; with neither, the
    // caller gets the same empty record as for a failed call.
    if (b.get("records").empty() && !b.has("me")) co_return Var::dict();
    co_return b;
}

}  // namespace fw
