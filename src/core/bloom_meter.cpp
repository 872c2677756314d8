// BloomMeter: filling, draining and reporting the bloom meter.

#include "core/bloom_meter.hpp"

#include <algorithm>

#include "contracts/events.hpp"
#include "core/game.hpp"

namespace fw {

namespace {

// Ticks of 1/60 s add up to 0.1 s only within rounding; without the slack the
// report would slip a tick now and then.
constexpr double REPORT_SLACK = 1e-9;

}  // namespace

BloomMeter::BloomMeter(Game& game, Events& events) : _game(game), _events(events) {}

void BloomMeter::on_kill() {
    ++_chain;
    _idle = 0.0;
    if (!_game.bloom_active) {
        _game.bloom = std::min(FULL, _game.bloom + PER_KILL);
        if (_game.bloom >= FULL) {
            _game.bloom_active = true;
            _events.announce.emit("DREAMY!");
        }
    }
    if (_chain == 10) _events.announce.emit("Lovely!");
    if (_chain == 30) _events.announce.emit("Blooming!");
    if (_chain == 60) _events.announce.emit("DREAMY!");
}

void BloomMeter::update(double dt) {
    _idle += dt;
    if (_idle > CHAIN_GAP) _chain = 0;
    if (_game.bloom_active) {
        _game.bloom -= ACTIVE_DRAIN * dt;
        if (_game.bloom <= 0.0) {
            _game.bloom = 0.0;
            _game.bloom_active = false;
        }
    } else if (_idle > CHAIN_GAP) {
        _game.bloom = std::max(0.0, _game.bloom - IDLE_DRAIN * dt);
    }
    if (_report_t <= REPORT_SLACK) {
        _events.bloom_changed.emit(_game.bloom, _game.bloom_active);
        _report_t += REPORT_EVERY;
        // After a long tick: one report, then the regular pace again.
        if (_report_t <= REPORT_SLACK) _report_t = REPORT_EVERY;
    }
    _report_t -= dt;
}

}  // namespace fw
