#pragma once
// AudioBuses: the plain state of the named mixer buses (volume in decibels,
// mute, and the bus each one sends into). Settings and the audio service write
// it; the mixer takes a snapshot of the effective gains once a frame, so
// nothing here touches a sound device.
//
// Every bus but "Master" sends into exactly one other bus ("Master" unless
// told otherwise); "Master" is the output. The gain a bus contributes is the
// product of the linear gains along its chain to "Master", and silence when
// any bus on the chain is muted.

#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The loudest a bus or player may be made; more would only clip, and an
// unbounded gain could overflow the mix.
inline constexpr double MAX_GAIN_DB = 24.0;

// Decibels to a linear amplitude factor and back (-80 dB and below count as
// silence, which is where faded-out players sit; gains stop at MAX_GAIN_DB).
double db_to_linear(double db);
double linear_to_db(double linear);

class AudioBuses {
public:
    static constexpr const char* MASTER = "Master";
    static constexpr const char* MUSIC = "Music";
    static constexpr const char* SFX = "SFX";
    static constexpr const char* UI = "UI";

    // The four standard buses, at 0 dB and unmuted.
    AudioBuses();

    // Adds a bus (0 dB, unmuted) sending into `send` ("Master" when that bus
    // does not exist); false when one of that name exists.
    bool add_bus(std::string_view name, std::string_view send = MASTER);
    bool bus_exists(std::string_view name) const;
    std::vector<std::string> bus_names() const;

    // Setters are false (and change nothing) for an unknown bus or a NaN
    // volume; volumes are kept between -80 dB and MAX_GAIN_DB. Getters give
    // 0 dB and unmuted for an unknown bus.
    bool set_volume_db(std::string_view name, double db);
    double volume_db(std::string_view name) const;
    bool set_mute(std::string_view name, bool muted);
    bool is_muted(std::string_view name) const;

    // Re-routes a bus. False (and nothing changes) for an unknown bus or
    // target, for "Master", and for a target whose own chain leads back to
    // the bus, which would make a loop.
    bool set_send(std::string_view name, std::string_view target);
    // The bus a bus sends into; "" for "Master" and for an unknown bus.
    std::string send(std::string_view name) const;

    // Linear gain of everything played on the bus, Master included; 0 when
    // muted anywhere along the chain. An unknown bus plays on "Master".
    double gain_linear(std::string_view name) const;
    // Calls f(name) for every bus, in order, without copying the names.
    template <class F>
    void each_bus(F f) const {
        for (const Bus& b : _buses) f(b.name);
    }

private:
    struct Bus {
        std::string name;
        double volume_db = 0.0;
        bool muted = false;
        std::string send;
    };
    Bus* find(std::string_view name);
    const Bus* find(std::string_view name) const;

    std::vector<Bus> _buses;
};

}  // namespace fw
