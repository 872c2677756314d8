/*
 * Shows one error dialog at a time and hands the player's answer back to the coroutine that asked.
 * show_error builds the dialog and suspends on the closed signal; a button only emits that signal,
 * and the resumed coroutine removes the dialog, mutes the key on Close and returns the answer.
 * Failed sign-ins arrive through auth_done and take the same path by way of retry_login, unless
 * they count as unasked. Whether a dialog is open is read from a weak reference to it, not from a
 * flag.
 */
#include "ui/error_overlay.hpp"

#include <chrono>
#include <utility>
#include <vector>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/ui/button.hpp"
#include "ui/confirm_dialog.hpp"
#include "ui/toast.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

namespace {

// START is fixed by the first call, which therefore returns about 0; the mute deadlines need only
// differences between readings.
int64_t steady_ms() {
    static const auto START = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - START).count();
}

constexpr int64_t MUTE_MS = static_cast<int64_t>(ErrorOverlay::MUTE * 1000.0);

}  // namespace

ErrorOverlay::ErrorOverlay(Events& events, Toast& toast, const Game* game, ErrorOverlayOptions options)
    : CanvasLayer(LAYER, "ErrorLayer"), _events(events), _toast(toast), _game(game), _options(std::move(options)) {
    set_process_mode(ProcessMode::ALWAYS);
    _events.auth_done.connect(this, [this](bool ok, const std::string&) {
        if (ok) {
            _offline_told = false;
            return;
        }
        if (_options.login_unasked && _options.login_unasked()) {
            // Background calls sign in again and again while the server is
            // away: the player hears about it once until a sign-in works.
            if (!_offline_told) _toast.show(QUIET_LOGIN_TEXT, QUIET_LOGIN_KIND);
            _offline_told = true;
            return;
        }
        // The handler is no coroutine and cannot wait for the player, so the task is detached to
        // finish by itself.
        retry_login().detach();
    });
}

ErrorOverlay::~ErrorOverlay() = default;

int64_t ErrorOverlay::now_ms() const {
    return _options.msec_clock ? _options.msec_clock() : steady_ms();
}

// A dialog queued for deletion still exists for a while but counts as closed, so a new one may
// open right after remove_dialog.
Control* ErrorOverlay::root() const {
    Control* r = _root.get();
    return r && !r->is_queued_for_deletion() ? r : nullptr;
}

bool ErrorOverlay::is_open() const {
    return root() != nullptr;
}

// Lapsed entries stay in the map and are judged by their deadline: a key muted at 10000 ms is
// silent up to 309999 and speaks again at 310000.
bool ErrorOverlay::is_muted(const std::string& title, const std::string& code) const {
    auto it = _muted.find(key_of(title, code));
    return it != _muted.end() && it->second > now_ms();
}

void ErrorOverlay::mute(const std::string& key) {
    _muted[key] = now_ms() + MUTE_MS;
}

bool ErrorOverlay::run_is_on() const {
    if (!_game) return false;
    Game::State s = _game->state();
    return s == Game::State::RUN || s == Game::State::PAUSED || s == Game::State::LEVELUP;
}

Task<bool> ErrorOverlay::show_error(std::string title, std::string message, std::string code, bool can_retry) {
    const std::string key = key_of(title, code);
    if (is_open() || is_muted(title, code)) co_return false;
    if (run_is_on()) {
        // Play is never interrupted: the player reads it in passing.
        mute(key);
        _toast.show(message, "error");
        co_return false;
    }
    build_dialog(title, message, code, can_retry);
    bool retry = co_await wait_signal(closed);
    if (is_open()) remove_dialog();
    if (!retry) mute(key);
    co_return retry;
}

void ErrorOverlay::build_dialog(const std::string& title, const std::string& message, const std::string& code,
                                bool can_retry) {
    const DialogEnv& env = _options.env;
    const UiKit& kit = *env.kit;
    auto body = kit.vbox(UiTokens::SPACE_2);
    body->set_name("Body");
    body->add_child(kit.wrap(env.tr(message), UiTokens::TYPE_BODY, UiTokens::INK));
    if (!code.empty()) {
        auto badge = kit.badge(env.tr("ERR_CODE") + " " + code, UiTokens::DANGER);
        badge->set_name("Code");
        body->add_child(std::move(badge));
    }

    WeakRef<ErrorOverlay> self(this);
    // Holds the overlay weakly, so an answer given after it is gone does nothing.
    auto answer = [self](bool retry) {
        if (ErrorOverlay* o = self.get()) o->closed.emit(retry);
    };
    std::vector<std::unique_ptr<Button>> buttons;
    buttons.push_back(dialog_button(
        env, "UI_CLOSE", [answer] { answer(false); }, "ghost", "Close"));
    // This pointer stays good when the vector is handed to the modal: moving a unique_ptr does not
    // move the button.
    Button* close = buttons.back().get();
    Button* retry = nullptr;
    if (can_retry) {
        buttons.push_back(dialog_button(
            env, "UI_RETRY", [answer] { answer(true); }, "primary", "Retry"));
        retry = buttons.back().get();
    }
    Control* dialog = kit.modal(*this, env.tr(title), std::move(body), std::move(buttons));
    dialog->set_name("ErrorOverlay");
    env.dress(*dialog);
    ConfirmDialog::bind_cancel(*dialog, *close);
    _close = WeakRef<Button>(close);
    _retry = WeakRef<Button>(retry);
    _root = WeakRef<Control>(dialog);

    // The last button takes the focus once the frame's layout is done.
    WeakRef<Button> last(retry ? retry : close);
    auto focus = [last] {
        if (Button* b = last.get()) b->grab_focus();
    };
    if (!call_deferred(focus)) focus();
}

// queue_free deletes the dialog only later, so hide takes it off the screen at once.
void ErrorOverlay::remove_dialog() {
    if (Control* r = root()) {
        r->hide();
        r->queue_free();
    }
}

// show_error also answers false when a dialog is open, the key is muted or a run is on, and then
// no sign-in is tried.
Task<void> ErrorOverlay::retry_login() {
    bool retry = co_await show_error("ERR_LOGIN_TITLE", "ERR_LOGIN_MSG", "AUTH");
    if (!retry || !_options.login) co_return;
    // A failed retry announces auth_done(false) again, which asks again.
    bool ok = co_await _options.login();
    if (ok) _toast.show("UI_RETRY_OK", "success");
}

}  // namespace fw
