/*
 * Decides how a run will be played and prepares it. setup loads the mode data and connects the
 * handlers; select stores the player's wish in selected, and config_for resolves that wish into a
 * configuration with map, heat, mutator, seed and combined multipliers. start parks the
 * configuration in _pending before launching the game, and the run_started handler moves it into
 * active, regenerates the stages and applies the player modifiers. A run launched by another route
 * gets its configuration in that handler instead. Clears recorded in the profile decide which
 * maps, heats and modes are open.
 */
#include "modes/modes.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "meta/meta.hpp"
#include "meta/profile_values.hpp"
#include "online/online.hpp"

namespace fw {

using namespace meta_values;

const std::vector<std::string>& Modes::WORLD_MAP_SCREENS() {
    static const std::vector<std::string> screens{"world_map", "mode_select", "map_select"};
    return screens;
}

// These names are both the starting set of multipliers in _mods and the filter for a mutator's
// enemy factors in add_mutator, so a key added here takes effect in both places.
const std::vector<std::string>& Modes::MOD_KEYS() {
    static const std::vector<std::string> keys{"hp", "speed", "density", "elite", "reward", "score"};
    return keys;
}

Modes::Modes(Events& events, Data& data, Save& save, Game& game, Meta& meta, Online& online, Translations& translations,
             const Files& files, Ads* ads, Clock clock)
    : _events(events),
      _data(data),
      _save(save),
      _game(game),
      _meta(meta),
      _online(online),
      _translations(translations),
      _files(files),
      _ads(ads),
      _clock(clock ? std::move(clock) : Clock(&Meta::system_now)) {
    _reset_score();
}

Modes::~Modes() = default;

void Modes::setup() {
    // A second setup would connect the handlers again, and each event would then be handled twice.
    if (_started) return;
    _started = true;

    _load_data();
    _inject_defs();
    generate_all_maps();

    // run_ended first of all: every later listener reads the score and the
    // mode's facts this handler writes into the shared result record.
    _events.run_started.connect(this, [this](const std::string& hero, const std::string& mode, int64_t seed) {
        _on_run_started(hero, mode, seed);
    });
    _events.run_ended.connect(
        this, [this](const Var& result) { _on_run_ended(result); }, CONNECT_FIRST);
    _events.enemy_killed.connect(this,
                                 [this](int64_t, const std::string&, Vec2, const std::string&) { _on_enemy_killed(); });
    _events.stage_cleared.connect(this, [this](int64_t index) { _on_stage_cleared(index); });
    _events.boss_defeated.connect(this, [this](const std::string& id) { _on_boss(id, true); });
    _events.miniboss_defeated.connect(this, [this](const std::string& id) { _on_boss(id, false); });
    _events.navigate.connect(this, [this](const std::string& screen, const Var&) { _on_navigate(screen); });
    _events.auth_done.connect(this, [this](bool ok, const std::string&) {
        // The handler can't wait for the network, so the refresh runs detached and reports through
        // daily_changed when it finishes.
        if (ok) refresh_online().detach();
    });

    // Comes after the data load because it needs the map list. The first map is the fallback since
    // it is open without any clear; with no maps at all the selection becomes empty.
    if (!is_map_unlocked(text(selected.get("map")))) {
        selected["map"] = maps.empty() ? std::string() : text(maps.at(0).get("id"));
    }
}

// --- Mode data -------------------------------------------------------------------

Var Modes::_read_json(std::string_view base) const {
    const std::string rel = std::string(DATA_DIR) + "/" + std::string(base) + ".json";
    auto raw = _files.read(rel);
    // An unreadable file and invalid JSON both end as a null value, which list_of and record_of
    // then turn into an empty list or record.
    if (!raw) return Var();
    auto parsed = Var::parse(*raw);
    return parsed ? *parsed : Var();
}

void Modes::_load_data() {
    // A missing file, or one whose top level has the wrong kind, counts as
    // empty: the mode data is optional content, not a start-up requirement.
    auto list_of = [this](std::string_view base) {
        Var v = _read_json(base);
        return v.is_array() ? v : Var::array();
    };
    auto record_of = [this](std::string_view base) {
        Var v = _read_json(base);
        return v.is_dict() ? v : Var::dict();
    };

    maps = Var::array();
    const Var map_file = list_of("maps");
    for (const Var& m : map_file.as_array()) {
        // Clears, bests and selections all refer to a map by its id, so an entry without one could
        // not be tracked and is dropped.
        if (m.is_dict() && !text(m.get("id")).empty()) maps.push_back(m);
    }
    // This order is also the unlock chain, since each map waits for the one before it. Stability
    // keeps maps with equal "order" as the file lists them, and a missing "order" reads as 0.
    std::stable_sort(maps.as_array().begin(), maps.as_array().end(),
                     [](const Var& a, const Var& b) { return whole(a.get("order")) < whole(b.get("order")); });
    pacing = record_of("pacing");
    heat_levels = list_of("heat");
    mutators = Var::array();
    const Var mutator_file = list_of("mutators");
    // File entries take the same path as server ones: they are checked and normalised, and a later
    // entry with a repeated id replaces the earlier one.
    for (const Var& m : mutator_file.as_array()) add_mutator(m);
    scoring = record_of("score");
    tutorial_steps = list_of("tutorial");

    Var strings = record_of("strings");
    // Added under the fallback locale, so the mode texts exist even when the mode data brings no
    // table for the player's language.
    if (!strings.empty()) _translations.add_table(Translations::FALLBACK_LOCALE, strings);
}

std::string Modes::_tr(std::string_view key) const {
    return _translations.tr(key);
}

// --- Profile ---------------------------------------------------------------------

Var& Modes::_modes_record() {
    // The local copy shares the profile's record, so the returned reference outlives it. Reaching
    // "modes" this way creates the record if needed, while _modes_get only reads.
    Var profile = _save.profile();
    return sub_record(profile, "modes");
}

Var Modes::_modes_get(std::string_view key) const {
    return _save.profile().get("modes").get(key);
}

// --- Maps, heat, mutators --------------------------------------------------------

namespace {

// Not found is an empty record, not a null or an error, so callers test with empty(). A blank id
// is refused at once and can't match an entry.
Var find_by_id(const Var& list, std::string_view id) {
    if (!list.is_array() || id.empty()) return Var::dict();
    for (const Var& r : list.as_array()) {
        if (r.is_dict() && r.get("id").is_string() && r.get("id").as_string() == id) return r;
    }
    return Var::dict();
}

// Zero, negative, infinite and NaN factors are all refused, so a multiplication can't wipe out or
// flip a value.
bool finite_positive(const Var& v) {
    return v.is_number() && std::isfinite(v.as_real()) && v.as_real() > 0.0;
}

}  // namespace

Var Modes::map_def(std::string_view id) const {
    return find_by_id(maps, id);
}
Var Modes::mutator(std::string_view id) const {
    return find_by_id(mutators, id);
}
bool Modes::is_map(std::string_view id) const {
    return !map_def(id).empty();
}

bool Modes::add_mutator(const Var& record) {
    if (!record.is_dict() || text(record.get("id")).empty()) return false;
    // A deep copy is needed because entries are erased and replaced below, and a shared record
    // would change under the caller.
    Var m = record.deep_copy();
    Var enemy = Var::dict();
    const Var& given = record.get("enemy");
    if (given.is_dict()) {
        for (const auto& [key, value] : given.as_dict()) {
            // Enemy factors pass only with a known key and a usable number: {hp: 1.5, speed: 0,
            // foo: 2} is stored as {hp: 1.5}.
            const auto& keys = MOD_KEYS();
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
            if (finite_positive(value)) enemy[key] = value;
        }
    }
    m["enemy"] = enemy;
    // A bad value is removed and not corrected, so that readers find the key absent and leave
    // their result unscaled.
    if (m.has("reward") && !finite_positive(m.get("reward"))) m.as_dict().erase("reward");
    if (m.has("player_scale") && !finite_positive(m.get("player_scale"))) m.as_dict().erase("player_scale");
    if (!m.get("player_mods").is_array()) m["player_mods"] = Var::array();
    // A mutator of the same id is replaced: the server may restate one.
    Array& list = mutators.as_array();
    // Replacement keeps the entry's position. The daily and weekly picks are indexes into this
    // list, so moving an entry would change which mutator a seed selects; appending a new one
    // changes the list size and can shift the picks too.
    for (Var& old : list) {
        if (text(old.get("id")) == text(m.get("id"))) {
            old = m;
            return true;
        }
    }
    mutators.push_back(m);
    return true;
}

// The stored number is the cleared heat plus one, as Meta::record_run writes it: 0 is not cleared,
// 1 is cleared at heat 0.
int64_t Modes::cleared_heat(std::string_view map_id) const {
    if (map_id.empty()) return 0;
    return whole(_save.profile().get("cleared_maps").get(map_id));
}

// Counts over the loaded maps and not over the profile's record, so clears of maps that are no
// longer in the data don't help to open a mode.
int64_t Modes::cleared_count() const {
    int64_t n = 0;
    for (const Var& m : maps.as_array())
        if (cleared_heat(text(m.get("id"))) > 0) ++n;
    return n;
}

bool Modes::is_map_unlocked(std::string_view map_id) const {
    const Array& list = maps.as_array();
    for (size_t i = 0; i < list.size(); ++i) {
        if (text(list[i].get("id")) != map_id) continue;
        // The first map is open from the start; each other one needs a clear of its predecessor in
        // the sorted list, at whatever heat. An id that is not in the list is locked.
        return i == 0 || cleared_heat(text(list[i - 1].get("id"))) > 0;
    }
    return false;
}

std::vector<std::string> Modes::unlocked_maps() const {
    std::vector<std::string> out;
    for (const Var& m : maps.as_array()) {
        const std::string id = text(m.get("id"));
        if (is_map_unlocked(id)) out.push_back(id);
    }
    return out;
}

int64_t Modes::max_heat(std::string_view map_id) const {
    // Because the stored value is one above the cleared heat, it is directly the next heat to
    // offer: a clear at heat 2 stores 3 and opens heat 3, up to MAX_HEAT.
    return std::min(MAX_HEAT, cleared_heat(map_id));
}

bool Modes::needs_tutorial() const {
    return !flag(_modes_get("tutorial_done"));
}

double Modes::rush_best() const {
    return real(_modes_get("rush_best"));
}

Var Modes::mode_list() const {
    // The same thresholds appear as "ok" in config_for, which is what start obeys. Change both
    // together, or a mode shown as open will refuse to start.
    const bool any = cleared_count() > 0;
    const bool all = cleared_count() >= static_cast<int64_t>(maps.size());
    auto entry = [](const char* id, const char* name, const char* desc, bool unlocked, const char* lock) {
        return Var::dict(
            {{"id", id}, {"name_key", name}, {"desc_key", desc}, {"unlocked", unlocked}, {"lock_key", lock}});
    };
    return Var::array({
        entry("story", "MODE_STORY", "MODE_STORY_DESC", true, ""),
        entry("dream", "MODE_DREAM", "MODE_DREAM_DESC", any, "MODE_LOCKED_DREAM"),
        entry("rush", "MODE_RUSH", "MODE_RUSH_DESC", all, "MODE_LOCKED_RUSH"),
        entry("weekly", "MODE_WEEKLY", "MODE_WEEKLY_DESC", any, "MODE_LOCKED_DREAM"),
        entry("daily", "MODE_DAILY", "MODE_DAILY_DESC", true, ""),
    });
}

// Builds a fresh snapshot for display, in unlock order. Bests that are missing from the profile
// show as 0.
Var Modes::map_list() const {
    Var out = Var::array();
    const Var& best = _modes_get("best");
    const Var& best_heat = _modes_get("best_heat");
    for (const Var& m : maps.as_array()) {
        const std::string id = text(m.get("id"));
        out.push_back(Var::dict({
            {"id", id},
            {"name_key", text(m.get("name_key"))},
            {"desc_key", text(m.get("desc_key"))},
            {"order", whole(m.get("order"))},
            {"boss", text(m.get("boss"))},
            {"unlocked", is_map_unlocked(id)},
            {"cleared_heat", cleared_heat(id)},
            {"max_heat", max_heat(id)},
            {"best", whole(best.get(id))},
            {"best_heat", whole(best_heat.get(id))},
            {"requirement", _requirement(id)},
        }));
    }
    return out;
}

std::string Modes::_map_name(std::string_view map_id) const {
    Var m = map_def(map_id);
    const std::string key = text(m.get("name_key"));
    // A map without a name key, or one not in the data, is shown by its id.
    return key.empty() ? std::string(map_id) : _tr(key);
}

std::string Modes::_requirement(std::string_view map_id) const {
    const Array& list = maps.as_array();
    for (size_t i = 0; i < list.size(); ++i) {
        if (text(list[i].get("id")) != map_id) continue;
        // The text names the map to clear first, so there is nothing to say for the first map or
        // for one already open. An unknown map gets an empty text as well.
        if (i == 0 || is_map_unlocked(map_id)) return {};
        const std::string prev = _map_name(text(list[i - 1].get("id")));
        return fill_texts(_translations.tr("MAP_LOCKED"), {prev});
    }
    return {};
}

// --- Configurations --------------------------------------------------------------

Var Modes::config_for(const Var& selection) {
    const std::string mode = text(selection.get("mode"), "story");
    std::string map = text(selection.get("map"));
    // A locked or unknown map is replaced by the furthest one the player has opened, and not
    // refused.
    if (!is_map_unlocked(map)) {
        const auto open = unlocked_maps();
        map = open.empty() ? std::string() : open.back();
    }
    // Each branch below changes only what its mode needs. A mode name that matches no branch keeps
    // these values and plays as a solo run.
    Var cfg = Var::dict({
        {"mode", mode},
        {"map", map},
        {"heat", 0},
        {"mutator", ""},
        {"seed", 0},
        {"core_mode", "solo"},
        {"ranked", false},
        {"ok", true},
    });

    if (mode == "story") {
        // Until the tutorial is finished or skipped, choosing the story gives the tutorial on the
        // first map, whatever map was selected.
        if (needs_tutorial()) {
            cfg["mode"] = "tutorial";
            if (!maps.empty()) cfg["map"] = text(maps.at(0).get("id"));
        }
    } else if (mode == "dream") {
        // With a limit of 3, a request for 5 becomes 3. With a limit of 0 the heat is 1 but "ok"
        // is false; the inner max keeps the upper bound of the clamp from dropping below the lower
        // one.
        const int64_t limit = max_heat(map);
        cfg["heat"] = std::clamp(whole(selection.get("heat"), 1), int64_t{1}, std::max(int64_t{1}, limit));
        cfg["ok"] = limit >= 1;
    } else if (mode == "rush") {
        // "rush" stands in for a map id and is not in the map list, so code that looks the map up
        // has to treat it separately.
        cfg["map"] = "rush";
        cfg["core_mode"] = "rush";
        cfg["ok"] = cleared_count() >= static_cast<int64_t>(maps.size());
    } else if (mode == "weekly") {
        // Map, mutator and seed come from the week, so the player's own map choice is ignored.
        Var w = weekly_info();
        cfg["map"] = w.get("map");
        cfg["mutator"] = w.get("mutator");
        cfg["seed"] = w.get("seed");
        cfg["core_mode"] = "weekly";
        cfg["ok"] = cleared_count() >= 1;
    } else if (mode == "daily") {
        // Asking for the state also starts a fresh attempt record when the day has changed, which
        // is why config_for is not const. No attempt is spent here; start does that.
        Var d = daily_state();
        cfg["map"] = d.get("map");
        cfg["mutator"] = d.get("mutator");
        cfg["seed"] = d.get("seed");
        cfg["core_mode"] = "daily";
        cfg["ok"] = whole(d.get("ranked_left")) + whole(d.get("extra_left")) > 0;
    } else if (mode == "coop") {
        cfg["core_mode"] = "coop";
    } else if (auto it = extra_modes.find(mode); it != extra_modes.end() && it->second) {
        Var fields = it->second(selection);
        if (fields.is_dict()) {
            // An extra mode may overwrite every default, "ok" and "core_mode" included, but not
            // "mods", which is computed afterwards.
            for (const auto& [key, value] : fields.as_dict()) cfg[key] = value;
        }
    }
    // Must come last, since it reads the mode, heat and mutator settled above.
    cfg["mods"] = _mods(cfg);
    return cfg;
}

// Builds the multipliers in a fixed order: heat levels add, the mutator multiplies, the tutorial
// replaces. If levels 1 and 2 add 0.1 and 0.15 to hp, heat 2 gives 1.25, and a mutator factor of 2
// makes it 2.5.
Var Modes::_mods(const Var& cfg) const {
    Var mods = Var::dict();
    for (const std::string& key : MOD_KEYS()) mods[key] = 1.0;

    const int64_t heat = whole(cfg.get("heat"));
    for (const Var& level : heat_levels.as_array()) {
        // Levels accumulate: heat 3 includes levels 1 and 2. An entry without a level number reads
        // as 99, which keeps it out at ordinary heats.
        if (!level.is_dict() || whole(level.get("level"), 99) > heat) continue;
        for (const std::string& key : MOD_KEYS()) {
            const Var& add = level.get(key);
            if (add.is_number() && std::isfinite(add.as_real())) mods[key] = mods.get(key).as_real() + add.as_real();
        }
    }

    const Var m = mutator(text(cfg.get("mutator")));
    if (!m.empty()) {
        const Var& enemy = m.get("enemy");
        if (enemy.is_dict()) {
            for (const auto& [key, factor] : enemy.as_dict()) {
                if (mods.has(key) && finite_positive(factor)) mods[key] = mods.get(key).as_real() * factor.as_real();
            }
        }
        const Var& reward = m.get("reward");
        // This factor is separate from a "reward" key inside "enemy"; a mutator with both has them
        // multiplied together.
        if (finite_positive(reward)) mods["reward"] = mods.get("reward").as_real() * reward.as_real();
    }

    if (text(cfg.get("mode")) == "tutorial") {
        const Var& over = pacing.get("tutorial");
        if (over.is_dict()) {
            // Tutorial pacing replaces what was computed, and its keys are not limited to
            // MOD_KEYS.
            for (const auto& [key, value] : over.as_dict()) mods[key] = value;
        }
    }
    return mods;
}

std::string Modes::describe(const Var& cfg) const {
    std::vector<std::string> lines;
    const Var m = mutator(text(cfg.get("mutator")));
    if (!m.empty()) {
        lines.push_back(format("%s: %s", _tr(text(m.get("name_key"))).c_str(), _tr(text(m.get("desc_key"))).c_str()));
    }
    const int64_t heat = whole(cfg.get("heat"));
    for (const Var& level : heat_levels.as_array()) {
        if (!level.is_dict() || !level.get("level").is_number()) continue;
        const int64_t n = whole(level.get("level"));
        if (n > heat) continue;
        lines.push_back(format("%d. %s", static_cast<int>(n), _tr(text(level.get("desc_key"))).c_str()));
    }
    // Uses the multipliers already in the configuration, so the text matches the run, and computes
    // them only for a configuration that lacks them.
    Var mods = cfg.get("mods").is_dict() ? cfg.get("mods") : _mods(cfg);
    const double reward = mods.get("reward").as_real(1.0);
    // The exact comparison works because a multiplier nothing has touched is still precisely 1.0.
    if (reward != 1.0) {
        lines.push_back(format("Rewards x%.2f  Score x%.2f", reward, mods.get("score").as_real(1.0)));
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\n";
        out += lines[i];
    }
    return out;
}

std::string Modes::play_label() {
    // Resolves the selection first, so the button names what would really start, such as the
    // tutorial in place of the story or an open map in place of a locked one.
    Var cfg = config_for(selected);
    std::string mode = text(cfg.get("mode"));
    std::string upper = mode;
    // The cast to unsigned char matters: std::toupper is undefined for negative values other than
    // EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::string map = text(cfg.get("map"));
    const std::string map_name = (map == "rush" || !is_map(map)) ? _tr("MODE_RUSH") : _map_name(map);
    std::string label = _tr("MODE_" + upper) + " - " + map_name;
    const int64_t heat = whole(cfg.get("heat"));
    if (heat > 0) label += " " + fill_numbers(_translations.tr("MODE_HEAT"), {heat});
    return label;
}

double Modes::reward_mult() const {
    // Before a configuration is active, rewards are unscaled.
    if (active.empty()) return 1.0;
    return real(active.get("mods").get("reward"), 1.0);
}

double Modes::player_scale() const {
    if (active.empty()) return 1.0;
    const Var& s = mutator(text(active.get("mutator"))).get("player_scale");
    return finite_positive(s) ? s.as_real() : 1.0;
}

// --- Actions ---------------------------------------------------------------------

Var Modes::select(std::string_view mode, std::string_view map_id, int64_t heat) {
    selected["mode"] = std::string(mode);
    // An empty map or a negative heat means "keep the earlier choice", so a screen can change one
    // part of the selection alone.
    if (!map_id.empty()) selected["map"] = std::string(map_id);
    if (heat >= 0) selected["heat"] = heat;
    // selected keeps the wish as given; the resolved configuration is what listeners and the
    // caller receive.
    Var cfg = config_for(selected);
    _events.mode_selected.emit(cfg);
    return cfg;
}

bool Modes::start(std::string_view hero) {
    Var cfg = config_for(selected);
    if (!flag(cfg.get("ok"))) return false;
    // The attempt is spent only after "ok" has passed. The call also writes "ranked" into cfg,
    // which the ticket request below depends on.
    if (text(cfg.get("mode")) == "daily" && !_consume_attempt(cfg)) return false;

    // The old ticket goes before a new one is requested, so an unranked or non-daily run can't
    // carry the ticket of an earlier one.
    daily_ticket = Var::dict();
    // Detached so that the run need not wait for the server; the ticket is filled in later if the
    // answer fits this seed.
    if (text(cfg.get("mode")) == "daily" && flag(cfg.get("ranked"))) _request_ticket(whole(cfg.get("seed"))).detach();

    std::string hero_id(hero);
    // The profile's choice through Meta, which falls back to the default hero
    // when the catalogue lacks it.
    if (hero_id.empty()) hero_id = _meta.selected_hero();

    // Set before start_run, because _on_run_started takes its configuration from here. If it found
    // nothing, a daily run would spend a second attempt there.
    _pending = cfg;
    _game.map_id = text(cfg.get("map"));
    // The game gets the core mode, not the mode's own name: a dream run starts as "solo", and its
    // heat reaches the stages through "mods".
    _game.start_run(hero_id, text(cfg.get("core_mode"), "solo"), whole(cfg.get("seed")));

    _events.navigate.emit("run", Var::dict({{"mode", cfg.get("mode")}, {"map", cfg.get("map")}}));
    return true;
}

void Modes::skip_tutorial() {
    // With this flag set, config_for gives the plain story from now on.
    _modes_record()["tutorial_done"] = true;
    _save.touch();
    _events.tutorial_step.emit("skip");
    _remove_tutorial();
}

Node* Modes::tutorial() const {
    Node* n = _tutorial.get();
    // A node already queued for deletion counts as gone, so callers don't act on a tutorial that
    // is about to disappear.
    return n && !n->is_queued_for_deletion() ? n : nullptr;
}

void Modes::_remove_tutorial() {
    if (Node* n = tutorial()) n->queue_free();
    // The reference is cleared at once, although the node itself is only queued for deletion.
    _tutorial = WeakRef<Node>();
}

void Modes::set_world_map_layer(WorldMapLayer layer) {
    _world_map_layer = std::move(layer);
}

void Modes::_on_navigate(const std::string& screen) {
    // Every navigation takes the layer away; a world map name the router may
    // not resolve brings it back once the new screen had a frame to show.
    if (_world_map_layer.remove) _world_map_layer.remove();
    const auto& names = WORLD_MAP_SCREENS();
    if (std::find(names.begin(), names.end(), screen) != names.end() && _world_map_layer.show_soon)
        _world_map_layer.show_soon();
}

void Modes::open_world_map() {
    _events.navigate.emit("world_map", Var::dict({{"scene", WORLD_MAP_SCENE}}));
}

// --- Run start -------------------------------------------------------------------

void Modes::_on_run_started(const std::string&, const std::string& mode, int64_t) {
    Var cfg;
    // A configuration left by start wins over the mode name in the event, since it is the one the
    // player saw and paid an attempt for.
    if (!_pending.empty()) {
        cfg = _pending;
    } else if (mode == "coop" || mode == "rush" || mode == "weekly" || mode == "daily") {
        cfg = config_for(Var::dict({{"mode", mode}, {"map", selected.get("map")}}));
        // A daily started elsewhere still spends an attempt when one is left;
        // without one the run goes on, unranked.
        if (mode == "daily" && !_consume_attempt(cfg)) cfg["ranked"] = false;
    } else {
        const std::string sel = text(selected.get("mode"));
        // Only story and dream may be taken from the selection here. If it names a seeded mode or
        // rush, this run didn't come from there, so it plays as the story.
        if (sel == "story" || sel == "dream") {
            cfg = config_for(selected);
        } else {
            cfg = config_for(Var::dict({{"mode", "story"}, {"map", selected.get("map")}}));
        }
    }
    // active and _pending now share one record. Assigning a new record on the next line separates
    // them, whereas clearing _pending in place would empty active too.
    active = cfg;
    _pending = Var::dict();

    const std::string map = text(active.get("map"));
    // Noted at the start because Meta::record_run raises the stored clear when the run is won,
    // after which the earlier value could no longer be read.
    active["prev_clear"] = cleared_heat(map);
    _game.map_id = map;

    // Follows the assignment of active, because the stages depend on this run's own multipliers
    // and not on those they were last generated with.
    _regenerate_for(active);
    _reset_score();

    const Var& player_mods = mutator(text(active.get("mutator"))).get("player_mods");
    if (player_mods.is_array() && !player_mods.empty() && _game.stats) {
        // Added as a source of its own named "mode", apart from the hub, tree and level sources;
        // listeners are told because the block changed after it was built.
        _game.stats->set_source("mode", player_mods);
        _events.stats_changed.emit();
    }
    // Whatever tutorial an earlier run left goes first, so a restart doesn't leave two of them
    // running.
    _remove_tutorial();
    if (text(active.get("mode")) == "tutorial" && make_tutorial) _tutorial = WeakRef<Node>(make_tutorial());
    _recompute();
}

void Modes::_regenerate_for(const Var& cfg) {
    const Var mods = cfg.get("mods").is_dict() ? cfg.get("mods") : _mods(cfg);
    const std::string map = text(cfg.get("map"));
    if (text(cfg.get("mode")) == "rush") {
        // Rush has no map record, so it must branch off before the lookup below, which would
        // report it as unknown.
        put_stages(generate_rush_stages(mods));
        return;
    }
    const Var m = map_def(map);
    if (m.empty()) {
        // The director falls back to the catalogue's or its own stages.
        log_warning(format("Modes: run on unknown map \"%s\": no stages generated", map.c_str()));
        return;
    }
    put_stages(generate_map_stages(m, mods));
}

}  // namespace fw
