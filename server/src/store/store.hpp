#pragma once
// What the game server keeps, as operations: accounts and their sign-in
// methods, stored objects, board records, daily tickets and the reports the
// game sends. Every operation is one transaction on the pool's database and
// enforces its own rules (permissions, versions, best scores), so no handler
// can skip them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "store/db.hpp"

namespace fw::server {

struct Account {
    std::string id;
    std::string username;
    std::string email;
    int64_t generation = 1;
    int64_t created = 0;
    bool has_password = false;
};

// Object permissions: read 0 none (server only), 1 owner, 2 everyone;
// write 0 none, 1 owner.
struct StoredObject {
    std::string collection;
    std::string key;
    std::string owner;
    std::string value;  // JSON text
    int64_t read = 1;
    int64_t write = 1;
    int64_t version = 0;
    int64_t updated = 0;
};

struct ObjectWrite {
    std::string collection;
    std::string key;
    std::string value;
    int64_t read = 1;
    int64_t write = 1;
    // None: replace whatever is stored. 0: only when nothing is stored.
    // Otherwise: only when the stored version is exactly this.
    std::optional<int64_t> version;
};

struct ObjectId {
    std::string collection;
    std::string key;
    std::string owner;
};

struct BoardRecord {
    int64_t rank = 0;
    std::string owner;
    std::string username;
    int64_t score = 0;
    std::string meta;  // JSON text
    int64_t updated = 0;
};

struct Friend {
    std::string user_id;
    std::string username;
    int64_t state = 0;  // 0 mutual, 1 request sent, 2 request received
    int64_t updated = 0;
};

// One report a player filed about another.
struct PlayerReport {
    std::string id;
    std::string reporter;
    std::string target_id;
    std::string target_name;
    std::string kind;
    std::string reason;
    std::string context;
    std::string extra;  // JSON object text
    int64_t received = 0;
    int64_t closed = 0;  // Unix milliseconds, 0 while open
};

struct Group {
    std::string id;
    std::string name;
    std::string description;
    bool open = true;
    int64_t max_count = 50;
    int64_t count = 0;  // members, join requests not counted
    std::string creator;
    int64_t created = 0;
};

// Membership states, highest rank first.
enum MemberState : int64_t { SUPERADMIN = 0, ADMIN = 1, MEMBER = 2, JOIN_REQUEST = 3 };

struct GroupMember {
    std::string user_id;
    std::string username;
    int64_t state = MEMBER;
};

struct Mail {
    std::string id;
    std::string title;
    std::string sender;
    std::string body;
    std::string attachments;  // JSON array text
    int64_t created = 0;      // Unix ms
    int64_t expires = 0;      // Unix ms, 0 for never
    bool read = false;
    bool claimed = false;
};

// Crash reports of one fault (same kind, message start and first stack line).
struct CrashGroup {
    std::string fingerprint;
    std::string kind;
    std::string message;
    std::string stack_head;
    std::string log_tail;  // of the newest report, for a "crash"
    int64_t count = 0;
    int64_t players = 0;
    int64_t first = 0;  // Unix ms
    int64_t last = 0;
};

// A player's message to the support team and the team's answer.
struct SupportTicket {
    std::string id;
    std::string user_id;
    std::string category;
    std::string subject;
    std::string message;
    std::string email;
    std::string device;  // JSON object text: the device record sent with it
    std::string status;  // "open", "answered" or "closed"
    std::string reply;
    int64_t created = 0;  // Unix ms
    int64_t updated = 0;
};

// A password-reset code: only its keyed hash is kept.
struct ResetCode {
    std::string account_id;
    std::string code_hash;
    int64_t expires = 0;  // Unix ms
    int64_t tries = 0;    // wrong codes given so far
};

struct MailClaim {
    std::string id;
    std::string attachments;  // JSON array text
};

class Store {
public:
    using NowMs = std::function<int64_t()>;
    Store(Pool& pool, NowMs now_ms) : _pool(pool), _now(std::move(now_ms)) {}

