/*
 * Turns game events into vibrations: the constructor ties each event to a kind, vibrate() checks
 * the setting and the device, and length_ms() gives the duration. The setting is read at each
 * request, so a change counts from the next one.
 */
#include "perf/haptics.hpp"

#include <utility>

#include "contracts/events.hpp"
#include "core/settings.hpp"

namespace fw {

namespace {

constexpr std::pair<std::string_view, int> MS[] = {
    {"light", 15}, {"medium", 35}, {"heavy", 70}, {"success", 50}, {"error", 90},
};

}  // namespace

int Haptics::length_ms(std::string_view kind) {
    for (const auto& [name, ms] : MS)
        if (name == kind) return ms;
    // An unlisted kind still vibrates: "hit" gets 20 ms.
    return DEFAULT_MS;
}

Haptics::Haptics(Events& events, const Settings& settings, Vibrator& vibrator)
    : _settings(settings), _vibrator(vibrator) {
    // Builds a handler that ignores its event's arguments. It stores the bare pointer, so k must
    // be a string literal or live as long.
    auto kind = [this](const char* k) { return [this, k](auto&&...) { vibrate(k); }; };
    events.haptic_request.connect(this, [this](const std::string& k) { vibrate(k); });
    events.player_damaged.connect(this, kind("medium"));
    events.player_died.connect(this, kind("heavy"));
    events.level_up.connect(this, kind("success"));
    events.weapon_evolved.connect(this, kind("heavy"));
    events.container_opened.connect(this, kind("success"));
    events.container_failed.connect(this, kind("error"));
    events.boss_defeated.connect(this, kind("heavy"));
    // A failed spawn (id 0 or less) is no boss the player will meet.
    events.boss_spawned.connect(this, [this](const std::string&, int64_t id) {
        if (id > 0) vibrate("heavy");
    });
}

void Haptics::vibrate(std::string_view kind) {
    if (!_settings.get_value("haptics", true).as_bool(true)) return;
    if (!_vibrator.can_vibrate()) return;
    _vibrator.vibrate_ms(length_ms(kind));
}

}  // namespace fw
