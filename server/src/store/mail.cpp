/*
 * Stores each mail once in mail_messages and every player's read, claimed and deleted flags in
 * mail_state. A message with an empty user_id is a broadcast, and its state rows are created per
 * player when that player lists, claims, reads or deletes. The player-facing methods work through
 * mail_state, so they must create missing broadcast rows first, or a new broadcast would be
 * invisible to them. Claims go through take_claim, whose conditional UPDATE decides who gets the
 * attachments.
 */
#include "auth/crypto.hpp"
#include "store/store.hpp"

namespace fw::server {
namespace {

// A mail that still counts: not deleted and not past its end.
const char* LIVE = "s.user_id = $1 AND s.deleted = 0 AND (m.expires = 0 OR m.expires > $2)";

// A player's own row for every live broadcast not yet seen.
void materialize_broadcasts(Conn& c, const std::string& user_id, int64_t now) {
    // Rows that exist keep their flags, so running this again does not bring back a deleted mail
    // or reopen a claim.
    c.exec(
        "INSERT INTO mail_state (user_id, mail_id, read_flag, claimed, claim_session, deleted)"
        " SELECT $1, m.id, 0, 0, '', 0 FROM mail_messages m WHERE m.user_id = ''"
        " AND (m.expires = 0 OR m.expires > $2) ON CONFLICT (user_id, mail_id) DO NOTHING",
        {user_id, now});
}

// Whether a live broadcast still lacks this player's row: a plain read, so
// the common list (nothing new) takes no write lock and commits nothing.
bool broadcast_missing(Conn& c, const std::string& user_id, int64_t now) {
    // A row marked deleted still counts as present, so a deleted broadcast does not cause a write
    // on each list.
    return !c.exec(
                 "SELECT 1 FROM mail_messages m WHERE m.user_id = '' AND (m.expires = 0 OR m.expires > $2)"
                 " AND NOT EXISTS (SELECT 1 FROM mail_state s WHERE s.user_id = $1 AND s.mail_id = m.id) LIMIT 1",
                 {user_id, now})
                .empty();
}

// Turns the claim flag; only one claim finds it unset, so a concurrent one
// (another device) gets false.
bool take_claim(Conn& c, const std::string& user_id, const std::string& mail_id, const std::string& session) {
    // The session is kept with the claim so that mail_claim can recognise a repeat from it.
    // Claiming also marks the mail as read.
    return c.exec(
                "UPDATE mail_state SET claimed = 1, claim_session = $3, read_flag = 1"
                " WHERE user_id = $1 AND mail_id = $2 AND claimed = 0",
                {user_id, mail_id, session})
               .affected == 1;
}

// Looks only at the length, so a mail without attachments must be stored as "[]" or an empty text,
// with no spaces inside.
bool has_attachments(const std::string& json) {
    return json.size() > 2;  // anything but "[]"
}

}  // namespace

// An empty user_id sends to everyone, and expires_ms 0 means the mail does not expire.
std::string Store::mail_send(const std::string& user_id, const std::string& title, const std::string& sender,
                             const std::string& body, const std::string& attachments, int64_t expires_ms) {
    // Made before the transaction, so a repeated attempt writes the same id that is returned.
    const std::string id = random_hex(16);
    _pool.transaction([&](Conn& c) {
        c.exec(
            "INSERT INTO mail_messages (id, user_id, title, sender, body, attachments, created, expires)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
            {id, user_id, title, sender, body, attachments, _now(), expires_ms});
        // A broadcast gets no state rows here; materialize_broadcasts adds them player by player.
        if (!user_id.empty())
            c.exec(
                "INSERT INTO mail_state (user_id, mail_id, read_flag, claimed, claim_session, deleted)"
                " VALUES ($1, $2, 0, 0, '', 0)",
                {user_id, id});
        return true;
    });
    return id;
}

std::pair<std::vector<Mail>, int64_t> Store::mail_list(const std::string& user_id) {
    // One time for the check and the queries below, so the list and the unread count agree on
    // which mails have expired.
    const int64_t now = _now();
    bool missing = false;
    {
        // The inner block hands this connection back before the transaction leases its own.
        auto conn = _pool.lease();
        missing = broadcast_missing(*conn, user_id, now);
    }
    if (missing)
        _pool.transaction([&](Conn& c) {
            materialize_broadcasts(c, user_id, now);
            return true;
        });
    auto conn = _pool.lease();
    // LIVE takes $1 as the user and $2 as the time, so further parameters start at $3.
    Rows r = conn->exec(std::string("SELECT m.id, m.title, m.sender, m.body, m.attachments, m.created, m.expires,"
                                    " s.read_flag, s.claimed FROM mail_state s JOIN mail_messages m ON m.id = s.mail_id"
                                    " WHERE ") +
                            LIVE + " ORDER BY m.created DESC, m.id DESC LIMIT $3",
                        {user_id, now, MAIL_LIST_MAX});
    std::vector<Mail> out;
    for (size_t i = 0; i < r.size(); ++i)
        out.push_back(Mail{r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4), r.integer(i, 5),
                           r.integer(i, 6), r.integer(i, 7) != 0, r.integer(i, 8) != 0});
    // Counts all live mail, not just the page above, so it can be larger than the list.
    Rows unread = conn->exec(std::string("SELECT COUNT(*) FROM mail_state s JOIN mail_messages m ON m.id = s.mail_id"
                                         " WHERE ") +
                                 LIVE + " AND s.read_flag = 0",
                             {user_id, now});
    return std::make_pair(std::move(out), unread.integer(0, 0));
}