    Pool& pool() { return _pool; }
    int64_t now_ms() const { return _now(); }

    // --- Accounts -----------------------------------------------------------
    std::optional<Account> account(const std::string& id);
    struct SignIn {
        Account account;
        bool created = false;
    };
    // The account of a device id, created on first use when `create` (with
    // `username` when it is free, else a made-up one); none when unknown and
    // not to be created.
    std::optional<SignIn> device_sign_in(const std::string& device_id, const std::string& username, bool create);
    // A new account with e-mail and password hash; none when the e-mail is taken.
    std::optional<Account> email_register(const std::string& email, const std::string& password_hash,
                                          const std::string& username);
    // The account and password hash of an e-mail.
    std::optional<std::pair<Account, std::string>> email_account(const std::string& email);
    // Ends every session of the account (a higher generation).
    void bump_generation(const std::string& user_id);
    // Each false when the method is taken by another account or the
    // account would be left with no way to sign in.
    bool link_email(const std::string& user_id, const std::string& email, const std::string& password_hash);
    bool link_device(const std::string& user_id, const std::string& device_id);
    // Remembers that the account signed in from this install of the game
    // (an id the game keeps across its own sign-outs); kept until the
    // account goes.
    void note_install(const std::string& user_id, const std::string& install);
    bool unlink_email(const std::string& user_id);
    bool unlink_device(const std::string& user_id, const std::string& device_id);
    std::vector<std::string> devices(const std::string& user_id);

    // --- Account management ----------------------------------------------------
    // Renames the account: `wanted` when no other account has it (case
    // folded), else `wanted` with the lowest free number from 1 appended,
    // shortened so the whole stays within `max_chars` code points. The name
    // given; also the name on the account's board records.
    std::string set_username(const std::string& user_id, const std::string& wanted, size_t max_chars);
    // The password hash of an account ("" when it has none).
    std::string password_hash(const std::string& user_id);
    // Sets the password and ends every session of the account.
    void set_password(const std::string& user_id, const std::string& password_hash);
    // Whether the account has a provider sign-in ("google", "apple").
    bool has_provider(const std::string& user_id, const std::string& provider);
    // False when not linked or it is the account's last way in.
    bool unlink_provider(const std::string& user_id, const std::string& provider);
    // Unix ms of the account's cloud save, 0 when it has none.
    int64_t cloud_save_time(const std::string& user_id);
    // Replaces the address's reset code; false (nothing stored) when the
    // address was given a code less than `min_gap_ms` ago or `max_per_hour`
    // in the last hour.
    bool put_reset_code(const std::string& email, const std::string& account_id, const std::string& code_hash,
                        int64_t expires_ms, int64_t min_gap_ms, int64_t max_per_hour);
    std::optional<ResetCode> reset_code(const std::string& email);
    // Counts a wrong code; the code is void once it reached `max_tries`.
    void reset_code_failed(const std::string& email, int64_t max_tries);
    // Uses the code: sets the password, ends every session and deletes the
    // code, in one transaction; false when the code changed meanwhile.
    bool reset_password(const std::string& email, const std::string& code_hash, const std::string& password_hash);
    // The account and everything it owns: sign-in methods, stored objects
    // (the cloud save), board records, friends, clan memberships (a clan it
    // led passes to its longest member, an empty one goes), mail, blocks
    // both ways, support tickets and reset codes, in one transaction.
    bool delete_account(const std::string& user_id);

    // --- Support tickets ----------------------------------------------------------
    // Stores a ticket unless the player filed `max_per_hour` in the last hour;
    // the new id, or "" when refused.
    std::string add_ticket(const SupportTicket& ticket, int64_t max_per_hour);
    // The player's own tickets, newest first.
    std::vector<SupportTicket> tickets_of(const std::string& user_id, int64_t limit);
    // Every ticket (open and answered only unless `all`), newest first.
    std::vector<SupportTicket> tickets(bool all, int64_t limit);
    // Sets the team's answer (status "answered"), or closes the ticket.
    bool reply_ticket(const std::string& id, const std::string& reply);
    bool close_ticket(const std::string& id);

