#pragma once
// Links to the other nodes for the players whose room lives on one of them.
// A room lives on the node that made it; a member whose socket is on another
// node reaches it through a WebSocket of that node's own, on the path
// "/v1/link", opened for that one member and signed with the secret the
// nodes share. A node that serves TLS is linked to over TLS, its certificate
// checked for the name in its address against the CA file of the settings or
// the system's store. The room's node takes the link as the member's socket, so
// every rule of its relay holds for the member unchanged; this node passes
// the member's room messages along and every answer back.
//
// A link that fails before the room's node answered the join answers the
// join with the error "room_elsewhere"; one that drops later closes the
// member's socket, so that its client rejoins as after any drop (the room's
// node keeps its place meanwhile). Safe from any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "auth/tokens.hpp"
#include "core/json_input.hpp"
#include "core/log.hpp"
#include "realtime/hub.hpp"
#include "store/store.hpp"

namespace fw::server {

class NodeLinks {
public:
    static constexpr int64_t CONNECT_MS = 3'000;
    static constexpr int64_t TOKEN_SECONDS = 60;
    static constexpr size_t MAX_QUEUED = 1024;  // messages waiting to go out before the link gives up
    static constexpr const char* PATH = "/v1/link";

    // The token that opens a link for one user; the user of a valid one.
    static std::string token(const TokenSigner& signer, const std::string& user_id, int64_t now_s);
    static std::optional<std::string> token_user(const TokenSigner& signer, const std::string& token, int64_t now_s);

    // `ca_file`: the certificates that vouch for the other nodes' TLS ("" for
    // the system's store).
    NodeLinks(Log& log, TokenSigner signer, const std::string& ca_file = "");
    ~NodeLinks();
    NodeLinks(const NodeLinks&) = delete;
    NodeLinks& operator=(const NodeLinks&) = delete;

    // Why the CA file could not be read ("" when it could, or none is set):
    // the node does not start then.
    const std::string& tls_error() const { return _tls_error; }

    // Sends the client's join `text` to the node at `at` on a new link of
    // the client; its link to another match leaves that match, one to the
    // same match closes.
    void join(const std::shared_ptr<RealtimeSocket>& client, const Store::NodeAddress& at, const std::string& match_id,
              const Json& cid, std::string text);
    // Sends a room message on the client's link to the match; false when it has none.
    bool send(const RealtimeSocket& client, const std::string& match_id, std::string text);
    // Leaves the match on the client's link and closes the link; false when
    // it had none to that match ("" for any).
    bool leave(const RealtimeSocket& client, const std::string& match_id = "");
    // The client's socket closed: its link closes without leaving, so the
    // room keeps the member's place for a rejoin.
    void client_closed(const RealtimeSocket& client);
    // The match a link of the user is in, if any.
    std::optional<std::string> match_of(const std::string& user_id) const;
    size_t count() const;

    class Link;

private:
    void gone(const Link* link);

    Log& _log;
    TokenSigner _signer;
    std::string _tls_error;
    struct Io;
    std::unique_ptr<Io> _io;
    mutable std::mutex _mutex;
    std::map<const RealtimeSocket*, std::shared_ptr<Link>> _links;
    std::thread _thread;
};

}  // namespace fw::server
