#pragma once
// ErrorOverlay: the error dialog on the topmost drawing layer (95), with
// Close, an optional Retry and an error-code badge.
//
//   bool again = co_await errors.show_error("ERR_SERVER_TITLE", "ERR_SERVER_MSG", call_id);
//
// One dialog at a time: a request while one is open answers false at once.
// A title and code the player closed stay silent for MUTE seconds, so the
// same failure does not nag again; Retry does not mute. During a run the
// dialog never interrupts play: the message becomes a red toast instead (and
// the key is muted as if closed).
//
// A failed sign-in (auth_done(false)) asks with "ERR_LOGIN_TITLE" and the
// code "AUTH"; Retry signs in again and a success shows "UI_RETRY_OK". The
// start-up sign-in nobody asked for only says so in a quiet toast
// (QUIET_LOGIN_TEXT): the game plays offline, and a dialog over the first
// screen would stand between the player and Play.
//
// It keeps working while the tree is paused.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/scene/canvas_item.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"
#include "ui/confirm_dialog.hpp"

namespace fw {

class Button;
class Control;
class Events;
class Game;
class Toast;

struct ErrorOverlayOptions {
    DialogEnv env;
    // Milliseconds since start-up; a steady clock when empty.
    std::function<int64_t()> msec_clock;
    // Signs in again after a failed sign-in; true when it worked. Without
    // one the login dialog has nothing to retry with.
    std::function<Task<bool>()> login;
    // Whether the sign-in that just failed is one nobody asked for (the
    // start-up one). Empty: every sign-in was asked for.
    std::function<bool()> login_unasked;
};

class ErrorOverlay : public CanvasLayer {
public:
    static constexpr int LAYER = 95;
    static constexpr double MUTE = 300.0;
    static constexpr const char* QUIET_LOGIN_TEXT = "ERR_LOGIN_OFFLINE";
    static constexpr const char* QUIET_LOGIN_KIND = "info";

    // `game` tells whether a run is on (null: never); both must outlive the overlay.
    ErrorOverlay(Events& events, Toast& toast, const Game* game, ErrorOverlayOptions options = {});
    ~ErrorOverlay() override;

    bool is_open() const;
    // Shows the dialog and waits for the player: true for Retry, false for
    // Close and for every request that shows no dialog.
    Task<bool> show_error(std::string title = "ERR_TITLE", std::string message = "ERR_GENERIC", std::string code = "",
                          bool can_retry = true);

    // The open dialog ("ErrorOverlay"), or null.
    Control* root() const;
    Button* close_button() const { return _close.get(); }
    Button* retry_button() const { return _retry.get(); }
    // Whether title and code are silent now.
    bool is_muted(const std::string& title, const std::string& code) const;

    // Announced by the dialog's buttons (true for Retry); announcing it
    // answers and closes the open dialog.
    Signal<bool> closed;

private:
    static std::string key_of(const std::string& title, const std::string& code) { return title + "|" + code; }
    bool run_is_on() const;
    void mute(const std::string& key);
    void build_dialog(const std::string& title, const std::string& message, const std::string& code, bool can_retry);
    void remove_dialog();
    int64_t now_ms() const;
    Task<void> retry_login();

    Events& _events;
    Toast& _toast;
    const Game* _game;
    ErrorOverlayOptions _options;
    bool _offline_told = false;  // the quiet notice was shown since the last sign-in
    // title|code -> millisecond time until which the key is silent.
    std::unordered_map<std::string, int64_t> _muted;
    WeakRef<Control> _root;
    WeakRef<Button> _close;
    WeakRef<Button> _retry;
};

}  // namespace fw
