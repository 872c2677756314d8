/*
 * Runs a websocket on a thread of its own and passes what happens there to the game thread. The
 * game-side methods post work to the io_context; the socket's thread connects, reads and writes,
 * and queues results in `inbox`, which pump() empties to wake waiting coroutines and emit signals.
 * Requests and replies meet in _calls under the "cid" number. _connected, _connecting and _calls
 * have no lock, so the public methods and pump() must share one thread, and a waiting connect() or
 * call() resumes only when pump() runs.
 */
#include "online/realtime_client.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <iterator>

namespace fw {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// 1,048,576 bytes. A larger incoming message fails the read, and that ends the connection.
constexpr size_t MAX_MESSAGE = 1 << 20;

}  // namespace

// The socket's thread. Everything on the socket happens on that thread;
// what it learns goes into `inbox` for the game thread.
struct RealtimeClient::Io {
    struct Incoming {
        enum Kind { OPENED, FAILED, MESSAGE, CLOSED } kind;
        std::string text;
    };

    asio::io_context ioc;
    // Without this guard ioc.run() would return as soon as it had nothing to do, before connect()
    // is ever posted.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(ioc);
    asio::ssl::context tls{asio::ssl::context::tls_client};
    std::unique_ptr<websocket::stream<beast::tcp_stream>> plain;
    std::unique_ptr<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> secure;
    beast::flat_buffer buffer;
    // The front message is the one being written, and async_write reads its bytes in place.
    // Appending to a deque leaves that reference valid.
    std::deque<std::string> out;
    // A websocket stream allows one async_write at a time; this flag keeps a second from starting.
    bool writing = false;
    bool open = false;
    // Guards `inbox` alone. `out`, `writing` and `open` are touched only on the socket's thread
    // and need no lock.
    std::mutex mutex;
    std::deque<Incoming> inbox;
    std::thread thread;

    Io() {
        tls.set_default_verify_paths();
        tls.set_verify_mode(asio::ssl::verify_peer);
        // Started last, once the members exist and the TLS settings are in place.
        thread = std::thread([this] { ioc.run(); });
    }
    ~Io() {
        // Posted, not called, so that it cannot cut into a handler halfway. Closing the socket
        // makes pending reads and writes finish with an error; with the guard gone run() then
        // returns, and the join ensures no handler uses this object afterwards.
        asio::post(ioc, [this] { shut(); });
        work.reset();
        thread.join();
    }

    void put(Incoming::Kind kind, std::string text = {}) {
        std::lock_guard lock(mutex);
        inbox.push_back({kind, std::move(text)});
    }

