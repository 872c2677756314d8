// Codes of open co-op rooms. The table is the one place every node sees, so
// a code is unique among the open rooms of all nodes.

#include "store/store.hpp"

namespace fw::server {

bool Store::claim_room_code(const std::string& code, const std::string& match_id, const std::string& node,
                            const std::string& host) {
    try {
        auto conn = _pool.lease();
        conn->exec("INSERT INTO room_codes (code, match_id, node, host, created) VALUES ($1, $2, $3, $4, $5)",
                   {code, match_id, node, host, _now()});
        return true;
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Unique) return false;
        throw;
    }
}

std::optional<Store::RoomCode> Store::room_code(const std::string& code) {
    auto conn = _pool.lease();
    Rows r = conn->exec("SELECT match_id, node, host FROM room_codes WHERE code = $1", {code});
    if (r.empty()) return std::nullopt;
    return RoomCode{r.text(0, 0), r.text(0, 1), r.text(0, 2)};
}

void Store::release_room_code(const std::string& match_id) {
    auto conn = _pool.lease();
    conn->exec("DELETE FROM room_codes WHERE match_id = $1", {match_id});
}

void Store::release_node_codes(const std::string& node) {
    auto conn = _pool.lease();
    if (node.empty())
        conn->exec("DELETE FROM room_codes", {});
    else
        conn->exec("DELETE FROM room_codes WHERE node = $1", {node});
}

}  // namespace fw::server
