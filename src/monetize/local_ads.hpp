#pragma once
// LocalAds: the advertising network of this build, a stand-in that shows the
// game's own house adverts. A rewarded advert runs a countdown and can be
// closed at any time; the reward is earned only when the countdown ran out.
// An interstitial can be skipped once it has run SKIP_AFTER_S seconds.
//
// What a player sees is drawn by the interface layer from `showing()`; this
// class keeps the rules, so they hold on every build and in tests. Without a
// display it can answer by itself after a set delay with a set outcome, or
// stay silent (never answer), so tests can watch, skip or lose an advert.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "monetize/ad_plugin.hpp"

namespace fw {

class SceneTree;

class LocalAds : public AdPlugin, public Object {
public:
    static constexpr double REWARDED_LENGTH_S = 15.0;
    static constexpr double INTERSTITIAL_LENGTH_S = 5.0;
    static constexpr double SKIP_AFTER_S = 2.0;

    enum class Format { NONE, REWARDED, INTERSTITIAL };

    // Answers without anyone looking: after `delay_s` real seconds a rewarded
    // advert reports `watched` and an interstitial closes. Silent: never.
    struct Script {
        double delay_s = 0.0;
        bool watched = true;
        bool silent = false;
    };

    struct Options {
        // Counts the adverts' seconds (real time, also while paused). Without
        // one only `advance` moves them.
        SceneTree* tree = nullptr;
        // Set: answer by script instead of waiting for the player.
        std::optional<Script> script;
        // The player's stored consent (true: personalised), and where a new
        // answer is kept; empty: nothing is stored.
        std::function<std::optional<bool>()> stored_consent;
        std::function<void(bool personalised)> store_consent;
    };

    explicit LocalAds(Options options);
    ~LocalAds() override;

    bool offers(Op op) const override;
    void initialize() override { _initialized = true; }
    void load_rewarded(const std::string& unit) override;
    void load_interstitial(const std::string& unit) override;
    void show_rewarded() override;
    void show_interstitial() override;
    void set_request_configuration(const Var& config) override { _request_config = config.deep_copy(); }
    void set_child_directed(bool on) override { _child_directed = on; }
    void set_under_age_of_consent(bool on) override { _under_age = on; }
    void set_non_personalized(bool on) override { _non_personalized = on; }
    void refresh_consent_info() override { ++_consent_refreshes; }
    void load_consent_form() override;
    void show_consent_form() override { open_consent_form(); }

    // --- The house advert, for the layer that draws it ------------------------
    Format showing() const { return _format; }
    double elapsed() const { return _elapsed; }
    double length() const;
    // Seconds left on the countdown, never below 0.
    double remaining() const;
    // Whether Close is offered now: a rewarded advert always (closing early
    // earns nothing), an interstitial once it has run SKIP_AFTER_S.
    bool can_close() const;
    // Ends the advert on the player's Close; false when Close is not offered.
    bool close();
    // Moves the countdown on by real seconds.
    void advance(double seconds);

    // --- Consent ---------------------------------------------------------------
    // Whether the consent form is waiting for an answer.
    bool consent_form_open() const { return _consent_open; }
    // Opens the form again (the settings' "Manage ad consent"); never for a
    // child, who stays non-personalised. False when it was not opened.
    bool open_consent_form();
    // The player's answer: kept, and applied to later requests.
    void answer_consent(bool personalised);

    // --- What it was given, shown on the advert and read by tests --------------
    bool initialized() const { return _initialized; }
    const Var& request_configuration() const { return _request_config; }
    bool child_directed() const { return _child_directed; }
    bool under_age_of_consent() const { return _under_age; }
    bool non_personalized() const { return _non_personalized; }
    int rewarded_loads() const { return _rewarded_loads; }
    int interstitial_loads() const { return _interstitial_loads; }
    int consent_refreshes() const { return _consent_refreshes; }
    const std::string& rewarded_unit() const { return _rewarded_unit; }

private:
    void _start(Format format);
    void _finish(bool earned);
    void _on_frame();

    Options _options;
    Format _format = Format::NONE;
    double _elapsed = 0.0;
    bool _initialized = false;
    bool _child_directed = true;
    bool _under_age = true;
    bool _non_personalized = true;
    bool _consent_open = false;
    int _rewarded_loads = 0;
    int _interstitial_loads = 0;
    int _consent_refreshes = 0;
    std::string _rewarded_unit;
    std::string _interstitial_unit;
    Var _request_config;
};

}  // namespace fw
