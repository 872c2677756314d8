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

// Master volume as a fraction; NaN reads as full volume and infinities
// saturate, so a corrupted file can neither silence nor blast the game.
double master_fraction(const Var& v) {
    double m = v.is_number() ? v.as_real() : 1.0;
    if (std::isnan(m)) return 1.0;
    if (std::isinf(m)) return m > 0 ? 1.0 : 0.0;
    return m;
}

}  // namespace

Settings::Settings(Events& events, const Files& files, SettingsHooks hooks)
    : values(defaults()), _events(events), _files(files), _hooks(std::move(hooks)) {}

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
    if (!values.is_dict() || !values.has(key)) return fallback;
    return values.get(key);
}

void Settings::set_value(const std::string& key, const Var& value) {
    if (!values.is_dict()) values = Var::dict();
    values[key] = value;
    _events.setting_changed.emit(key, value);
    if (is_applied_key(key)) apply();
    save_settings();
}

void Settings::apply() {
    if (_hooks.translations) {
        std::string locale = get_value("language").as_string();
        _hooks.translations->set_locale(locale.empty() ? "en" : locale);
    }
    if (_hooks.set_max_fps) {
        int fps = DEFAULT_FPS;
        if (get_value("battery_saver").as_bool(false)) {
            fps = BATTERY_SAVER_FPS;
        } else if (Var cap = get_value("fps_cap"); cap.is_number()) {
            fps = static_cast<int>(std::clamp<int64_t>(cap.as_int(), INT_MIN, INT_MAX));
        }
        _hooks.set_max_fps(fps);
    }
    if (_hooks.buses) {
        double m = master_fraction(get_value("master", 1.0));
        _hooks.buses->set_volume_db(AudioBuses::MASTER, 20.0 * std::log10(std::max(m, 0.0001)));
        _hooks.buses->set_mute(AudioBuses::MASTER, m <= 0.001);
    }
}

bool Settings::load_settings() {
    std::optional<std::string> text = _files.read_user(FILE_NAME);
    if (!text) {
        if (_files.user_exists(FILE_NAME)) log_warning(format("Settings: cannot read %s, keeping defaults", FILE_NAME));
        return false;
    }
    ConfigFile cfg;
    cfg.parse(*text);  // bad lines are skipped with their own warnings
    if (!values.is_dict()) values = defaults();
    static const Var DEFAULTS = defaults();
    for (const std::string& key : cfg.section_keys(SECTION)) {
        Var stored = cfg.get_value(SECTION, key);
        const Var& def = DEFAULTS.get(key);
        if (!def.is_null() && !same_kind(stored, def)) {
            log_warning(format("Settings: stored %s is %s, expected %s; keeping the default", key.c_str(),
                               kind_name(stored), kind_name(def)));
            continue;
        }
        values[key] = stored;
    }
    return true;
}

bool Settings::save_settings() const {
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
