// Friends and groups. Every change is one transaction, so the two rows of a
// friendship and a group's member count never disagree.

#include "auth/crypto.hpp"
#include "core/api_error.hpp"
#include "store/store.hpp"

namespace fw::server {
namespace {

const char* GROUP_COLUMNS =
    "g.id, g.name, g.description, g.open, g.max_count, g.creator, g.created,"
    " (SELECT COUNT(*) FROM group_members m WHERE m.group_id = g.id AND m.state < 3)";

Group group_from(const Rows& r, size_t i) {
    return Group{r.text(i, 0),    r.text(i, 1),    r.text(i, 2), r.integer(i, 3) != 0,
                 r.integer(i, 4), r.integer(i, 7), r.text(i, 5), r.integer(i, 6)};
}

void set_friend_row(Conn& c, const std::string& a, const std::string& b, int64_t state, int64_t now) {
    c.exec("DELETE FROM friends WHERE user_id = $1 AND friend_id = $2", {a, b});
    c.exec("INSERT INTO friends (user_id, friend_id, state, updated) VALUES ($1, $2, $3, $4)", {a, b, state, now});
}

}  // namespace

// Two players asking each other at once must not both read "no request yet"
// and both write their own: on PostgreSQL the pair's account rows are locked
// (in one order, so two such calls never deadlock) and the second call reads
// the first one's request once it has committed. SQLite takes its writer lock
// when the transaction begins.
void Store::lock_pair(Conn& c, const std::string& a, const std::string& b) {
    if (_pool.backend() != "postgresql") return;
    c.exec("SELECT id FROM accounts WHERE id = $1 OR id = $2 ORDER BY id FOR UPDATE", {a, b});
}

std::vector<Friend> Store::friends(const std::string& user_id, int64_t state, int64_t limit) {
    auto conn = _pool.lease();
    Rows r = state < 0 ? conn->exec(
                             "SELECT f.friend_id, a.username, f.state, f.updated FROM friends f"
                             " JOIN accounts a ON a.id = f.friend_id WHERE f.user_id = $1"
                             " ORDER BY f.state, a.username_key LIMIT $2",
                             {user_id, limit})
                       : conn->exec(
                             "SELECT f.friend_id, a.username, f.state, f.updated FROM friends f"
                             " JOIN accounts a ON a.id = f.friend_id WHERE f.user_id = $1 AND f.state = $2"
                             " ORDER BY a.username_key LIMIT $3",
                             {user_id, state, limit});
    std::vector<Friend> out;
    for (size_t i = 0; i < r.size(); ++i) out.push_back({r.text(i, 0), r.text(i, 1), r.integer(i, 2), r.integer(i, 3)});
    return out;
}

std::string Store::user_by_name(const std::string& username) {
    auto conn = _pool.lease();
    Rows r = conn->exec("SELECT id FROM accounts WHERE username_key = $1", {fold_case(username)});
    return r.empty() ? std::string() : r.text(0, 0);
}

bool Store::add_friend(const std::string& user_id, const std::string& other) {
    if (user_id == other) return false;
    return _pool.transaction([&](Conn& c) {
        if (c.exec("SELECT 1 FROM accounts WHERE id = $1", {other}).empty()) return false;
        lock_pair(c, user_id, other);
        // A player who blocked the caller hears no requests from them.
        if (!c.exec("SELECT 1 FROM blocks WHERE user_id = $1 AND blocked_id = $2", {other, user_id}).empty())
            return false;
        const int64_t now = _now();
        Rows mine = c.exec("SELECT state FROM friends WHERE user_id = $1 AND friend_id = $2", {user_id, other});
        const int64_t state = mine.empty() ? -1 : mine.integer(0, 0);
        if (state == 0 || state == 1) return true;  // already friends, or already asked
        if (state == 2) {                           // the other asked first: accepted
            set_friend_row(c, user_id, other, 0, now);
            set_friend_row(c, other, user_id, 0, now);
        } else {
            set_friend_row(c, user_id, other, 1, now);
            set_friend_row(c, other, user_id, 2, now);
        }
        return true;
    });
}

void Store::remove_friend(const std::string& user_id, const std::string& other) {
    _pool.transaction([&](Conn& c) {
        c.exec("DELETE FROM friends WHERE (user_id = $1 AND friend_id = $2) OR (user_id = $2 AND friend_id = $1)",
               {user_id, other});
    });
}

std::optional<Group> Store::group_in(Conn& c, const std::string& id) {
    Rows r = c.exec(std::string("SELECT ") + GROUP_COLUMNS + " FROM groups_ g WHERE g.id = $1", {id});
    if (r.empty()) return std::nullopt;
    return group_from(r, 0);
}

std::optional<Group> Store::group(const std::string& id) {
    auto conn = _pool.lease();
    return group_in(*conn, id);
}

std::optional<Group> Store::create_group_in(Conn& c, const std::string& creator, const std::string& name,
                                            const std::string& desc, bool open, int64_t max_count) {
    if (!c.exec("SELECT 1 FROM groups_ WHERE name_key = $1", {fold_case(name)}).empty()) return std::nullopt;
    // A player's runs count for one clan's week only.
    if (!c.exec("SELECT 1 FROM group_members WHERE user_id = $1 AND state < 3", {creator}).empty())
        throw conflict("in_clan", "leave your clan before making another");
    const int64_t now = _now();
    const std::string id = random_hex(16);
    c.exec(
        "INSERT INTO groups_ (id, name, name_key, description, open, max_count, creator, created)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
        {id, name, fold_case(name), desc, int64_t(open ? 1 : 0), max_count, creator, now});
    c.exec("INSERT INTO group_members (group_id, user_id, state, updated) VALUES ($1, $2, $3, $4)",
           {id, creator, int64_t(SUPERADMIN), now});
    return group_in(c, id);
}

std::optional<Group> Store::create_group(const std::string& creator, const std::string& name, const std::string& desc,
                                         bool open, int64_t max_count) {
    return _pool.transaction(
        [&](Conn& c) -> std::optional<Group> { return create_group_in(c, creator, name, desc, open, max_count); });
}

std::vector<Group> Store::search_groups(const std::string& prefix, int64_t limit) {
    auto conn = _pool.lease();
    // The prefix holds only name characters, none of which LIKE treats specially
    // but "_", which is escaped.
    std::string pattern;
    for (char ch : fold_case(prefix)) {
        if (ch == '_' || ch == '%' || ch == '\\') pattern += '\\';
        pattern += ch;
    }
    pattern += '%';
    Rows r = conn->exec(std::string("SELECT ") + GROUP_COLUMNS +
                            " FROM groups_ g WHERE g.name_key LIKE $1 ESCAPE '\\' ORDER BY g.name_key LIMIT $2",
                        {pattern, limit});
    std::vector<Group> out;
    for (size_t i = 0; i < r.size(); ++i) out.push_back(group_from(r, i));
    return out;
}

std::vector<std::pair<Group, int64_t>> Store::user_groups(const std::string& user_id) {
    auto conn = _pool.lease();
    Rows r = conn->exec(std::string("SELECT ") + GROUP_COLUMNS +
                            ", m.state FROM group_members m JOIN groups_ g ON g.id = m.group_id"
                            " WHERE m.user_id = $1 ORDER BY g.name_key",
                        {user_id});
    std::vector<std::pair<Group, int64_t>> out;
    for (size_t i = 0; i < r.size(); ++i) out.emplace_back(group_from(r, i), r.integer(i, 8));
    return out;
}

int64_t Store::join_group(const std::string& user_id, const std::string& group_id) {
    return _pool.transaction([&](Conn& c) {
        // Joins of one group take turns, so two can never both take the last place.
        if (_pool.backend() == "postgresql") c.exec("SELECT id FROM groups_ WHERE id = $1 FOR UPDATE", {group_id});
        auto g = group_in(c, group_id);
        if (!g) throw not_found("no such group");
        Rows m = c.exec("SELECT state FROM group_members WHERE group_id = $1 AND user_id = $2", {group_id, user_id});
        if (!m.empty()) return m.integer(0, 0);
        // A player's runs count for one clan's week only.
        if (!c.exec("SELECT 1 FROM group_members WHERE user_id = $1 AND state < 3", {user_id}).empty())
            throw conflict("in_clan", "leave your clan before joining another");
        // Nobody can accept a join request, so a closed group takes nobody.
        if (!g->open) throw conflict("group_closed", "the group takes no new members");
        if (g->count >= g->max_count) throw conflict("group_full", "the group is full");
        c.exec("INSERT INTO group_members (group_id, user_id, state, updated) VALUES ($1, $2, $3, $4)",
               {group_id, user_id, int64_t(MEMBER), _now()});
        return int64_t(MEMBER);
    });
}

void Store::leave_group(const std::string& user_id, const std::string& group_id) {
    _pool.transaction([&](Conn& c) {
        if (_pool.backend() == "postgresql") c.exec("SELECT id FROM groups_ WHERE id = $1 FOR UPDATE", {group_id});
        Rows m = c.exec("SELECT state FROM group_members WHERE group_id = $1 AND user_id = $2", {group_id, user_id});
        if (m.empty()) throw not_found("not a member of that group");
        c.exec("DELETE FROM group_members WHERE group_id = $1 AND user_id = $2", {group_id, user_id});
        if (m.integer(0, 0) == SUPERADMIN &&
            c.exec("SELECT 1 FROM group_members WHERE group_id = $1 AND state = 0", {group_id}).empty()) {
            // A member's row changes only when it takes the lead, so `updated`
            // is when each of the others joined: the longest-standing admin
            // leads next, else the longest-standing member.
            Rows next = c.exec(
                "SELECT user_id FROM group_members WHERE group_id = $1 AND state IN (1, 2)"
                " ORDER BY state, updated, user_id LIMIT 1",
                {group_id});
            if (!next.empty())
                c.exec("UPDATE group_members SET state = 0, updated = $3 WHERE group_id = $1 AND user_id = $2",
                       {group_id, next.text(0, 0), _now()});
        }
        // A group nobody belongs to any more is gone.
        if (c.exec("SELECT 1 FROM group_members WHERE group_id = $1 AND state < 3", {group_id}).empty())
            c.exec("DELETE FROM groups_ WHERE id = $1", {group_id});
    });
}

std::vector<GroupMember> Store::group_members(const std::string& group_id) {
    auto conn = _pool.lease();
    Rows r = conn->exec(
        "SELECT m.user_id, a.username, m.state FROM group_members m JOIN accounts a ON a.id = m.user_id"
        " WHERE m.group_id = $1 ORDER BY m.state, a.username_key",
        {group_id});
    std::vector<GroupMember> out;
    for (size_t i = 0; i < r.size(); ++i) out.push_back({r.text(i, 0), r.text(i, 1), r.integer(i, 2)});
    return out;
}

}  // namespace fw::server
