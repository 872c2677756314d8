/*
 * Draws the account page from the last fetched account info and runs its buttons' account calls as
 * jobs. render() empties one column and refills it with the view named by _view: main, password
 * reset, sign-out or deletion. A button copies its fields' text and hands run_job a function; one
 * job runs at a time and its outcome is shown as a toast. A failed job leaves the view alone,
 * while a successful one redraws and, unless told to stay, returns to the main view and fetches
 * the info again. A redraw destroys the widgets, so field pointers are good only until the next
 * one.
 */
#include "account/account_screen.hpp"

#include <ctime>
#include <memory>

#include "account/account_api.hpp"
#include "account/account_screens.hpp"
#include "account/support_screen.hpp"
#include "contracts/events.hpp"
#include "cosmetics/cosmetics.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/scroll_container.hpp"
#include "monetize/ads.hpp"
#include "online/online.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {
namespace {

// Gives an empty string for whitespace alone. For " DELETE " the first kept index is 1 and the
// last is 6, so 6 - 1 + 1 = 6 characters remain.
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// Formats in UTC, so the text does not depend on the device's time zone. Seconds are dropped:
// 90060 is one day, one hour and one minute after the epoch and gives "1970-01-02 01:01 UTC", as
// does 90119.
std::string utc_text(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return std::string(buf) + " UTC";
}

// A cloud call's outcome as a job's text.
Task<std::string> as_text(Task<bool> call, std::string failure) {
    const bool ok = co_await call;
    // The call reports only true or false, so one text has to cover whatever went wrong.
    co_return ok ? std::string() : failure;
}

// Reduces the reply object to a job's text, where empty means success. The name is held by value
// because the coroutine can outlive the button press that started it.
Task<std::string> as_name_job(AccountApi& api, std::string name) {
    Var r = co_await api.set_name(name);
    co_return r.has("error") ? r.get("error").as_string() : std::string();
}

// sign_out has no result to report, so this job ends in success whenever it completes.
Task<std::string> sign_out_job(AccountApi& api) {
    co_await api.sign_out();
    co_return std::string();
}

// A wrong confirmation is answered without a server call. As it comes back as a job error, it is
// shown as a toast and the delete view stays open.
Task<std::string> delete_job(AccountApi& api, bool typed) {
    if (!typed) co_return std::string("Type DELETE to confirm");
    std::string error = co_await api.delete_account();
    co_return error;
}

}  // namespace

AccountScreen::AccountScreen(AccountScreenServices& services)
    : UIScreen(services.ui.events, run_screen_services(services.ui), "AccountScreen"), _s(services) {}

void AccountScreen::_setup() {
    title_text = "Account";
    show_currency = false;
    // The opener may name the screen to return to; a missing, empty or non-text value falls back
    // to the settings.
    const Var& back = args.get("back");
    back_to = back.is_string() && !back.as_string().empty() ? back.as_string() : std::string("settings");
}

void AccountScreen::_build() {
    auto scroll = _s.ui.kit.scroll();
    auto col = _s.ui.kit.vbox(8);
    col->set_name("Column");
    col->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // The scroll container owns the column and _col only points to it. Moving the container into
    // the content moves its owning pointer, not the widget, so _col stays valid.
    _col = scroll->add_child(std::move(col));
    content->add_child(std::move(scroll));
    // Drawn once with no info yet, so the page is usable while the fetch is under way; take_info
    // redraws it with the answer.
    render();
    fetch().detach();
}

Task<void> AccountScreen::fetch() {
    Var fetched = co_await _s.api.info();
    take_info(fetched);
}

// Merges a failed fetch into the known info. With {"google": true, "cloud_ts": 50} known, an
// answer holding only "error" for the same user yields all three keys; for another user only the
// error remains. An old "error" is never carried over, so a good answer clears it.
void AccountScreen::take_info(const Var& info) {
    Var next = info.is_dict() ? info : Var::dict();
    const std::string user = _s.ui.online ? _s.ui.online->user_id : std::string();
    // A failed fetch (a reset ended the session, the server went away) keeps
    // what was known of the same account, so its sign-in methods stay shown.
    if (next.has("error") && user == _info_user)
        for (const auto& [key, value] : _info.as_dict())
            if (key != "error" && !next.has(key)) next[key] = value;
    _info = std::move(next);
    // Remembers whose info this is, so that a later failure after an account switch does not show
    // the old account's sign-in methods.
    _info_user = user;
    if (!call_deferred([this] { render(); })) render();
}

