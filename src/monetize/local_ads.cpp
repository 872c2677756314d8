/*
 * Keeps the state of one house advert, its format and elapsed seconds, together with the player's
 * consent. Showing an advert sets the format and zeroes the clock, and advance(), driven by the
 * tree's frames or called directly, moves it on. The advert ends through _finish(), reached from
 * the script's answer or from close(), and only a rewarded one emits a signal. Loading merely
 * records the unit and a count; showing does not wait for it.
 */
#include "monetize/local_ads.hpp"

#include <algorithm>
#include <utility>

#include "engine/scene/scene_tree.hpp"

namespace fw {

LocalAds::LocalAds(Options options) : _options(std::move(options)) {
    if (_options.tree) _options.tree->process_frame.connect(this, &LocalAds::_on_frame);
}

LocalAds::~LocalAds() = default;

bool LocalAds::offers(Op op) const {
    (void)op;
    return true;
}

void LocalAds::load_rewarded(const std::string& unit) {
    _rewarded_unit = unit;
    ++_rewarded_loads;
}

void LocalAds::load_interstitial(const std::string& unit) {
    _interstitial_unit = unit;
    ++_interstitial_loads;
}

void LocalAds::show_rewarded() {
    _start(Format::REWARDED);
}

void LocalAds::show_interstitial() {
    _start(Format::INTERSTITIAL);
}

void LocalAds::_start(Format format) {
    // A new advert replaces one still up; the service never asks for two.
    _format = format;
    _elapsed = 0.0;
    // With no delay the script answers inside the show call, so listeners must be connected to
    // reward_earned beforehand.
    if (_options.script && !_options.script->silent && _options.script->delay_s <= 0.0) advance(0.0);
}

double LocalAds::length() const {
    switch (_format) {
        case Format::REWARDED:
            return REWARDED_LENGTH_S;
        case Format::INTERSTITIAL:
            return INTERSTITIAL_LENGTH_S;
        case Format::NONE:
            break;
    }
    return 0.0;
}

double LocalAds::remaining() const {
    return std::max(0.0, length() - _elapsed);
}

bool LocalAds::can_close() const {
    if (_format == Format::REWARDED) return true;
    if (_format == Format::INTERSTITIAL) return _elapsed >= SKIP_AFTER_S;
    return false;
}

bool LocalAds::close() {
    if (!can_close()) return false;
    // Closed at 14.9 s a rewarded advert reports false, at 15.0 s true.
    _finish(_format == Format::REWARDED && _elapsed >= REWARDED_LENGTH_S);
    return true;
}

void LocalAds::advance(double seconds) {
    if (_format == Format::NONE) return;
    if (seconds > 0.0) _elapsed += seconds;
    if (!_options.script) return;  // the player closes it
    const Script& s = *_options.script;
    if (s.silent || _elapsed < s.delay_s) return;
    _finish(_format == Format::REWARDED && s.watched);
}

void LocalAds::_finish(bool earned) {
    // The state is cleared before the signal goes out, so a listener can show the next advert
    // without this call wiping it.
    const Format was = _format;
    _format = Format::NONE;
    _elapsed = 0.0;
    if (was == Format::REWARDED) reward_earned.emit(earned);
}

void LocalAds::_on_frame() {
    if (_format != Format::NONE) advance(_options.tree->process_delta_real());
}

void LocalAds::load_consent_form() {
    _consent_open = false;
    if (_child_directed) {
        // A child is never asked and always gets non-personalised adverts.
        _non_personalized = true;
        return;
    }
    // An empty optional means no answer yet and opens the form; a stored false is an answer and
    // keeps it closed.
    std::optional<bool> stored = _options.stored_consent ? _options.stored_consent() : std::nullopt;
    if (stored) {
        _non_personalized = !*stored;
        return;
    }
    // Until the player answers, nothing personal is asked for.
    _non_personalized = true;
    _consent_open = true;
}

bool LocalAds::open_consent_form() {
    if (_child_directed) return false;
    _consent_open = true;
    return true;
}

void LocalAds::answer_consent(bool personalised) {
    if (!_consent_open) return;
    _consent_open = false;
    _non_personalized = !personalised;
    if (_options.store_consent) _options.store_consent(personalised);
}

}  // namespace fw
