#pragma once
// AdPlugin: what the advertising service asks of an advertising network's
// plugin. A plugin may lack any operation (`offers` says which it has); the
// service skips those it lacks. A rewarded advert is answered by
// `reward_earned`, which carries whether the reward was earned.

#include <string>

#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class AdPlugin {
public:
    enum class Op {
        INITIALIZE,
        LOAD_REWARDED,
        LOAD_INTERSTITIAL,
        SHOW_REWARDED,
        REWARD_SIGNAL,
        SHOW_INTERSTITIAL,
        REQUEST_CONFIGURATION,
        CHILD_DIRECTED,
        UNDER_AGE_OF_CONSENT,
        NON_PERSONALIZED,
        CONSENT_INFO,
        CONSENT_FORM,
    };

    AdPlugin() = default;
    AdPlugin(const AdPlugin&) = delete;
    AdPlugin& operator=(const AdPlugin&) = delete;
    virtual ~AdPlugin() = default;

    virtual bool offers(Op op) const = 0;

    virtual void initialize() {}
    virtual void load_rewarded(const std::string& unit) { (void)unit; }
    virtual void load_interstitial(const std::string& unit) { (void)unit; }
    virtual void show_rewarded() {}
    virtual void show_interstitial() {}
    virtual void set_request_configuration(const Var& config) { (void)config; }
    virtual void set_child_directed(bool on) { (void)on; }
    virtual void set_under_age_of_consent(bool on) { (void)on; }
    virtual void set_non_personalized(bool on) { (void)on; }
    virtual void refresh_consent_info() {}
    virtual void load_consent_form() {}
    // Shows the loaded form again at the player's request.
    virtual void show_consent_form() {}

    // The answer to show_rewarded: true when the reward was earned.
    Signal<bool> reward_earned;
};

}  // namespace fw
