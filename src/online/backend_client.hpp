#pragma once
// BackendClient: the game's client of the game server. Made from the client
// key, host, port and scheme; every operation is one HTTP request with a JSON
// body, run on the NetThread and resumed on the game thread.
//
// An operation's reply is a BackendReply: `ok` with the parsed answer, or the
// server's error code and message, or code "network" when no answer came.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"
#include "online/net_thread.hpp"

namespace fw {

struct BackendSession {
    std::string token;
    std::string user_id;
    std::string username;
    std::time_t expires_at = 0;
    // Expired a minute early, so that a call never starts on a token that
    // runs out on its way.
    bool is_expired(std::time_t now) const { return expires_at <= now + 60; }
};

struct BackendReply {
    bool ok = false;
    int status = 0;       // 0: no answer
    std::string code;     // the server's error code; "network" when no answer came
    std::string message;  // the server's message, for people
    Var body;             // the parsed answer (a record), null when not JSON
    std::string text;     // the answer as sent
};

class BackendClient {
public:
    BackendClient(NetThread& net, std::string server_key, std::string host, int port, std::string scheme);

    const std::string& host() const { return _host; }
    int port() const { return _port; }
    const std::string& scheme() const { return _scheme; }

    // The session of a successful sign-in reply; none for any other.
    static std::optional<BackendSession> session_of(const BackendReply& reply);

    // --- Sign-in -----------------------------------------------------------
    // The account of a device id, made on first use when `create`.
    // `install`: the game's install id, sent when not empty.
    Task<BackendReply> authenticate_device(std::string device_id, std::string username, bool create = true,
                                           std::string install = "");
    Task<BackendReply> authenticate_email(std::string email, std::string password, bool create = false,
                                          std::string username = "");
    // "google" or "apple" with the provider's token.
    Task<BackendReply> authenticate_provider(std::string provider, std::string token);
    Task<BackendReply> link(BackendSession session, std::string method, Var fields);
    Task<BackendReply> unlink(BackendSession session, std::string method, Var fields);

    // --- Stored objects -------------------------------------------------------
    // read: 0 none, 1 owner, 2 everyone; write: 0 none, 1 owner; a version
    // (0: only when absent) makes the write conditional.
    Task<BackendReply> write_object(BackendSession session, std::string collection, std::string key, std::string value,
                                    int read, int write, std::optional<int64_t> version);
    // Answer "objects": the ones found and readable ("" owner: the caller's).
    Task<BackendReply> read_object(BackendSession session, std::string collection, std::string key,
                                   std::string owner = "");

    // --- Boards, friends, groups ------------------------------------------------
    // Answer "records". With owner ids (a list) the records of those owners;
    // else around the caller's own record, or the top.
    Task<BackendReply> list_records(BackendSession session, std::string board, int limit, Var owner_ids,
                                    bool around_self);
    // Answer "friends": state -1 all, 0 mutual, 1 sent, 2 received.
    Task<BackendReply> list_friends(BackendSession session, int state, int limit);
    Task<BackendReply> add_friends(BackendSession session, Var user_ids, Var usernames);
    Task<BackendReply> remove_friends(BackendSession session, Var user_ids);
    // op: "create", "search", "get", "join", "leave", "members", "mine".
    Task<BackendReply> groups(BackendSession session, std::string op, Var body);

    // --- Remote calls ---------------------------------------------------------
    // The payload as JSON text; the reply's `text` is the call's reply.
    Task<BackendReply> rpc(BackendSession session, std::string id, std::string payload);

    // Any route, for what the operations above do not name.
    Task<BackendReply> request(std::string path, std::string body, std::string token);

private:
    NetThread& _net;
    std::string _key;
    std::string _host;
    int _port;
    std::string _scheme;
};

}  // namespace fw
