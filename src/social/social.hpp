#pragma once
// Social: the social side of the game server. Every finished run is reported
// through an ordered queue that survives restarts (the server's boards are
// fed from these reports); friend codes, friend requests and co-op invites;
// clans with their weekly goals, board, chest and emote chat over a realtime
// socket of the service's own; the server's notifications; and the shared
// run card. Every remote call here is quiet: no loading panel, no error
// dialog; a failure gives the operation's empty result.
//
// The operations live in three files: social.cpp (start, the quiet call
// path, run reports, codes, friends, invites, notifications and room
// emotes), social_clans.cpp (clans, the social socket and clan chat) and
// run_card.cpp (the card and `share_run`).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/io/files.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Events;
class Meta;
class Online;
class RealtimeClient;
class RunCard;
class Safety;

class Social : public Object {
public:
    static constexpr std::array<const char*, 16> EMOTES = {"wave",  "heart",  "laugh",     "cry", "angry", "cool",
                                                           "star",  "flower", "thumbs_up", "gg",  "help",  "party",
                                                           "sleep", "wow",    "moon",      "seed"};
    static constexpr const char* PENDING_PATH = "social_pending.json";
    static constexpr int64_t CHANNEL_GROUP = 3;
    static constexpr size_t PENDING_WRITTEN = 20;  // reports kept in the file
    static constexpr size_t CLAN_LOG_MAX = 50;
    static constexpr size_t INVITES_MAX = 20;

    // What the App hands in from services this layer cannot include.
    struct Hooks {
        // The application's version setting ("" when unset).
        std::function<std::string()> version;
        // The ids of the weapons the current run holds.
        std::function<Var()> run_weapons;
        // The modes service's ranked-daily ticket {daily_token, daily_day,
        // seed}; an empty record when it holds none.
        std::function<Var()> daily_ticket;
        // The number of players in the run that just ended (at least 1).
        std::function<int64_t()> players;
    };

    // Every reference must outlive the service.
    Social(Events& events, Online& online, Safety& safety, Meta& meta, const Files& files, Hooks hooks);
    ~Social() override;
    Social(const Social&) = delete;
    Social& operator=(const Social&) = delete;

    // Reads the pending reports and starts listening.
    void start();
    // One frame: pumps the social socket.
    void process(double dt);

    static bool is_emote(std::string_view id);

    // --- The quiet call path ------------------------------------------------
    // Signs in when needed; true when the gateway has a client and session.
    Task<bool> _ok();
    // The parsed reply (an empty record for a null or unparsable one), or
    // none when the call failed.
    Task<std::optional<Var>> _rpc(std::string id, Var payload = Var::dict());

    // --- Run reports --------------------------------------------------------
    // The report of a run result as the server takes it.
    Var build_report(const Var& result) const;
    // Sends the queue oldest first; single-flight.
    Task<void> flush();
    const Var& pending() const { return _pending; }
    // Before the device takes another account: the old account's reports go
    // out under its session when online; the rest are dropped.
    Task<void> settle_for_switch();
    Var last_result = Var::dict();

    // --- Codes, friends and invites ------------------------------------------
    Task<std::string> invite_code();
    Task<Var> redeem_code(std::string code);
    Task<Var> friends();
    Task<bool> add_friend(std::string username);
    Task<bool> invite_friend(std::string user_id);
    // Received co-op invites as {"code", "from"}, in arrival order.
    Var invites = Var::array();

    // --- Clans ----------------------------------------------------------------
    Task<Var> refresh_clan();
    Task<Var> clan_search(std::string name = "");
    // One clan by id (a row like the search's), empty when unknown or offline.
    Task<Var> clan_get(std::string group_id);
    Task<bool> clan_create(std::string name, std::string desc = "");
    Task<bool> clan_join(std::string group_id);
    Task<bool> clan_leave();
    Task<Var> clan_members();
    Task<Var> clan_status();
    Task<Var> clan_board();
    Task<Var> clan_claim();
    Task<bool> join_clan_chat();
    // {"id", "name", "members", "max", "role"}; empty without a clan.
    Var clan = Var::dict();
    // The newest clan emotes as {"name", "emote"}, oldest first.
    Var clan_log = Var::array();

    // --- Emotes -----------------------------------------------------------------
    Task<bool> send_emote(std::string emote);
    Task<bool> send_clan_emote(std::string emote);

    // --- Share ------------------------------------------------------------------
    // Renders and shares the run card; the shared file's path ("" on failure).
    std::string share_run(const Var& result = Var::dict());

private:
    void load_pending();
    void save_pending() const;
    void on_run_ended(const Var& result);
    void on_notification(int64_t code, const Var& content);
    void on_room_chat(const Var& data, int64_t from_peer);
    void on_channel_message(const Var& message);
    void log_clan_emote(const std::string& name, const std::string& emote);
    Task<bool> _connect_socket();
    Task<void> _reconnect();
    void on_socket_closed();

public:
    // --- The run card (run_card.cpp) ---------------------------------------------
    // The card `share_run` renders and shares; the App hands it in (null: every
    // share fails with the toast). It must outlive the service.
    void set_run_card(RunCard* card);
    // What the card is drawn from: a copy of `result`, or of `last` when
    // `result` is empty, with the weapons of `last` when it names none.
    static Var card_result(const Var& result, const Var& last);

private:
    RunCard* _card = nullptr;

    Events& _events;
    Online& _online;
    Safety& _safety;
    Meta& _meta;
    Files _files;
    Hooks _hooks;
    Var _pending = Var::array();
    bool _flushing = false;
    uint64_t _queue_generation = 0;  // grows when the queue is dropped for another account
    std::unique_ptr<RealtimeClient> _socket;
    std::string _clan_channel;
    int _reconnect_failures = 0;

    // --- social.cpp's own ---------------------------------------------------------
    // After a sign-in: the flush (not awaited), then the clan and its socket.
    Task<void> after_sign_in();
    // Tests hand notifications and room messages in as the socket would.
    friend struct SocialProbe;

    // --- social_clans.cpp's own ----------------------------------------------------
    // The reconnect loop's clock: real seconds of every frame.
    void tick_socket(double dt);
    // Closes the socket and frees it after the next pump, never inside its own.
    void retire_socket();
    // The clan chest's reward as it may be paid: positive whole amounts,
    // capped, and a frame of the catalogue; empty when nothing is left.
    static Var clan_reward(const Var& reward);
    static constexpr int64_t CLAN_REWARD_MAX = 100000;  // gems or gold of one tier
    static constexpr int RECONNECT_TRIES = 6;
    static constexpr int64_t CHAT_HISTORY = 30;
    std::vector<std::unique_ptr<RealtimeClient>> _retired_sockets;
    bool _reconnecting = false;
    double _reconnect_wait = 0.0;
    Signal<> _reconnect_wait_over;
    friend struct SocialClansProbe;
};

}  // namespace fw
