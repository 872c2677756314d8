/*
 * Accepts connections, reads HTTP requests for worker threads to answer, and turns an upgraded
 * connection into a WebSocket session. A strand per connection owns the session's state; a worker
 * runs the handler and posts its result back to that strand, where it is written. Sessions stay
 * alive through the shared pointers their pending callbacks capture, while the server keeps a set
 * of raw pointers to them for shutdown. Shutdown raises the draining flag first, then cancels idle
 * reads, waits for the set to empty, and stops the workers before the network threads.
 */
#include "http/http_server.hpp"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

namespace fw::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Both strings go in unescaped, so they must hold no quotes, backslashes or control characters.
// The callers here pass fixed text.
std::string error_body(const std::string& code, const std::string& message) {
    return "{\"code\":\"" + code + "\",\"message\":\"" + message + "\"}";
}

// One connection; the stream is a plain TCP stream or a TLS stream over one.
class SessionBase {
public:
    virtual ~SessionBase() = default;
    // A strong reference, or none when the session is already ending.
    virtual std::shared_ptr<SessionBase> alive() = 0;
    // May be called from outside the connection's strand, so both implementations post to the
    // strand instead of reading or changing session state directly.
    virtual void close_if_idle() = 0;
};

}  // namespace

struct HttpServer::Impl {
    Options options;
    Handler handler;
    Metrics& metrics;
    Log& log;
    // Declared before the network parts: handlers the context still holds
    // when it is destroyed end sessions, which take this list's lock.
    std::mutex sessions_mutex;
    // Raw pointers, so the set does not keep sessions alive. A session's destructor takes the lock
    // to erase itself, so a pointer found here stays valid while the lock is held, even if its
    // last reference is already gone.
    std::unordered_set<SessionBase*> sessions;
    std::condition_variable sessions_gone;
    // Atomic because shutdown sets it on its own thread while the network threads read it between
    // requests.
    std::atomic<bool> draining{false};
    bool stopped = false;
    asio::io_context ioc;
    asio::thread_pool workers;
    tcp::acceptor acceptor{ioc};
    std::unique_ptr<asio::ssl::context> tls;
    std::vector<std::thread> threads;

    // The pool size comes from the member `options`, which is declared first and so already
    // filled; the parameter `o` has been moved from by then.
    Impl(Options o, Handler h, Metrics& m, Log& l)
        : options(std::move(o)), handler(std::move(h)), metrics(m), log(l), workers(std::max(1, options.workers)) {}

    void accept();
    void add(SessionBase* s) {
        std::lock_guard lock(sessions_mutex);
        sessions.insert(s);
    }
    // Called from session destructors, on whichever thread drops the last reference. Emptying the
    // set wakes shutdown.
    void remove(SessionBase* s) {
        std::lock_guard lock(sessions_mutex);
        sessions.erase(s);
        if (sessions.empty()) sessions_gone.notify_all();
    }
};

namespace {

// One realtime socket. Messages are read one at a time: the next is read
// only once the answer to this one is queued, so one socket never holds more
// than one worker and a flood waits on itself.
template <class Stream>
class WsSession : public SessionBase, public RealtimeSocket, public std::enable_shared_from_this<WsSession<Stream>> {
public:
    WsSession(HttpServer::Impl& server, Stream stream, std::string user, bool link)
        : _server(server), _ws(std::move(stream)), _user(std::move(user)), _link(link) {}
    ~WsSession() override { _server.remove(this); }

    void run(http::request<http::string_body> req) {
        // The HTTP session that gave up the stream is still in the set at this point, so the set
        // does not pass through empty during the hand-over and shutdown is not woken early.
        _server.add(this);
        websocket::stream_base::timeout t{};
        t.handshake_timeout = std::chrono::seconds(10);
        t.idle_timeout = std::chrono::seconds(_server.options.idle_seconds);
        // With pings on, a quiet peer that still answers stays connected; the idle timeout then
        // ends the sockets whose peer is gone.
        t.keep_alive_pings = true;
        _ws.set_option(t);
        _ws.read_message_max(_server.options.max_message);
        _request = std::move(req);
        // The hub learns of the socket before the handshake answers: a client
        // that sees its socket open may be sent a notification at once, and
        // that must not be lost. What is sent before then waits in the queue.
        auto guard = asio::make_work_guard(_server.ioc);
        asio::post(_server.workers, [self = this->shared_from_this(), guard] {
            self->_server.options.sockets.opened(self);
            // Back to the strand: the stream is not to be used from a worker.
            asio::post(self->_ws.get_executor(), [self, guard] { self->accept(); });
        });
    }

