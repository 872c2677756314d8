#pragma once
// Safety: the player's block list and reports. The server owns the list of
// blocked players; the device keeps a copy in "blocked.json" so that blocked
// players stay hidden before (and without) a sign-in. Lists, chat and invites
// ask `is_blocked` or pass their rows through `filter`. The service also
// remembers the other players of the current co-op run, so that they can be
// reported from the results screen after the room is gone.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/io/files.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Events;
class RemoteCalls;

class Safety : public Object {
public:
    static constexpr const char* CACHE_FILE = "blocked.json";
    // The cache is ours, but it sits in a folder the player can edit.
    static constexpr size_t CACHE_MAX_BYTES = 256 * 1024;
    static constexpr size_t BLOCKED_MAX = 500;
    static constexpr size_t NAME_CHARS_MAX = 64;

    struct Choice {
        const char* id;
        const char* label;
    };
    // Report kinds with their menu labels, and reasons in menu order.
    static constexpr Choice KINDS[] = {
        {"name", "Report name"}, {"clan", "Report clan name"}, {"emote", "Report emote abuse"}};
    static constexpr Choice REASONS[] = {{"offensive", "Offensive or rude"},
                                         {"hate", "Hateful"},
                                         {"sexual", "Sexual content"},
                                         {"harassment", "Harassment or bullying"},
                                         {"spam", "Spam"},
                                         {"impersonation", "Pretending to be someone"},
                                         {"other", "Something else"}};

    struct Member {
        std::string user_id;
        std::string name;
    };
    struct Hooks {
        // The signed-in player's id; empty when nobody is signed in.
        std::function<std::string()> own_id;
        // Everybody in the current co-op room (the player too), in roster
        // order; empty outside a room.
        std::function<std::vector<Member>()> roster;
    };

    // `events` and `calls` must outlive the service.
    Safety(Events& events, RemoteCalls& calls, const Files& files, Hooks hooks);
    ~Safety() override;
    Safety(const Safety&) = delete;
    Safety& operator=(const Safety&) = delete;

    // Reads the cache, then refreshes after every sign-in and keeps
    // `coop_peers` for each run.
    void start();

    bool is_blocked(std::string_view user_id) const;
    Task<bool> refresh();
    Task<bool> block(std::string user_id, std::string name);
    Task<bool> unblock(std::string user_id);
    // What came of a report: filed, refused by the server (an answer
    // {"ok": false}, as its rate limit gives), or no answer at all.
    enum class ReportOutcome { FILED, REFUSED, FAILED };
    Task<ReportOutcome> submit_report(std::string user_id, std::string name, std::string kind, std::string reason,
                                      std::string context, Var extra = Var::dict());
    // True unless the call failed: any answer counts as sent (the dialog
    // asks `submit_report`, which tells a refusal apart).
    Task<bool> report(std::string user_id, std::string name, std::string kind, std::string reason, std::string context,
                      Var extra = Var::dict());
    // The rows without the records whose `key` names a blocked player; rows
    // that are not records, or lack the key, stay.
    Var filter(const Var& rows, std::string_view key = "user_id") const;

    // A block-list answer: true when it was taken.
    bool accept_list(const Var& result);

    // Player id -> name, in the order the server listed them.
    const Var& blocked() const { return _blocked; }
    // Player id -> name of the others met in the current co-op run.
    const Var& coop_peers() const { return _coop_peers; }
    std::string own_id() const;
    static const char* kind_label(std::string_view kind);

private:
    void load_cache();
    void save_cache() const;
    void collect_peers(bool clear);

    Events& _events;
    RemoteCalls& _calls;
    Files _files;
    Hooks _hooks;
    Var _blocked = Var::dict();
    Var _coop_peers = Var::dict();
};

}  // namespace fw
