/*
 * Carries room traffic between a client's socket here and the node that has its room, one outgoing
 * WebSocket per client. NodeLinks keeps the map from client socket to Link under _mutex and is
 * called from other threads; a Link posts its work to a single io thread and there goes through
 * lookup, connect, TLS if asked for, WebSocket handshake, then a read loop and a write loop. The
 * flags of a Link decide who still gets an answer and when it may close. Whichever step fails
 * leads to ended(), which takes the link out of the map through gone().
 */
#include "realtime/node_links.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <optional>

namespace fw::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr const char* TOKEN_PURPOSE = "node_link";
// Largest message from the room's node: a room message of 64 KiB in base64
// with its envelope fits.
constexpr size_t MAX_MESSAGE = 128 * 1024;

// Code and message match the error Realtime throws when it finds no address for the node, so a
// client sees one kind of refusal whether the node was unknown or could not be reached.
std::string unreachable_answer(const Json& cid) {
    return Json{
        {"cid", cid},
        {"error",
         {{"code", "room_elsewhere"}, {"message", "the server node of that room cannot be reached; try again later"}}}}
        .dump();
}

}  // namespace

// The signed body is version, user and expiry in seconds: user "u1" at second 1000 gives
// "1|u1|1060". token_user() on the other node takes the same form apart, so a change of layout
// needs a new version number.
std::string NodeLinks::token(const TokenSigner& signer, const std::string& user_id, int64_t now_s) {
    return signer.sign_text(TOKEN_PURPOSE, "1|" + user_id + "|" + std::to_string(now_s + TOKEN_SECONDS));
}

