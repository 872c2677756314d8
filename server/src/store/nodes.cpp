// Server nodes on one database and the players each holds: every node writes
// its own rows, so presence and the room links can see past one node.

#include "store/store.hpp"

namespace fw::server {
namespace {

// Statements take at most this many user ids at once.
constexpr size_t USERS_PER_QUERY = 200;

}  // namespace

// Refreshes the row first and inserts only when no row matched, so a node's first call creates its
// row and later calls move `seen` forward. `node_address`, `online_elsewhere` and
// `forget_nodes_seen_before` all judge a node by that time.
void Store::node_seen(const std::string& node, const NodeAddress& at) {
    auto conn = _pool.lease();
    const int64_t now = _now();
    const std::string scheme = at.tls ? "https" : "http";
    Rows r = conn->exec("UPDATE nodes SET address = $2, scheme = $3, seen = $4 WHERE id = $1",
                        {node, at.address, scheme, now});
    if (r.affected == 0)
        conn->exec("INSERT INTO nodes (id, address, scheme, seen) VALUES ($1, $2, $3, $4)",
                   {node, at.address, scheme, now});
}

// Gives nullopt both for an unknown node and for one last seen before `since`; a `seen` equal to
// `since` still counts.
std::optional<Store::NodeAddress> Store::node_address(const std::string& node, int64_t since) {
    auto conn = _pool.lease();
    Rows r = conn->exec("SELECT address, scheme FROM nodes WHERE id = $1 AND seen >= $2", {node, since});
    if (r.empty()) return std::nullopt;
    // Rows written before nodes said how they listen are plain ("http").
    return NodeAddress{r.text(0, 0), r.text(0, 1) == "https"};
}

// The cutoff is strict: a node with `seen` equal to `before` stays.
void Store::forget_nodes_seen_before(int64_t before) {
    _pool.transaction([&](Conn& c) {
        Rows gone = c.exec("SELECT id FROM nodes WHERE seen < $1", {before});
        for (size_t i = 0; i < gone.size(); ++i) {
            const std::string id = gone.text(i, 0);
            // The node's presence rows and room codes go in the same transaction as its own row,
            // so no other connection sees the node gone while its rows remain.
            c.exec("DELETE FROM presence WHERE node = $1", {id});
            c.exec("DELETE FROM room_codes WHERE node = $1", {id});
            c.exec("DELETE FROM nodes WHERE id = $1", {id});
        }
        return true;
    });
}

void Store::presence_add(const std::string& user_id, const std::string& node) {
    auto conn = _pool.lease();
    try {
        conn->exec("INSERT INTO presence (user_id, node) VALUES ($1, $2)", {user_id, node});
    } catch (const DbError& e) {
        // Unique means the pair is already stored, which is what the caller wanted; other errors
        // go on to the caller.
        if (e.kind() != DbError::Kind::Unique) throw;
    }
}

void Store::presence_remove(const std::string& user_id, const std::string& node) {
    auto conn = _pool.lease();
    conn->exec("DELETE FROM presence WHERE user_id = $1 AND node = $2", {user_id, node});
}

void Store::presence_clear(const std::string& node) {
    auto conn = _pool.lease();
    conn->exec("DELETE FROM presence WHERE node = $1", {node});
}

// Returns those of `users` with a presence row on a node other than `node` that was seen at
// `since` or later. The result does not follow the order of `users`, and DISTINCT removes repeats
// only within one batch.
std::vector<std::string> Store::online_elsewhere(const std::vector<std::string>& users, const std::string& node,
                                                 int64_t since) {
    std::vector<std::string> out;
    if (users.empty()) return out;
    auto conn = _pool.lease();
    for (size_t start = 0; start < users.size(); start += USERS_PER_QUERY) {
        // With 450 users the batches are 0 to 199, 200 to 399 and 400 to 449.
        const size_t end = std::min(users.size(), start + USERS_PER_QUERY);
        std::string sql =
            "SELECT DISTINCT p.user_id FROM presence p JOIN nodes n ON n.id = p.node"
            " WHERE p.node <> $1 AND n.seen >= $2 AND p.user_id IN (";
        Params params{node, since};
        for (size_t i = start; i < end; ++i) {
            if (i > start) sql += ", ";
            params.emplace_back(users[i]);
            // The id is appended first, so the new size is its placeholder number: $1 and $2 are
            // `node` and `since`, and the first id of each batch becomes $3.
            sql += "$" + std::to_string(params.size());
        }
        sql += ")";
        Rows r = conn->exec(sql, params);
        for (size_t i = 0; i < r.size(); ++i) out.push_back(r.text(i, 0));
    }
    return out;
}

}  // namespace fw::server