    template <class Ws>
    void setup(Ws& ws, const std::string& token) {
        ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        // The token is captured by value because the stream keeps the decorator and calls it
        // later, when the handshake builds its request.
        ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& r) {
            r.set(beast::http::field::authorization, "Bearer " + token);
            r.set(beast::http::field::user_agent, "fernwhisk");
        }));
        ws.read_message_max(MAX_MESSAGE);
    }

    // Runs on the socket's thread.
    void connect(const std::string& host, int port, const std::string& scheme, const std::string& token) {
        try {
            tcp::resolver resolver(ioc);
            auto eps = resolver.resolve(host, std::to_string(port));
            if (scheme == "https") {
                secure = std::make_unique<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>(ioc, tls);
                auto& ssl = secure->next_layer();
                // Names the host in the TLS greeting, so a server with several certificates can
                // pick the right one. It has to be set before the handshake.
                SSL_set_tlsext_host_name(ssl.native_handle(), host.c_str());
                // verify_peer checks the certificate's chain; this also requires the certificate
                // to belong to this host.
                ssl.set_verify_callback(asio::ssl::host_name_verification(host));
                beast::get_lowest_layer(*secure).expires_after(std::chrono::seconds(10));
                beast::get_lowest_layer(*secure).connect(eps);
                // Room messages are small and frequent: none waits for the next.
                beast::get_lowest_layer(*secure).socket().set_option(tcp::no_delay(true));
                ssl.handshake(asio::ssl::stream_base::client);
                beast::get_lowest_layer(*secure).expires_never();
                setup(*secure, token);
                secure->handshake(host, "/v1/ws");
            } else {
                plain = std::make_unique<websocket::stream<beast::tcp_stream>>(ioc);
                beast::get_lowest_layer(*plain).expires_after(std::chrono::seconds(10));
                beast::get_lowest_layer(*plain).connect(eps);
                beast::get_lowest_layer(*plain).socket().set_option(tcp::no_delay(true));
                beast::get_lowest_layer(*plain).expires_never();
                setup(*plain, token);
                plain->handshake(host, "/v1/ws");
            }
        } catch (const std::exception& e) {
            // With both streams gone with_ws() does nothing, and as `open` was never set this
            // attempt reports FAILED and no CLOSED.
            plain.reset();
            secure.reset();
            put(Incoming::FAILED, e.what());
            return;
        }
        // Set before read(), because ended() ignores a connection that is not open. OPENED is
        // queued first too, so pump() sees it ahead of any message.
        open = true;
        put(Incoming::OPENED);
        read();
    }

    // Calls f with whichever stream exists, or not at all. The two have different types, so f must
    // compile for both.
    template <class F>
    void with_ws(F&& f) {
        if (secure)
            f(*secure);
        else if (plain)
            f(*plain);
    }

    // Keeps one read pending: each handler queues its message and starts the next read, until an
    // error ends the chain.
    void read() {
        with_ws([this](auto& ws) {
            ws.async_read(buffer, [this](beast::error_code ec, size_t) {
                if (ec) return ended();
                put(Incoming::MESSAGE, beast::buffers_to_string(buffer.data()));
                // async_read appends to the buffer, so without this the second message would
                // arrive glued to the first.
                buffer.consume(buffer.size());
                read();
            });
        });
    }

    void send(std::string text) {
        // Dropping the text strands no caller: CLOSED is already in the inbox, and pump() answers
        // the waiting calls with none.
        if (!open) return;
        out.push_back(std::move(text));
        if (!writing) write_next();
    }

    // Writes the queue in order, one message per round: the completion handler removes the front
    // and calls this again until the queue is empty or the socket has closed.
    void write_next() {
        if (out.empty() || !open) return;
        writing = true;
        with_ws([this](auto& ws) {
            ws.text(true);
            ws.async_write(asio::buffer(out.front()), [this](beast::error_code ec, size_t) {
                // Cleared before ended() runs, so that ended() empties the whole queue and does
                // not spare a front message that is no longer in use.
                writing = false;
                out.pop_front();  // the message just written, or given up on
                if (ec) return ended();
                write_next();
            });
        });
    }

    void ended() {
        // A failed read, a failed write and shut() can all arrive here for one connection; only
        // the first gets past, so CLOSED is queued once.
        if (!open) return;
        open = false;
        // A write still in flight reads the front message until it ends
        // (with an error now); its handler drops it.
        if (writing)
            out.erase(std::next(out.begin()), out.end());
        else
            out.clear();
        put(Incoming::CLOSED);
    }

    void shut() {
        if (open) {
            with_ws([](auto& ws) {
                beast::error_code ec;
                // Closes the TCP socket directly, without a websocket close exchange. Errors go
                // into ec and are ignored, since the peer may already be gone.
                beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ec);
                beast::get_lowest_layer(ws).socket().close(ec);
            });
        }
        ended();
    }
};

RealtimeClient::RealtimeClient(std::string host, int port, std::string scheme)
    : _host(std::move(host)), _port(port), _scheme(std::move(scheme)) {}

// Defined here, where Io is a complete type, as the unique_ptr needs that to delete it.
RealtimeClient::~RealtimeClient() = default;

Task<bool> RealtimeClient::connect(BackendSession session) {
    if (_connected) co_return true;
    // A second caller shares the attempt under way and its result, and no second socket is opened.
    if (_connecting) {
        bool shared = co_await wait_signal(*_connecting);
        co_return shared;
    }
    // Each attempt gets a fresh Io, so no queued text, buffer or inbox entry carries over.
    // Replacing an old one joins its thread.
    _io = std::make_unique<Io>();
    _connecting = std::make_unique<Signal<bool>>();
    Io* io = _io.get();
    // The strings are copied into the handler because it runs on the other thread, possibly after
    // this object's fields have changed.
    asio::post(io->ioc, [io, host = _host, port = _port, scheme = _scheme, token = session.token] {
        io->connect(host, port, scheme, token);
    });
    bool ok = co_await wait_signal(*_connecting);
    co_return ok;
}

Task<std::optional<Var>> RealtimeClient::call(std::string op, Var body) {
    if (!_connected || !_io) co_return std::nullopt;
    const uint64_t cid = _next_cid++;
    Var msg = body.is_dict() ? body.deep_copy() : Var::dict();
    // Written after the body is copied, so these two keys win over any "cid" or "op" in the body.
    msg["cid"] = std::to_string(cid);
    msg["op"] = op;
    // The reference stays good while other calls come and go, since the map holds the signal by
    // pointer. pump() keeps the signal alive until its emit returns.
    auto& signal = *(_calls[cid] = std::make_unique<Signal<std::optional<Var>>>());
    Io* io = _io.get();
    // The message is turned into text here, so only a string crosses to the socket's thread. A
    // quick reply is not missed either: it waits in the inbox for pump().
    asio::post(io->ioc, [io, text = msg.dump()]() mutable { io->send(std::move(text)); });
    std::optional<Var> reply = co_await wait_signal(signal);
    co_return reply;
}

