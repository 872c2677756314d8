#pragma once
// trailer_demo: plays a run hands-free for a fixed time, for recording a
// trailer from the screen, and logs the run's notable moments with their
// times for cutting the footage.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/var.hpp"
#include "engine/scene/node.hpp"

namespace fw {

class App;
class Game;
class Events;
class ToolArgs;

struct TrailerOptions {
    double seconds = 75.0;
    double title = 5.0;
    std::string hero = "hedgehog";
    int64_t seed = 4242;
    std::filesystem::path events;
    bool boost = false;
};

// The options from the tool's arguments; `default_log` is where the log goes
// without "events=".
TrailerOptions trailer_options(const ToolArgs& args, const std::filesystem::path& default_log);

// The choice a level-up offer is answered with: the first that evolves a
// weapon or is a weapon, else the first; nil for an empty offer.
Var trailer_pick(const Var& choices);

// The autopilot. It keeps running while the game is paused (so a level-up
// offer is answered and the time counts on), and counts time in fixed ticks.
class TrailerPilot : public Node {
public:
    TrailerPilot(Game& game, Events& events, TrailerOptions options);

    struct Entry {
        double t;
        std::string k;
    };

    // Seconds since the pilot started, in whole ticks.
    double time() const { return _t; }
    bool run_started() const { return _started; }
    // True once the total time is up and the log was written (or failed).
    bool done() const { return _done; }
    int exit_code() const { return _code; }
    const std::vector<Entry>& entries() const { return _log; }
    // The log as it is written: {"events": [{"t", "k"}...], "seconds", "title"}.
    std::string log_json() const;
    // One fixed tick; the tree calls it, tests may too.
    void step(double dt);

protected:
    void _physics_process(double dt) override { step(dt); }

private:
    void _note(const std::string& kind);
    void _start();
    void _finish();
    void _offer(const Var& choices);
    void _pilot(double dt);

    Game& _game;
    Events& _events;
    TrailerOptions _o;
    double _t = 0.0;
    double _phase = 0.0;
    bool _started = false;
    bool _done = false;
    bool _pick_pending = false;
    int _code = 0;
    int64_t _last_boost_window = -1;
    std::vector<Entry> _log;
};

}  // namespace fw