    // --- Stored objects -------------------------------------------------------
    // All or nothing: the acks (new versions) of every write, or ApiError
    // "version_conflict" / "forbidden" and nothing written.
    std::vector<StoredObject> write_objects(const std::string& caller, const std::vector<ObjectWrite>& writes);
    // The objects found that the caller may read (missing ones are left out).
    std::vector<StoredObject> read_objects(const std::string& caller, const std::vector<ObjectId>& ids);
    // Deletes the caller's own objects; a given version must match.
    void delete_objects(const std::string& caller, const std::vector<ObjectWrite>& ids);

    // --- Boards -------------------------------------------------------------
    // Keeps the owner's best score; returns the owner's record after it.
    BoardRecord submit_record(const std::string& board, const std::string& owner, const std::string& username,
                              int64_t score, const std::string& meta);
    std::vector<BoardRecord> top(const std::string& board, int64_t limit);
    std::vector<BoardRecord> by_owners(const std::string& board, const std::vector<std::string>& owners);
    // Up to `limit` records with the owner's near the middle; empty when the
    // owner has no record.
    std::vector<BoardRecord> around(const std::string& board, const std::string& owner, int64_t limit);

    // --- Mail --------------------------------------------------------------
    static constexpr int64_t MAIL_LIST_MAX = 100;
    // Stores one message for `user_id`, or for everyone when it is empty
    // (one row, whatever the number of players); returns its id.
    std::string mail_send(const std::string& user_id, const std::string& title, const std::string& sender,
                          const std::string& body, const std::string& attachments, int64_t expires_ms);
    // The player's unexpired, undeleted mail, newest first, at most
    // MAIL_LIST_MAX, and the number of unread ones among all of them.
    std::pair<std::vector<Mail>, int64_t> mail_list(const std::string& user_id);
    // Claims a mail's attachments once. A claim repeated from the session it
    // was granted to (a reply that got lost) answers the same attachments
    // again; any other repeat, an expired mail or one without attachments
    // answers none.
    std::optional<MailClaim> mail_claim(const std::string& user_id, const std::string& mail_id,
                                        const std::string& session);
    // Every claimable mail of the list, claimed in one transaction.
    std::vector<MailClaim> mail_claim_all(const std::string& user_id, const std::string& session);
    void mail_read(const std::string& user_id, const std::string& mail_id);
    bool mail_delete(const std::string& user_id, const std::string& mail_id);

    // --- Block lists and player reports --------------------------------------
    // The players `user_id` blocked, oldest first (user id and current name).
    std::vector<Friend> block_list(const std::string& user_id);
    // False for oneself, an unknown account, or a list already at `max_count`;
    // blocking a blocked player again is accepted.
    bool block_add(const std::string& user_id, const std::string& other, int64_t max_count);
    void block_remove(const std::string& user_id, const std::string& other);
    bool is_blocked_by(const std::string& blocker, const std::string& other);
    // Stores a report unless the reporter filed `max_per_hour` in the last
    // hour; the new id, or "" when refused.
    std::string add_player_report(const PlayerReport& report, int64_t max_per_hour);
    // Newest first; only open ones unless `all`.
    std::vector<PlayerReport> player_reports(bool all, int64_t limit);
    bool close_player_report(const std::string& id);

    // --- Friends -----------------------------------------------------------
    // The caller's friends, of one state or of all (state < 0).
    std::vector<Friend> friends(const std::string& user_id, int64_t state, int64_t limit);
    // Asks `other` to be a friend, or accepts the request `other` sent.
    // False when `other` is the caller or no such account exists.
    bool add_friend(const std::string& user_id, const std::string& other);
    // The id of the account with this user name ("" when none).
    std::string user_by_name(const std::string& username);
    // Ends a friendship, a sent request or a received one.
    void remove_friend(const std::string& user_id, const std::string& other);

