#pragma once
// Seasonal: timed live events. An event has a window, a map and a mutator for
// its runs, a currency earned by playing them, a festival stall selling
// rewards for that currency and a leaderboard kept by the game server.
//
// The list starts as the packaged one (or the last list the server sent,
// cached in the profile) and is replaced by the server's after a sign-in.
// Every list from outside is cleaned on the way in: entries that are not
// records with an id are skipped, and counts and texts are capped, so a bad
// answer can neither bloat the profile nor reach the arithmetic.
//
// The service registers the mode "event" with Modes and adds the events'
// mutators through Modes::add_mutator (which refuses bad multipliers). It is
// created after Modes, so its run_scored handler reads a scored result.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Events;
class Files;
class Meta;
class Modes;
class RemoteCalls;
class Save;

class Seasonal : public Object {
public:
    // Device Unix time in whole seconds; tests inject their own.
    using Clock = std::function<int64_t()>;

    static constexpr const char* MODE = "event";
    static constexpr const char* SCENE = "src/seasonal/ui/event";
    static constexpr const char* SCREEN = "event";
    static constexpr const char* DATA_FILE = "data/seasonal/events.json";
    static constexpr const char* CACHE_KEY = "season_cache";
    static constexpr const char* STATE_KEY = "events";
    static constexpr int64_t UPCOMING_WINDOW = 14 * 86400;
    static constexpr int BOARD_LIMIT = 50;
    // Caps on what a list from outside may bring.
    static constexpr size_t MAX_EVENTS = 32;
    static constexpr size_t MAX_STALL_ITEMS = 48;
    static constexpr size_t MAX_ID_LEN = 64;
    static constexpr size_t MAX_NAME_LEN = 80;
    static constexpr size_t MAX_DESC_LEN = 400;
    static constexpr size_t MAX_PACKAGED_BYTES = 1 << 20;

    // Every service must outlive this one; `calls` may be null (offline).
    Seasonal(Events& events, Save& save, Meta& meta, Modes& modes, const Files& files, RemoteCalls* calls,
             Clock clock = nullptr);
    ~Seasonal() override;
    Seasonal(const Seasonal&) = delete;
    Seasonal& operator=(const Seasonal&) = delete;

    // Reads the packaged or cached list, adds the mutators, registers the
    // mode and connects the handlers. A second call does nothing.
    void start();

    // The display text of a reward record ("+250 gold" toasts); empty keeps
    // the reward's type.
    std::function<std::string(const Var& reward)> reward_text;

    Signal<> changed;

    const Var& events() const { return _list; }
    int64_t offset() const { return _offset; }
    int64_t now() const;
    Var active() const;
    Var upcoming() const;
    int64_t time_left(const Var& e) const;
    // The event screen with its back target.
    void open(const std::string& back = "title");
    // The server's list; `quiet` (the refresh after a sign-in, which nobody
    // asked for) shows no loading panel and no error dialog.
    Task<void> refresh(bool quiet = false);
    bool play();
    int64_t currency(const Var& e) const;
    int64_t currency() const { return currency(active()); }
    // Credits the event whose id or currency id is `id` (else the active one,
    // else a balance under `id` itself). Only a finite amount of at least
    // one whole token counts; false when nothing was credited.
    bool add_currency(std::string_view id, double n);
    Var shop(const Var& e) const;
    Var shop() const { return shop(active()); }
    bool buy(std::string_view item_id);
    int64_t earned_for(const Var& result, const Var& e) const;
    // The event's board {records, me}; an empty record with no event, while
    // not signed in, or with no answer.
    Task<Var> board(Var e);

    // Another account takes this device: the list and clock offset the
    // old account's sign-in brought are dropped, the cached copy emptied and
    // the packaged list put back until the new sign-in's refresh.
    void forget_server_list();

    // Puts a list in force as the server's would be, without caching it
    // (the capture tools show the screen with and without events).
    void use_list(const Var& list);

    // A list from outside made safe: records with an id only, capped.
    static Var clean_list(const Var& list);
    static Var clean_board(const Var& answer);
    // A stall cost that can be paid: a finite number of at least 0.
    static std::optional<int64_t> item_cost(const Var& item);

private:
    void _load_initial();
    void _add_mutators();
    Var _config() const;
    Var& _state(std::string_view id);
    void _on_run_scored(const Var& result);
    void _on_auth_done(bool ok);
    Task<void> _report(Var payload);

    Events& _events;
    Save& _save;
    Meta& _meta;
    Modes& _modes;
    const Files& _files;
    RemoteCalls* _calls;
    Clock _clock;
    bool _started = false;
    Var _list = Var::array();
    int64_t _offset = 0;
};

}  // namespace fw
