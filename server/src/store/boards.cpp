/*
 * Stores leaderboard records, one-use daily tickets and capped per-user report logs. Writes go
 * through _pool.transaction, which may run its callback again from the start on contention, so
 * each callback works through the Conn it is given and builds its result inside. Plain reads lease
 * a connection and hand it back on return. Board reads share one order (score descending, then
 * updated, then owner), so a rank counted in SQL for one owner means the same as a position in a
 * sorted page. A daily ticket is issued by daily_ticket first and spent by use_daily_ticket with
 * the same nonce.
 */
#include <algorithm>

#include "auth/crypto.hpp"
#include "store/store.hpp"

namespace fw::server {
namespace {

// Ranks order by score, then by who got there first, then by owner id, so
// that every record has one rank and ties never swap places.
const char* RECORD_COLUMNS = "owner, username, score, meta, updated";

// One owner's record and its rank, in one round trip to the database; the
// second form adds the board's size. The higher scores and the ties are
// counted apart, so each count is a range of the rank index.
const std::string RANKED_RECORD =
    "SELECT r.owner, r.username, r.score, r.meta, r.updated,"
    " (SELECT COUNT(*) FROM board_records o WHERE o.board = r.board AND o.score > r.score)"
    " + (SELECT COUNT(*) FROM board_records o WHERE o.board = r.board AND o.score = r.score"
    " AND (o.updated < r.updated OR (o.updated = r.updated AND o.owner < r.owner))) + 1";
// Columns 0 to 4 are laid out for record_from and column 5 is the rank: with two higher scores and
// one earlier tie it is 2 + 1 + 1 = 4. RANKED_RECORD must stay defined above, because these
// strings are initialised in file order.
const std::string OWNER_RECORD = RANKED_RECORD + " FROM board_records r WHERE r.board = $1 AND r.owner = $2";
const std::string OWNER_RECORD_AND_TOTAL = RANKED_RECORD +
                                           ", (SELECT COUNT(*) FROM board_records t WHERE t.board = r.board)"
                                           " FROM board_records r WHERE r.board = $1 AND r.owner = $2";

// The query's first five columns must follow RECORD_COLUMNS. The rank is left at 0 for the caller
// to fill in, from column 5 or from the row's position.
BoardRecord record_from(const Rows& r, size_t i) {
    return BoardRecord{0, r.text(i, 0), r.text(i, 1), r.integer(i, 2), r.text(i, 3), r.integer(i, 4)};
}

}  // namespace

// Returns the record as stored, which may not be the one submitted. With 500 stored, a submission
// of 400 or of 500 again changes nothing, not even username or meta, and the old record comes back
// with its old time, so an equal score keeps its place among ties.
BoardRecord Store::submit_record(const std::string& board, const std::string& owner, const std::string& username,
                                 int64_t score, const std::string& meta) {
    return _pool.transaction([&](Conn& c) {
        // One statement keeps the best score: a lower one changes nothing.
        c.exec(
            "INSERT INTO board_records (board, owner, username, score, meta, updated)"
            " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (board, owner) DO UPDATE SET"
            " username = excluded.username, score = excluded.score, meta = excluded.meta, updated = excluded.updated"
            " WHERE excluded.score > board_records.score",
            {board, owner, username, score, meta, _now()});
        // The row exists by now, either just inserted or already there to cause the conflict, so
        // no empty check is needed.
        Rows after = c.exec(OWNER_RECORD, {board, owner});
        BoardRecord rec = record_from(after, 0);
        rec.rank = after.integer(0, 5);
        return rec;
    });
}

std::vector<BoardRecord> Store::top(const std::string& board, int64_t limit) {
    auto conn = _pool.lease();
    Rows r = conn->exec(std::string("SELECT ") + RECORD_COLUMNS +
                            " FROM board_records WHERE board = $1 ORDER BY score DESC, updated, owner LIMIT $2",
                        {board, limit});
    std::vector<BoardRecord> out;
    for (size_t i = 0; i < r.size(); ++i) {
        out.push_back(record_from(r, i));
        // The page starts at the top of the board, so row 0 has rank 1.
        out.back().rank = static_cast<int64_t>(i) + 1;
    }
    return out;
}

// Owners without a record on the board are left out, and the result is ordered by rank, not by the
// order of `owners`.
std::vector<BoardRecord> Store::by_owners(const std::string& board, const std::vector<std::string>& owners) {
    auto conn = _pool.lease();
    std::vector<BoardRecord> out;
    for (const std::string& o : owners) {
        // An owner named twice is returned once.
        if (std::any_of(out.begin(), out.end(), [&](const BoardRecord& b) { return b.owner == o; })) continue;
        Rows r = conn->exec(OWNER_RECORD, {board, o});
        if (r.empty()) continue;
        out.push_back(record_from(r, 0));
        out.back().rank = r.integer(0, 5);
    }
    std::sort(out.begin(), out.end(), [](const BoardRecord& a, const BoardRecord& b) { return a.rank < b.rank; });
    return out;
}

std::vector<BoardRecord> Store::around(const std::string& board, const std::string& owner, int64_t limit) {
    auto conn = _pool.lease();
    Rows me = conn->exec(OWNER_RECORD_AND_TOTAL, {board, owner});
    if (me.empty()) return {};
    const int64_t rank = me.integer(0, 5);
    // The window is centred on the owner, and slides up near the bottom so
    // that it still holds `limit` records when the board has them.
    const int64_t total = me.integer(0, 6);
    // With limit 5 and 11 records, rank 10 gives min(10 - 2, 11 - 5 + 1) = 7, so the window is
    // ranks 7 to 11. Rank 2 gives 0, which the outer max lifts to 1, as it does when the board
    // holds fewer than `limit` records.
    const int64_t first = std::max<int64_t>(1, std::min(rank - limit / 2, total - limit + 1));
    Rows r =
        conn->exec(std::string("SELECT ") + RECORD_COLUMNS +
                       " FROM board_records WHERE board = $1 ORDER BY score DESC, updated, owner LIMIT $2 OFFSET $3",
                   {board, limit, first - 1});
    std::vector<BoardRecord> out;
    for (size_t i = 0; i < r.size(); ++i) {
        out.push_back(record_from(r, i));
        // Ranks count on from the window's first one; the query's OFFSET was first - 1 because it
        // counts from 0.
        out.back().rank = first + static_cast<int64_t>(i);
    }
    return out;
}

// Until the ticket is used, each call for the same user and day returns the same nonce. Once it is
// used, the answer is nullopt and no second ticket is made for that day.
std::optional<std::string> Store::daily_ticket(const std::string& user_id, const std::string& day) {
    return _pool.transaction([&](Conn& c) -> std::optional<std::string> {
        Rows r = c.exec("SELECT nonce, used FROM daily_tickets WHERE user_id = $1 AND day = $2", {user_id, day});
        if (!r.empty()) {
            if (r.integer(0, 1) != 0) return std::nullopt;
            return r.text(0, 0);
        }
        std::string nonce = random_hex(8);
        c.exec("INSERT INTO daily_tickets (user_id, day, nonce, used, created) VALUES ($1, $2, $3, 0, $4)",
               {user_id, day, nonce, _now()});
        return nonce;
    });
}

// The check and the marking are one UPDATE, so of two calls with the same nonce only one changes
// the row and gets true. A wrong nonce, user or day matches no row and gives false.
bool Store::use_daily_ticket(const std::string& user_id, const std::string& day, const std::string& nonce) {
    return _pool.transaction([&](Conn& c) {
        return c.exec("UPDATE daily_tickets SET used = 1 WHERE user_id = $1 AND day = $2 AND nonce = $3 AND used = 0",
                      {user_id, day, nonce})
                   .affected == 1;
    });
}

void Store::add_reports(const std::string& table, const std::string& user_id, const std::vector<std::string>& bodies,
                        int64_t keep) {
    // The table name is one of two fixed names, never text from outside.
    if (table != "analytics_events" && table != "crash_reports") return;
    _pool.transaction([&](Conn& c) {
        // One time for the whole batch, so its rows tie on `received` and the id decides between
        // them in the trim below.
        const int64_t now = _now();
        for (const std::string& b : bodies)
            c.exec("INSERT INTO " + table + " (id, user_id, received, body) VALUES ($1, $2, $3, $4)",
                   {random_hex(12), user_id, now, b});
        // Runs after the inserts, so the new rows count towards `keep`: with 98 rows stored, 5
        // added and keep 100, the 3 oldest go. Other users' rows are not touched.
        c.exec("DELETE FROM " + table + " WHERE user_id = $1 AND id NOT IN (SELECT id FROM " + table +
                   " WHERE user_id = $1 ORDER BY received DESC, id LIMIT $2)",
               {user_id, keep});
    });
}

int64_t Store::count_reports(const std::string& table, const std::string& user_id) {
    // The same two names as in add_reports, since the name becomes part of the SQL text; another
    // name counts as 0.
    if (table != "analytics_events" && table != "crash_reports") return 0;
    auto conn = _pool.lease();
    return conn->exec("SELECT COUNT(*) FROM " + table + " WHERE user_id = $1", {user_id}).integer(0, 0);
}

}  // namespace fw::server