// The view changes at once and only the drawing waits, so a render that comes in between already
// shows the new view. A name that render does not know gives the main view.
void AccountScreen::show_view(const std::string& view) {
    _view = view;
    // Usually called from a button of the view being replaced: redraw after
    // its press is over.
    if (!call_deferred([this] { render(); })) render();
}

// Returns false and does nothing while another job runs or when the job is empty, so a second
// press cannot start a second account call.
bool AccountScreen::run_job(Job job, std::string success, bool stay) {
    if (_busy || !job) return false;
    // Set before the job starts: one that finishes without suspending clears the flag straight
    // away, and setting it afterwards would leave the screen busy for good.
    _busy = true;
    _job(_events, WeakRef<AccountScreen>(this), std::move(job), std::move(success), stay).detach();
    return true;
}

Task<void> AccountScreen::_job(Events& events, WeakRef<AccountScreen> self, Job job, std::string success, bool stay) {
    // The job is a parameter held by this coroutine, so what it captured lives until the call has
    // ended.
    const std::string error = co_await job();
    // Sent through the events object rather than the screen, so the outcome is shown even if the
    // screen was closed meanwhile.
    events.toast.emit(error.empty() ? success : error);
    // Looked up only after the await, since the screen may be gone by then.
    AccountScreen* screen = self.get();
    if (!screen) co_return;
    // Cleared on failure too, or the player could not try again.
    screen->_busy = false;
    // A failure redraws nothing, so what was typed stays in the fields for another attempt.
    if (!error.empty()) co_return;
    // Staying still redraws the view, which empties its fields except those refilled from a
    // member.
    screen->show_view(stay ? screen->_view : std::string("main"));
    if (!stay) screen->fetch().detach();
}

void AccountScreen::render() {
    // There is no column until _build has run.
    if (!_col) return;
    // Destroys the old view's widgets, and with them the fields that its buttons' callbacks point
    // to.
    clear(*_col);
    if (_view == "reset")
        _reset_view();
    else if (_view == "signout")
        _signout_view();
    else if (_view == "delete")
        _delete_view();
    else
        _main_view();
}

void AccountScreen::_section(const std::string& title) {
    auto h = _s.ui.kit.label(title, 18, UiTokens::ACCENT);
    h->set_name("Section");
    _col->add_child(std::move(h));
}

// The new field belongs to the row, or to the column when no row is given; the returned pointer is
// for reading it and lasts until the next render. A max of 0 sets no limit: the display name
// passes 20, the password fields 0.
LineEdit* AccountScreen::_field(const std::string& placeholder, bool secret, const std::string& text, int max,
                                Control* row) {
    auto f = std::make_unique<LineEdit>(text, "Field");
    f->set_placeholder_text(placeholder);
    f->set_secret(secret);
    if (max > 0) f->set_max_length(max);
    f->set_custom_minimum_size({180.0, 34.0});
    f->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    f->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    return row ? row->add_child(std::move(f)) : _col->add_child(std::move(f));
}

// Aligns only labels already in the row, so add a label before the last button.
void AccountScreen::_row_button(Control& row, const std::string& text, std::function<void()> cb,
                                const std::string& kind) {
    // The row's labels sit level with its buttons.
    for (size_t i = 0; i < row.get_child_count(); ++i)
        if (auto* l = dynamic_cast<Label*>(row.get_child(i))) l->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    auto b = _s.ui.kit.btn(text, std::move(cb), kind);
    b->set_name(text);
    row.add_child(std::move(b));
}

// One method is enough. Missing keys count as not linked, so until the first fetch has answered
// the result is false and the sign-out view shows its warning.
bool AccountScreen::_has_sign_in() const {
    return !_info.get("email").as_string().empty() || _info.get("google").as_bool(false) ||
           _info.get("apple").as_bool(false);
}

