#pragma once
// Haptics: short vibrations of a handheld device for game moments and for
// explicit `haptic_request(kind)` announcements.
//
// Vibration is a platform facility that desktop builds do not have, so the
// device is reached through the small `Vibrator` interface: a phone port
// supplies one that answers `can_vibrate()` with true; everywhere else the
// null vibrator says no and nothing vibrates. The service holds no state of
// its own beyond its connections.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"

namespace fw {

class Events;
class Settings;

class Vibrator {
public:
    virtual ~Vibrator() = default;
    // True only on devices that vibrate (phones and tablets).
    virtual bool can_vibrate() const = 0;
    // One vibration of `ms` milliseconds; overlapping requests are the
    // platform's business.
    virtual void vibrate_ms(int ms) = 0;
};

// Desktop and web: cannot vibrate. Built with `handheld` true it stands in for
// a phone, and in either case it records what reached it.
class NullVibrator : public Vibrator {
public:
    explicit NullVibrator(bool handheld = false) : _handheld(handheld) {}
    bool can_vibrate() const override { return _handheld; }
    void vibrate_ms(int ms) override { requests.push_back(ms); }
    std::vector<int> requests;

private:
    bool _handheld;
};

class Haptics : public Object {
public:
    static constexpr int DEFAULT_MS = 20;
    // Milliseconds of a kind; DEFAULT_MS for kinds without an entry ("hit").
    static int length_ms(std::string_view kind);

    // Connects the game events it answers; all three must outlive it.
    Haptics(Events& events, const Settings& settings, Vibrator& vibrator);

    // Nothing while the "haptics" setting is off or the device cannot vibrate.
    void vibrate(std::string_view kind = "light");

private:
    const Settings& _settings;
    Vibrator& _vibrator;
};

}  // namespace fw