// Splits the body at its first two bars: "1|u1|1060" has them at 1 and 4, which leaves "u1"
// between them and "1060" as the expiry. An unknown version, an empty user or a malformed expiry
// gives nullopt. A user id with a bar in it is refused too, because the bar ends up in the expiry.
std::optional<std::string> NodeLinks::token_user(const TokenSigner& signer, const std::string& token, int64_t now_s) {
    auto body = signer.verify_text(TOKEN_PURPOSE, token);
    if (!body) return std::nullopt;
    const size_t a = body->find('|');
    const size_t b = a == std::string::npos ? a : body->find('|', a + 1);
    if (b == std::string::npos || body->substr(0, a) != "1" || b == a + 1) return std::nullopt;
    const std::string expiry = body->substr(b + 1);
    // Twelve digits at most fit a long long, so stoll below cannot throw.
    if (expiry.empty() || expiry.size() > 12 || expiry.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // The expiry second itself is already too late: 1060 is refused at 1060 and accepted at 1059.
    if (std::stoll(expiry) <= now_s) return std::nullopt;
    return body->substr(a + 1, b - a - 1);
}

// The work guard keeps run() from returning while there are no links; the destructor resets it. It
// is built from ioc, which therefore has to be declared first. The TLS context is shared by the
// secure links.
struct NodeLinks::Io {
    asio::io_context ioc;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(ioc);
    asio::ssl::context tls{asio::ssl::context::tls_client};
};

// One member's link. Everything after construction runs on the one thread of
// the io context.
class NodeLinks::Link : public std::enable_shared_from_this<NodeLinks::Link> {
public:
    // The user id is copied, because logs and match_of() need it even when the client's socket is
    // already gone.
    Link(NodeLinks& owner, const std::shared_ptr<RealtimeSocket>& client, std::string match_id, Json cid)
        : _owner(owner),
          _client(client),
          _user(client->user_id()),
          _match(std::move(match_id)),
          _cid(std::move(cid)),
          _resolver(owner._io->ioc) {}

    const std::string& match_id() const { return _match; }
    const std::string& user_id() const { return _user; }

    void start(const Store::NodeAddress& at, std::string token) {
        // Splits at the last colon: "node-b:8443" gives host "node-b" and port "8443". Without a
        // colon the port is empty.
        const size_t colon = at.address.rfind(':');
        _host = colon == std::string::npos ? at.address : at.address.substr(0, colon);
        const std::string port = colon == std::string::npos ? "" : at.address.substr(colon + 1);
        if (at.tls)
            _secure.emplace(_owner._io->ioc, _owner._io->tls);
        else
            _plain.emplace(_owner._io->ioc);
        // join() calls start() and then send(); the single io thread takes the two posts in that
        // order, and the join text waits in _out until the handshake is done.
        asio::post(_owner._io->ioc, [self = shared_from_this(), port, token = std::move(token)]() mutable {
            self->resolve(port, std::move(token));
        });
    }

    void send(std::string text) {
        // post() never runs the handler inside the call. NodeLinks::send() can therefore call this
        // with _mutex held, although handlers take that mutex in gone().
        asio::post(_owner._io->ioc,
                   [self = shared_from_this(), text = std::move(text)]() mutable { self->queue(std::move(text)); });
    }
    // Sends what is queued (and `text` last, when given), then closes; nothing
    // more reaches the client.
    void finish(std::string text) {
        asio::post(_owner._io->ioc, [self = shared_from_this(), text = std::move(text)]() mutable {
            // Queued before _finishing is set, since queue() drops whatever comes after it.
            if (!text.empty()) self->queue(std::move(text));
            self->_quiet = true;
            self->_finishing = true;
            self->close_when_written();
        });
    }
    // The client is gone: close now.
    void abort() {
        // Unlike finish(), this takes no last text, so no match_leave is added and the room does
        // not see a leave.
        asio::post(_owner._io->ioc, [self = shared_from_this()] {
            self->_quiet = true;
            self->_out.clear();
            self->_finishing = true;
            self->close_when_written();
        });
    }

private:
    using Plain = websocket::stream<beast::tcp_stream>;
    using Secure = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

    // Calls `f` with the WebSocket, plain or over TLS.
    template <class F>
    void with_ws(F&& f) {
        if (_secure)
            f(*_secure);
        else
            f(*_plain);
    }
    // One of the two streams must exist. Code that can run before start() has made one checks for
    // that first, as close_when_written() and ended() do.
    beast::tcp_stream& lowest() {
        return _secure ? beast::get_lowest_layer(*_secure) : beast::get_lowest_layer(*_plain);
    }

    void resolve(const std::string& port, std::string token) {
        _resolver.async_resolve(
            _host, port, [self = shared_from_this(), token = std::move(token)](beast::error_code ec, auto results) {
                // _finishing is checked along with the error after each connecting step, because a
                // cancel that comes just after a step succeeded leaves no error behind.
                if (ec || self->_finishing) return self->ended(ec);
                // This deadline is not renewed for TLS, so connecting and the TLS handshake share
                // the 3 seconds; the WebSocket handshake then gets 3 of its own. The name lookup
                // has no timer here.
                self->lowest().expires_after(std::chrono::milliseconds(CONNECT_MS));
                self->lowest().async_connect(results, [self, token](beast::error_code ec2, const tcp::endpoint&) {
                    if (ec2 || self->_finishing) return self->ended(ec2);
                    // Game messages are small and frequent; without this TCP may hold them back to
                    // fill larger packets.
                    self->lowest().socket().set_option(tcp::no_delay(true));
                    if (self->_secure)
                        self->secure_handshake(token);
                    else
                        self->handshake(token);
                });
            });
    }

    // The node's certificate must be valid for the name or number we reach
    // it by; a name also goes in the handshake for the node to pick its
    // certificate by.
    void secure_handshake(const std::string& token) {
        SSL* ssl = _secure->next_layer().native_handle();
        X509_VERIFY_PARAM* check = SSL_get0_param(ssl);
        beast::error_code not_numeric;
        // The error is the answer here, not a failure: a host that does not parse as an address is
        // taken for a name. A numeric one gets the address check and no server name, as that TLS
        // extension carries names only. Both must be set before the handshake starts.
        asio::ip::make_address(_host, not_numeric);
        const bool named = not_numeric ? X509_VERIFY_PARAM_set1_host(check, _host.c_str(), 0) == 1 &&
                                             SSL_set_tlsext_host_name(ssl, _host.c_str()) == 1
                                       : X509_VERIFY_PARAM_set1_ip_asc(check, _host.c_str()) == 1;
        if (!named)
            return ended(beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
        _secure->next_layer().async_handshake(asio::ssl::stream_base::client,
                                              [self = shared_from_this(), token](beast::error_code ec) {
                                                  if (ec || self->_finishing) return self->ended(ec);
                                                  self->handshake(token);
                                              });
    }

    void handshake(const std::string& token) {
        // The WebSocket stream brings its own timeouts. The connect deadline has to go first, or
        // it would cut the open link after 3 seconds.
        lowest().expires_never();
        with_ws([&](auto& ws) {
            // With pings on, a link that is merely quiet stays up, since the ping's answer counts
            // as activity. A node that has silently vanished is noticed after about 30 seconds
            // without any.
            websocket::stream_base::timeout t{};
            t.handshake_timeout = std::chrono::milliseconds(CONNECT_MS);
            t.idle_timeout = std::chrono::seconds(30);
            t.keep_alive_pings = true;
            ws.set_option(t);
            // The token travels in the upgrade request, where Realtime::authenticate() of the
            // other node reads it as the bearer. It is captured by value because the stream keeps
            // the decorator.
            ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& req) {
                req.set(beast::http::field::authorization, "Bearer " + token);
            }));
            // A longer message fails the read and so ends the link. 64 KiB in base64 is 87,384
            // characters, which leaves more than 40,000 of the 131,072 bytes for the envelope.
            ws.read_message_max(MAX_MESSAGE);
            ws.async_handshake(_host, PATH, [self = shared_from_this()](beast::error_code ec) {
                if (ec) return self->ended(ec);
                // From here queue() may start writes itself. What gathered while connecting goes
                // out now, the join first.
                self->_open = true;
                self->write_next();
                self->read();
            });
        });
    }

    // Reads one message and then calls itself again, so there is one read at a time. The chain
    // goes on while the link closes, and its final error is what brings ended().
    void read() {
        with_ws([&](auto& ws) {
            ws.async_read(_buffer, [self = shared_from_this()](beast::error_code ec, size_t) {
                if (ec) return self->ended(ec);
                std::string text = beast::buffers_to_string(self->_buffer.data());
                // async_read appends to the buffer, so without this the next message would arrive
                // glued to this one.
                self->_buffer.consume(self->_buffer.size());
                if (!self->_answered) {
                    // The first answer is the join's: a refusal leaves nothing to link.
                    self->_answered = true;
                    // Parsing without exceptions: broken JSON gives a value that is no object and
                    // so counts as a refusal. An answer whose op is "match" means the player is in
                    // the room.
                    Json j = Json::parse(text, nullptr, false);
                    self->_joined = j.is_object() && j.value("op", "") == "match";
                }
                // A refusal still passes here and reaches the client with the node's own reason;
                // _quiet is set for it only afterwards.
                if (!self->_quiet) {
                    auto client = self->_client.lock();
                    if (!client) return self->abort();
                    client->send(std::move(text));
                }
                if (!self->_joined && !self->_finishing) {
                    self->_quiet = true;
                    self->_finishing = true;
                    self->close_when_written();
                }
                self->read();
            });
        });
    }

    // Runs on the io thread. Before the handshake is done it only stores the text.
    void queue(std::string text) {
        if (_finishing || _ended) return;
        // The message being written stays in _out until it is done and counts too: with 1024 in
        // the queue, the next one ends the link.
        if (_out.size() >= MAX_QUEUED) {
            // The room's node does not keep up: treat the link as lost.
            _out.clear();
            return ended(asio::error::no_buffer_space);
        }
        _out.push_back(std::move(text));
        // A WebSocket stream takes one write at a time. When one is running, its completion goes
        // on with the queue.
        if (_open && !_writing) write_next();
    }

    void write_next() {
        // An empty queue is also the moment a requested finish has waited for; without one the
        // call does nothing.
        if (_out.empty() || _closing) return close_when_written();
        _writing = true;
        with_ws([&](auto& ws) {
            ws.text(true);
            ws.async_write(asio::buffer(_out.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
                self->_writing = false;
                if (ec) return self->ended(ec);
                self->_out.pop_front();
                self->write_next();
            });
        });
    }

    // Called wherever one of its conditions may have changed, and closes once all of them hold. A
    // match_leave queued by finish() during a write makes the first call return; write_next()
    // sends it, finds the queue empty and comes back here to close.
    void close_when_written() {
        if (!_finishing || _closing || _writing || !_out.empty()) return;
        if (!_open) {
            // Still connecting: stop where it is.
            _resolver.cancel();
            // The cancelled step reports to its handler, which calls ended(), so a join still
            // unanswered gets its answer.
            if (_plain || _secure) lowest().cancel();
            return;
        }
        _closing = true;
        with_ws([&](auto& ws) {
            // The TCP connection closes only after the closing handshake; a read still pending
            // then fails and leads to ended().
            ws.async_close(websocket::close_code::normal,
                           [self = shared_from_this()](beast::error_code) { self->lowest().close(); });
        });
    }

    // Once, however the link ended.
    void ended(beast::error_code ec) {
        // Reading, writing and connecting can each report the same end, but the client must be
        // told once.
        if (_ended) return;
        _ended = true;
        // Out of the owner's list before anyone hears of the end: a client
        // told the join failed must find no link of it left behind.
        auto keep = shared_from_this();
        // Drops the map's reference to this link; keep holds the object until the method is
        // through.
        _owner.gone(this);
        auto client = _client.lock();
        // Three outcomes: an unanswered join gets the error, a joined member loses its socket, and
        // a refused or finished link says nothing more. A stop that was asked for is not logged as
        // a failure.
        if (!_answered) {
            // However it ended, the join is answered: a client waits for that.
            if (!_finishing)
                _owner._log.warn("node link failed", {{"user", _user},
                                                      {"node", _host},
                                                      {"tls", _secure ? "on" : "off"},
                                                      {"error", ec.message()},
                                                      {"certificate", certificate_problem()}});
            if (client) client->send(unreachable_answer(_cid));
        } else if (_joined && !_finishing && client) {
            // The member's client rejoins as after any drop of its socket.
            _owner._log.warn("node link lost", {{"user", _user}, {"node", _host}, {"error", ec.message()}});
            client->disconnect();
        }
        if (_plain || _secure) {
            beast::error_code ignored;
            lowest().socket().close(ignored);
        }
    }

    // What the node's certificate failed in, for the log ("" when nothing did).
    std::string certificate_problem() {
        if (!_secure) return "";
        // OpenSSL also reports X509_V_OK when no certificate was presented, so "" in the log does
        // not prove that one was checked.
        const long result = SSL_get_verify_result(_secure->next_layer().native_handle());
        return result == X509_V_OK ? "" : X509_verify_cert_error_string(result);
    }

    NodeLinks& _owner;
    // Weak, so that a link does not keep a closed socket alive; each use locks it and copes with
    // null.
    std::weak_ptr<RealtimeSocket> _client;
    std::string _user;
    std::string _match;
    // The join's cid, kept for the answer ended() may have to make up itself.
    Json _cid;
    std::string _host;
    tcp::resolver _resolver;
    std::optional<Plain> _plain;  // one of the two, once started
    std::optional<Secure> _secure;
    beast::flat_buffer _buffer;
    std::deque<std::string> _out;
    bool _open = false;
    bool _writing = false;
    bool _answered = false;   // the join was answered
    bool _joined = false;     // ... with the room
    bool _quiet = false;      // nothing more goes to the client
    bool _finishing = false;  // closing once what is queued is written
    bool _closing = false;
    bool _ended = false;
};

