/*
 * Decides when adverts may show, runs them through an optional plugin and reports whether a reward
 * was earned. The constructor finds the plugin, gives it the age settings, asks for consent and
 * then requests the first loads, in that order. A rewarded advert is a coroutine that sleeps until
 * _on_reward stores an answer and emits _answered; the plugin's signal and the time-out both end
 * there. Interstitials are paced by run counters that grow at each run's end, together with the
 * time of the last earned reward.
 */
#include "monetize/ads.hpp"

#include <chrono>
#include <utility>

#include "contracts/events.hpp"
#include "engine/task/tree_waits.hpp"
#include "monetize/offer_event.hpp"
#include "online/remote_flags.hpp"

namespace fw {

std::string Ads::build_platform() {
#if defined(__EMSCRIPTEN__)
    return "Web";
#elif defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__)
    return "macOS";
#elif defined(_WIN32)
    return "Windows";
#else
    return "Linux";
#endif
}

Ads::Ads(Events& events, const RemoteFlags& flags, Options options)
    : _events(events),
      _flags(flags),
      _platform(options.platform.empty() ? build_platform() : std::move(options.platform)),
      _delay_s(options.no_plugin_delay_s),
      _tree(options.tree),
      _clock(std::move(options.clock)),
      _units(std::move(options.units)),
      _timeout_s(options.reward_timeout_s) {
    if (!_clock) {
        auto start = std::chrono::steady_clock::now();
        _clock = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    }
    if (options.seed != 0) {
        _rng.seed(options.seed);
    } else {
        _rng.randomize();
    }
    // Connected before the availability check, so runs are counted while adverts are off and the
    // pacing is right if the flag comes on later.
    _events.run_ended.connect(this, &Ads::_on_run_ended);
    if (!ads_available()) return;  // inert: no plugin lookup, no consent, no loads
    if (options.find_plugin) _plugin = options.find_plugin();
    next_gap = _draw_gap();
    if (_plugin) _plugin->reward_earned.connect(this, &Ads::_on_reward);
    // Without an age callback the player is treated as a child. The settings go in before the
    // loads below, so that the first adverts are already requested under them.
    apply_age(options.is_child ? options.is_child() : true);
    request_consent();
    if (_plugin) {
        if (_has(AdPlugin::Op::INITIALIZE)) _plugin->initialize();
        if (_has(AdPlugin::Op::LOAD_REWARDED)) _plugin->load_rewarded(_unit(true));
        if (_has(AdPlugin::Op::LOAD_INTERSTITIAL)) _plugin->load_interstitial(_unit(false));
        _rewarded_loaded = true;
        _interstitial_loaded = true;
    }
}

bool Ads::_has(AdPlugin::Op op) const {
    return _plugin && _plugin->offers(op);
}

const std::string& Ads::_unit(bool rewarded) const {
    const bool ios = _platform == "iOS";
    if (rewarded) return ios ? _units.rewarded_ios : _units.rewarded_android;
    return ios ? _units.interstitial_ios : _units.interstitial_android;
}

Ads::~Ads() = default;

bool Ads::ads_available() const {
    return _platform != "Web" && _flags.is_on(RemoteFlags::ADS);
}

// Passes the same choice both as one record and as separate switches, because a plugin may offer
// either form.
void Ads::apply_age(bool child) {
    _request_config = Var::dict({
        {"tag_for_child_directed_treatment", child ? 1 : 0},
        {"tag_for_under_age_of_consent", child ? 1 : 0},
        {"max_ad_content_rating", child ? "G" : "T"},
    });
    if (_has(AdPlugin::Op::REQUEST_CONFIGURATION)) _plugin->set_request_configuration(_request_config);
    if (_has(AdPlugin::Op::CHILD_DIRECTED)) _plugin->set_child_directed(child);
    if (_has(AdPlugin::Op::UNDER_AGE_OF_CONSENT)) _plugin->set_under_age_of_consent(child);
    if (_has(AdPlugin::Op::NON_PERSONALIZED)) _plugin->set_non_personalized(child);
}

void Ads::request_consent() {
    // The consent form belongs to the plugin; without one there is nothing to ask.
    if (_has(AdPlugin::Op::CONSENT_INFO)) _plugin->refresh_consent_info();
    if (_has(AdPlugin::Op::CONSENT_FORM)) _plugin->load_consent_form();
}

void Ads::age_known(bool child) {
    if (!ads_available()) return;
    apply_age(child);
    // A child is never asked for consent here; only the request settings change.
    if (!child) request_consent();
}

void Ads::manage_consent() {
    if (!ads_available()) return;
    if (_has(AdPlugin::Op::CONSENT_INFO)) _plugin->refresh_consent_info();
    if (_has(AdPlugin::Op::CONSENT_FORM)) _plugin->show_consent_form();
}

bool Ads::is_rewarded_ready(std::string_view placement) const {
    (void)placement;
    if (!ads_available()) return false;
    // Without a plugin an advert is always "loaded".
    return _plugin ? _rewarded_loaded : true;
}

void Ads::_on_reward(bool earned) {
    // An answer with no advert showing, or after the time-out, pays nothing.
    if (!_showing || _answer) return;
    _answer = earned;
    _answered.emit();
}

// The placement is taken by value because the coroutine still uses its own state after it has been
// suspended. The caller gets its result only once the advert has been answered, timed out or
// waited through.
Task<bool> Ads::show_rewarded(std::string placement) {
    if (!ads_available() || _showing) co_return false;
    _showing = true;
    Var props = Var::dict({{"placement", placement}});
    _log(OfferEvent::AD_PROMPT_SHOWN, props);
    bool watched = true;
    if (_has(AdPlugin::Op::REWARD_SIGNAL)) {
        // The number ties each timer to its own advert. If the first advert was answered early and
        // its timer fires during the second, 1 does not match 2 and the second goes on.
        const uint64_t no = ++_show_no;
        _answer.reset();
        if (_tree && _timeout_s > 0.0) {
            // A plugin that never answers must not hold the player for ever.
            _tree->create_timer(_timeout_s, true, false, true)->timeout.connect(this, [this, no] {
                if (_showing && _show_no == no) _on_reward(false);
            });
        }
        if (_has(AdPlugin::Op::SHOW_REWARDED)) _plugin->show_rewarded();
        // The plugin may answer inside show_rewarded() itself. The signal has then already been
        // emitted, and waiting for it now would miss it, so the stored answer is checked first.
        if (!_answer) co_await wait_signal(_answered);
        watched = _answer.value_or(false);
        _answer.reset();
        if (_has(AdPlugin::Op::LOAD_REWARDED)) _plugin->load_rewarded(_unit(true));
    } else if (_tree && _delay_s > 0.0) {
        co_await seconds(*_tree, _delay_s, true, true);
    }
    // Released on both outcomes; while it stays set, every further request is refused.
    _showing = false;
    if (watched) {
        // Only an earned reward starts the pause before the next interstitial; a skipped advert
        // leaves the old time.
        last_rewarded_t = _clock();
        _log(OfferEvent::AD_WATCHED, props);
    } else {
        _log(OfferEvent::AD_SKIPPED, props);
    }
    co_return watched;
}

// The minimum number of runs, the pause after a reward and the drawn gap must all be met before
// targeting is asked. With a gap of 3, targeting may choose an interstitial after 3 or 4 runs;
// from 5 on it is due whatever targeting answers.
bool Ads::should_show_interstitial() const {
    if (!ads_available() || total_runs < MIN_RUNS_BEFORE_INTERSTITIAL) return false;
    if (_clock() - last_rewarded_t < REWARDED_GAP_S) return false;
    if (runs_since_interstitial < next_gap) return false;
    if (_targeting.pick_ad_prompt &&
        _targeting.pick_ad_prompt(OfferEvent::CONTEXT_RUN_END) == OfferEvent::PLACEMENT_INTERSTITIAL) {
        return true;
    }
    return runs_since_interstitial >= RUNS_FORCE_INTERSTITIAL;
}

// Does not check the pacing itself: the caller asks should_show_interstitial() first. Showing one
// restarts the run count and draws a new gap, while total_runs keeps growing.
Task<bool> Ads::show_interstitial() {
    if (!ads_available()) co_return false;
    if (_has(AdPlugin::Op::SHOW_INTERSTITIAL)) _plugin->show_interstitial();
    if (_has(AdPlugin::Op::LOAD_INTERSTITIAL)) _plugin->load_interstitial(_unit(false));
    runs_since_interstitial = 0;
    next_gap = _draw_gap();
    _log(OfferEvent::INTERSTITIAL_SHOWN);
    co_return true;
}

void Ads::_on_run_ended(const Var& result) {
    (void)result;
    ++total_runs;
    ++runs_since_interstitial;
}

// Callers may leave out the props; the log then receives an empty dictionary instead of a null
// value.
void Ads::_log(std::string_view name, const Var& props) const {
    if (_targeting.log_event) _targeting.log_event(name, props.is_dict() ? props : Var::dict());
}

int Ads::_draw_gap() {
    return static_cast<int>(_rng.randi_range(GAP_MIN, GAP_MAX));
}

}  // namespace fw