    const std::string& user_id() const override { return _user; }
    bool node_link() const override { return _link; }
    void disconnect() override { close_if_idle(); }

    // Callable from any thread: the text is moved into a task on the strand, so the queue needs no
    // lock and messages sent from one thread keep their order.
    void send(std::string text) override {
        asio::post(_ws.get_executor(), [self = this->shared_from_this(), text = std::move(text)]() mutable {
            self->queue(std::move(text));
        });
    }

    // Locking the weak pointer gives null once the last reference is gone, where shared_from_this
    // would throw.
    std::shared_ptr<SessionBase> alive() override { return this->weak_from_this().lock(); }
    void close_if_idle() override {
        asio::post(_ws.get_executor(),
                   [self = this->shared_from_this()] { self->close(websocket::close_code::going_away); });
    }

private:
    void accept() {
        _registered = true;
        _ws.async_accept(_request, [self = this->shared_from_this()](beast::error_code ec) {
            // The upgrade request has served its purpose; resetting it frees its memory for the
            // rest of the socket's life.
            self->_request = {};
            if (ec) return self->ended(false);
            self->_open = true;
            // Starts on whatever was queued while the handshake was under way; queue() does not
            // write until _open is set.
            self->write_next();
            self->read();
        });
    }

    void read() {
        if (_closing) return;
        _ws.async_read(_buffer, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->ended(ec == websocket::error::message_too_big);
            // A binary message is answered with an error and dropped, but the socket stays open.
            // The buffer has to be emptied first, or the next message would be appended to this
            // one.
            if (!self->_ws.got_text()) {
                self->_buffer.consume(self->_buffer.size());
                self->queue(R"({"cid":null,"error":{"code":"bad_request","message":"messages are JSON text"}})");
                return self->read();
            }
            std::string text = beast::buffers_to_string(self->_buffer.data());
            self->_buffer.consume(self->_buffer.size());
            // Room messages are most of the traffic and touch no database:
            // answered here, they skip two hand-overs between threads.
            if (self->_server.options.sockets.quick) {
                // Three outcomes: no value passes the message on to a worker, an empty string
                // means it was handled without an answer, and other text is queued. This runs on
                // the strand, so queue() is called directly, and the handler must not block.
                if (auto reply = self->_server.options.sockets.quick(self, text)) {
                    if (!reply->empty()) self->queue(std::move(*reply));
                    return self->read();
                }
            }
            auto guard = asio::make_work_guard(self->_server.ioc);
            asio::post(self->_server.workers, [self, text = std::move(text), guard]() mutable {
                std::string reply = self->_server.options.sockets.message(self, text);
                // The answer is queued and the next read started on the strand in one step, so
                // answers leave in the order their messages came in.
                asio::post(self->_ws.get_executor(), [self, reply = std::move(reply), guard]() mutable {
                    if (!reply.empty()) self->queue(std::move(reply));
                    self->read();
                });
            });
        });
    }

    // Runs on the strand. _out includes the message now being written, so with a limit of 256 the
    // socket closes when a 257th would join 256 unsent ones. Text that arrives after closing has
    // begun is dropped.
    void queue(std::string text) {
        if (_closing) return;
        if (_out.size() >= _server.options.max_queued) {
            _server.log.warn("socket closed: it does not keep up with its messages",
                             {{"user", _user}, {"queued", std::to_string(_out.size())}});
            return close(websocket::close_code::policy_error);
        }
        _out.push_back(std::move(text));
        // Starts a write only when none is running; otherwise the completion of the current one
        // picks this message up.
        if (_open && !_writing) write_next();
    }

