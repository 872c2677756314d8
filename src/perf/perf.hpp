#pragma once
// Perf: the quality tier ("high" or "low") and its limits, read as plain
// values by everything that spawns effects, enemies or projectiles.
//
// The player picks "auto", "low" or "high" (setting "quality"). On "auto" a
// short frame-rate probe at start-up and at every run start drops the game to
// "low" when it cannot hold 75 % of its target rate; the drop is stored as
// "quality_auto" so later launches start low and never probe again until the
// player picks "auto" anew.
//
// Readers take the values at the moment they spawn, so a change of tier only
// affects what is spawned afterwards. Outside a probe the service does no
// per-frame work.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/scene/node.hpp"

namespace fw {

class Events;
class Settings;

struct PerfTier {
    const char* name;
    double particles;
    int damage_numbers;
    int enemies;
    int projectiles;
    bool weather;
    bool shadows;
    bool light;
};

// What the service needs of the platform; every member may be left empty.
struct PerfPlatform {
    // A window-less run (servers, tests, headless tools) never probes.
    bool has_display = true;
    // The screen's refresh rate in Hz; 0 (or no function) when not reported.
    std::function<double()> refresh_rate;
    // The monotonic clock in milliseconds; steady_clock when empty.
    std::function<int64_t()> now_ms;
    // Stops the hub's weather at once when the tier has none.
    std::function<void()> stop_weather;
};

class Perf : public Node {
public:
    static constexpr double LOW_RATIO = 0.75;
    // Extra particle factor while "reduced_effects" is on.
    static constexpr double REDUCED_PARTICLES = 0.4;
    static constexpr int FALLBACK_FPS = 60;
    // The start-up probe and the one at every run start: (skip, length) in seconds.
    static constexpr double BOOT_SKIP = 1.0, BOOT_LENGTH = 3.0;
    static constexpr double RUN_SKIP = 2.0, RUN_LENGTH = 5.0;

    static constexpr PerfTier HIGH{"high", 1.0, 150, 400, 450, true, true, true};
    static constexpr PerfTier LOW{"low", 0.35, 40, 180, 220, false, false, false};
    // The row of a tier name; anything but "low" is the high row.
    static const PerfTier& tier_row(std::string_view name);

    // Resolves the tier from the stored settings and connects its events;
    // the start-up probe begins when the node enters the tree.
    Perf(Events& events, Settings& settings, PerfPlatform platform = {});

    // The resolved tier and its values, initialised to the "high" row.
    std::string tier = "high";
    double measured_fps = 0.0;  // the last probe's result, 0 before any
    double particles = HIGH.particles;
    int damage_numbers = HIGH.damage_numbers;
    int enemies = HIGH.enemies;
    int projectiles = HIGH.projectiles;
    bool weather = HIGH.weather;
    bool shadows = HIGH.shadows;
    bool light = HIGH.light;

    // Re-reads "quality", "quality_auto" and "reduced_effects".
    void resolve();
    // Starts a probe that waits `skip` seconds and measures `length` seconds;
    // nothing unless "quality" is "auto", the tier is not "low" and there is a
    // display.
    void probe(double skip, double length);
    bool probing() const { return _end_ms != 0; }
    // The frame cap (30 with the battery saver, else "fps_cap"; 60 when
    // uncapped) limited to the screen's refresh rate (60 when unknown).
    double target_fps() const;

protected:
    void _ready() override;
    void _process(double dt) override;

private:
    int64_t _now() const;
    void _on_setting(const std::string& key);

    Events& _events;
    Settings& _settings;
    PerfPlatform _platform;
    int64_t _start_ms = 0;
    int64_t _end_ms = 0;  // 0: no probe runs
    int64_t _frames = 0;
};

}  // namespace fw
