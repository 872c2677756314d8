// Block lists and player reports.

#include "auth/crypto.hpp"
#include "store/store.hpp"

namespace fw::server {

// Blocks are returned in the Friend type with its state field fixed at 0 and the time of the block
// last. The join leaves out blocked ids that have no account row.
std::vector<Friend> Store::block_list(const std::string& user_id) {
    auto conn = _pool.lease();
    Rows r = conn->exec(
        "SELECT b.blocked_id, a.username, b.created FROM blocks b JOIN accounts a ON a.id = b.blocked_id"
        " WHERE b.user_id = $1 ORDER BY b.created, b.blocked_id",
        {user_id});
    std::vector<Friend> out;
    for (size_t i = 0; i < r.size(); ++i) out.push_back({r.text(i, 0), r.text(i, 1), 0, r.integer(i, 2)});
    return out;
}

bool Store::block_add(const std::string& user_id, const std::string& other, int64_t max_count) {
    if (user_id == other) return false;
    return _pool.transaction([&](Conn& c) {
        if (c.exec("SELECT 1 FROM accounts WHERE id = $1", {other}).empty()) return false;
        // Checked before the limit, so blocking the same player again succeeds even when the list
        // is full.
        if (!c.exec("SELECT 1 FROM blocks WHERE user_id = $1 AND blocked_id = $2", {user_id, other}).empty())
            return true;
        // The limit is the largest number of rows allowed: with `max_count` at 100, the 100th
        // block is stored and the next one refused.
        if (c.exec("SELECT COUNT(*) FROM blocks WHERE user_id = $1", {user_id}).integer(0, 0) >= max_count)
            return false;
        c.exec("INSERT INTO blocks (user_id, blocked_id, created) VALUES ($1, $2, $3)", {user_id, other, _now()});
        return true;
    });
}

void Store::block_remove(const std::string& user_id, const std::string& other) {
    auto conn = _pool.lease();
    conn->exec("DELETE FROM blocks WHERE user_id = $1 AND blocked_id = $2", {user_id, other});
}

// Looks in one direction only: whether `blocker` blocked `other`. `make_friends` checks both
// directions itself.
bool Store::is_blocked_by(const std::string& blocker, const std::string& other) {
    auto conn = _pool.lease();
    return !conn->exec("SELECT 1 FROM blocks WHERE user_id = $1 AND blocked_id = $2", {blocker, other}).empty();
}

// Returns the new report's id, or an empty string when the reporter has reached the hourly limit.
std::string Store::add_player_report(const PlayerReport& rep, int64_t max_per_hour) {
    std::string id;
    _pool.transaction([&](Conn& c) {
        const int64_t now = _now();
        // The window slides: it covers the last 3,600,000 ms before now, not a clock hour. Closed
        // reports count as well, so closing one does not let its reporter send more.
        const int64_t recent = c.exec("SELECT COUNT(*) FROM player_reports WHERE reporter = $1 AND received > $2",
                                      {rep.reporter, now - int64_t{3600} * 1000})
                                   .integer(0, 0);
        if (recent >= max_per_hour) return false;
        // Set only after the limit check, so a refused report leaves `id` empty for the caller to
        // test.
        id = random_hex(12);
        c.exec(
            "INSERT INTO player_reports (id, reporter, target_id, target_name, kind, reason, context, extra,"
            " received, closed) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, 0)",
            {id, rep.reporter, rep.target_id, rep.target_name, rep.kind, rep.reason, rep.context, rep.extra, now});
        return true;
    });
    return id;
}

// Newest first, with ties settled by id. `all` includes closed reports, otherwise only open ones
// are listed; `limit` applies to both.
std::vector<PlayerReport> Store::player_reports(bool all, int64_t limit) {
    auto conn = _pool.lease();
    const char* cols =
        "SELECT id, reporter, target_id, target_name, kind, reason, context, extra, received, closed"
        " FROM player_reports";
    Rows r = all ? conn->exec(std::string(cols) + " ORDER BY received DESC, id LIMIT $1", {limit})
                 : conn->exec(std::string(cols) + " WHERE closed = 0 ORDER BY received DESC, id LIMIT $1", {limit});
    std::vector<PlayerReport> out;
    // The fields are filled by position, so the column list above and the order here must change
    // together.
    for (size_t i = 0; i < r.size(); ++i)
        out.push_back({r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4), r.text(i, 5), r.text(i, 6),
                       r.text(i, 7), r.integer(i, 8), r.integer(i, 9)});
    return out;
}

// `closed` holds the closing time, with 0 for open. The condition keeps the first closing time and
// makes the result false for an unknown or already closed report.
bool Store::close_player_report(const std::string& id) {
    auto conn = _pool.lease();
    return conn->exec("UPDATE player_reports SET closed = $1 WHERE id = $2 AND closed = 0", {_now(), id}).affected > 0;
}

}  // namespace fw::server
