/*
 * Keeps one record of settings in memory and moves values between it, a config file and the
 * platform. Values come in from the file through load_settings and from callers through set_value,
 * and both run the same locale and volume checks before storing. Loading only fills the record, so
 * start follows it with apply, while set_value stores, announces, applies and saves in one call.
 * Because the record is public and can be written directly, apply checks the locale and master
 * level again before using them.
 */
#include "core/settings.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "contracts/events.hpp"
#include "engine/audio/audio_buses.hpp"
#include "engine/io/config_file.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/text/translations.hpp"

namespace fw {

namespace {

// The keys whose change must reach the platform at once.
constexpr const char* APPLIED_KEYS[] = {"language", "fps_cap", "battery_saver", "master"};

bool is_applied_key(std::string_view key) {
    // The string_view key makes this compare text; two plain char pointers would compare
    // addresses.
    return std::find(std::begin(APPLIED_KEYS), std::end(APPLIED_KEYS), key) != std::end(APPLIED_KEYS);
}

// Whole numbers and reals are one kind here: a hand-edited "music = 1" is
// as good as 1.0, and readers convert anyway.
bool same_kind(const Var& a, const Var& b) {
    if (a.is_number() && b.is_number()) return true;
    return a.type() == b.type();
}

const char* kind_name(const Var& v) {
    switch (v.type()) {
        case VarType::NIL:
            return "null";
        case VarType::BOOL:
            return "true/false";
        case VarType::INT:
        case VarType::REAL:
            return "a number";
        case VarType::STRING:
            return "text";
        case VarType::ARRAY:
            return "a list";
        case VarType::DICT:
            return "a record";
    }
    return "?";
}

// The volume keys and the level each reads as when its value is unusable.
struct VolumeKey {
    const char* key;
    double fallback;
};
constexpr VolumeKey VOLUME_KEYS[] = {{"master", 1.0}, {"music", 0.8}, {"sfx", 1.0}, {"ui", 1.0}};

// Serves as both test and lookup: null means the key is not a volume.
const VolumeKey* volume_key(std::string_view key) {
    for (const VolumeKey& v : VOLUME_KEYS)
        if (key == v.key) return &v;
    return nullptr;
}

// Locale names such as "en", "pt_BR" or "zh-Hans". The language picks a
// packaged file by name, so nothing else may reach it.
bool valid_locale(std::string_view s) {
    // Spelled-out ASCII ranges keep the answer independent of the process's C locale.
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    size_t n = 0;
    while (n < s.size() && lower(s[n])) ++n;
    // n counts the leading lowercase letters: "pt_BR" stops at 2 and goes on, "EN" gives 0 and
    // "english" gives 7, so both are refused.
    if (n < 2 || n > 3) return false;
    if (n == s.size()) return true;
    if (s[n] != '_' && s[n] != '-') return false;
    const std::string_view region = s.substr(n + 1);
    // "zh-Hans" leaves "Hans" and passes. "pt_" leaves nothing and fails on length; a dot, a slash
    // or a second separator fails the alnum test.
    return region.size() >= 2 && region.size() <= 8 && std::all_of(region.begin(), region.end(), alnum);
}

// A stored text in a warning: short, and printable.
std::string shown(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 24)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return s.size() > 24 ? out + "..." : out;
}

}  // namespace

double Settings::volume_level(const Var& value, double fallback) {
    if (!value.is_number()) return fallback;
    const double v = value.as_real();
    // NaN has to be caught before the clamp, whose comparisons are all false for it and would let
    // it through. Infinities need no such test: they clamp to 0 or 1.
    if (std::isnan(v)) return fallback;
    return std::clamp(v, 0.0, 1.0);
}

bool Settings::is_locale_name(std::string_view text) {
    return valid_locale(text);
}

Settings::Settings(Events& events, const Files& files, SettingsHooks hooks)
    : values(defaults()), _events(events), _files(files), _hooks(std::move(hooks)) {}

// The kind of each value here is also the rule load_settings holds stored entries to, so changing
// a default from true/false to a number makes it reject the entries already saved.
Var Settings::defaults() {
    return Var::dict({
        {"language", "en"},
        {"music", 0.8},
        {"sfx", 1.0},
        {"haptics", true},
        {"screenshake", 1.0},
        {"left_handed", false},
        {"show_damage_numbers", true},
        {"fps_cap", 60},
        {"master", 1.0},
        {"battery_saver", false},
        {"reduced_motion", false},
        {"reduced_effects", false},
        {"joystick_fixed", false},
        {"joystick_size", 1.0},
        {"joystick_opacity", 0.8},
    });
}

void Settings::start() {
    load_settings();
    apply();
}

Var Settings::get_value(std::string_view key, const Var& fallback) const {
    // The fallback covers only an absent key; a present one is returned whatever its kind, so
    // readers still check or convert.
    if (!values.is_dict() || !values.has(key)) return fallback;
    return values.get(key);
}