    // --- Groups ------------------------------------------------------------
    // A new group with the creator as its superadmin; none when the name is
    // taken, ApiError "in_clan" when the creator is in a group already.
    std::optional<Group> create_group(const std::string& creator, const std::string& name, const std::string& desc,
                                      bool open, int64_t max_count);
    std::optional<Group> group(const std::string& id);
    // Groups whose name starts with `prefix` (case folded).
    std::vector<Group> search_groups(const std::string& prefix, int64_t limit);
    // The groups the user belongs to (or asked to join), with the user's state.
    std::vector<std::pair<Group, int64_t>> user_groups(const std::string& user_id);
    // Joins an open group. ApiError "group_full" or "group_closed" when it
    // cannot take the user, not_found when there is no such group.
    int64_t join_group(const std::string& user_id, const std::string& group_id);
    // Leaves. A leaving superadmin hands the group to the longest-standing
    // admin, else the longest-standing member; a group nobody is left in goes.
    void leave_group(const std::string& user_id, const std::string& group_id);
    std::vector<GroupMember> group_members(const std::string& group_id);

    // --- Clans (groups the game makes) and their weekly goals ---------------
    // The clan the user belongs to (a group where the user is more than a
    // join request), with the user's state; none without one.
    std::optional<std::pair<Group, int64_t>> clan_of(const std::string& user_id);
    // A new open clan of `places` places led by the creator; none when the
    // name is taken. ApiError "in_clan" when the creator already has one.
    std::optional<Group> create_clan(const std::string& creator, const std::string& name, const std::string& desc,
                                     int64_t places);
    // Adds a finished run's kills and seeds to the week of the reporter's
    // clan (nothing without a clan). The run report calls this.
    void add_clan_week(const std::string& user_id, int64_t kills, int64_t seeds);
    struct ClanWeek {
        int64_t kills = 0;
        int64_t seeds = 0;
    };
    ClanWeek clan_week(const std::string& group_id, int64_t week);
    struct ClanBoardRow {
        std::string group_id;
        std::string name;
        int64_t kills = 0;
    };
    // The week's clans by kills, most first (ties by id), at most `limit`.
    std::vector<ClanBoardRow> clan_board(int64_t week, int64_t limit);
    // The tiers the user claimed this week.
    std::vector<int64_t> clan_claimed(const std::string& user_id, int64_t week);
    // Claims each of `tiers` not claimed yet this week, in one transaction;
    // the tiers this call claimed. Concurrent claims never both get one.
    std::vector<int64_t> claim_clan_tiers(const std::string& user_id, int64_t week, const std::string& group_id,
                                          const std::vector<int64_t>& tiers);
    // The Monday 00:00 UTC (Unix seconds) that began the week of `now_s`.
    static int64_t week_start(int64_t now_s);

    // --- Group chat channels ---------------------------------------------------
    struct ChannelMessage {
        std::string id;
        std::string sender;
        std::string username;
        std::string content;
        int64_t created = 0;  // Unix ms
    };
    // Stores a message and keeps the channel's newest `keep`.
    ChannelMessage add_channel_message(const std::string& channel, const std::string& sender,
                                       const std::string& username, const std::string& content, int64_t keep);
    // The channel's newest messages, newest first.
    std::vector<ChannelMessage> channel_history(const std::string& channel, int64_t limit);

    // --- Daily tickets -----------------------------------------------------
    // The user's ticket nonce for the day: made on first ask; none once used.
    std::optional<std::string> daily_ticket(const std::string& user_id, const std::string& day);
    // Marks the ticket used; false when it is unknown, of another nonce or
    // already used.
    bool use_daily_ticket(const std::string& user_id, const std::string& day, const std::string& nonce);

    // --- Room codes ---------------------------------------------------------
    struct RoomCode {
        std::string match_id;
        std::string node;
        std::string host;
    };
    // Takes the code for a room; false when an open room already has it.
    bool claim_room_code(const std::string& code, const std::string& match_id, const std::string& node,
                         const std::string& host);
    std::optional<RoomCode> room_code(const std::string& code);
    // Frees the code of a room that closed.
    void release_room_code(const std::string& match_id);
    // Frees every code of a node (its rooms ended when it stopped), or of
    // every node when `node` is empty.
    void release_node_codes(const std::string& node);