    // Sends the front message, then calls itself from the completion until the queue is empty.
    // _writing keeps it to one write at a time, which the WebSocket stream requires.
    void write_next() {
        if (_out.empty() || _closing) return;
        _writing = true;
        _ws.text(true);
        // The buffer points into the front element, so that element stays in the queue until the
        // write completes. Adding to the back of a deque does not move it.
        _ws.async_write(asio::buffer(_out.front()), [self = this->shared_from_this()](beast::error_code ec, size_t) {
            self->_writing = false;
            if (ec) return self->ended(false);
            self->_out.pop_front();
            self->write_next();
        });
    }

    // Setting _closing first stops new reads, writes and queued messages, and makes a second call
    // do nothing.
    void close(websocket::close_code code) {
        if (_closing || !_open) return;
        _closing = true;
        _ws.async_close(code, [self = this->shared_from_this()](beast::error_code) { self->ended(false); });
    }

    // Once, however the socket ended.
    void ended(bool too_big) {
        // A failed read, a failed write and a finished close can all arrive for the same socket,
        // yet `closed` must be reported a single time.
        if (_ended) return;
        _ended = true;
        if (too_big) _server.log.info("socket closed: message too large", {{"user", _user}});
        if (!_registered) return;
        auto guard = asio::make_work_guard(_server.ioc);
        // The captured reference keeps the socket alive until the handler has returned, so the
        // object passed to it is still whole.
        asio::post(_server.workers,
                   [self = this->shared_from_this(), guard] { self->_server.options.sockets.closed(*self); });
    }

    HttpServer::Impl& _server;
    websocket::stream<Stream> _ws;
    std::string _user;
    bool _link = false;
    beast::flat_buffer _buffer;
    http::request<http::string_body> _request;  // until the handshake is answered
    std::deque<std::string> _out;
    bool _writing = false;
    bool _registered = false;  // the hub knows the socket: it must hear when it ends
    bool _open = false;
    bool _closing = false;
    bool _ended = false;
};

// One HTTP connection, handling one request at a time: read, hand to a worker, write, read again.
// No read is pending while a request is being answered. An upgrade moves the stream out and lets
// this object end.
template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    Session(HttpServer::Impl& server, Stream stream, std::string remote)
        : _server(server), _stream(std::move(stream)), _remote(std::move(remote)) {
        // Paired with the destructor, so the connection count follows the object's lifetime
        // however the connection ends.
        _server.metrics.connection_opened();
    }
    ~Session() override {
        _server.metrics.connection_closed();
        _server.remove(this);
    }

    void start() {
        _server.add(this);
        if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>) {
            // The handshake gets its own deadline, so a peer that connects and stays silent does
            // not hold the session open.
            beast::get_lowest_layer(_stream).expires_after(std::chrono::seconds(_server.options.idle_seconds));
            _stream.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (!ec) self->read();
                                    });
        } else {
            // The accept callback does not run on this connection's strand, so the first read is
            // dispatched there.
            asio::dispatch(_stream.get_executor(), [self = this->shared_from_this()] { self->read(); });
        }
    }

    std::shared_ptr<SessionBase> alive() override { return this->weak_from_this().lock(); }

    void close_if_idle() override {
        auto self = this->shared_from_this();
        // _busy is read on the strand, where it is also changed. Cancelling makes a waiting read
        // finish with operation_aborted, which on_read turns into a close. A busy session is left
        // alone: its answer goes out without keep-alive and closes the connection.
        asio::post(beast::get_lowest_layer(_stream).get_executor(), [self] {
            if (!self->_busy) beast::get_lowest_layer(self->_stream).cancel();
        });
    }

