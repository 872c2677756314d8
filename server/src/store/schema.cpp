// The schema, one numbered step at a time. A step never changes once
// released: a later change is a new step, so every database, old or new,
// walks the same path to the same tables.

#include "store/schema.hpp"

#include <vector>

namespace fw::server {
namespace {

// Types are written so that both engines read them alike: TEXT, BIGINT and
// DOUBLE PRECISION; booleans are 0/1; times are Unix milliseconds.
const std::vector<std::vector<const char*>> STEPS = {
    // 1: accounts, sign-in methods, stored objects, boards, tickets, reports.
    {
        "CREATE TABLE accounts (id TEXT PRIMARY KEY, username TEXT NOT NULL, username_key TEXT NOT NULL UNIQUE,"
        " email TEXT UNIQUE, password_hash TEXT, generation BIGINT NOT NULL DEFAULT 1, created BIGINT NOT NULL)",
        "CREATE TABLE devices (device_id TEXT PRIMARY KEY,"
        " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, created BIGINT NOT NULL)",
        "CREATE INDEX devices_account ON devices(account_id)",
        "CREATE TABLE provider_links (provider TEXT NOT NULL, subject TEXT NOT NULL,"
        " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, created BIGINT NOT NULL,"
        " PRIMARY KEY (provider, subject))",
        "CREATE TABLE objects (collection TEXT NOT NULL, object_key TEXT NOT NULL, owner TEXT NOT NULL,"
        " value TEXT NOT NULL, read_perm BIGINT NOT NULL, write_perm BIGINT NOT NULL, version BIGINT NOT NULL,"
        " updated BIGINT NOT NULL, PRIMARY KEY (collection, object_key, owner))",
        "CREATE TABLE board_records (board TEXT NOT NULL, owner TEXT NOT NULL, username TEXT NOT NULL,"
        " score BIGINT NOT NULL, meta TEXT NOT NULL, updated BIGINT NOT NULL, PRIMARY KEY (board, owner))",
        "CREATE INDEX board_records_rank ON board_records(board, score DESC, updated, owner)",
        "CREATE TABLE daily_tickets (user_id TEXT NOT NULL, day TEXT NOT NULL, nonce TEXT NOT NULL,"
        " used BIGINT NOT NULL DEFAULT 0, created BIGINT NOT NULL, PRIMARY KEY (user_id, day))",
        "CREATE TABLE analytics_events (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, received BIGINT NOT NULL,"
        " body TEXT NOT NULL)",
        "CREATE INDEX analytics_events_user ON analytics_events(user_id, received)",
        "CREATE TABLE crash_reports (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, received BIGINT NOT NULL,"
        " body TEXT NOT NULL)",
        "CREATE INDEX crash_reports_user ON crash_reports(user_id, received)",
    },
    // 2: friends and groups. A friendship is two rows, one seen from each
    // side: 0 mutual, 1 request sent, 2 request received.
    {
        "CREATE TABLE friends (user_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
        " friend_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, state BIGINT NOT NULL,"
        " updated BIGINT NOT NULL, PRIMARY KEY (user_id, friend_id))",
        "CREATE TABLE groups_ (id TEXT PRIMARY KEY, name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE,"
        " description TEXT NOT NULL, open BIGINT NOT NULL, max_count BIGINT NOT NULL, creator TEXT NOT NULL,"
        " created BIGINT NOT NULL)",
        "CREATE TABLE group_members (group_id TEXT NOT NULL REFERENCES groups_(id) ON DELETE CASCADE,"
        " user_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, state BIGINT NOT NULL,"
        " updated BIGINT NOT NULL, PRIMARY KEY (group_id, user_id))",
        "CREATE INDEX group_members_user ON group_members(user_id)",
    },
    // 3: mail. A message is stored once (user_id "" for one to everyone);
    // each player's read, claim and delete state is a row of its own, made
    // for a broadcast when that player first lists it.
    {
        "CREATE TABLE mail_messages (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, title TEXT NOT NULL,"
        " sender TEXT NOT NULL, body TEXT NOT NULL, attachments TEXT NOT NULL, created BIGINT NOT NULL,"
        " expires BIGINT NOT NULL)",
        "CREATE INDEX mail_messages_user ON mail_messages(user_id, created)",
        "CREATE TABLE mail_state (user_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
        " mail_id TEXT NOT NULL REFERENCES mail_messages(id) ON DELETE CASCADE, read_flag BIGINT NOT NULL,"
        " claimed BIGINT NOT NULL, claim_session TEXT NOT NULL, deleted BIGINT NOT NULL,"
        " PRIMARY KEY (user_id, mail_id))",
    },
    // 4: the codes of open co-op rooms, unique across the nodes of one
    // database; a room lives on the node that made it.
    {
        "CREATE TABLE room_codes (code TEXT PRIMARY KEY, match_id TEXT NOT NULL UNIQUE, node TEXT NOT NULL,"
        " host TEXT NOT NULL, created BIGINT NOT NULL)",
        "CREATE INDEX room_codes_node ON room_codes(node)",
    },
    // 5: players' block lists and the reports they file about others.
    {
        "CREATE TABLE blocks (user_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
        " blocked_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, created BIGINT NOT NULL,"
        " PRIMARY KEY (user_id, blocked_id))",
        "CREATE TABLE player_reports (id TEXT PRIMARY KEY, reporter TEXT NOT NULL, target_id TEXT NOT NULL,"
        " target_name TEXT NOT NULL, kind TEXT NOT NULL, reason TEXT NOT NULL, context TEXT NOT NULL,"
        " extra TEXT NOT NULL, received BIGINT NOT NULL, closed BIGINT NOT NULL DEFAULT 0)",
        "CREATE INDEX player_reports_reporter ON player_reports(reporter, received)",
        "CREATE INDEX player_reports_open ON player_reports(closed, received)",
    },
    // 6: support tickets and password-reset codes (kept as keyed hashes, one
    // per address; `sent` holds the times of the last hour's codes).
    {
        "CREATE TABLE support_tickets (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, category TEXT NOT NULL,"
        " subject TEXT NOT NULL, message TEXT NOT NULL, email TEXT NOT NULL, device TEXT NOT NULL,"
        " status TEXT NOT NULL, reply TEXT NOT NULL, created BIGINT NOT NULL, updated BIGINT NOT NULL)",
        "CREATE INDEX support_tickets_user ON support_tickets(user_id, created)",
        "CREATE INDEX support_tickets_status ON support_tickets(status, created)",
        "CREATE TABLE reset_codes (email TEXT PRIMARY KEY, account_id TEXT NOT NULL, code_hash TEXT NOT NULL,"
        " expires BIGINT NOT NULL, tries BIGINT NOT NULL, sent TEXT NOT NULL)",
    },
    // 7: accepted run reports (the clans' weekly sums add them up) and the
    // players' friend codes.
    {
        "CREATE TABLE run_reports (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, received BIGINT NOT NULL,"
        " kills BIGINT NOT NULL, seeds BIGINT NOT NULL, score BIGINT NOT NULL, seconds BIGINT NOT NULL,"
        " mode TEXT NOT NULL, map TEXT NOT NULL, hero TEXT NOT NULL, won BIGINT NOT NULL, players BIGINT NOT NULL)",
        "CREATE INDEX run_reports_user ON run_reports(user_id, received)",
        "CREATE TABLE invite_codes (code TEXT PRIMARY KEY,"
        " user_id TEXT NOT NULL UNIQUE REFERENCES accounts(id) ON DELETE CASCADE, created BIGINT NOT NULL)",
    },
    // 8: clans' weeks (the sums of their members' runs since Monday 00:00
    // UTC, ranked by an index rather than summed per call), the chest tiers
    // each player claimed per week, and group chat channels' messages.
    {
        "CREATE TABLE clan_weeks (group_id TEXT NOT NULL REFERENCES groups_(id) ON DELETE CASCADE,"
        " week BIGINT NOT NULL, kills BIGINT NOT NULL, seeds BIGINT NOT NULL, PRIMARY KEY (group_id, week))",
        "CREATE INDEX clan_weeks_board ON clan_weeks(week, kills DESC, group_id)",
        "CREATE TABLE clan_claims (user_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
        " week BIGINT NOT NULL, tier BIGINT NOT NULL, group_id TEXT NOT NULL, claimed BIGINT NOT NULL,"
        " PRIMARY KEY (user_id, week, tier))",
        "CREATE TABLE channel_messages (id TEXT PRIMARY KEY, channel TEXT NOT NULL, sender TEXT NOT NULL,"
        " username TEXT NOT NULL, content TEXT NOT NULL, created BIGINT NOT NULL)",
        "CREATE INDEX channel_messages_recent ON channel_messages(channel, created DESC, id DESC)",
    },
    // 9: the market stall (a player's refresh of a UTC day, the slots bought
    // and the personal pick of each day's roll) and the first-run funnel's
    // steps, one row per player and step.
    {
        "CREATE TABLE shop_refreshes (user_id TEXT NOT NULL, day BIGINT NOT NULL, created BIGINT NOT NULL,"
        " PRIMARY KEY (user_id, day))",
        "CREATE TABLE shop_buys (user_id TEXT NOT NULL, slot TEXT NOT NULL, created BIGINT NOT NULL,"
        " PRIMARY KEY (user_id, slot))",
        "CREATE TABLE shop_personal (user_id TEXT NOT NULL, roll TEXT NOT NULL, item BIGINT NOT NULL,"
        " created BIGINT NOT NULL, PRIMARY KEY (user_id, roll))",
        "CREATE TABLE ftue_steps (user_id TEXT NOT NULL, step TEXT NOT NULL, t BIGINT NOT NULL, props TEXT NOT NULL,"
        " received BIGINT NOT NULL, PRIMARY KEY (user_id, step))",
        "CREATE INDEX ftue_steps_step ON ftue_steps(step)",
    },
    // 10: push registrations, one per device token, each with the categories
    // its player switched off (a JSON object text); referrals (a newcomer
    // brought in by an inviter's code, counting the newcomer's runs) and the
    // gifts they left each side (a reward's JSON object text).
    {
        "CREATE TABLE referrals (newcomer TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
        " inviter TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, created BIGINT NOT NULL,"
        " runs BIGINT NOT NULL, done BIGINT NOT NULL)",
        "CREATE INDEX referrals_inviter ON referrals(inviter)",
        "CREATE TABLE referral_gifts (user_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
        " newcomer TEXT NOT NULL, reward TEXT NOT NULL, created BIGINT NOT NULL, claimed BIGINT NOT NULL,"
        " PRIMARY KEY (user_id, newcomer))",
        "CREATE TABLE push_tokens (token TEXT PRIMARY KEY,"
        " user_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, platform TEXT NOT NULL,"
        " optout TEXT NOT NULL, updated BIGINT NOT NULL)",
        "CREATE INDEX push_tokens_user ON push_tokens(user_id, updated)",
    },
    // 11: the server nodes on this database, each with the address the others
    // reach it at and when it last said it was alive, and which node holds
    // each player's open realtime sockets.
    {
        "CREATE TABLE nodes (id TEXT PRIMARY KEY, address TEXT NOT NULL, seen BIGINT NOT NULL)",
        "CREATE TABLE presence (user_id TEXT NOT NULL, node TEXT NOT NULL, PRIMARY KEY (user_id, node))",
        "CREATE INDEX presence_node ON presence(node)",
    },
    // 12: the installs of the game each account signed in from, kept after
    // the device link itself moved on, so a referral from a device its
    // inviter used is known.
    {
        "CREATE TABLE account_installs (install TEXT NOT NULL,"
        " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, created BIGINT NOT NULL,"
        " PRIMARY KEY (install, account_id))",
        "CREATE INDEX account_installs_account ON account_installs(account_id)",
    },
    // 13: how each node listens, "http" or "https", so that the others link
    // to it in its own protocol; the rows of nodes from before were plain.
    {
        "ALTER TABLE nodes ADD COLUMN scheme TEXT NOT NULL DEFAULT 'http'",
    },
};

constexpr const char* STEP_TABLE =
    "CREATE TABLE IF NOT EXISTS schema_steps (version BIGINT PRIMARY KEY, applied BIGINT NOT NULL)";

}  // namespace

int schema_version_latest() {
    return static_cast<int>(STEPS.size());
}

int schema_version(Pool& pool) {
    auto conn = pool.lease();
    conn->exec(STEP_TABLE, {});
    Rows r = conn->exec("SELECT COALESCE(MAX(version), 0) FROM schema_steps", {});
    return static_cast<int>(r.integer(0, 0));
}

int migrate(Pool& pool, int64_t now_ms) {
    // Nodes starting together on one PostgreSQL take turns from the first
    // statement on: two creating the step table at once collide even with
    // IF NOT EXISTS.
    pool.transaction([&](Conn& c) {
        if (pool.backend() == "postgresql") c.exec("SELECT pg_advisory_xact_lock(8444)", {});
        c.exec(STEP_TABLE, {});
        return true;
    });
    int applied = 0;
    for (size_t i = 0; i < STEPS.size(); ++i) {
        const int64_t version = static_cast<int64_t>(i) + 1;
        bool ran = pool.transaction([&](Conn& c) {
            // Nodes starting together on one PostgreSQL take turns here.
            if (pool.backend() == "postgresql") c.exec("SELECT pg_advisory_xact_lock(8444)", {});
            if (!c.exec("SELECT 1 FROM schema_steps WHERE version = $1", {version}).empty()) return false;
            for (const char* sql : STEPS[i]) c.exec(sql, {});
            c.exec("INSERT INTO schema_steps (version, applied) VALUES ($1, $2)", {version, now_ms});
            return true;
        });
        if (ran) ++applied;
    }
    return applied;
}

}  // namespace fw::server
