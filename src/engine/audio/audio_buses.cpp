#include "engine/audio/audio_buses.hpp"

namespace fw {

AudioBuses::AudioBuses() {
    for (const char* name : {MASTER, MUSIC, SFX, UI}) add_bus(name);
}

bool AudioBuses::add_bus(std::string_view name) {
    if (find(name)) return false;
    _buses.push_back(Bus{std::string(name)});
    return true;
}

bool AudioBuses::bus_exists(std::string_view name) const { return find(name) != nullptr; }

std::vector<std::string> AudioBuses::bus_names() const {
    std::vector<std::string> out;
    for (const Bus& b : _buses) out.push_back(b.name);
    return out;
}

bool AudioBuses::set_volume_db(std::string_view name, double db) {
    Bus* b = find(name);
    if (!b) return false;
    b->volume_db = db;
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