void AccountScreen::_main_view() {
    const UiKit& kit = _s.ui.kit;
    AccountApi& api = _s.api;
    Online* online = _s.ui.online;
    const bool is_online = online && online->is_online();
    // Shows at most the first eight characters; a shorter or empty id is shown as it is.
    const std::string id = online ? online->user_id.substr(0, 8) : std::string();
    auto status = kit.label(fill_texts("Status: %s   ID: %s", {is_online ? "Online" : "Offline", id}), 14,
                            is_online ? UiTokens::SUCCESS : UiTheme::DIM);
    status->set_name("Status");
    // The text already has the id filled in, so it is not to be translated as a whole.
    status->set_auto_translate(false);
    _col->add_child(std::move(status));
    if (_info.has("error"))
        _col->add_child(
            kit.wrap(_info.get("error").as_string() + ". Connect to manage your account.", 14, UiTokens::WARN));

    _section("Profile");
    std::string name = _info.get("display_name").as_string();
    // The gateway's name fills in until a fetch has supplied one.
    if (name.empty() && online) name = online->display_name;
    auto name_row = kit.hbox(8);
    LineEdit* name_field = _field("Display name (3-20)", false, name, 20, name_row.get());
    _row_button(*name_row, "Save", [this, &api, name_field] {
        // The text is copied at the press, because the job may outlast the field. The field caps
        // the length at 20, but a name that is too short is sent, and a refusal comes back as the
        // job's error.
        const std::string n = trimmed(name_field->text());
        run_job([&api, n]() { return as_name_job(api, n); }, "Name updated");
    });
    _col->add_child(std::move(name_row));

    if (_s.cosmetics) {
        auto row = kit.hbox(8);
        row->set_name("AvatarRow");
        row->add_child(_s.cosmetics->avatar_icon("", "", 32));
        auto label = kit.label("Avatar & frame", 16);
        label->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        row->add_child(std::move(label));
        _row_button(
            *row, "Change", [this] { nav("avatars"); }, "secondary");
        _col->add_child(std::move(row));
    }

    _section("Sign-in methods");
    const std::string email = _info.get("email").as_string();
    // The fetched info decides between managing an email login and adding one, so after
    // registering the row changes only once the new info has arrived.
    if (!email.empty()) {
        auto row = kit.hbox(8);
        auto label = kit.label("Email: " + email, 16);
        label->set_auto_translate(false);
        label->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        row->add_child(std::move(label));
        _row_button(
            *row, "Unlink", [this, &api] { run_job([&api]() { return api.unlink("email"); }, "Email unlinked"); },
            "secondary");
        _col->add_child(std::move(row));
        auto pw_row = kit.hbox(8);
        // These pointers stay valid after pw_row is moved into the column, because only the
        // ownership of the row changes hands.
        LineEdit* current = _field("Current password", true, {}, 0, pw_row.get());
        LineEdit* fresh = _field("New password (8+)", true, {}, 0, pw_row.get());
        _row_button(*pw_row, "Change", [this, &api, current, fresh] {
            const std::string a = current->text(), b = fresh->text();
            run_job([&api, a, b]() { return api.change_password(a, b); }, "Password changed");
        });
        _col->add_child(std::move(pw_row));
    } else {
        _col->add_child(kit.wrap("Add an email and password to keep your progress and sign in on other devices.", 14));
        auto reg_row = kit.hbox(8);
        LineEdit* mail = _field("Email", false, {}, 0, reg_row.get());
        LineEdit* pw = _field("Password (8+)", true, {}, 0, reg_row.get());
        _row_button(*reg_row, "Register", [this, &api, mail, pw] {
            const std::string a = mail->text(), b = pw->text();
            run_job([&api, a, b]() { return api.register_email(a, b); }, "Email login added");
        });
        _col->add_child(std::move(reg_row));
    }
    for (const char* provider : {"google", "apple"}) {
        const bool linked = _info.get(provider).as_bool(false);
        const std::string p = provider;
        auto row = kit.hbox(8);
        std::string cap = p;
        // Works because both names in the list start with a lowercase ASCII letter: "google"
        // becomes "Google".
        cap[0] = static_cast<char>(cap[0] - 'a' + 'A');
        auto label = kit.label(fill_texts("%s: %s", {cap, linked ? "linked" : "not linked"}), 16);
        label->set_auto_translate(false);
        label->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        row->add_child(std::move(label));
        if (linked)
            _row_button(
                *row, "Unlink", [this, &api, p] { run_job([&api, p]() { return api.unlink(p); }, "Unlinked"); },
                "secondary");
        else
            _row_button(*row, "Link",
                        [this, &api, p] { run_job([&api, p]() { return api.link_provider(p); }, "Linked"); });
        _col->add_child(std::move(row));
    }

    // The buttons in this section replace the identity on this device, while the ones above add a
    // method to the current account or remove one.
    _section("Sign in to another account");
    auto sign_row = kit.hbox(8);
    LineEdit* other_mail = _field("Email", false, {}, 0, sign_row.get());
    LineEdit* other_pw = _field("Password", true, {}, 0, sign_row.get());
    _row_button(*sign_row, "Sign in", [this, &api, other_mail, other_pw] {
        const std::string a = other_mail->text(), b = other_pw->text();
        run_job([&api, a, b]() { return api.login_email(a, b); }, "Signed in");
    });
    _col->add_child(std::move(sign_row));
    auto alt_row = kit.hbox(8);
    _row_button(
        *alt_row, "Forgot password?",
        [this] {
            // Fills in the known address, or an empty one for an account without email, before the
            // reset view is drawn from it.
            _reset_email = _info.get("email").as_string();
            show_view("reset");
        },
        "ghost");
    for (const char* provider : {"google", "apple"}) {
        const std::string p = provider;
        _row_button(
            *alt_row, p == "google" ? "Google" : "Apple",
            [this, &api, p] { run_job([&api, p]() { return api.login_provider(p); }, "Signed in"); }, "secondary");
    }
    _col->add_child(std::move(alt_row));

    _section("Cloud save");
    // A missing time reads as 0, and anything not above 0 is shown as "never".
    const int64_t ts = _info.get("cloud_ts").as_int(0);
    auto last =
        kit.label(fill_texts("Last backup: %s", {ts > 0 ? utc_text(ts) : std::string("never")}), 14, UiTheme::DIM);
    last->set_auto_translate(false);
    _col->add_child(std::move(last));
    auto cloud_row = kit.hbox(8);
    _row_button(*cloud_row, "Back up now", [this, online] {
        // Without a gateway the press does nothing, and no job is started.
        if (!online) return;
        run_job([online]() { return as_text(online->cloud_push(), "Backup failed"); }, "Saved to cloud");
    });
    _row_button(
        *cloud_row, "Restore from cloud",
        [this, online] {
            if (!online) return;
            run_job([online]() { return as_text(online->cloud_pull(), "No cloud save found"); }, "Cloud save restored");
        },
        "secondary");
    _col->add_child(std::move(cloud_row));

    _section("Privacy & help");
    auto help_row = kit.hbox(8);
    _row_button(
        *help_row, "Ad consent",
        [this] {
            if (_s.ui.ads) _s.ui.ads->manage_consent();
        },
        "secondary");
    for (const char* page : {"/privacy.html", "/terms.html"}) {
        // Each button keeps its own copy of the path, as the callback runs long after the loop.
        const std::string path = page;
        _row_button(
            *help_row, path == "/privacy.html" ? "Privacy policy" : "Terms",
            [this, path] {
                const std::string site = _s.api.site();
                // An empty site gives an empty address, so a bare "/privacy.html" is never handed
                // to the opener.
                const std::string url = site.empty() ? std::string() : site + path;
                // The tests run left to right, so the opener is called only when there is an
                // address and a function to call. On failure the toast shows the address itself,
                // which the player can still open by hand.
                if (url.empty() || !_s.ui.open_url || !_s.ui.open_url(url)) {
                    log_warning(format("Account: could not open \"%s\"", url.c_str()));
                    toast(url.empty() ? std::string("You are offline") : url);
                }
            },
            "ghost");
    }
    _row_button(
        *help_row, "Help & Support",
        [this] {
            nav("support", Var::dict({{"back", "settings"}, {"scene", SupportScreen::SCENE_PATH}}));
        },
        "ghost");
    _col->add_child(std::move(help_row));

    _section("Danger zone");
    // Both buttons only open a confirming view; nothing is signed out or deleted from here.
    auto danger_row = kit.hbox(8);
    _row_button(
        *danger_row, "Sign out", [this] { show_view("signout"); }, "secondary");
    _row_button(
        *danger_row, "Delete account", [this] { show_view("delete"); }, "danger");
    _col->add_child(std::move(danger_row));
}

