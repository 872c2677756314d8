// Account management (renames, passwords, resets, deletion) and support
// tickets.

#include <sstream>

#include "auth/crypto.hpp"
#include "store/store.hpp"

namespace fw::server {
namespace {

// The span that both hourly limits look back over: reset codes per address and support tickets per
// player.
constexpr int64_t HOUR_MS = int64_t{3600} * 1000;

// The first `n` code points of valid UTF-8 text.
std::string first_code_points(const std::string& s, size_t n) {
    // Each round steps over one lead byte and the continuation bytes (10xxxxxx) behind it, so the
    // cut never falls inside a character. With n = 2, "aéb" gives "aé", which is three bytes; n =
    // 0 gives an empty string.
    size_t i = 0;
    for (size_t seen = 0; i < s.size() && seen < n; ++seen) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return s.substr(0, i);
}

// The send times of the last hour, from their stored text.
std::vector<int64_t> recent_sends(const std::string& text, int64_t since_ms) {
    // Keeps the stored order, oldest first, so the caller can take back() as the latest send. A
    // time equal to since_ms is dropped, and empty text gives an empty list.
    std::vector<int64_t> out;
    std::istringstream in(text);
    int64_t t = 0;
    while (in >> t)
        if (t > since_ms) out.push_back(t);
    return out;
}

// Reads by position, so the numbers must follow the column order of TICKET_COLUMNS.
SupportTicket ticket_from(const Rows& r, size_t i) {
    SupportTicket t;
    t.id = r.text(i, 0);
    t.user_id = r.text(i, 1);
    t.category = r.text(i, 2);
    t.subject = r.text(i, 3);
    t.message = r.text(i, 4);
    t.email = r.text(i, 5);
    t.device = r.text(i, 6);
    t.status = r.text(i, 7);
    t.reply = r.text(i, 8);
    t.created = r.integer(i, 9);
    t.updated = r.integer(i, 10);
    return t;
}

// Callers append their own WHERE, ORDER BY and LIMIT. A column added in the middle shifts the
// positions in ticket_from().
const char* TICKET_COLUMNS =
    "SELECT id, user_id, category, subject, message, email, device, status, reply, created, updated"
    " FROM support_tickets";

}  // namespace

// Returns the name really stored, which may differ from the wanted one. The whole transaction is
// run again when the unique key rejects the name, up to six tries in all; then, or on another
// database error, the exception reaches the caller.
std::string Store::set_username(const std::string& user_id, const std::string& wanted, size_t max_chars) {
    for (int attempt = 0;; ++attempt) {
        try {
            return _pool.transaction([&](Conn& c) {
                auto taken = [&](const std::string& name) {
                    Rows r = c.exec("SELECT id FROM accounts WHERE username_key = $1", {fold_case(name)});
                    // The account's own name does not count as taken, so a player can change only
                    // its letter case.
                    return !r.empty() && r.text(0, 0) != user_id;
                };
                std::string name = wanted;
                // Counts up until a name is free, shortening the wanted name to make room for the
                // number. With max_chars 5, a taken "Rook" becomes "Rook1", and at 10 it becomes
                // "Roo10". The min() keeps the unsigned subtraction from wrapping when the number
                // is longer than the limit.
                for (int64_t n = 1; taken(name); ++n) {
                    const std::string suffix = std::to_string(n);
                    name = first_code_points(wanted, max_chars - std::min(max_chars, suffix.size())) + suffix;
                }
                c.exec("UPDATE accounts SET username = $2, username_key = $3 WHERE id = $1",
                       {user_id, name, fold_case(name)});
                // Board records hold their own copy of the name, so it changes in the same
                // transaction as the account.
                c.exec("UPDATE board_records SET username = $2 WHERE owner = $1", {user_id, name});
                return name;
            });
        } catch (const DbError& e) {
            // Another account took the same name in between: count on.
            if (e.kind() != DbError::Kind::Unique || attempt >= 5) throw;
        }
    }
}

// An empty string stands for an unknown account as well as for one without a password.
std::string Store::password_hash(const std::string& user_id) {
    auto conn = _pool.lease();
    Rows r = conn->exec("SELECT COALESCE(password_hash, '') FROM accounts WHERE id = $1", {user_id});
    return r.empty() ? std::string() : r.text(0, 0);
}

void Store::set_password(const std::string& user_id, const std::string& hash) {
    _pool.transaction([&](Conn& c) {
        // Hash and generation change in one statement, so neither is stored without the other.
        c.exec("UPDATE accounts SET password_hash = $2, generation = generation + 1 WHERE id = $1", {user_id, hash});
    });
}

bool Store::has_provider(const std::string& user_id, const std::string& provider) {
    auto conn = _pool.lease();
    return !conn->exec("SELECT 1 FROM provider_links WHERE account_id = $1 AND provider = $2", {user_id, provider})
                .empty();
}

bool Store::unlink_provider(const std::string& user_id, const std::string& provider) {
    return _pool.transaction([&](Conn& c) {
        // Adds up the ways to sign in: each device, each provider link and a set email. One device
        // and one link make 2, so the link may go; a lone link makes 1 and is refused.
        Rows r = c.exec(
            "SELECT (SELECT COUNT(*) FROM devices WHERE account_id = $1)"
            " + (SELECT COUNT(*) FROM provider_links WHERE account_id = $1)"
            " + (SELECT COUNT(*) FROM accounts WHERE id = $1 AND email IS NOT NULL)",
            {user_id});
        if (r.integer(0, 0) < 2) return false;
        // Also false when the account has no link to this provider.
        return c.exec("DELETE FROM provider_links WHERE account_id = $1 AND provider = $2", {user_id, provider})
                   .affected > 0;
    });
}

// The time of the last stored profile save, or 0 when there is none.
int64_t Store::cloud_save_time(const std::string& user_id) {
    auto conn = _pool.lease();
    Rows r = conn->exec(
        "SELECT updated FROM objects WHERE collection = 'save' AND object_key = 'profile' AND owner = $1", {user_id});
    return r.empty() ? 0 : r.integer(0, 0);
}

// Stores a new code for the address, or returns false and changes nothing when the last send is
// too recent or the hour's limit is reached. With a gap of 60000 and a limit of 5, a send 30
// seconds after the last is refused, and so is a sixth within the hour.
bool Store::put_reset_code(const std::string& email, const std::string& account_id, const std::string& code_hash,
                           int64_t expires_ms, int64_t min_gap_ms, int64_t max_per_hour) {
    return _pool.transaction([&](Conn& c) {
        const int64_t now = _now();
        const std::string key = fold_case(email);
        Rows r = c.exec("SELECT sent FROM reset_codes WHERE email = $1", {key});
        // Sends older than an hour fall away here, which keeps the stored list short. It also
        // means that a min_gap_ms above one hour has no effect beyond that hour.
        std::vector<int64_t> sent = r.empty() ? std::vector<int64_t>{} : recent_sends(r.text(0, 0), now - HOUR_MS);
        if (!sent.empty() && (now - sent.back() < min_gap_ms || static_cast<int64_t>(sent.size()) >= max_per_hour))
            return false;
        sent.push_back(now);
        std::string text;
        // Written with single spaces between the times, the form recent_sends() reads back.
        for (int64_t t : sent) text += (text.empty() ? "" : " ") + std::to_string(t);
        // Replacing the row leaves one code per address: the old code stops working and the tries
        // start again at 0.
        c.exec("DELETE FROM reset_codes WHERE email = $1", {key});
        c.exec(
            "INSERT INTO reset_codes (email, account_id, code_hash, expires, tries, sent)"
            " VALUES ($1, $2, $3, $4, 0, $5)",
            {key, account_id, code_hash, expires_ms, text});
        return true;
    });
}

std::optional<ResetCode> Store::reset_code(const std::string& email) {
    auto conn = _pool.lease();
    Rows r = conn->exec("SELECT account_id, code_hash, expires, tries FROM reset_codes WHERE email = $1",
                        {fold_case(email)});
    // An empty hash marks a code that is used up or void, while its row stays for the send times.
    // Expiry is not checked here but returned for the caller to judge.
    if (r.empty() || r.text(0, 1).empty()) return std::nullopt;
    return ResetCode{r.text(0, 0), r.text(0, 1), r.integer(0, 2), r.integer(0, 3)};
}

void Store::reset_code_failed(const std::string& email, int64_t max_tries) {
    _pool.transaction([&](Conn& c) {
        // A void code keeps its row, so its send times still count.
        c.exec(
            "UPDATE reset_codes SET tries = tries + 1,"
            " code_hash = CASE WHEN tries + 1 >= $2 THEN '' ELSE code_hash END WHERE email = $1",
            {fold_case(email), max_tries});
    });
}

// Swaps the password for a matching code that is not void. It does not look at the expiry, which
// reset_code() returns, so a caller must check that first.
bool Store::reset_password(const std::string& email, const std::string& code_hash, const std::string& hash) {
    return _pool.transaction([&](Conn& c) {
        const std::string key = fold_case(email);
        Rows r = c.exec("SELECT account_id FROM reset_codes WHERE email = $1 AND code_hash = $2 AND code_hash <> ''",
                        {key, code_hash});
        if (r.empty()) return false;
        const std::string account = r.text(0, 0);
        // The address must still be the account's: an unlinked one resets nothing.
        if (c.exec("UPDATE accounts SET password_hash = $2, generation = generation + 1 WHERE id = $1 AND email = $3",
                   {account, hash, key})
                .affected != 1)
            return false;
        // Blanking the hash makes the code work once, and the kept row still counts towards the
        // send limits.
        c.exec("UPDATE reset_codes SET code_hash = '' WHERE email = $1", {key});
        return true;
    });
}

// Removes the account and its rows in one transaction; false when there is no such account. Clans
// are settled first, because the memberships deleted later show which ones are concerned.
bool Store::delete_account(const std::string& user_id) {
    return _pool.transaction([&](Conn& c) {
        if (c.exec("SELECT 1 FROM accounts WHERE id = $1", {user_id}).empty()) return false;
        // Clans it led pass to the longest-standing member; empty ones go.
        Rows led = c.exec("SELECT group_id FROM group_members WHERE user_id = $1 AND state = 0", {user_id});
        for (size_t i = 0; i < led.size(); ++i) {
            const std::string g = led.text(i, 0);
            // A clan that has another member in state 0 keeps that leader and needs no successor.
            if (c.exec("SELECT 1 FROM group_members WHERE group_id = $1 AND state = 0 AND user_id <> $2", {g, user_id})
                    .empty()) {
                // The lowest state comes first, then the one unchanged for longest, with the user
                // id to break a tie. Rows in state 3 or above cannot take over.
                Rows next = c.exec(
                    "SELECT user_id FROM group_members WHERE group_id = $1 AND user_id <> $2 AND state < 3"
                    " ORDER BY state, updated, user_id LIMIT 1",
                    {g, user_id});
                if (!next.empty())
                    c.exec("UPDATE group_members SET state = 0 WHERE group_id = $1 AND user_id = $2",
                           {g, next.text(0, 0)});
            }
        }
        // Read before the delete below, as afterwards nothing would tell which clans to check for
        // being empty.
        Rows groups = c.exec("SELECT group_id FROM group_members WHERE user_id = $1", {user_id});
        c.exec("DELETE FROM group_members WHERE user_id = $1", {user_id});
        // A clan left with no row below state 3 is removed, together with its remaining rows of
        // state 3 or above.
        for (size_t i = 0; i < groups.size(); ++i)
            if (c.exec("SELECT 1 FROM group_members WHERE group_id = $1 AND state < 3", {groups.text(i, 0)}).empty()) {
                c.exec("DELETE FROM group_members WHERE group_id = $1", {groups.text(i, 0)});
                c.exec("DELETE FROM groups_ WHERE id = $1", {groups.text(i, 0)});
            }
        // Both directions go, so no other player keeps an entry that points at the deleted
        // account.
        c.exec("DELETE FROM friends WHERE user_id = $1 OR friend_id = $1", {user_id});
        c.exec("DELETE FROM blocks WHERE user_id = $1 OR blocked_id = $1", {user_id});
        c.exec("DELETE FROM board_records WHERE owner = $1", {user_id});
        c.exec("DELETE FROM objects WHERE owner = $1", {user_id});
        c.exec("DELETE FROM mail_state WHERE user_id = $1", {user_id});
        c.exec("DELETE FROM mail_messages WHERE user_id = $1", {user_id});
        c.exec("DELETE FROM support_tickets WHERE user_id = $1", {user_id});
        c.exec("DELETE FROM reset_codes WHERE account_id = $1", {user_id});
        c.exec("DELETE FROM daily_tickets WHERE user_id = $1", {user_id});
        // Tables without a key to the account (the rest go with it).
        c.exec("DELETE FROM run_reports WHERE user_id = $1", {user_id});
        c.exec("DELETE FROM channel_messages WHERE sender = $1", {user_id});
        c.exec("DELETE FROM shop_refreshes WHERE user_id = $1", {user_id});
        c.exec("DELETE FROM shop_buys WHERE user_id = $1", {user_id});
        c.exec("DELETE FROM shop_personal WHERE user_id = $1", {user_id});
        c.exec("DELETE FROM ftue_steps WHERE user_id = $1", {user_id});
        c.exec("DELETE FROM provider_links WHERE account_id = $1", {user_id});
        c.exec("DELETE FROM devices WHERE account_id = $1", {user_id});
        // The account row goes last, after the rows that name it.
        c.exec("DELETE FROM accounts WHERE id = $1", {user_id});
        return true;
    });
}

std::string Store::add_ticket(const SupportTicket& t, int64_t max_per_hour) {
    // Stays empty when the hourly limit stops the insert, so an empty result tells the caller that
    // the ticket was refused. With max_per_hour 3, a fourth ticket within the hour finds a count
    // of 3 and is not stored.
    std::string id;
    _pool.transaction([&](Conn& c) {
        const int64_t now = _now();
        if (c.exec("SELECT COUNT(*) FROM support_tickets WHERE user_id = $1 AND created > $2",
                   {t.user_id, now - HOUR_MS})
                .integer(0, 0) >= max_per_hour)
            return false;
        // Short enough to read out to the team, unique enough to find.
        id = random_hex(4);
        // A new ticket starts open with an empty reply, and $8 gives created and updated the same
        // time.
        c.exec(
            "INSERT INTO support_tickets (id, user_id, category, subject, message, email, device, status, reply,"
            " created, updated) VALUES ($1, $2, $3, $4, $5, $6, $7, 'open', '', $8, $8)",
            {id, t.user_id, t.category, t.subject, t.message, t.email, t.device, now});
        return true;
    });
    return id;
}

// Newest first; the id settles equal times, so the order stays the same between calls.
std::vector<SupportTicket> Store::tickets_of(const std::string& user_id, int64_t limit) {
    auto conn = _pool.lease();
    Rows r = conn->exec(std::string(TICKET_COLUMNS) + " WHERE user_id = $1 ORDER BY created DESC, id LIMIT $2",
                        {user_id, limit});
    std::vector<SupportTicket> out;
    for (size_t i = 0; i < r.size(); ++i) out.push_back(ticket_from(r, i));
    return out;
}

// Without `all`, closed tickets are left out, while answered ones still show.
std::vector<SupportTicket> Store::tickets(bool all, int64_t limit) {
    auto conn = _pool.lease();
    Rows r =
        all ? conn->exec(std::string(TICKET_COLUMNS) + " ORDER BY created DESC, id LIMIT $1", {limit})
            : conn->exec(std::string(TICKET_COLUMNS) + " WHERE status <> 'closed' ORDER BY created DESC, id LIMIT $1",
                         {limit});
    std::vector<SupportTicket> out;
    for (size_t i = 0; i < r.size(); ++i) out.push_back(ticket_from(r, i));
    return out;
}

// A new reply replaces the one before, and a closed ticket becomes answered again. False means no
// ticket has this id.
bool Store::reply_ticket(const std::string& id, const std::string& reply) {
    auto conn = _pool.lease();
    return conn->exec("UPDATE support_tickets SET reply = $2, status = 'answered', updated = $3 WHERE id = $1",
                      {id, reply, _now()})
               .affected == 1;
}

bool Store::close_ticket(const std::string& id) {
    auto conn = _pool.lease();
    // The status condition makes a second close return false and leaves the time of the first one
    // in place.
    return conn->exec("UPDATE support_tickets SET status = 'closed', updated = $2 WHERE id = $1 AND status <> 'closed'",
                      {id, _now()})
               .affected == 1;
}

}  // namespace fw::server
