#include "core/save.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

#include "contracts/events.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

// Whole numbers and reals are one kind: JSON gives every number back as a real.
bool same_kind(const Var& a, const Var& b) {
    if (a.is_number() && b.is_number()) return true;
    return a.type() == b.type();
}

// A stored number as a whole number, saturating; anything else is absent.
int64_t whole_or(const Var& v, int64_t fallback = 0) {
    return v.is_number() ? v.as_int() : fallback;
}
double real_or(const Var& v, double fallback = 0.0) {
    if (!v.is_number()) return fallback;
    double d = v.as_real();
    return std::isnan(d) ? fallback : d;
}
// Only a stored `true` counts: a number or text under a flag key is not an unlock.
bool flag_set(const Var& v) {
    return v.is_bool() && v.as_bool();
}

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

const char* const MAX_MERGED[] = {"stats", "bestiary", "best", "hero_xp"};
const char* const UNION_MERGED[] = {"heroes", "achievements", "cleared_maps"};

}  // namespace

int64_t Save::system_now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

Save::Save(Events& events, const Files& files, Clock clock)
    : _events(events), _files(files), _clock(std::move(clock)), _profile(default_profile()) {
    _rng.randomize();
}

Var Save::default_profile() {
    return Var::dict({
        {"version", VERSION},
        {"gold", 0},
        {"gems", 0},
        {"heroes", Var::dict({{DEFAULT_HERO, true}})},
        {"selected_hero", DEFAULT_HERO},
        {"hub", Var::dict()},
        {"trees", Var::dict()},
        {"achievements", Var::dict()},
        {"stats", Var::dict()},
        {"bestiary", Var::dict()},
        {"hero_xp", Var::dict()},
        {"bp",
         Var::dict({{"season", 1}, {"xp", 0}, {"claimed_free", Var::array()}, {"claimed_premium", Var::array()}})},
        {"daily", Var::dict({{"last", ""}, {"streak", 0}})},
        {"spin", Var::dict({{"day", ""}, {"used", 0}, {"ad_used", 0}})},
        {"best", Var::dict()},
        {"guest_id", ""},
        {"updated", 0},
        {"quests", Var::dict()},
        {"harvest", Var::dict({{"last", 0}})},
        {"challenge", Var::dict({{"day", ""}, {"best", 0}, {"done", false}})},
        {"cleared_maps", Var::dict()},
        {"unlocks", Var::dict()},
        {"skins", Var::dict()},
        {"equipped_skin", Var::dict()},
    });
}

Var Save::migrate(Var d) {
    if (!d.is_dict()) d = Var::dict();
    Dict& rec = d.as_dict();
    const int64_t v = whole_or(d.get("version"), 0);

    if (v < 2) {
        const Var& old = d.get("heroes_unlocked");
        if (old.is_array()) {
            if (!d.get("heroes").is_dict()) rec["heroes"] = Var::dict();
            Var heroes = rec["heroes"];
            for (const Var& id : old.as_array())
                if (id.is_string() && !id.as_string().empty()) heroes[id.as_string()] = true;
        }
    }
    if (v < 3 && !rec.has("hero_xp")) rec["hero_xp"] = Var::dict();

    // A key of the wrong kind is as good as missing: every reader expects the
    // default's shape, and half the game indexes these records directly.
    Var defaults = default_profile();
    for (auto& [key, def] : defaults.as_dict()) {
        Var* have = rec.find(key);
        if (!have || have->is_null()) {
            rec[key] = def;
            continue;
        }
        if (!same_kind(*have, def)) {
            log_warning(format("Save: profile key %s holds the wrong kind of value; using its default", key.c_str()));
            *have = def;
            continue;
        }
        if (!def.is_dict()) continue;
        Dict& sub = have->as_dict();
        for (auto& [sub_key, sub_def] : def.as_dict()) {
            Var* sub_have = sub.find(sub_key);
            if (!sub_have || sub_have->is_null() || !same_kind(*sub_have, sub_def)) sub[sub_key] = sub_def;
        }
    }
    rec["version"] = VERSION;
    return d;
}

std::optional<std::string> Save::read_text(const std::string& rel) const {
    if (fs::path(rel).is_absolute()) return read_file(rel);
    return _files.read_user(rel);
}

bool Save::write_text(const std::string& rel, std::string_view text) const {
    if (fs::path(rel).is_absolute()) return write_file_atomic(rel, text);
    return _files.write_user(rel, text);
}