    // --- Server nodes and where players are connected -------------------------
    // Where the other nodes reach a node: "host:port", and whether it speaks
    // TLS there (a node has one listener, plain or TLS).
    struct NodeAddress {
        std::string address;
        bool tls = false;
    };
    // Records that the node is alive now, reachable at `at`.
    void node_seen(const std::string& node, const NodeAddress& at);
    // The address of a node seen at or after `since` (Unix ms); none otherwise.
    std::optional<NodeAddress> node_address(const std::string& node, int64_t since);
    // Forgets the nodes last seen before `before`, with their presence rows
    // and room codes (their rooms ended with them).
    void forget_nodes_seen_before(int64_t before);
    // The user has a realtime socket open on the node (or has none now).
    void presence_add(const std::string& user_id, const std::string& node);
    void presence_remove(const std::string& user_id, const std::string& node);
    void presence_clear(const std::string& node);
    // Those of `users` with a socket open on a node other than `node` that was
    // seen at or after `since`.
    std::vector<std::string> online_elsewhere(const std::vector<std::string>& users, const std::string& node,
                                              int64_t since);

    // --- Market stall ---------------------------------------------------------
    // Whether the player used the refresh of UTC day `day`.
    bool shop_refreshed(const std::string& user_id, int64_t day);
    // Takes the day's one refresh; false when it was used.
    bool shop_take_refresh(const std::string& user_id, int64_t day);
    // The slots among `slots` the player bought.
    std::vector<std::string> shop_bought(const std::string& user_id, const std::vector<std::string>& slots);
    // Marks a slot bought; false when it was already.
    bool shop_mark_bought(const std::string& user_id, const std::string& slot);
    // The personal pick of a roll: the stored one, else `pick` (called once
    // and stored; a negative pick stores nothing).
    int64_t shop_personal(const std::string& user_id, const std::string& roll, const std::function<int64_t()>& pick);

    // --- First-run funnel -----------------------------------------------------
    struct FunnelStep {
        std::string step;
        int64_t t = 0;      // Unix seconds the game reached it
        std::string props;  // JSON object text
    };
    // Keeps each step once per player; how many were new.
    int64_t ftue_add(const std::string& user_id, const std::vector<FunnelStep>& steps);
    struct FunnelCount {
        std::string step;
        int64_t players = 0;
        int64_t median_s = -1;  // from the player's "first_launch"; -1 when none has one
    };
    std::vector<FunnelCount> funnel();
    // Per UTC day ("YYYY-MM-DD") and event name: how many analytics records
    // with an "event" among `names` arrived.
    std::vector<std::tuple<std::string, std::string, int64_t>> analytics_counts(const std::vector<std::string>& names);

    // --- Reports ------------------------------------------------------------
    // Stores the bodies and keeps at most `keep` of the user's newest ones.
    void add_reports(const std::string& table, const std::string& user_id, const std::vector<std::string>& bodies,
                     int64_t keep);
    int64_t count_reports(const std::string& table, const std::string& user_id);
    // Crash reports received before `before_ms` go; returns how many.
    int64_t prune_crash_reports(int64_t before_ms);
    // The crash reports since `since_ms` grouped by fingerprint, the most
    // frequent first.
    std::vector<CrashGroup> crash_groups(int64_t since_ms);
    // kind, the first 120 characters of the message and the first line of
    // the stack, joined: what makes two reports one fault.
    static std::string crash_fingerprint(const std::string& body_json, CrashGroup* parts = nullptr);

