#pragma once
// Onboarding: eases and measures a new player's first runs.
//
// It records, once each, the milestones of a new profile with their time,
// keeps them in the profile ("onboarding" -> "pending") until the game server
// has received them, and sends them in batches of at most 40. The first two
// counted runs are softened (the first stage's miniboss, the first stage on
// the very first run, the hero's health); the third run's end gives a second
// hero. A profile that had already played when the record was first made is
// a veteran: never tuned, never measured.
//
// Its run_started handler must be connected after Modes' own, which
// regenerates the stages it tunes: the App creates it after Modes.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Data;
class Events;
class Game;
class Modes;
class RemoteCalls;
class Save;

class Onboarding : public Object {
public:
    using Clock = std::function<int64_t()>;

    static constexpr const char* KEY = "onboarding";
    static constexpr const char* STAT_SOURCE = "onboarding";
    static constexpr const char* SECOND_HERO = "frog";
    static constexpr double MB_HP_SCALE[2] = {0.5, 0.35};
    static constexpr double HERO_HP_MUL[2] = {1.5, 1.25};
    static constexpr double FIRST_STAGE_EASE = 0.6;
    static constexpr size_t BATCH = 40;

    struct Services {
        Events& events;
        Save& save;
        Game& game;
        Data& data;
        Modes& modes;
        // Null: steps only pile up in the profile.
        RemoteCalls* calls = nullptr;
        Clock clock;
        // A hero's display name for the gift's toast; empty shows the id.
        std::function<std::string(std::string_view hero)> hero_name;
    };

    explicit Onboarding(Services services);
    ~Onboarding() override;
    Onboarding(const Onboarding&) = delete;
    Onboarding& operator=(const Onboarding&) = delete;

    // Connects the handlers. A second call does nothing.
    void start();
    // Records "first_launch"; the App calls it on the game's first frame, so
    // an App made only to host a tool writes nothing into the profile.
    void launched();

    bool is_new_player();
    void step(const std::string& id, const Var& props = Var::dict());
    Task<void> flush();
    bool flushing() const { return _flushing; }
    // The counted run in progress (1, 2, 3 ...), 0 outside one.
    int64_t run_number() const { return _run; }
    // The funnel record, made on first use.
    Var& record();

    // The age gate, once it is known to exist: records "age_gate" now when it
    // already knows the age, else on its first report (call age_reported).
    void age_gate_found(bool known);
    void age_reported();

private:
    void _on_run_started(const std::string& mode);
    void _on_run_ended(const Var& result);
    void _tune(int64_t i);
    int64_t _now() const;

    Services _s;
    bool _started = false;
    bool _flushing = false;
    bool _age_waiting = false;
    int64_t _run = 0;
};

}  // namespace fw
