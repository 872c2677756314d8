// Run reports and friend codes.

#include "auth/crypto.hpp"
#include "store/store.hpp"

namespace fw::server {

// Stores the run, then updates the boards, all in one transaction. The result tells whether the
// run counted as a daily one; the report is stored either way.
bool Store::accept_run_report(const RunReport& report) {
    return _pool.transaction([&](Conn& c) {
        const int64_t now = _now();
        // The ticket is spent by the UPDATE itself: `used = 0` in its condition lets one report
        // match, and a second with the same nonce changes no row and leaves this false.
        bool daily = false;
        if (!report.daily_nonce.empty())
            daily =
                c.exec("UPDATE daily_tickets SET used = 1 WHERE user_id = $1 AND day = $2 AND nonce = $3 AND used = 0",
                       {report.user_id, report.daily_day, report.daily_nonce})
                    .affected == 1;
        c.exec(
            "INSERT INTO run_reports (id, user_id, received, kills, seeds, score, seconds, mode, map, hero, won,"
            " players) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
            {random_hex(12), report.user_id, now, report.kills, report.seeds, report.score, report.seconds, report.mode,
             report.map, report.hero, int64_t{report.won ? 1 : 0}, report.players});
        for (const auto& [board, score] : report.boards) {
            // Without a valid ticket only this board is skipped; the others are still updated. A
            // negative `daily_since_ms` leaves older records in place.
            if (board == "daily_all") {
                if (!daily) continue;
                // The daily board is the day's: yesterday's records make way.
                if (report.daily_since_ms >= 0)
                    c.exec("DELETE FROM board_records WHERE board = $1 AND updated < $2",
                           {board, report.daily_since_ms});
            }
            // Keeps each owner's best score per board. Against a stored 500, a 620 replaces the
            // whole record, while 450 or another 500 changes nothing, not even the name or time.
            // That is why old daily records are deleted first: yesterday's 900 would otherwise
            // block today's 300.
            c.exec(
                "INSERT INTO board_records (board, owner, username, score, meta, updated)"
                " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (board, owner) DO UPDATE SET"
                " username = excluded.username, score = excluded.score, meta = excluded.meta,"
                " updated = excluded.updated WHERE excluded.score > board_records.score",
                {board, report.user_id, report.username, score, report.meta, now});
        }
        return daily;
    });
}

// SUM over no rows is NULL, so COALESCE turns the totals of a user without runs into 0. A run
// received exactly at `since_ms` is included.
Store::RunTotals Store::run_totals(const std::string& user_id, int64_t since_ms) {
    auto conn = _pool.lease();
    Rows r = conn->exec(
        "SELECT COUNT(*), COALESCE(SUM(kills), 0), COALESCE(SUM(seeds), 0) FROM run_reports"
        " WHERE user_id = $1 AND received >= $2",
        {user_id, since_ms});
    return RunTotals{r.integer(0, 0), r.integer(0, 1), r.integer(0, 2)};
}

// Returns the user's existing code if there is one, so the code stays the same across calls. An
// empty string means that all 16 draws were taken.
std::string Store::invite_code(const std::string& user_id, const std::function<std::string()>& make) {
    return _pool.transaction([&](Conn& c) {
        Rows mine = c.exec("SELECT code FROM invite_codes WHERE user_id = $1", {user_id});
        if (!mine.empty()) return mine.text(0, 0);
        // A drawn code another player holds is drawn again; the space is
        // large enough that a few tries always find a free one.
        for (int attempt = 0; attempt < 16; ++attempt) {
            std::string code = make();
            // Looked up before inserting because in PostgreSQL a failed INSERT aborts the whole
            // transaction, and no further draw could be tried in it.
            if (!c.exec("SELECT 1 FROM invite_codes WHERE code = $1", {code}).empty()) continue;
            c.exec("INSERT INTO invite_codes (code, user_id, created) VALUES ($1, $2, $3)", {code, user_id, _now()});
            return code;
        }
        return std::string();
    });
}

// An unknown code gives an empty string.
std::string Store::invite_code_owner(const std::string& code) {
    auto conn = _pool.lease();
    Rows r = conn->exec("SELECT user_id FROM invite_codes WHERE code = $1", {code});
    return r.empty() ? std::string() : r.text(0, 0);
}

// A friendship is two rows with state 0, one in each direction, and both are written in one
// transaction. It is refused for oneself, for an unknown account and when either side has blocked
// the other.
bool Store::make_friends(const std::string& user_id, const std::string& other) {
    if (user_id == other) return false;
    return _pool.transaction([&](Conn& c) {
        if (c.exec("SELECT 1 FROM accounts WHERE id = $1", {other}).empty()) return false;
        lock_pair(c, user_id, other);
        if (!c.exec(
                  "SELECT 1 FROM blocks WHERE (user_id = $1 AND blocked_id = $2) OR (user_id = $2 AND blocked_id = $1)",
                  {user_id, other})
                 .empty())
            return false;
        const int64_t now = _now();
        for (const auto& [a, b] : {std::pair{user_id, other}, std::pair{other, user_id}}) {
            // Deleting first replaces any earlier row for this direction, whatever its state, and
            // makes a repeated call harmless.
            c.exec("DELETE FROM friends WHERE user_id = $1 AND friend_id = $2", {a, b});
            c.exec("INSERT INTO friends (user_id, friend_id, state, updated) VALUES ($1, $2, 0, $3)", {a, b, now});
        }
        return true;
    });
}

// Both directions must have state 0. A single row gives a count of 1 and so false.
bool Store::are_friends(const std::string& user_id, const std::string& other) {
    auto conn = _pool.lease();
    return conn->exec(
                   "SELECT COUNT(*) FROM friends WHERE state = 0 AND ((user_id = $1 AND friend_id = $2)"
                   " OR (user_id = $2 AND friend_id = $1))",
                   {user_id, other})
               .integer(0, 0) == 2;
}

}  // namespace fw::server