// Two steps share this view. Sending the code runs with stay set, so the view remains for typing
// the code in, whereas a completed reset goes back to the main view, where the player signs in
// with the new password.
void AccountScreen::_reset_view() {
    const UiKit& kit = _s.ui.kit;
    AccountApi& api = _s.api;
    _section("Reset password");
    _col->add_child(kit.wrap("Enter your account email. We'll send a one-time code (valid 30 minutes).", 14));
    auto send_row = kit.hbox(8);
    LineEdit* mail = _field("Email", false, _reset_email, 0, send_row.get());
    // Each edit is kept in _reset_email, from which the field is refilled, so a redraw after "Send
    // code" or a late fetch does not lose the address.
    mail->text_changed.connect(this, [this](const std::string& t) { _reset_email = t; });
    _row_button(*send_row, "Send code", [this, &api, mail] {
        const std::string a = mail->text();
        _reset_email = a;
        run_job([&api, a]() { return api.reset_request(a); }, "If that email has an account, check your inbox", true);
    });
    _col->add_child(std::move(send_row));
    auto code_row = kit.hbox(8);
    LineEdit* code = _field("Code from email", false, {}, 16, code_row.get());
    LineEdit* pw = _field("New password (8+)", true, {}, 0, code_row.get());
    _col->add_child(std::move(code_row));
    auto row = kit.hbox(8);
    _row_button(*row, "Reset password", [this, &api, mail, code, pw] {
        // All three texts are read at the press, so the address used is the one now in the field,
        // even if it was edited after the code was sent.
        const std::string a = mail->text(), b = code->text(), c = pw->text();
        run_job([&api, a, b, c]() { return api.reset_confirm(a, b, c); }, "Password reset - sign in with it now");
    });
    _row_button(
        *row, "Cancel", [this] { show_view("main"); }, "ghost");
    _col->add_child(std::move(row));
}

