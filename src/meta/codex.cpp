/*
 * Turns game events into entries of the player's profile. The constructor connects the handlers;
 * pickups, evolutions and run starts end in _see(), which keeps sets keyed by id, while a finished
 * run passes through run_record() into a bounded list. A sighting just updates the profile held by
 * the save service, but the end of a run also asks for it to be saved, which carries out the
 * sightings made before it.
 */
#include "meta/codex.hpp"

#include <chrono>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"

namespace fw {

namespace {

std::string text_or(const Var& v, std::string_view fallback = {}) {
    return v.is_string() ? v.as_string() : std::string(fallback);
}

int64_t whole_or(const Var& v) {
    return v.is_number() ? v.as_int() : 0;
}

}  // namespace

Codex::Codex(Events& events, Save& save, const Game* game, Clock clock)
    : _events(events), _save(save), _game(game), _clock(std::move(clock)) {
    events.weapon_added.connect(this, [this](const std::string& id, int64_t) { see_item(id); });
    events.weapon_evolved.connect(this, [this](const std::string&, const std::string& to) { see_item(to); });
    events.trinket_added.connect(this, [this](const std::string& id, int64_t) { see_item(id); });
    events.critter_added.connect(this, [this](const std::string& id) { see_item(id); });
    events.run_started.connect(
        this, [this](const std::string& hero, const std::string&, int64_t) { _see("codex_heroes", hero); });
    events.run_ended.connect(this, [this](const Var& result) { _record_run(result); });
}

void Codex::see_item(std::string_view id) {
    _see("seen_items", id);
}

void Codex::_see(std::string_view key, std::string_view id) {
    if (id.empty()) return;
    Var record = _save.get_value(key);
    if (!record.is_dict()) record = Var::dict();
    // Leaving here on a repeat keeps the profile from being marked changed each time the same id
    // turns up.
    if (record.has(id)) return;
    record[id] = true;
    // Marks the profile changed; the next save writes it.
    _save.set_value(key, record);
}

Var Codex::run_record(const Var& result, int64_t t, const Var& weapons) {
    // "won" is read just when "win" is absent. A "win" that is present but not a boolean gives
    // false below and does not fall back.
    const Var& win = result.has("win") ? result.get("win") : result.get("won");
    const Var& time = result.get("time_s").is_number() ? result.get("time_s") : result.get("time");
    Var ids = Var::array();
    // The keys of the weapons dictionary are the ids; their levels are dropped.
    if (weapons.is_dict())
        for (const auto& [id, level] : weapons.as_dict()) ids.push_back(id);
    return Var::dict({
        {"t", t},
        {"hero", text_or(result.get("hero"))},
        {"map", text_or(result.get("map"))},
        {"mode", text_or(result.get("mode"), "solo")},
        {"outcome", text_or(result.get("outcome"))},
        {"win", win.is_bool() ? win.as_bool() : false},
        {"stage", whole_or(result.get("stage"))},
        {"time", time.is_number() ? time.as_real() : 0.0},
        {"kills", whole_or(result.get("kills"))},
        {"score", whole_or(result.get("score"))},
        {"level", whole_or(result.get("level"))},
        {"heat", whole_or(result.get("heat"))},
        {"weapons", ids},
    });
}

void Codex::_record_run(const Var& result) {
    if (!result.is_dict()) return;
    const int64_t now =
        _clock ? _clock()
               : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                     .count();
    // The new record goes in first, then old ones follow until the list holds HISTORY_MAX. With 50
    // stored runs, 49 are kept and the oldest drops off.
    Var history = Var::array();
    history.push_back(run_record(result, now, _game ? _game->weapons : Var()));
    const Var& old = _save.profile().get("run_history");
    for (size_t i = 0; old.is_array() && i < old.size() && history.size() < HISTORY_MAX; ++i)
        history.push_back(old.at(i));
    _save.set_value("run_history", history);
    _save.save_profile();
}

}  // namespace fw
