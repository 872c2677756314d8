// Push registrations: nothing here sends a push; the rows are what a sender
// would read.

#include "store/store.hpp"

namespace fw::server {

// A token belongs to one user at a time: any row holding it is removed first, whoever owned it, so
// a device that changes accounts moves to the new one.
void Store::push_register(const std::string& user_id, const PushToken& t, int64_t max_devices) {
    _pool.transaction([&](Conn& c) {
        c.exec("DELETE FROM push_tokens WHERE token = $1", {t.token});
        c.exec("INSERT INTO push_tokens (token, user_id, platform, optout, updated) VALUES ($1, $2, $3, $4, $5)",
               {t.token, user_id, t.platform, t.optout, _now()});
        Rows r = c.exec("SELECT token FROM push_tokens WHERE user_id = $1 ORDER BY updated DESC, token", {user_id});
        // Rows are newest first, so those from index `max_devices` on are the oldest. With a limit
        // of 5 and 7 rows, rows 5 and 6 are deleted.
        for (size_t i = static_cast<size_t>(max_devices); i < r.size(); ++i)
            c.exec("DELETE FROM push_tokens WHERE token = $1", {r.text(i, 0)});
        return true;
    });
}

int64_t Store::push_unregister(const std::string& user_id, const std::string& token) {
    auto conn = _pool.lease();
    // An empty token removes all of the user's devices. Both forms return how many rows went.
    if (token.empty()) return conn->exec("DELETE FROM push_tokens WHERE user_id = $1", {user_id}).affected;
    return conn->exec("DELETE FROM push_tokens WHERE user_id = $1 AND token = $2", {user_id, token}).affected;
}

// Newest first, with ties settled by token, the same order that `push_register` trims by.
std::vector<Store::PushToken> Store::push_tokens(const std::string& user_id) {
    auto conn = _pool.lease();
    Rows r = conn->exec(
        "SELECT token, platform, optout, updated FROM push_tokens WHERE user_id = $1 ORDER BY updated DESC, token",
        {user_id});
    std::vector<PushToken> out;
    for (size_t i = 0; i < r.size(); ++i) out.push_back({r.text(i, 0), r.text(i, 1), r.text(i, 2), r.integer(i, 3)});
    return out;
}

}  // namespace fw::server
