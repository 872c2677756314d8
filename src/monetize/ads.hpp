#pragma once
// Ads: rewarded adverts the player asks for, and interstitials between runs.
//
// Adverts come from an advertising plugin (`AdPlugin`, looked up at start);
// on this machine that is the stand-in `LocalAds`. Without a plugin a
// rewarded advert "plays" by waiting a configurable delay (0 s by default) and
// always counts as watched, and an interstitial counts as shown without
// showing anything. The pacing rules and the offer-event log run the same
// either way, so the screens that ask for adverts behave the same on every
// build.
//
// One rewarded advert at a time: a request while one shows is refused, so one
// reward signal can never pay two callers. A plugin that never answers does
// not hold the game: after `reward_timeout_s` the advert counts as skipped.
//
// Adverts are off on the web and while the remote flag "ads" is off; then
// every operation answers false and nothing is logged. Availability is asked
// anew on every call, since the flag can change while the game runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/rng/rng.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"
#include "monetize/ad_plugin.hpp"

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
    // A rewarded advert whose plugin sends no answer counts as skipped after this.
    static constexpr double REWARD_TIMEOUT_S = 90.0;

    // The advertising network's unit identifiers. This build has no network,
    // so they are empty; the stand-in plugin ignores them.
    struct Units {
        std::string rewarded_android;
        std::string rewarded_ios;
        std::string interstitial_android;
        std::string interstitial_ios;
    };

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
        // Looks up the platform's advertising plugin; empty or null: none.
        // Asked only when adverts are available at start.
        std::function<std::unique_ptr<AdPlugin>()> find_plugin;
        Units units;
        // Real seconds a rewarded advert waits for the plugin's answer; it
        // needs `tree` to count them.
        double reward_timeout_s = REWARD_TIMEOUT_S;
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
    bool has_plugin() const { return _plugin != nullptr; }
    // The plugin, for the layer that draws its adverts; null without one.
    AdPlugin* plugin() const { return _plugin.get(); }
    // Whether a rewarded advert is showing now.
    bool is_showing_rewarded() const { return _showing; }
    const std::string& platform() const { return _platform; }

    // Child-directed request settings, passed to the plugin at once.
    void apply_age(bool child);
    // {"tag_for_child_directed_treatment", "tag_for_under_age_of_consent",
    // "max_ad_content_rating"} as last applied; empty before the first call.
    const Var& request_configuration() const { return _request_config; }
    void request_consent();
    // The age gate has set the age: the settings follow it and, for an
    // adult, consent is asked for now (the form shows when nothing is kept),
    // so personalised adverts never come before the answer.
    void age_known(bool child);
    // The player asks for the consent form (the settings' "Manage ad
    // consent"): refreshed and shown again; the plugin never asks a child.
    void manage_consent();

    bool is_rewarded_ready(std::string_view placement) const;
    // True when the player earned the reward; the caller grants it only then.
    // False at once, logging nothing, while another rewarded advert shows.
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
    bool _has(AdPlugin::Op op) const;
    void _on_reward(bool earned);
    const std::string& _unit(bool rewarded) const;

    Events& _events;
    const RemoteFlags& _flags;
    std::string _platform;
    double _delay_s;
    SceneTree* _tree;
    std::function<double()> _clock;
    Rng _rng;
    Targeting _targeting;
    Var _request_config;
    Units _units;
    double _timeout_s;
    std::unique_ptr<AdPlugin> _plugin;
    bool _rewarded_loaded = false;
    bool _interstitial_loaded = false;
    // The rewarded advert in progress: its number, and its answer once known.
    bool _showing = false;
    uint64_t _show_no = 0;
    std::optional<bool> _answer;
    Signal<> _answered;
};

}  // namespace fw
