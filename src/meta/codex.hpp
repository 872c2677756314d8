#pragma once
// Codex: the recorder of what the player has met. It marks in the profile
// the weapons, trinkets and critters held ("seen_items"), the heroes that
// started a run ("codex_heroes"), and keeps the last 50 finished runs
// ("run_history", newest first). It keeps no state of its own.
//
// It must be created after Modes: its run_ended handler reads the score, the
// win flag, the heat and the map that Modes writes into the result first.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"

namespace fw {

class Events;
class Game;
class Save;

class Codex : public Object {
public:
    static constexpr size_t HISTORY_MAX = 50;
    // Current Unix time in whole seconds; tests inject their own.
    using Clock = std::function<int64_t()>;

    // Every service must outlive the recorder. Its handlers connect at once.
    Codex(Events& events, Save& save, const Game* game, Clock clock = nullptr);

    // Marks an item seen; an empty id is ignored, a second mark changes nothing.
    void see_item(std::string_view id);
    // The run record of a finished run's result, with the time `t`.
    static Var run_record(const Var& result, int64_t t, const Var& weapons);

private:
    void _see(std::string_view key, std::string_view id);
    void _record_run(const Var& result);

    Events& _events;
    Save& _save;
    const Game* _game;
    Clock _clock;
};

}  // namespace fw