bool Save::promote_temp() const {
    auto resolve = [&](const std::string& rel) -> std::optional<fs::path> {
        if (fs::path(rel).is_absolute()) return fs::path(rel);
        return _files.user_path(rel);
    };
    auto tmp = resolve(_path + ".tmp");
    auto dst = resolve(_path);
    if (!tmp || !dst) return false;
    std::error_code ec;
    fs::rename(*tmp, *dst, ec);
    return !ec;
}

std::optional<std::string> Save::_free_aside_name(const std::string& suffix) const {
    const std::string base = _path + "." + suffix;
    for (int n = 1; n <= MAX_ASIDE_COPIES; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        std::error_code ec;
        const bool taken = fs::path(name).is_absolute() ? fs::exists(fs::path(name), ec) : _files.user_exists(name);
        if (!taken) return name;
    }
    return std::nullopt;
}

bool Save::_keep_aside() {
    if (!_aside) return true;
    // A copy kept earlier is never written over: each one gets a name of its own.
    const std::optional<std::string> name = _free_aside_name(_aside->suffix);
    if (!name || !write_text(*name, _aside->text)) {
        log_warning(
            format("Save: %s (%s) could not be kept aside as %s.%s; the file is left as it is and the "
                   "profile stays in memory until a copy can be made",
                   _path.c_str(), _aside->why.c_str(), _path.c_str(), _aside->suffix.c_str()));
        return false;
    }
    log_warning(format("Save: %s (%s); kept aside as %s", _path.c_str(), _aside->why.c_str(), name->c_str()));
    _aside.reset();
    return true;
}

void Save::load_profile() {
    Var start = Var::dict();
    std::optional<std::string> start_text;
    bool broken_main = false;
    _aside.reset();

    if (auto text = read_text(_path)) {
        if (!blank(*text)) {
            std::string error;
            auto parsed = Var::parse(*text, &error);
            if (parsed && parsed->is_dict()) {
                start = *parsed;
                start_text = std::move(*text);
            } else {
                if (error.empty()) error = "not a JSON object";
                // Until the broken text is safe in a copy of its own, no
                // write may replace it.
                broken_main = true;
                _aside = Aside{std::move(*text), "bad", "does not parse: " + error};
            }
        }
    }

    // A write that was cut off after the temporary file was complete leaves
    // the newest profile there.
    bool from_temp = false;
    if (!start_text) {
        const std::string tmp = _path + ".tmp";
        if (auto text = read_text(tmp)) {
            auto parsed = Var::parse(*text);
            if (parsed && parsed->is_dict()) {
                start = *parsed;
                start_text = std::move(*text);
                from_temp = true;
                log_warning(format("Save: using the profile left in %s", tmp.c_str()));
            }
        }
    }
    _keep_aside();
    // Make the temporary file the main one now, so the next write cannot
    // clobber the only good copy while it rewrites the temporary file; not
    // while a broken main file still waits for its copy.
    if (from_temp && !_aside) promote_temp();

    // A profile from a newer game holds values this one does not know the
    // shape of; migrating would drop them at the next write, so the file as
    // it was is kept first.
    if (start_text && !_aside) {
        const int64_t version = whole_or(start.get("version"), 0);
        if (version > VERSION) {
            _aside = Aside{
                *start_text, "v" + std::to_string(version),
                format("version %lld, newer than this game's version %d", static_cast<long long>(version), VERSION)};
            _keep_aside();
        }
    }

    replace_profile(migrate(start));
    if (_profile.get("guest_id").as_string().empty()) _profile["guest_id"] = make_guest_id();
    // The fresh profile replaces a broken file at the next write, once the
    // copy exists (the write makes it when loading could not); a promoted
    // temporary file is already on disk.
    _dirty = broken_main && (!from_temp || _aside);
    _events.save_loaded.emit();
}

std::string Save::make_guest_id() {
    return format("g%lld%lld", static_cast<long long>(_clock()), static_cast<long long>(_rng.randi_range(0, 99999)));
}

bool Save::save_profile() {
    if (!_keep_aside()) return false;
    _profile["updated"] = _clock();
    if (!write_text(_path, _profile.dump())) {
        log_warning(format("Save: could not write %s; will try again", _path.c_str()));
        return false;
    }
    _dirty = false;
    _events.save_written.emit();
    return true;
}