// A CA problem does not throw: it is kept in _tls_error, and the caller has to ask tls_error().
// With the older protocols switched off, TLS 1.2 and later remain. The io thread starts last, once
// the TLS context is set up.
NodeLinks::NodeLinks(Log& log, TokenSigner signer, const std::string& ca_file)
    : _log(log), _signer(std::move(signer)), _io(std::make_unique<Io>()) {
    auto& tls = _io->tls;
    tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                    asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    tls.set_verify_mode(asio::ssl::verify_peer);
    beast::error_code ec;
    if (ca_file.empty())
        tls.set_default_verify_paths(ec);
    else
        tls.load_verify_file(ca_file, ec);
    if (ec)
        _tls_error = (ca_file.empty() ? "cannot use the system's CA certificates: "
                                      : "cannot read the node CA file " + ca_file + ": ") +
                     ec.message();
    _thread = std::thread([this] { _io->ioc.run(); });
}

// Links refer back to this object, so the io thread must have ended before the members go.
NodeLinks::~NodeLinks() {
    std::map<const RealtimeSocket*, std::shared_ptr<Link>> links;
    {
        std::lock_guard lock(_mutex);
        links.swap(_links);
    }
    for (auto& [client, link] : links) link->abort();
    links.clear();
    // Without the guard run() returns as soon as no handler is left, which marks the context
    // stopped and ends the wait below early.
    _io->work.reset();
    // Closing handshakes get a moment; then whatever is left is cut.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!_io->ioc.stopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    _io->ioc.stop();
    if (_thread.joinable()) _thread.join();
}

