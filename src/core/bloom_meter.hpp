#pragma once
// BloomMeter: the run's kill-chain meter. Kills in quick succession fill
// `bloom` of Game; a full meter turns active for ten seconds, doubling seed
// pickups, and drains; an idle meter fades. Chains of 10, 30 and 60 kills are
// cheered. The meter and the chain carry across stages.

#include <cstdint>

namespace fw {

class Events;
class Game;

class BloomMeter {
public:
    static constexpr double FULL = 100.0;
    static constexpr double PER_KILL = 3.0;
    static constexpr double CHAIN_GAP = 2.0;  // seconds without a kill that end a chain
    static constexpr double ACTIVE_DRAIN = 10.0;
    static constexpr double IDLE_DRAIN = 12.0;
    static constexpr double REPORT_EVERY = 0.1;

    BloomMeter(Game& game, Events& events);

    void on_kill();
    void update(double dt);

    int64_t chain() const { return _chain; }
    double idle() const { return _idle; }

private:
    Game& _game;
    Events& _events;
    int64_t _chain = 0;
    double _idle = 0.0;
    double _report_t = 0.0;
};

}  // namespace fw
