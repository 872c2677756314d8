#pragma once
// AccountApi: the player's account on the game server, over the gateway's
// backend client and session. It makes the account calls, adds sign-in
// methods to the current account and switches the identity of this device:
// signing in to another account re-binds the device to it and pulls its
// cloud save; signing out or deleting the account wipes the local profile
// and starts a fresh guest account.
//
// It shows no loading panel and no error dialog: every failure comes back as
// a text the caller shows ("error" of an object, or the text itself; the
// empty text is success).
//
// Before each identity switch the records still queued for the old account
// go out under its session when online (else they are dropped) and
// `identity_switched` is announced, on which the services holding the old
// account's lists (mail, blocks, the stall) empty them. The device file is
// written atomically before the gateway takes a new account; when that fails
// the switch is refused and the new account's link to the new device id is
// taken back, so a later renewal can never reach the old guest account.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"
#include "online/account_info.hpp"
#include "online/backend_client.hpp"

namespace fw {

class Events;
class Online;
class Save;

class AccountApi : public Object, public AccountInfo {
public:
    static constexpr const char* OFFLINE_TEXT = "You are offline";
    static constexpr const char* REQUEST_FAILED = "Request failed";
    static constexpr const char* DEVICE_FILE_TEXT = "Could not save the sign-in on this device";

    // Yields the provider's identity token ("" on failure).
    using TokenSource = std::function<Task<std::string>()>;

    struct Options {
        // The folder of the device file ("online_device.txt").
        std::filesystem::path user_dir;
        // The device record's fields.
        std::string device = "desktop";
        std::string os = "Linux";
        std::string app_version;  // "dev" when empty
        std::string engine;
        std::string locale = "en";
        // The account site; the game server's web address when empty.
        std::string site;
        // Unix seconds; the system clock when empty.
        std::function<int64_t()> clock;
    };

    AccountApi(Events& events, Online& online, Save& save, Options options);
    ~AccountApi() override;
    AccountApi(const AccountApi&) = delete;
    AccountApi& operator=(const AccountApi&) = delete;

    // Provider name ("google", "apple") -> token source. The game registers
    // none; a platform layer that can sign in to a provider does.
    std::map<std::string, TokenSource, std::less<>> token_providers;

    // --- Calls --------------------------------------------------------------
    Task<Var> call_rpc(std::string id, Var payload) override;
    Task<Var> info() override;
    Task<Var> set_name(std::string name) override;
    Task<std::string> register_email(std::string email, std::string password);
    Task<std::string> login_email(std::string email, std::string password);
    Task<std::string> link_provider(std::string provider);
    Task<std::string> login_provider(std::string provider);
    Task<std::string> unlink(std::string provider);
    Task<std::string> change_password(std::string old_password, std::string new_password);
    Task<std::string> reset_request(std::string email);
    Task<std::string> reset_confirm(std::string email, std::string code, std::string password);
    // Never fails: a failed cloud push does not stop the wipe.
    Task<void> sign_out();
    Task<std::string> delete_account();
    Var device_info() const;
    Task<Var> create_ticket(Var fields);
    // The player's tickets; an empty list on any failure.
    Task<Var> list_tickets();

    // The account site's base address ("/privacy.html" and "/terms.html").
    std::string site() const;
    // 24 lowercase hex digits of 12 random bytes, "-", the Unix seconds.
    static std::string new_device_id(int64_t now_s);
    // The exception text with its first character upper-cased.
    static std::string error_text(const std::string& message);

    Signal<> identity_switched;
    // A service's own step before every switch (its queue sent as the old
    // account, or dropped), awaited in the order added.
    void before_switch(std::function<Task<void>()> step) { _before_switch_steps.push_back(std::move(step)); }

private:
    Task<std::string> _adopt(BackendSession session);
    Task<void> _before_switch();
    std::vector<std::function<Task<void>()>> _before_switch_steps;
    Task<void> _reset_local();
    std::string _provider_missing(const std::string& provider) const;
    void _take_session(const Var& result);
    int64_t _now() const;
    std::filesystem::path _device_file() const;

    Events& _events;
    Online& _online;
    Save& _save;
    Options _options;
};

}  // namespace fw
