// Clans: groups the game makes, with their weekly sums, the chest tiers
// their members claimed, and the messages of group chat channels.

#include "auth/crypto.hpp"
#include "core/api_error.hpp"
#include "store/store.hpp"

namespace fw::server {
namespace {

// In seconds, as are the values week_start takes and returns.
constexpr int64_t WEEK_S = 7 * 86400;
// 1970-01-05, the first Monday of Unix time.
constexpr int64_t FIRST_MONDAY_S = 4 * 86400;

}  // namespace

// Rounds a time down to Monday 00:00 UTC. For 1000000, since is 654400, which holds one whole
// week, so the result is 345600 + 604800 = 950400, which is 1970-01-12.
int64_t Store::week_start(int64_t now_s) {
    int64_t since = now_s - FIRST_MONDAY_S;
    // Integer division cuts towards zero, so times before the first Monday are rounded the other
    // way by hand. For now_s = 0, since is -345600 and weeks becomes -1, which gives Monday
    // 1969-12-29 and not a date in the future.
    int64_t weeks = since >= 0 ? since / WEEK_S : -((-since + WEEK_S - 1) / WEEK_S);
    return FIRST_MONDAY_S + weeks * WEEK_S;
}

// When several memberships have a state below 3, the one with the oldest `updated` counts, then
// the lowest group id. add_clan_week picks by the same rule, and the two must stay alike so that
// sums go to the clan this returns.
std::optional<std::pair<Group, int64_t>> Store::clan_of(const std::string& user_id) {
    auto conn = _pool.lease();
    Rows r = conn->exec(
        "SELECT group_id, state FROM group_members WHERE user_id = $1 AND state < 3 ORDER BY updated, group_id"
        " LIMIT 1",
        {user_id});
    if (r.empty()) return std::nullopt;
    auto g = group_in(*conn, r.text(0, 0));
    // A membership whose group is not found counts as having no clan.
    if (!g) return std::nullopt;
    return std::make_pair(*g, r.integer(0, 1));
}

// Whatever create_group_in writes is committed together. A nullopt from it is passed on as a
// normal result and does not roll back.
std::optional<Group> Store::create_clan(const std::string& creator, const std::string& name, const std::string& desc,
                                        int64_t places) {
    return _pool.transaction(
        [&](Conn& c) -> std::optional<Group> { return create_group_in(c, creator, name, desc, true, places); });
}

// Adds to the sums of the user's current clan, or does nothing without one. If just one amount is
// positive, the other is raised to at least 0, so kills 5 with seeds -2 adds 5 and 0.
void Store::add_clan_week(const std::string& user_id, int64_t kills, int64_t seeds) {
    if (kills <= 0 && seeds <= 0) return;
    // _now() is in milliseconds and week_start wants seconds. The week is fixed before the
    // transaction, so a repeated attempt still books into the same week.
    const int64_t week = week_start(_now() / 1000);
    _pool.transaction([&](Conn& c) {
        Rows m = c.exec(
            "SELECT group_id FROM group_members WHERE user_id = $1 AND state < 3 ORDER BY updated, group_id LIMIT 1",
            {user_id});
        if (m.empty()) return;
        // The week's first addition creates the row, and later ones add in the database itself, so
        // concurrent members do not overwrite each other's sums.
        c.exec(
            "INSERT INTO clan_weeks (group_id, week, kills, seeds) VALUES ($1, $2, $3, $4)"
            " ON CONFLICT (group_id, week) DO UPDATE SET kills = clan_weeks.kills + excluded.kills,"
            " seeds = clan_weeks.seeds + excluded.seeds",
            {m.text(0, 0), week, std::max<int64_t>(kills, 0), std::max<int64_t>(seeds, 0)});
    });
}

// `week` is matched exactly, so it must be a value that week_start returned. A clan with no row
// for that week gets a default ClanWeek.
Store::ClanWeek Store::clan_week(const std::string& group_id, int64_t week) {
    auto conn = _pool.lease();
    Rows r = conn->exec("SELECT kills, seeds FROM clan_weeks WHERE group_id = $1 AND week = $2", {group_id, week});
    if (r.empty()) return {};
    return {r.integer(0, 0), r.integer(0, 1)};
}

// Clans with seeds but no kills do not appear, nor do sums whose group is gone from groups_. Equal
// kills are ordered by group id, so the order is stable between calls.
std::vector<Store::ClanBoardRow> Store::clan_board(int64_t week, int64_t limit) {
    auto conn = _pool.lease();
    Rows r = conn->exec(
        "SELECT w.group_id, g.name, w.kills FROM clan_weeks w JOIN groups_ g ON g.id = w.group_id"
        " WHERE w.week = $1 AND w.kills > 0 ORDER BY w.kills DESC, w.group_id LIMIT $2",
        {week, limit});
    std::vector<ClanBoardRow> out;
    for (size_t i = 0; i < r.size(); ++i) out.push_back({r.text(i, 0), r.text(i, 1), r.integer(i, 2)});
    return out;
}

// Claims are looked up by user and week, not by clan, so a tier claimed in one clan stays claimed
// after a move to another in the same week.
std::vector<int64_t> Store::clan_claimed(const std::string& user_id, int64_t week) {
    auto conn = _pool.lease();
    Rows r = conn->exec("SELECT tier FROM clan_claims WHERE user_id = $1 AND week = $2 ORDER BY tier", {user_id, week});
    std::vector<int64_t> out;
    for (size_t i = 0; i < r.size(); ++i) out.push_back(r.integer(i, 0));
    return out;
}

// Returns only the tiers this call claimed: for {1, 2, 3} with 1 already taken, the result is {2,
// 3}. The tiers are not compared with the clan's sums here, so the caller must pass only those
// that were reached.
std::vector<int64_t> Store::claim_clan_tiers(const std::string& user_id, int64_t week, const std::string& group_id,
                                             const std::vector<int64_t>& tiers) {
    return _pool.transaction([&](Conn& c) {
        // Created inside the callback, so a repeated attempt starts with an empty list.
        std::vector<int64_t> got;
        const int64_t now = _now();
        // The key (user, week, tier) takes one row: a second claim at the same
        // moment waits for the first and then inserts nothing.
        for (int64_t tier : tiers) {
            Rows r = c.exec(
                "INSERT INTO clan_claims (user_id, week, tier, group_id, claimed) VALUES ($1, $2, $3, $4, $5)"
                " ON CONFLICT (user_id, week, tier) DO NOTHING",
                {user_id, week, tier, group_id, now});
            if (r.affected > 0) got.push_back(tier);
        }
        return got;
    });
}

// Stores the message and trims the channel to its newest `keep` in one transaction. The trim sorts
// as channel_history does, so what is dropped is the end of that list.
Store::ChannelMessage Store::add_channel_message(const std::string& channel, const std::string& sender,
                                                 const std::string& username, const std::string& content,
                                                 int64_t keep) {
    return _pool.transaction([&](Conn& c) {
        ChannelMessage m{random_hex(16), sender, username, content, _now()};
        c.exec(
            "INSERT INTO channel_messages (id, channel, sender, username, content, created)"
            " VALUES ($1, $2, $3, $4, $5, $6)",
            {m.id, channel, sender, username, content, m.created});
        c.exec(
            "DELETE FROM channel_messages WHERE channel = $1 AND id NOT IN (SELECT id FROM channel_messages"
            " WHERE channel = $1 ORDER BY created DESC, id DESC LIMIT $2)",
            {channel, keep});
        return m;
    });
}

// Newest first. Messages of the same millisecond are ordered by their random id, which is a fixed
// order but not the order of arrival.
std::vector<Store::ChannelMessage> Store::channel_history(const std::string& channel, int64_t limit) {
    auto conn = _pool.lease();
    Rows r = conn->exec(
        "SELECT id, sender, username, content, created FROM channel_messages WHERE channel = $1"
        " ORDER BY created DESC, id DESC LIMIT $2",
        {channel, limit});
    std::vector<ChannelMessage> out;
    for (size_t i = 0; i < r.size(); ++i)
        out.push_back({r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.integer(i, 4)});
    return out;
}

}  // namespace fw::server