void Save::reset() {
    replace_profile(migrate(Var::dict()));
    _dirty = true;
}

Var Save::get_value(std::string_view key, const Var& fallback) const {
    const Var* v = _profile.as_dict().find(key);
    return v ? *v : fallback;
}

void Save::set_value(std::string_view key, const Var& value) {
    _profile[key] = value;
    _dirty = true;
}

void Save::replace_profile(const Var& record) {
    // In place, so that a service holding the profile record keeps seeing
    // the live one.
    _profile.as_dict() = record.as_dict();
}

Var& Save::record_at(std::string_view key) {
    Var& r = _profile[key];
    if (!r.is_dict()) r = Var::dict();
    return r;
}

int64_t Save::get_currency(std::string_view kind) const {
    return whole_or(_profile.get(kind));
}

int64_t Save::add_currency(std::string_view kind, int64_t n) {
    const int64_t total = saturating_add(get_currency(kind), n);
    _profile[kind] = total;
    _dirty = true;
    _events.currency_changed.emit(std::string(kind), total);
    return total;
}

bool Save::spend_currency(std::string_view kind, int64_t n) {
    if (n < 0 || get_currency(kind) < n) return false;
    add_currency(kind, -n);
    return true;
}

bool Save::is_hero_unlocked(std::string_view hero_id) const {
    return flag_set(_profile.get("heroes").get(hero_id));
}

void Save::unlock_hero(std::string_view hero_id) {
    if (is_hero_unlocked(hero_id)) return;
    record_at("heroes")[hero_id] = true;
    _dirty = true;
    _events.hero_unlocked.emit(std::string(hero_id));
}

int64_t Save::hub_level(std::string_view building_id) const {
    return whole_or(_profile.get("hub").get(building_id));
}

bool Save::has_tree_node(std::string_view hero_id, std::string_view node_id) const {
    return flag_set(_profile.get("trees").get(hero_id).get(node_id));
}

double Save::stat_get(std::string_view name) const {
    return real_or(_profile.get("stats").get(name));
}

void Save::stat_inc(std::string_view name, double n) {
    const double next = stat_get(name) + n;
    record_at("stats")[name] = next;
    _dirty = true;
}

void Save::stat_max(std::string_view name, double value) {
    if (!(value > stat_get(name))) return;
    record_at("stats")[name] = value;
    _dirty = true;
}

int64_t Save::best_score(std::string_view key) const {
    return whole_or(_profile.get("best").get(key));
}

Var Save::to_cloud() {
    _profile["updated"] = _clock();
    return _profile.deep_copy();
}

bool Save::from_cloud(const Var& d) {
    if (!d.is_dict()) {
        log_warning("Save: cloud copy is not a record; ignored");
        return false;
    }
    Var incoming = migrate(d.deep_copy());
    if (real_or(incoming.get("updated")) >= real_or(_profile.get("updated"))) {
        if (incoming.get("guest_id").as_string().empty()) incoming["guest_id"] = _profile.get("guest_id");
        replace_profile(incoming);
    } else {
        for (const char* kind : {"gold", "gems"})
            _profile[kind] = std::max(get_currency(kind), whole_or(incoming.get(kind)));
        for (const char* key : UNION_MERGED) {
            Var& local = record_at(key);
            for (const auto& [k, v] : incoming.get(key).as_dict())
                if (!local.has(k)) local[k] = v;
        }
        for (const char* key : MAX_MERGED) {
            Var& local = record_at(key);
            for (const auto& [k, v] : incoming.get(key).as_dict()) {
                if (!v.is_number()) continue;
                const double theirs = real_or(v);
                if (theirs > real_or(local.get(k)))
                    local[k] = theirs;
                else if (!local.get(k).is_number())
                    local[k] = 0.0;
            }
        }
    }
    save_profile();
    _events.save_loaded.emit();
    return true;
}

void Save::tick(double dt, bool paused) {
    if (paused || !(dt > 0.0) || std::isinf(dt)) return;
    _autosave_acc += dt;
    if (_autosave_acc < AUTOSAVE_SEC) return;
    // One write however long the frame was; the remainder keeps the rhythm.
    _autosave_acc = std::fmod(_autosave_acc, AUTOSAVE_SEC);
    if (_dirty) save_profile();
}

bool Save::flush() {
    if (!_dirty) return true;
    return save_profile();
}

}  // namespace fw
