/*
 * Keeps a small table of named buses and works out how loud each one is. Lookups are linear
 * searches by name, and routing is stored as the name of the next bus, so a gain query follows
 * those names from bus to bus and multiplies as it goes. add_bus and set_send together keep the
 * routes free of loops, which the walks rely on.
 */
#include "engine/audio/audio_buses.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fw {

namespace {
constexpr double SILENT_DB = -80.0;
}

double db_to_linear(double db) {
    // Written as a negated comparison so that NaN, which fails every ordering test, also comes out
    // as silence.
    if (!(db > SILENT_DB)) return 0.0;
    // Amplitude uses 20 dB per factor of ten: -20 dB gives 0.1, 0 dB gives 1, and anything above
    // 24 dB is held at about 15.8.
    return std::pow(10.0, std::min(db, MAX_GAIN_DB) / 20.0);
}

double linear_to_db(double linear) {
    return linear > 0.0 ? std::max(20.0 * std::log10(linear), SILENT_DB) : SILENT_DB;
}

AudioBuses::AudioBuses() {
    for (const char* name : {MASTER, MUSIC, SFX, UI}) add_bus(name);
}

bool AudioBuses::add_bus(std::string_view name, std::string_view send) {
    if (find(name)) return false;
    Bus bus;
    bus.name = std::string(name);
    // The new bus is not in the table yet, so naming itself as its target falls back to Master
    // instead of making a loop.
    if (name != MASTER) bus.send = find(send) ? std::string(send) : std::string(MASTER);
    // Growing the vector can move the buses, so a pointer from find must not be kept across this
    // call.
    _buses.push_back(std::move(bus));
    return true;
}

bool AudioBuses::set_send(std::string_view name, std::string_view target) {
    Bus* b = find(name);
    if (!b || b->name == MASTER || !find(target)) return false;
    // Walk the target's chain: reaching `name` would close a loop. Chains are
    // loop-free by construction, so the walk ends at Master.
    for (const Bus* t = find(target); t; t = t->send.empty() ? nullptr : find(t->send))
        if (t == b) return false;
    b->send = std::string(target);
    return true;
}

std::string AudioBuses::send(std::string_view name) const {
    const Bus* b = find(name);
    return b ? b->send : std::string();
}

double AudioBuses::gain_linear(std::string_view name) const {
    const Bus* b = find(name);
    if (!b) b = find(MASTER);
    double gain = 1.0;
    // The hop limit only guards against a broken table; set_send forbids loops.
    for (size_t hops = 0; b && hops <= _buses.size(); ++hops) {
        if (b->muted) return 0.0;
        // Decibels are converted per bus and multiplied: a bus at -20 dB sending into Master at
        // -20 dB gives 0.1 * 0.1 = 0.01.
        gain *= db_to_linear(b->volume_db);
        b = b->send.empty() ? nullptr : find(b->send);
    }
    return gain;
}

bool AudioBuses::bus_exists(std::string_view name) const {
    return find(name) != nullptr;
}

std::vector<std::string> AudioBuses::bus_names() const {
    std::vector<std::string> out;
    for (const Bus& b : _buses) out.push_back(b.name);
    return out;
}

bool AudioBuses::set_volume_db(std::string_view name, double db) {
    Bus* b = find(name);
    if (!b || std::isnan(db)) return false;
    // Infinities pass the NaN test above and land on the nearer limit here.
    b->volume_db = std::clamp(db, SILENT_DB, MAX_GAIN_DB);
    return true;
}

double AudioBuses::volume_db(std::string_view name) const {
    const Bus* b = find(name);
    return b ? b->volume_db : 0.0;
}

bool AudioBuses::set_mute(std::string_view name, bool muted) {
    Bus* b = find(name);
    if (!b) return false;
    b->muted = muted;
    return true;
}

bool AudioBuses::is_muted(std::string_view name) const {
    const Bus* b = find(name);
    return b && b->muted;
}

AudioBuses::Bus* AudioBuses::find(std::string_view name) {
    for (Bus& b : _buses)
        if (b.name == name) return &b;
    return nullptr;
}

const AudioBuses::Bus* AudioBuses::find(std::string_view name) const {
    for (const Bus& b : _buses)
        if (b.name == name) return &b;
    return nullptr;
}

}  // namespace fw
