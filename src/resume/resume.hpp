#pragma once
// Resume: keeps a snapshot of the solo run on disk so an interrupted run can
// be picked up at the next start. It saves every EVERY seconds of play and
// when the application leaves the foreground, deletes the file when a run
// ends, and shortly after start-up offers an unfinished run.
//
// The service is driven by `frame` with real frame time (it keeps running
// while the game is paused). The offer is held as state (`prompt_open`, its
// texts, `discard`, `accept`) for the interface to show.

#include <functional>
#include <string>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"

namespace fw {

class Data;
class Events;
class Files;
class Game;
class Translations;

class Resume : public Object {
public:
    static constexpr const char* SNAP_PATH = "run_snapshot.json";
    static constexpr double EVERY = 10.0;
    // Seconds after creation before an unfinished run is looked for.
    static constexpr double CHECK_DELAY = 1.5;

    // `data` names heroes in the offer and `translations` its texts; both may
    // be missing (then ids and the English fallbacks are shown).
    Resume(Events& events, Game& game, const Files& files, const Data* data = nullptr,
           const Translations* translations = nullptr);

    // Every frame, with the frame's real time.
    void frame(double dt);

    // Saves the run through the world when it is a solo run in progress.
    void save();
    // Resets the save timer and deletes the snapshot.
    void clear();

    // Application notifications.
    void on_app_paused();
    void on_focus_lost();
    void on_close_request();

    // Whether the overlay host shows a modal now; unset means none.
    std::function<bool()> modal_open;

    double save_timer() const { return _timer; }
    bool checked() const { return _checked; }

    // --- The offer -------------------------------------------------------------
    bool prompt_open() const { return _prompt_open; }
    // The snapshot being offered (null when no offer is open).
    const Var& prompt_snapshot() const { return _offer; }
    std::string prompt_title() const;
    // "<hero>  ·  Stage <n>  ·  <m:ss>  ·  <k> kills".
    std::string prompt_line() const;
    std::string discard_text() const;
    std::string resume_text() const;
    // The discard button: deletes the snapshot and closes the offer.
    void discard();
    // The resume button: closes the offer and asks for the run screen.
    void accept();

private:
    void _startup_check();
    void _leave_foreground(bool closing);
    void _close_prompt();
    std::string _text(const char* key, const char* fallback) const;

    Events& _events;
    Game& _game;
    const Files& _files;
    const Data* _data;
    const Translations* _tr;

    double _timer = 0.0;
    double _since_start = 0.0;
    bool _checked = false;
    bool _prompt_open = false;
    Var _offer;
};

}  // namespace fw