void NodeLinks::join(const std::shared_ptr<RealtimeSocket>& client, const Store::NodeAddress& at,
                     const std::string& match_id, const Json& cid, std::string text) {
    std::shared_ptr<Link> old;
    std::shared_ptr<Link> link;
    {
        // The new link replaces the old one under a single lock, so other threads never see the
        // client without a link or with an empty entry. It is in the map before it starts, so that
        // gone() finds it however soon it fails.
        std::lock_guard lock(_mutex);
        auto it = _links.find(client.get());
        if (it != _links.end()) old = std::move(it->second);
        link = std::make_shared<Link>(*this, client, match_id, cid);
        // The key is the bare address of the socket. client_closed() has to remove it before
        // another socket can get the same address.
        _links[client.get()] = link;
    }
    // Every join gets a link of its own, which answers it whatever happens;
    // an old link to the same room closes without leaving (the room's node
    // takes the new one as a rejoin), one to another room leaves it.
    if (old && old->match_id() == match_id)
        old->abort();
    else if (old)
        old->finish(Json{{"op", "match_leave"}, {"match_id", old->match_id()}}.dump());
    const auto now_s =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Signed afresh for each join, as a token lasts 60 seconds.
    link->start(at, token(_signer, client->user_id(), now_s));
    link->send(std::move(text));
}

