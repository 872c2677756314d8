#pragma once
// AudioBuses: the plain state of the named mixer buses (volume in decibels and
// mute). Settings and the audio service write it; the platform audio layer
// reads it when it mixes, so nothing here touches a sound device.

#include <string>
#include <string_view>
#include <vector>

namespace fw {

class AudioBuses {
public:
    static constexpr const char* MASTER = "Master";
    static constexpr const char* MUSIC = "Music";
    static constexpr const char* SFX = "SFX";
    static constexpr const char* UI = "UI";

    // The four standard buses, at 0 dB and unmuted.
    AudioBuses();

    // Adds a bus (0 dB, unmuted); false when one of that name exists.
    bool add_bus(std::string_view name);
    bool bus_exists(std::string_view name) const;
    std::vector<std::string> bus_names() const;

    // Setters are false (and change nothing) for an unknown bus; getters give
    // 0 dB and unmuted for one.
    bool set_volume_db(std::string_view name, double db);
    double volume_db(std::string_view name) const;
    bool set_mute(std::string_view name, bool muted);
    bool is_muted(std::string_view name) const;

private:
    struct Bus {
        std::string name;
        double volume_db = 0.0;
        bool muted = false;
    };
    Bus* find(std::string_view name);
    const Bus* find(std::string_view name) const;

    std::vector<Bus> _buses;
};

}  // namespace fw