void RealtimeClient::send(std::string op, Var body) {
    if (!_connected || !_io) return;
    Var msg = body.is_dict() ? body.deep_copy() : Var::dict();
    msg["op"] = op;
    Io* io = _io.get();
    asio::post(io->ioc, [io, text = msg.dump()]() mutable { io->send(std::move(text)); });
}

namespace {

// A reply that came and is no refusal.
bool answered(const std::optional<Var>& reply) {
    return reply && reply->is_dict() && !reply->has("error");
}

}  // namespace

Task<std::string> RealtimeClient::join_channel(std::string target, int64_t type, bool persistence, bool hidden) {
    Var body = Var::dict({{"target", target}, {"type", type}, {"persistence", persistence}, {"hidden", hidden}});
    std::optional<Var> reply = co_await call(std::string("channel_join"), body);
    co_return answered(reply) ? reply->get("channel_id").as_string() : std::string();
}

Task<bool> RealtimeClient::leave_channel(std::string channel_id) {
    Var body = Var::dict({{"channel_id", channel_id}});
    std::optional<Var> reply = co_await call(std::string("channel_leave"), body);
    co_return answered(reply);
}

Task<std::optional<Var>> RealtimeClient::channel_history(std::string channel_id, int64_t limit) {
    Var body = Var::dict({{"channel_id", channel_id}, {"limit", limit}});
    std::optional<Var> reply = co_await call(std::string("channel_history"), body);
    // An answer without a "messages" array counts as a failure, while an empty array is a valid,
    // empty history.
    if (!answered(reply) || !reply->get("messages").is_array()) co_return std::nullopt;
    co_return reply->get("messages");
}

Task<bool> RealtimeClient::write_channel(std::string channel_id, std::string content) {
    Var body = Var::dict({{"channel_id", channel_id}, {"content", content}});
    std::optional<Var> reply = co_await call(std::string("channel_write"), body);
    co_return answered(reply);
}

void RealtimeClient::close() {
    if (_io) {
        Io* io = _io.get();
        // Only asks for the close. _connected stays true until pump() handles the resulting
        // CLOSED.
        asio::post(io->ioc, [io] { io->shut(); });
    }
}

void RealtimeClient::pump() {
    if (!_io) return;
    std::deque<Io::Incoming> inbox;
    {
        std::lock_guard lock(_io->mutex);
        // Takes the whole batch under the lock and handles it after release, so receivers never
        // hold up the socket's thread, and may even replace _io through connect().
        inbox.swap(_io->inbox);
    }
    for (auto& in : inbox) {
        switch (in.kind) {
            case Io::Incoming::OPENED:
            case Io::Incoming::FAILED: {
                _connected = in.kind == Io::Incoming::OPENED;
                // Moving the signal out leaves _connecting null, so a later connect() can start a
                // new attempt after a failure.
                auto signal = std::move(_connecting);
                if (signal) signal->emit(_connected);
                break;
            }
            case Io::Incoming::CLOSED: {
                _connected = false;
                // Calls still waiting end without a reply.
                auto calls = std::move(_calls);
                // A moved-from map has no guaranteed content, so it is emptied explicitly.
                _calls.clear();
                for (auto& [cid, s] : calls) s->emit(std::nullopt);
                closed.emit();
                break;
            }
            case Io::Incoming::MESSAGE: {
                auto v = Var::parse(in.text);
                if (!v || !v->is_dict()) break;
                const Var& cid = v->get("cid");
                if (cid.is_string()) {
                    // Text that is no number parses as 0, which matches no call because the ids
                    // start at 1.
                    uint64_t id = std::strtoull(cid.as_string().c_str(), nullptr, 10);
                    auto it = _calls.find(id);
                    if (it != _calls.end()) {
                        auto s = std::move(it->second);
                        // Removed before the emit, since the woken caller may start another call
                        // and change _calls.
                        _calls.erase(it);
                        s->emit(*v);
                    }
                    // A message with a string "cid" is treated as a reply even if its call is no
                    // longer known, and never reaches the signals below.
                    break;
                }
                const std::string op = v->get("op").as_string();
                if (op == "notification") {
                    notification.emit(v->get("code").as_int(), v->get("body"));
                } else if (op == "presence") {
                    presence.emit(v->get("user_id").as_string(), v->get("online").as_bool());
                } else if (op == "match_data") {
                    match_data.emit(*v);
                } else if (op == "matchmaker_matched") {
                    matchmaker_matched.emit(*v);
                } else if (op == "channel_message") {
                    channel_message.emit(*v);
                }
                break;
            }
        }
    }
}

}  // namespace fw