private:
    void read() {
        if (_server.draining) return close();
        // A parser handles a single message, so a new one is made per request. _buffer is kept,
        // since it may already hold the beginning of the next request.
        _parser.emplace();
        _parser->body_limit(static_cast<uint64_t>(_server.options.max_body));
        _parser->header_limit(16 * 1024);
        // The deadline covers the wait for a request and the reading of it together, so sending a
        // request slowly does not extend it.
        beast::get_lowest_layer(_stream).expires_after(std::chrono::seconds(_server.options.idle_seconds));
        _busy = false;
        http::async_read(_stream, _buffer, *_parser,
                         [self = this->shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        // The peer has left, shutdown cancelled the read, or time ran out: there is no request to
        // answer, so the connection closes quietly.
        if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted || ec == beast::error::timeout)
            return close();
        _busy = true;
        _started = std::chrono::steady_clock::now();
        // The rest of the body is still unread, so the start of a next request could not be found.
        // Keep-alive is turned off and the connection closes after the answer; the two error cases
        // below do the same.
        if (ec == http::error::body_limit) {
            _keep_alive = false;
            return write({413, error_body("too_large", "the request body is too large")});
        }
        if (ec == http::error::header_limit) {
            _keep_alive = false;
            return write({431, error_body("too_large", "the request headers are too large")});
        }
        if (ec) {
            _keep_alive = false;
            return write({400, error_body("bad_request", "the request is not valid HTTP")});
        }
        auto& msg = _parser->get();
        _keep_alive = msg.keep_alive();
        if (websocket::is_upgrade(msg)) return upgrade();
        HttpRequest req;
        req.method = std::string(msg.method_string());
        auto bt = msg.target();
        std::string_view target(bt.data(), bt.size());
        // "/v1/x?a=1" has its mark at 5, giving the path "/v1/x" and the query "a=1". Without a
        // mark, npos makes substr take the whole target and the query stays empty.
        size_t q = target.find('?');
        req.path = std::string(target.substr(0, q));
        if (q != std::string_view::npos) req.query = std::string(target.substr(q + 1));
        req.body = std::move(msg.body());
        auto auth = msg.find(http::field::authorization);
        if (auth != msg.end()) {
            auto bv = auth->value();
            std::string_view v(bv.data(), bv.size());
            // "Bearer " is 7 characters, so "Bearer abc" yields "abc" and a header without a token
            // leaves `bearer` empty. Just these two spellings of the scheme are accepted.
            if (v.size() > 7 && (v.substr(0, 7) == "Bearer " || v.substr(0, 7) == "bearer "))
                req.bearer = std::string(v.substr(7));
        }
        req.remote = _remote;
        // The database work happens on a worker; the work guard keeps the
        // network threads alive until the answer has been handed back.
        auto guard = asio::make_work_guard(_server.ioc);
        asio::post(_server.workers, [self = this->shared_from_this(), req = std::move(req), guard]() mutable {
            HttpResponse res;
            // An exception leaving a pool thread would end the process, so it becomes a 500 here.
            // The details go to the log and not to the client.
            try {
                res = self->_server.handler(req);
            } catch (const std::exception& e) {
                self->_server.log.error("unhandled error", {{"path", req.path}, {"error", e.what()}});
                res = {500, error_body("internal", "the server could not complete the request")};
            }
            asio::post(beast::get_lowest_layer(self->_stream).get_executor(),
                       [self, res = std::move(res), guard]() mutable { self->write(std::move(res)); });
        });
    }

    // A realtime socket: authenticated on a worker (it reads the account),
    // then the connection becomes the socket's.
    void upgrade() {
        auto& msg = _parser->get();
        // A refused upgrade closes the connection after its answer.
        _keep_alive = false;
        auto bt = msg.target();
        // The target is compared whole, query included, so "/v1/ws?x=1" gets a 404.
        std::string_view target(bt.data(), bt.size());
        // "/v1/link" is the other nodes' way in (see realtime/node_links.hpp).
        if ((target != "/v1/ws" && target != "/v1/link") || !_server.options.sockets.authenticate)
            return write({404, error_body("not_found", "no socket here")});
        HttpRequest req;
        req.method = "GET";
        req.path = std::string(target);
        auto auth = msg.find(http::field::authorization);
        if (auth != msg.end()) {
            auto bv = auth->value();
            std::string_view v(bv.data(), bv.size());
            if (v.size() > 7 && (v.substr(0, 7) == "Bearer " || v.substr(0, 7) == "bearer "))
                req.bearer = std::string(v.substr(7));
        }
        req.remote = _remote;
        auto guard = asio::make_work_guard(_server.ioc);
        asio::post(_server.workers, [self = this->shared_from_this(), req = std::move(req), guard]() mutable {
            // Stays empty when authenticate throws, so a failed check is refused just like an
            // unknown session.
            std::optional<std::string> user;
            try {
                user = self->_server.options.sockets.authenticate(req);
            } catch (const std::exception& e) {
                self->_server.log.error("socket sign-in failed", {{"error", e.what()}});
            }
            asio::post(beast::get_lowest_layer(self->_stream).get_executor(), [self, user, guard]() mutable {
                if (!user || self->_server.draining)
                    return self->write({401, error_body("unauthorized", "the session is not valid or has expired")});
                // The WebSocket stream has its own timeouts, set in run(); the deadline left over
                // from reading the request would otherwise cut the socket off.
                beast::get_lowest_layer(self->_stream).expires_never();
                // Read before release() moves the request out of the parser.
                const bool link = self->_parser->get().target() == "/v1/link";
                std::make_shared<WsSession<Stream>>(self->_server, std::move(self->_stream), *user, link)
                    ->run(self->_parser->release());
            });
        });
    }

    // Runs on the strand and finishes the request: it records the metrics, sends the answer, then
    // reads on or closes.
    void write(HttpResponse res) {
        auto out = std::make_shared<http::response<http::string_body>>();
        out->version(11);
        out->result(static_cast<http::status>(res.status));
        out->set(http::field::server, "fernwhisk-server");
        out->set(http::field::content_type, res.content_type);
        // During draining the answer tells the client that the connection ends, and the completion
        // below closes it.
        out->keep_alive(_keep_alive && !_server.draining);
        out->body() = std::move(res.body);
        out->prepare_payload();
        // Counted from the moment the request was read, so it includes waiting for a free worker
        // but not sending the answer.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
        _server.metrics.request_done(res.status, seconds);
        beast::get_lowest_layer(_stream).expires_after(std::chrono::seconds(_server.options.idle_seconds));
        // async_write keeps a reference to the message, so the callback holds `out` until the
        // write is done.
        http::async_write(_stream, *out, [self = this->shared_from_this(), out](beast::error_code ec, size_t) {
            if (ec || !out->keep_alive()) return self->close();
            self->read();
        });
    }

    // Shuts the socket down but does not release it: the stream closes with the session, once the
    // last callback holding it is gone. Errors are ignored, as the peer may have left already.
    void close() {
        _busy = false;
        beast::error_code ec;
        if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>) {
            beast::get_lowest_layer(_stream).socket().shutdown(tcp::socket::shutdown_both, ec);
        } else {
            _stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        }
    }

    HttpServer::Impl& _server;
    Stream _stream;
    std::string _remote;
    beast::flat_buffer _buffer;
    std::optional<http::request_parser<http::string_body>> _parser;
    bool _keep_alive = true;
    // True from a finished read until the next read or the close, which is the time shutdown must
    // not cancel the connection.
    bool _busy = false;
    std::chrono::steady_clock::time_point _started;
};

}  // namespace

