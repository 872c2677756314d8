#pragma once
// Ads: rewarded adverts the player asks for, and interstitials between runs.
//
// This build has no advertising plugin, so a rewarded advert "plays" by
// waiting a configurable delay (0 s by default) and always counts as watched,
// and an interstitial counts as shown without showing anything. The pacing
// rules and the offer-event log still run exactly as with a plugin, so the
// screens that ask for adverts behave the same on every build.
//
// Adverts are off on the web and while the remote flag "ads" is off; then
// every operation answers false and nothing is logged. Availability is asked
// anew on every call, since the flag can change while the game runs.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/rng/rng.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Events;
class RemoteFlags;
class SceneTree;

class Ads : public Object {
public:
    static constexpr int MIN_RUNS_BEFORE_INTERSTITIAL = 3;
    static constexpr double REWARDED_GAP_S = 300.0;
    // The gap between interstitials is drawn from this range after each one.
    static constexpr int GAP_MIN = 2;
    static constexpr int GAP_MAX = 5;
    // After this many runs without one, an interstitial is due whatever the
    // targeting says.
    static constexpr int RUNS_FORCE_INTERSTITIAL = 5;

    struct Options {
        // Operating system name; "Web" switches adverts off. Empty: this build's platform.
        std::string platform;
        // How long a rewarded advert takes when no plugin is present.
        double no_plugin_delay_s = 0.0;
        // Counts that delay in real seconds, also while paused. Without a
        // tree the advert ends at once.
        SceneTree* tree = nullptr;
        // Seconds since the program started. Empty: a steady clock from construction.
        std::function<double()> clock;
        // Whether the player counts as a child; unknown age does.
        std::function<bool()> is_child;
        // Seed of the gap draws; 0 draws one from the system.
        uint64_t seed = 0;
    };

    // What Ads asks of the offer targeting service. Both may be empty: no
    // targeting picks nothing and logs nowhere.
    struct Targeting {
        std::function<std::string(std::string_view context)> pick_ad_prompt;
        std::function<void(std::string_view name, const Var& props)> log_event;
    };

    // The platform this binary was built for, by its operating system's name.
    static std::string build_platform();

    Ads(Events& events, const RemoteFlags& flags, Options options);
    Ads(Events& events, const RemoteFlags& flags) : Ads(events, flags, Options{}) {}
    ~Ads() override;
    Ads(const Ads&) = delete;
    Ads& operator=(const Ads&) = delete;

    void set_targeting(Targeting targeting) { _targeting = std::move(targeting); }

    bool ads_available() const;
    bool has_plugin() const { return false; }
    const std::string& platform() const { return _platform; }

    // Child-directed request settings; kept for the plugin, which would
    // receive them at once.
    void apply_age(bool child);
    // {"tag_for_child_directed_treatment", "tag_for_under_age_of_consent",
    // "max_ad_content_rating"} as last applied; empty before the first call.
    const Var& request_configuration() const { return _request_config; }
    void request_consent();

    bool is_rewarded_ready(std::string_view placement) const;
    // True when the player earned the reward; the caller grants it only then.
    Task<bool> show_rewarded(std::string placement);
    // Whether an interstitial is due now; no effect.
    bool should_show_interstitial() const;
    Task<bool> show_interstitial();

    // Pacing state, in memory only.
    int total_runs = 0;
    int runs_since_interstitial = 0;
    int next_gap = GAP_MIN;
    double last_rewarded_t = -1000000000.0;

private:
    void _on_run_ended(const Var& result);
    void _log(std::string_view name, const Var& props = Var()) const;
    int _draw_gap();

    Events& _events;
    const RemoteFlags& _flags;
    std::string _platform;
    double _delay_s;
    SceneTree* _tree;
    std::function<double()> _clock;
    Rng _rng;
    Targeting _targeting;
    Var _request_config;
};

}  // namespace fw