bool NodeLinks::send(const RealtimeSocket& client, const std::string& match_id, std::string text) {
    std::lock_guard lock(_mutex);
    auto it = _links.find(&client);
    // The match is compared too, so that a late message for a former room does not end up in the
    // present one.
    if (it == _links.end() || it->second->match_id() != match_id) return false;
    it->second->send(std::move(text));
    return true;
}

// The link leaves the map at once, so send() and match_of() no longer know it while its last
// message and the closing are still under way.
bool NodeLinks::leave(const RealtimeSocket& client, const std::string& match_id) {
    std::shared_ptr<Link> link;
    {
        std::lock_guard lock(_mutex);
        auto it = _links.find(&client);
        if (it == _links.end() || (!match_id.empty() && it->second->match_id() != match_id)) return false;
        link = std::move(it->second);
        _links.erase(it);
    }
    // The link's own match id is used, because the argument may be empty, which stands for any
    // match.
    link->finish(Json{{"op", "match_leave"}, {"match_id", link->match_id()}}.dump());
    return true;
}

void NodeLinks::client_closed(const RealtimeSocket& client) {
    std::shared_ptr<Link> link;
    {
        std::lock_guard lock(_mutex);
        auto it = _links.find(&client);
        if (it == _links.end()) return;
        link = std::move(it->second);
        _links.erase(it);
    }
    link->abort();
}

// The map is ordered by socket, so this looks through the links one by one. For a user with
// several, the first in that order counts.
std::optional<std::string> NodeLinks::match_of(const std::string& user_id) const {
    std::lock_guard lock(_mutex);
    for (const auto& [client, link] : _links)
        if (link->user_id() == user_id) return link->match_id();
    return std::nullopt;
}

size_t NodeLinks::count() const {
    std::lock_guard lock(_mutex);
    return _links.size();
}

// Searches by the link and not by its client: when a join has already put a new link in the
// client's entry, the end of the old one must not remove it. Finding nothing is normal after
// leave() or client_closed().
void NodeLinks::gone(const Link* link) {
    std::lock_guard lock(_mutex);
    for (auto it = _links.begin(); it != _links.end(); ++it)
        if (it->second.get() == link) {
            _links.erase(it);
            return;
        }
}

}  // namespace fw::server