void HttpServer::Impl::accept() {
    // Each accepted socket gets a strand of its own, so its callbacks do not overlap although
    // several threads run the context.
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // A closed acceptor or a draining server ends the loop. Other errors are logged and
            // accepting goes on, so one failed connection does not stop the server.
            if (ec == asio::error::operation_aborted || draining) return;
            log.warn("accept failed", {{"error", ec.message()}});
            return accept();
        }
        if (draining) return;
        beast::error_code ep_ec;
        // The peer may be gone already, in which case the address becomes "?" instead of an
        // exception.
        auto ep = socket.remote_endpoint(ep_ec);
        std::string remote = ep_ec ? "?" : ep.address().to_string();
        // Sends small messages at once instead of holding them back to fill a packet.
        socket.set_option(tcp::no_delay(true), ep_ec);
        if (tls) {
            std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
                *this, beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tls), remote)
                ->start();
        } else {
            std::make_shared<Session<beast::tcp_stream>>(*this, beast::tcp_stream(std::move(socket)), remote)->start();
        }
        accept();
    });
}

HttpServer::HttpServer(Options options, Handler handler, Metrics& metrics, Log& log)
    : _impl(std::make_unique<Impl>(std::move(options), std::move(handler), metrics, log)) {}

HttpServer::~HttpServer() {
    shutdown();
}

