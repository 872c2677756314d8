#pragma once
// Settings: the player's device settings as one flat record of keys with
// defaults, kept in "settings.cfg" (section "settings") in the user folder.
//
// Every change goes through set_value, which announces `setting_changed` on
// the event bus, re-applies the settings that act on the platform (language,
// frame cap, battery saver, master volume) and writes the whole file, in that
// order. Settings are per device: they are not part of the profile.
//
// The service acts on the platform only through the hooks it is given; a null
// hook is skipped, so tests and tools pass doubles or nothing.
//
// Construction touches no file: the application calls `start()` (load, then
// apply) once the services it hooks into exist.

#include <functional>
#include <string>
#include <string_view>

#include "engine/data/var.hpp"

namespace fw {

class AudioBuses;
class Events;
class Files;
class Translations;

struct SettingsHooks {
    Translations* translations = nullptr;
    AudioBuses* buses = nullptr;
    std::function<void(int)> set_max_fps;
};

class Settings {
public:
    static constexpr const char* FILE_NAME = "settings.cfg";
    static constexpr const char* SECTION = "settings";
    static constexpr int BATTERY_SAVER_FPS = 30;
    static constexpr int DEFAULT_FPS = 60;

    // `events` and `files` must outlive the service.
    Settings(Events& events, const Files& files, SettingsHooks hooks = {});

    // A fresh record of the default settings, in their fixed order.
    static Var defaults();
    // A stored volume ("master", "music", "sfx", "ui") as a level from 0 to
    // 1: clamped, and the fallback for NaN or a value that is no number.
    static double volume_level(const Var& value, double fallback);
    // Short locale names ("en", "pt_BR", "zh-Hans"); the only languages kept.
    static bool is_locale_name(std::string_view text);

    // The settings themselves. Writing into the record changes a value with
    // no announcement and no write (the bindings reset does that, then calls
    // save_settings); keys without a default are kept like any other.
    Var values;

    // load_settings, then apply.
    void start();

    Var get_value(std::string_view key, const Var& fallback = Var()) const;
    // Stores, announces, applies when the key acts on the platform, writes.
    // A volume is clamped to 0..1 first; a volume that is no number and a
    // language that is no locale name are refused with a warning.
    void set_value(const std::string& key, const Var& value);

    // Locale, frame cap and master volume from the current values.
    void apply();

    // Copies the stored entries over the values. False when the file is
    // missing or unreadable (the values stay as they were). A stored value
    // whose type does not match its key's default, and a language that is no
    // locale name, are ignored with a warning; a volume outside 0..1 is
    // clamped with one.
    bool load_settings();
    // Writes every key of the values; false (with a warning) when the write
    // failed, the values in memory stay and the next change tries again.
    bool save_settings() const;

private:
    Events& _events;
    const Files& _files;
    SettingsHooks _hooks;
};

}  // namespace fw