void AccountScreen::_signout_view() {
    const UiKit& kit = _s.ui.kit;
    AccountApi& api = _s.api;
    _section("Sign out");
    // Changes only the wording: an account without a sign-in method is warned but can still sign
    // out.
    if (_has_sign_in())
        _col->add_child(
            kit.wrap("Your progress is backed up to the cloud, then this device starts a fresh guest profile.", 14));
    else
        _col->add_child(
            kit.wrap("This account has no email, Google or Apple login. If you sign out you will NOT be "
                     "able to get this progress back.",
                     14, UiTokens::WARN));
    auto row = kit.hbox(8);
    _row_button(
        *row, "Sign out", [this, &api] { run_job([&api]() { return sign_out_job(api); }, "Signed out"); }, "danger");
    _row_button(
        *row, "Cancel", [this] { show_view("main"); }, "ghost");
    _col->add_child(std::move(row));
}

void AccountScreen::_delete_view() {
    const UiKit& kit = _s.ui.kit;
    AccountApi& api = _s.api;
    _section("Delete account");
    _col->add_child(
        kit.wrap("This permanently deletes your account, cloud save, leaderboard entries, friends, clan "
                 "membership and support tickets from our servers, and resets this device.",
                 14, UiTokens::WARN));
    _col->add_child(kit.wrap("This cannot be undone.", 14, UiTokens::WARN));
    auto row = kit.hbox(8);
    // The limit of 16 leaves room for stray spaces around the six letters, which are trimmed
    // before the comparison.
    LineEdit* confirm = _field("Type DELETE to confirm", false, {}, 16, row.get());
    _row_button(
        *row, "Delete forever",
        [this, &api, confirm] {
            // Compared at the press and passed on as a bool, so the job does not need the field. "
            // DELETE " passes, "delete" does not.
            const bool typed = trimmed(confirm->text()) == "DELETE";
            run_job([&api, typed]() { return delete_job(api, typed); }, "Account deleted");
        },
        "danger");
    _row_button(
        *row, "Cancel", [this] { show_view("main"); }, "ghost");
    _col->add_child(std::move(row));
}

}  // namespace fw