// Gives the attachments of one mail to the first claim. An unknown, deleted or expired mail, or
// one without attachments, gives nullopt.
std::optional<MailClaim> Store::mail_claim(const std::string& user_id, const std::string& mail_id,
                                           const std::string& session) {
    return _pool.transaction([&](Conn& c) -> std::optional<MailClaim> {
        const int64_t now = _now();
        materialize_broadcasts(c, user_id, now);
        Rows r = c.exec(std::string("SELECT s.claimed, s.claim_session, m.attachments FROM mail_state s"
                                    " JOIN mail_messages m ON m.id = s.mail_id WHERE ") +
                            LIVE + " AND s.mail_id = $3",
                        {user_id, now, mail_id});
        if (r.empty() || !has_attachments(r.text(0, 2))) return std::nullopt;
        if (r.integer(0, 0) != 0) {
            // A repeat with the session that made the claim gets the same answer again, for
            // instance when the first reply was lost. An empty session never matches, so claims
            // made without one cannot be repeated.
            if (!session.empty() && r.text(0, 1) == session) return MailClaim{mail_id, r.text(0, 2)};
            return std::nullopt;
        }
        if (!take_claim(c, user_id, mail_id, session)) return std::nullopt;
        return MailClaim{mail_id, r.text(0, 2)};
    });
}

// Claims up to MAIL_LIST_MAX mails, newest first, in one transaction. Unlike mail_claim, it does
// not return mails claimed earlier, even by the same session.
std::vector<MailClaim> Store::mail_claim_all(const std::string& user_id, const std::string& session) {
    return _pool.transaction([&](Conn& c) {
        const int64_t now = _now();
        materialize_broadcasts(c, user_id, now);
        Rows r = c.exec(std::string("SELECT m.id, m.attachments FROM mail_state s JOIN mail_messages m"
                                    " ON m.id = s.mail_id WHERE ") +
                            LIVE + " AND s.claimed = 0 ORDER BY m.created DESC, m.id DESC LIMIT $3",
                        {user_id, now, MAIL_LIST_MAX});
        std::vector<MailClaim> out;
        for (size_t i = 0; i < r.size(); ++i) {
            // Mails without attachments are passed over and keep their unclaimed and read flags as
            // they were.
            if (!has_attachments(r.text(i, 1))) continue;
            if (take_claim(c, user_id, r.text(i, 0), session)) out.push_back(MailClaim{r.text(i, 0), r.text(i, 1)});
        }
        return out;
    });
}

void Store::mail_read(const std::string& user_id, const std::string& mail_id) {
    _pool.transaction([&](Conn& c) {
        // Without this, the UPDATE would find no row for a broadcast the player has not listed
        // yet, and the read mark would be lost.
        materialize_broadcasts(c, user_id, _now());
        c.exec("UPDATE mail_state SET read_flag = 1 WHERE user_id = $1 AND mail_id = $2", {user_id, mail_id});
        return true;
    });
}

// True only for the call that sets the flag; a second delete or an unknown id gives false. Only
// this player's row changes, so a broadcast stays in place for the others.
bool Store::mail_delete(const std::string& user_id, const std::string& mail_id) {
    return _pool.transaction([&](Conn& c) {
        materialize_broadcasts(c, user_id, _now());
        // Kept as deleted, so a broadcast does not come back on the next list.
        Rows u = c.exec("UPDATE mail_state SET deleted = 1 WHERE user_id = $1 AND mail_id = $2 AND deleted = 0",
                        {user_id, mail_id});
        return u.affected == 1;
    });
}

}  // namespace fw::server
