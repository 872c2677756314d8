#pragma once
// Mailbox: the player's mail on the game server. Lists it, claims its
// attachments, marks it read and deletes it through the gateway's ordinary
// remote calls (loading panel, Retry on failure), grants what was claimed
// into the profile exactly once ("mail_claimed": mail id -> time granted)
// and keeps the unread count for the inbox button's badge.
//
// Attachments come from the server and are checked here as well: only a
// positive whole amount up to AMOUNT_MAX of a known kind (with an id that is
// a plain name where the kind needs one) is granted; anything else is
// skipped with a warning, never paid as it came.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Events;
class Online;
class Save;

class Mailbox : public Object {
public:
    static constexpr const char* SCREEN = "mailbox";
    static constexpr const char* CLAIMED_KEY = "mail_claimed";
    static constexpr int64_t AMOUNT_MAX = 1'000'000;

    struct Hooks {
        // The progression rules' reward grant.
        std::function<void(const Var& reward)> grant;
        // Adds to a live event's currency.
        std::function<void(const std::string& event_id, int64_t amount)> add_event_currency;
        // "+" and the reward's display text, as a toast.
        std::function<std::string(const Var& reward)> reward_text;
        // Unix seconds; the system clock when empty.
        std::function<int64_t()> clock;
    };

    Mailbox(Events& events, Online& online, Save& save, Hooks hooks);
    ~Mailbox() override;
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // Refreshes after every successful sign-in.
    void start();

    void open(const std::string& back = "title");
    Task<Var> refresh();
    Task<bool> claim(std::string id);
    Task<int> claim_all();
    void mark_read(const std::string& id);
    Task<bool> delete_mail(std::string id);

    // A "mail_list" result: true when it was taken.
    bool accept_list(const Var& result);
    // Grants a mail's attachments once into the profile; the number paid.
    int grant(const std::string& mail_id, const Var& attachments);
    // The attachment as it may be paid, or none.
    static std::optional<Var> checked_reward(const Var& attachment);
    // "%dd" above a day left, else "%dh", at least 1h.
    static std::string time_left_text(int64_t seconds_left);

    const Var& mails() const { return _mails; }
    int64_t unread() const { return _unread; }
    int64_t now() const;

    Signal<int64_t> unread_changed;
    Signal<> mails_changed;

private:
    Events& _events;
    Online& _online;
    Save& _save;
    Hooks _hooks;
    Var _mails = Var::array();
    int64_t _unread = 0;
};

}  // namespace fw