    // --- Push registrations ----------------------------------------------------
    struct PushToken {
        std::string token;
        std::string platform;
        std::string optout;  // JSON object text
        int64_t updated = 0;
    };
    // Stores the device's token for the player (taking it from any other
    // account it was registered to); beyond `max_devices` the oldest go.
    void push_register(const std::string& user_id, const PushToken& t, int64_t max_devices);
    // Removes the given token of the player, or every one when it is empty;
    // the number removed.
    int64_t push_unregister(const std::string& user_id, const std::string& token = "");
    std::vector<PushToken> push_tokens(const std::string& user_id);

    // --- Referrals ---------------------------------------------------------------
    // Makes the referral once per newcomer: false when the newcomer already
    // has one, its account is older than `max_age_ms`, the two referred each
    // other, the newcomer plays on an install the inviter signed in from, or
    // the inviter has `max_per_inviter` already.
    bool referral_add(const std::string& newcomer, const std::string& inviter, int64_t max_age_ms,
                      int64_t max_per_inviter);
    // Counts one qualifying run of the newcomer; at the `needed`th run each
    // side gets its gift (once). True when the gifts were made now.
    bool referral_run(const std::string& newcomer, int64_t needed, const std::string& inviter_reward,
                      const std::string& newcomer_reward);
    // The player's unclaimed gifts, marked claimed in the same transaction.
    std::vector<std::string> referral_claim(const std::string& user_id);
    struct ReferralStatus {
        int64_t invited = 0;   // referrals the player made
        int64_t finished = 0;  // of those, newcomers who played their runs
        int64_t runs = -1;     // the player's own runs as a newcomer; -1 when none
        int64_t unclaimed = 0;
    };
    ReferralStatus referral_status(const std::string& user_id);

    // --- Run reports, invite codes (social) ----------------------------------
    // What an accepted run report stores, and the boards it feeds.
    struct RunReport {
        std::string user_id;
        std::string username;
        int64_t kills = 0;
        int64_t seeds = 0;
        int64_t score = 0;
        int64_t seconds = 0;
        std::string mode;
        std::string map;
        std::string hero;
        bool won = false;
        int64_t players = 1;
        std::string meta;  // JSON object text for the board records
        // Board name -> score; each keeps the player's best.
        std::vector<std::pair<std::string, int64_t>> boards;
        // A ranked daily ticket to spend; the "daily_all" board is fed only
        // when it was unused.
        std::string daily_day;
        std::string daily_nonce;
        // Records of "daily_all" older than this go first (a new day).
        int64_t daily_since_ms = -1;
    };
    // One transaction: spends the ticket (when one is given), stores the
    // report and keeps the best scores. False, with nothing written, when
    // the ticket is unknown or was used.
    bool accept_run_report(const RunReport& report);
    // The player's stored reports since `since_ms`: {count, kills, seeds}.
    struct RunTotals {
        int64_t count = 0;
        int64_t kills = 0;
        int64_t seeds = 0;
    };
    RunTotals run_totals(const std::string& user_id, int64_t since_ms);
    // The player's friend code, made once; `make` draws a candidate.
    std::string invite_code(const std::string& user_id, const std::function<std::string()>& make);
    // The owner of a code ("" when none).
    std::string invite_code_owner(const std::string& code);
    // Makes both players mutual friends at once (whatever was asked
    // before); false for oneself, an unknown account, or when either
    // blocked the other.
    bool make_friends(const std::string& user_id, const std::string& other);
    // Whether both players list each other as mutual friends.
    bool are_friends(const std::string& user_id, const std::string& other);

private:
    std::optional<Account> account_in(Conn& c, const std::string& id);
    std::string free_username(Conn& c, const std::string& wanted);
    std::optional<Group> group_in(Conn& c, const std::string& id);
    // Holds the two accounts' rows until the transaction ends (PostgreSQL).
    void lock_pair(Conn& c, const std::string& a, const std::string& b);
    std::optional<Group> create_group_in(Conn& c, const std::string& creator, const std::string& name,
                                         const std::string& desc, bool open, int64_t max_count);
    Pool& _pool;
    NowMs _now;
};

// Lower-case ASCII, the form usernames and e-mail addresses are unique in.
std::string fold_case(const std::string& s);

}  // namespace fw::server
