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
      _clock(std::move(options.clock)) {
    if (!_clock) {
        auto start = std::chrono::steady_clock::now();
        _clock = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    }
    if (options.seed != 0) {
        _rng.seed(options.seed);
    } else {
        _rng.randomize();
    }
    _events.run_ended.connect(this, &Ads::_on_run_ended);
    if (!ads_available()) return;  // inert: no plugin lookup, no consent, no loads
    next_gap = _draw_gap();
    apply_age(options.is_child ? options.is_child() : true);
    request_consent();
}

Ads::~Ads() = default;

bool Ads::ads_available() const {
    return _platform != "Web" && _flags.is_on(RemoteFlags::ADS);
}

void Ads::apply_age(bool child) {
    _request_config = Var::dict({
        {"tag_for_child_directed_treatment", child ? 1 : 0},
        {"tag_for_under_age_of_consent", child ? 1 : 0},
        {"max_ad_content_rating", child ? "G" : "T"},
    });
}

void Ads::request_consent() {
    // The consent form belongs to the plugin; without one there is nothing to ask.
}

bool Ads::is_rewarded_ready(std::string_view placement) const {
    (void)placement;
    // Without a plugin an advert is always "loaded".
    return ads_available();
}

Task<bool> Ads::show_rewarded(std::string placement) {
    if (!ads_available()) co_return false;
    Var props = Var::dict({{"placement", placement}});
    _log(OfferEvent::AD_PROMPT_SHOWN, props);
    if (_tree && _delay_s > 0.0) co_await seconds(*_tree, _delay_s, true, true);
    // Without a plugin nothing can cut the advert short: it counts as watched.
    last_rewarded_t = _clock();
    _log(OfferEvent::AD_WATCHED, props);
    co_return true;
}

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

Task<bool> Ads::show_interstitial() {
    if (!ads_available()) co_return false;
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

void Ads::_log(std::string_view name, const Var& props) const {
    if (_targeting.log_event) _targeting.log_event(name, props.is_dict() ? props : Var::dict());
}

int Ads::_draw_gap() {
    return static_cast<int>(_rng.randi_range(GAP_MIN, GAP_MAX));
}

}  // namespace fw