void Settings::set_value(const std::string& key, const Var& value_in) {
    if (!values.is_dict()) values = Var::dict();
    Var value = value_in;
    if (key == "language" && !(value.is_string() && valid_locale(value.as_string()))) {
        log_warning(format("Settings: '%s' is not a locale name; language not changed",
                           shown(value.is_string() ? value.as_string() : value.to_text()).c_str()));
        return;
    }
    if (const VolumeKey* vol = volume_key(key)) {
        if (!value.is_number() || std::isnan(value.as_real())) {
            log_warning(format("Settings: %s must be a level from 0 to 1; not changed", key.c_str()));
            return;
        }
        value = volume_level(value, vol->fallback);
    }
    // Stored before the event goes out, so a listener that reads the record sees the new value.
    // Refused values have returned by now and cause no event and no write.
    values[key] = value;
    _events.setting_changed.emit(key, value);
    if (is_applied_key(key)) apply();
    save_settings();
}

void Settings::apply() {
    if (_hooks.translations) {
        const std::string locale = get_value("language").as_string();
        _hooks.translations->set_locale(valid_locale(locale) ? locale : "en");
    }
    if (_hooks.set_max_fps) {
        int fps = DEFAULT_FPS;
        // Battery saver wins over any fps_cap.
        if (get_value("battery_saver").as_bool(false)) {
            fps = BATTERY_SAVER_FPS;
        } else if (Var cap = get_value("fps_cap"); cap.is_number()) {
            // Clamped before narrowing: 4294967326 would otherwise typically wrap to 30 instead of
            // becoming INT_MAX.
            fps = static_cast<int>(std::clamp<int64_t>(cap.as_int(), INT_MIN, INT_MAX));
        }
        _hooks.set_max_fps(fps);
    }
    if (_hooks.buses) {
        const double m = volume_level(get_value("master", 1.0), 1.0);
        // Level to decibels: 1.0 gives 0 dB and 0.5 about -6 dB. The 0.0001 floor stops at -80 dB,
        // since log10(0) is minus infinity.
        _hooks.buses->set_volume_db(AudioBuses::MASTER, 20.0 * std::log10(std::max(m, 0.0001)));
        _hooks.buses->set_mute(AudioBuses::MASTER, m <= 0.001);
    }
}

bool Settings::load_settings() {
    std::optional<std::string> text = _files.read_user(FILE_NAME);
    if (!text) {
        // An absent file, as on a first run, is silent; only one that exists but cannot be read
        // earns a warning.
        if (_files.user_exists(FILE_NAME)) log_warning(format("Settings: cannot read %s, keeping defaults", FILE_NAME));
        return false;
    }
    ConfigFile cfg;
    cfg.set_source(FILE_NAME);
    cfg.parse(*text);  // bad lines are skipped with their own warnings
    if (!values.is_dict()) values = defaults();
    static const Var DEFAULTS = defaults();
    for (const std::string& key : cfg.section_keys(SECTION)) {
        Var stored = cfg.get_value(SECTION, key);
        const Var& def = DEFAULTS.get(key);
        // A key without a default has no kind to match and passes, "ui" among them.
        if (!def.is_null() && !same_kind(stored, def)) {
            log_warning(format("Settings: stored %s is %s, expected %s; keeping the default", key.c_str(),
                               kind_name(stored), kind_name(def)));
            continue;
        }
        // as_string is reached only with text, because the kind check above has already dropped
        // anything else.
        if (key == "language" && !valid_locale(stored.as_string())) {
            log_warning(format("Settings: stored language '%s' is not a locale name; keeping %s",
                               shown(stored.as_string()).c_str(), values.get("language").to_text().c_str()));
            continue;
        }
        if (volume_key(key)) {
            // The clamp never yields a negative, so -1.0 can only mean NaN or no number, such as
            // text under "ui".
            const double level = volume_level(stored, -1.0);
            if (level < 0.0) {
                log_warning(format("Settings: stored %s is no level from 0 to 1; keeping the default", key.c_str()));
                continue;
            }
            // A stored 1.5 differs from its level 1.0 and is replaced; a whole 1 compares equal
            // and stays as stored.
            if (!(stored.as_real() == level)) {
                log_warning(format("Settings: stored %s %s is outside 0 to 1; using %s", key.c_str(),
                                   stored.to_text().c_str(), Var(level).to_text().c_str()));
                stored = level;
            }
        }
        values[key] = stored;
    }
    return true;
}

bool Settings::save_settings() const {
    // Built from the record alone, so comments and rejected entries in the old file do not survive
    // a save.
    ConfigFile cfg;
    if (values.is_dict())
        for (const auto& [key, value] : values.as_dict()) cfg.set_value(SECTION, key, value);
    if (!_files.write_user(FILE_NAME, cfg.to_text())) {
        log_warning(format("Settings: cannot write %s", FILE_NAME));
        return false;
    }
    return true;
}

}  // namespace fw
