#pragma once
// AccountScreen (screen "account"): the player's account in four views.
// "main": status, display name, avatar, sign-in methods, signing in to
// another account, cloud save, privacy and help, sign-out and deletion;
// "reset": the password reset by a mailed code; "signout" and "delete":
// their confirmations.
//
// Every button that calls the server runs as a job: one at a time (taps
// meanwhile are ignored), ending in a toast with its success or error text.
// A job outlives the screen: leaving while it runs still shows its toast.
// On success the view returns to "main" and the account is fetched anew,
// except after "Send code", which stays in the reset view.

#include <functional>
#include <string>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class LineEdit;
class VBoxContainer;
struct AccountScreenServices;

class AccountScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "src/account/account_screen";
    static constexpr const char* SCREEN = "account";

    explicit AccountScreen(AccountScreenServices& services);

    const std::string& view() const { return _view; }
    void show_view(const std::string& view);
    const Var& info() const { return _info; }
    bool busy() const { return _busy; }
    VBoxContainer* column() const { return _col; }
    // Redraws the current view.
    void render();
    // Fetches the account information and redraws.
    Task<void> fetch();
    // Takes an "account_info" result as fetched, and redraws.
    void take_info(const Var& info);

    // Starts `job` unless one runs; its toast is `success` or the error.
    using Job = std::function<Task<std::string>()>;
    bool run_job(Job job, std::string success, bool stay = false);

protected:
    void _setup() override;
    void _build() override;

private:
    static Task<void> _job(Events& events, WeakRef<AccountScreen> self, Job job, std::string success, bool stay);
    void _main_view();
    void _reset_view();
    void _signout_view();
    void _delete_view();
    void _section(const std::string& title);
    // A text field in `row` (the column when none).
    LineEdit* _field(const std::string& placeholder, bool secret, const std::string& text = {}, int max = 0,
                     Control* row = nullptr);
    void _row_button(Control& row, const std::string& text, std::function<void()> cb,
                     const std::string& kind = "primary");
    bool _has_sign_in() const;

    AccountScreenServices& _s;
    std::string _view = "main";
    Var _info = Var::dict();
    std::string _info_user;  // whose account _info describes
    bool _busy = false;
    VBoxContainer* _col = nullptr;
    // The reset view's address, kept across "Send code".
    std::string _reset_email;
};

}  // namespace fw
