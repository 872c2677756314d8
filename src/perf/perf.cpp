/*
 * Turns the quality settings into plain limits and measures the frame rate to lower an automatic
 * choice. probe() sets a time window and switches on per-frame work; _process() counts the frames
 * inside it, switches itself off and, when the rate is too low, stores "low" and calls resolve().
 */
#include "perf/perf.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "contracts/events.hpp"
#include "core/settings.hpp"
#include "engine/log/log.hpp"

namespace fw {

const PerfTier& Perf::tier_row(std::string_view name) {
    return name == LOW.name ? LOW : HIGH;
}

Perf::Perf(Events& events, Settings& settings, PerfPlatform platform)
    : Node("Perf"), _events(events), _settings(settings), _platform(std::move(platform)) {
    // The probe counts frames of a paused game too: a pause menu is still drawn.
    set_process_mode(ProcessMode::ALWAYS);
    resolve();
    _events.setting_changed.connect(this, [this](const std::string& key, const Var&) { _on_setting(key); });
    _events.run_started.connect(
        this, [this](const std::string&, const std::string&, int64_t) { probe(RUN_SKIP, RUN_LENGTH); });
}

void Perf::_ready() {
    probe(BOOT_SKIP, BOOT_LENGTH);
}

void Perf::resolve() {
    std::string quality = _settings.get_value("quality", "auto").as_string("auto");
    std::string name = quality == "auto" ? _settings.get_value("quality_auto", "high").as_string("high") : quality;
    const PerfTier& row = tier_row(name);
    tier = row.name;
    particles = row.particles;
    // particles was just reset from the row, so repeated calls do not compound the factor. On
    // "low" the result is 0.35 * 0.4 = 0.14.
    if (_settings.get_value("reduced_effects", false).as_bool(false)) particles *= REDUCED_PARTICLES;
    damage_numbers = row.damage_numbers;
    enemies = row.enemies;
    projectiles = row.projectiles;
    weather = row.weather;
    shadows = row.shadows;
    light = row.light;
    if (!weather && _platform.stop_weather) _platform.stop_weather();
}

void Perf::_on_setting(const std::string& key) {
    if (key == "reduced_effects") {
        resolve();
    } else if (key == "quality") {
        // Choosing Auto again gives the device a fresh chance. Written straight
        // into the values: the settings service stores it with the same write
        // that stores "quality", which follows this announcement.
        if (_settings.get_value("quality", "auto").as_string() == "auto") _settings.values["quality_auto"] = "high";
        resolve();
    }
}

void Perf::probe(double skip, double length) {
    if (_settings.get_value("quality", "auto").as_string("auto") != "auto") return;
    // On the low tier there is nothing further to drop to.
    if (tier == LOW.name || !_platform.has_display) return;
    const int64_t now = _now();
    // A new probe replaces one still running. With skip 2 and length 5, counting starts 2000 ms
    // from now and ends at 7000 ms.
    _start_ms = now + static_cast<int64_t>(std::llround(std::max(skip, 0.0) * 1000.0));
    // At least one millisecond, so the rate never divides by zero and an end
    // of 0 keeps meaning "no probe".
    _end_ms = std::max(_start_ms + static_cast<int64_t>(std::llround(std::max(length, 0.0) * 1000.0)), _start_ms + 1);
    _frames = 0;
    set_process(true);
}

double Perf::target_fps() const {
    int cap = FALLBACK_FPS;
    if (_settings.get_value("battery_saver", false).as_bool(false)) {
        cap = Settings::BATTERY_SAVER_FPS;
    } else if (Var v = _settings.get_value("fps_cap", FALLBACK_FPS); v.is_number() && v.as_int() > 0) {
        // Limited while still 64-bit, so a huge setting cannot overflow the int.
        cap = static_cast<int>(std::min<int64_t>(v.as_int(), 1000));
    }
    double refresh = _platform.refresh_rate ? _platform.refresh_rate() : 0.0;
    // Written as a negated test so that NaN is caught as well as zero and negative rates.
    if (!(refresh > 0.0) || !std::isfinite(refresh)) refresh = FALLBACK_FPS;
    return std::min(static_cast<double>(cap), refresh);
}

void Perf::_process(double) {
    if (!probing()) return;
    const int64_t now = _now();
    if (now < _start_ms) return;
    ++_frames;
    if (now < _end_ms) return;
    // Divides by the time really elapsed, as the last frame lands past the planned end. 230 frames
    // in 5010 ms give 45.9 fps, just above the limit of 45 for a 60 fps target.
    measured_fps = static_cast<double>(_frames) * 1000.0 / static_cast<double>(std::max<int64_t>(now - _start_ms, 1));
    _end_ms = 0;
    set_process(false);
    log_info(format("perf: fps=%.1f tier=%s t=%dms", measured_fps, tier.c_str(), static_cast<int>(now)));
    if (measured_fps < LOW_RATIO * target_fps()) {
        _settings.set_value("quality_auto", "low");
        // _on_setting() does not react to "quality_auto", so the new tier is applied here.
        resolve();
    }
}

int64_t Perf::_now() const {
    if (_platform.now_ms) return _platform.now_ms();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace fw