// On failure it returns before any network thread exists. Setting a certificate path is what turns
// TLS on.
bool HttpServer::start(std::string* error) {
    Impl& s = *_impl;
    beast::error_code ec;
    if (!s.options.tls_cert.empty()) {
        s.tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        s.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                           asio::ssl::context::no_tlsv1_1);
        s.tls->use_certificate_chain_file(s.options.tls_cert, ec);
        if (!ec) s.tls->use_private_key_file(s.options.tls_key, asio::ssl::context::pem, ec);
        if (ec) {
            *error = "cannot load the TLS certificate or key: " + ec.message();
            return false;
        }
    }
    auto addr = asio::ip::make_address(s.options.host, ec);
    if (ec) {
        *error = "bad listen address " + s.options.host;
        return false;
    }
    tcp::endpoint ep(addr, static_cast<unsigned short>(s.options.port));
    s.acceptor.open(ep.protocol(), ec);
    // Each step runs only if the one before succeeded, so `ec` keeps the first failure for the
    // message. Reusing the address lets a restarted server bind while old connections are still
    // winding down.
    if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor.bind(ep, ec);
    if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        *error = "cannot listen on " + s.options.host + ":" + std::to_string(s.options.port) + ": " + ec.message();
        return false;
    }
    // Accepting is queued before the threads start, because run() returns at once on a context
    // that has no work.
    s.accept();
    for (int i = 0; i < std::max(1, s.options.io_threads); ++i) s.threads.emplace_back([&s] { s.ioc.run(); });
    return true;
}

// Asks the socket and not the options, so a configured port of 0 gives the one the system chose.
// Returns 0 when the acceptor is not open.
int HttpServer::port() const {
    beast::error_code ec;
    auto ep = _impl->acceptor.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

void HttpServer::shutdown(int grace_seconds) {
    Impl& s = *_impl;
    // Makes repeated calls harmless, such as the destructor's after run_until_signal.
    if (s.stopped) return;
    s.stopped = true;
    s.draining = true;
    // Closed on a network thread because the acceptor is in use there.
    asio::post(s.ioc, [&s] {
        beast::error_code ec;
        s.acceptor.close(ec);
    });
    {
        // Strong references are taken under the lock but used and dropped
        // outside it: the last one gone ends its session, which takes the lock.
        std::vector<std::shared_ptr<SessionBase>> live;
        {
            std::lock_guard lock(s.sessions_mutex);
            for (SessionBase* sess : s.sessions)
                if (auto p = sess->alive()) live.push_back(std::move(p));
        }
        for (auto& sess : live) sess->close_if_idle();
        live.clear();
        std::unique_lock lock(s.sessions_mutex);
        // Returns as soon as the last session has ended, or when the grace period is over; in that
        // case shutdown goes on with sessions still open.
        s.sessions_gone.wait_for(lock, std::chrono::seconds(grace_seconds), [&s] { return s.sessions.empty(); });
    }
    // The workers finish their queued tasks while the network threads still run. Stopping the
    // context first would leave their answers unsent.
    s.workers.join();
    s.ioc.stop();
    for (auto& t : s.threads)
        if (t.joinable()) t.join();
}

void HttpServer::run_until_signal() {
    // A separate context lets the calling thread do the waiting. Its run() returns after the one
    // signal callback, as no other work is left in it.
    asio::io_context sig_ioc;
    asio::signal_set signals(sig_ioc, SIGINT, SIGTERM);
    signals.async_wait([](beast::error_code, int) {});
    sig_ioc.run();
    _impl->log.info("shutting down: finishing requests in flight");
    shutdown();
}

}  // namespace fw::server
