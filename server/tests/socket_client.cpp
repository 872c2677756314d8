/*
 * Runs a WebSocket, plain or over TLS, for a test that wants to block with a time limit. Opening
 * does the handshakes on the caller's thread, then starts one network thread; from there on, work
 * on the stream is posted to that thread, so two threads never use it at once. Messages read there
 * go into a queue that the test takes from, with a mutex guarding the queue and the end flag.
 * Opening again, closing and destruction all go through stop(), which ends the thread before the
 * streams are freed.
 */
#include "socket_client.hpp"

#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "test_wait.hpp"

namespace fw::server::test {

namespace websocket = boost::beast::websocket;

struct Socket::Stream {
    ~Stream() { stop(); }

    bool open(int port, const std::string& token, const std::string& path, TestTls tls) {
        stop();
        try {
            boost::beast::tcp_stream tcp(_ioc);
            tcp.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                                       static_cast<unsigned short>(port)));
            if (tls) {
                _tls = std::move(tls);
                _wss = std::make_unique<Secure>(std::move(tcp), *_tls);
                auto ec = run_for(_ioc, boost::beast::get_lowest_layer(*_wss), 5, [&](auto done) {
                    _wss->next_layer().async_handshake(boost::asio::ssl::stream_base::client, done);
                });
                if (ec) throw boost::system::system_error(ec);
            } else {
                _ws = std::make_unique<Plain>(std::move(tcp));
            }
            with_ws([&](auto& ws) {
                // The decorator is kept in the stream and outlives this call's arguments, so it
                // holds its own copy of the token.
                ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& req) {
                    if (!token.empty()) req.set(boost::beast::http::field::authorization, "Bearer " + token);
                }));
                auto ec = run_for(_ioc, boost::beast::get_lowest_layer(ws), 5,
                                  [&](auto done) { ws.async_handshake("127.0.0.1", path, done); });
                if (ec) throw boost::system::system_error(ec);
                // A time limit left on the TCP stream would end the long read that follows, while
                // a quiet socket has to stay open.
                boost::beast::get_lowest_layer(ws).expires_never();
            });
        } catch (const std::exception&) {
            _ws.reset();
            _wss.reset();
            return false;
        }
        {
            // Done before the first read starts: if that read fails at once, its _ended must not
            // be overwritten.
            std::lock_guard lock(_mutex);
            _inbox.clear();
            _ended = false;
        }
        // run_for has used this context already, and run() returns at once on a stopped one until
        // it is restarted.
        _ioc.restart();
        // Keeps run() going after the read has ended. Without it a later send or close would be
        // posted to a thread that is gone, and wait out its five seconds.
        _work.emplace(boost::asio::make_work_guard(_ioc));
        read_next();
        _thread = std::thread([this] { _ioc.run(); });
        return true;
    }
    void send(const std::string& text, bool binary) {
        if (!_ws && !_wss) return;
        // Shared with the handler, which may still run after the wait below has given up.
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        // The bytes live until the write ends: the posted function that
        // starts it is gone by then.
        auto data = std::make_shared<const std::string>(text);
        boost::asio::post(_ioc, [this, data, binary, done] {
            with_ws([&](auto& ws) {
                ws.binary(binary);
                ws.async_write(boost::asio::buffer(*data),
                               [data, done](boost::system::error_code, size_t) { done->set_value(); });
            });
        });
        // Waiting for the end also keeps to Beast's rule of one write at a time. A failed write
        // fulfils the promise too, and its error is dropped.
        future.wait_for(std::chrono::seconds(5));
    }
    Json next_within(std::chrono::milliseconds timeout) {
        std::unique_lock lock(_mutex);
        // The end of the connection wakes the wait as well, so a test doesn't sit out the timeout.
        // Messages queued before the end are still handed out first.
        _arrived.wait_for(lock, timeout, [this] { return !_inbox.empty() || _ended; });
        if (_inbox.empty()) return nullptr;
        std::string text = std::move(_inbox.front());
        _inbox.pop_front();
        Json j = Json::parse(text, nullptr, false);
        return j.is_discarded() ? Json() : j;
    }
    Json next_op(const std::string& op, int seconds) {
        // Skipped messages are lost to later calls. The wait starts anew for each, so with 3
        // seconds a steady run of other ops can hold the call for up to 20 x 3 = 60 seconds.
        for (int i = 0; i < 20; ++i) {
            Json m = next_within(std::chrono::milliseconds(seconds * 1000));
            if (m.is_null() || m.value("op", "") == op) return m;
        }
        return nullptr;
    }
    void close() {
        if (!_ws && !_wss) return;
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        boost::asio::post(_ioc, [this, done] {
            with_ws([&](auto& ws) {
                ws.async_close(websocket::close_code::normal, [done](boost::system::error_code) { done->set_value(); });
            });
        });
        future.wait_for(std::chrono::seconds(5));
        stop();
    }
    bool is_open() {
        std::lock_guard lock(_mutex);
        return (_ws || _wss) && !_ended;
    }

    using Plain = websocket::stream<boost::beast::tcp_stream>;
    using Secure = websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;
    template <class F>
    void with_ws(F&& f) {
        if (_wss)
            f(*_wss);
        else if (_ws)
            f(*_ws);
    }
    void read_next() {
        with_ws([this](auto& ws) {
            ws.async_read(_buffer, [this](boost::system::error_code ec, size_t) {
                std::lock_guard lock(_mutex);
                if (ec) {
                    _ended = true;
                } else {
                    _inbox.push_back(boost::beast::buffers_to_string(_buffer.data()));
                    // async_read appends to the buffer, so without this the next message would
                    // begin with the text of this one.
                    _buffer.consume(_buffer.size());
                }
                _arrived.notify_all();
                // The next read starts only after this one is done, as Beast allows one at a time.
                // The first error ends the chain.
                if (!ec) boost::asio::post(_ioc, [this] { read_next(); });
            });
        });
    }
    void stop() {
        if (_thread.joinable()) {
            // Closing the TCP socket makes the pending read finish with an error, and dropping the
            // guard then lets run() return. With either one missing, the join could wait forever.
            // The close is posted because the network thread may be using the stream.
            boost::asio::post(_ioc, [this] {
                with_ws([](auto& ws) {
                    boost::system::error_code ec;
                    boost::beast::get_lowest_layer(ws).socket().close(ec);
                });
            });
            _work.reset();
            _thread.join();
        }
        _ws.reset();
        _wss.reset();
        // Leaves the context and the buffer ready for another open(), without bytes of a half-read
        // message.
        _ioc.restart();
        _buffer.consume(_buffer.size());
        std::lock_guard lock(_mutex);
        _ended = true;
    }

    boost::asio::io_context _ioc;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> _work;
    TestTls _tls;
    std::unique_ptr<Plain> _ws;  // one of the two while open
    std::unique_ptr<Secure> _wss;
    boost::beast::flat_buffer _buffer;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _arrived;
    std::deque<std::string> _inbox;
    // True before the first open(), so waiting on an unopened socket gives null at once.
    bool _ended = true;
};

Socket::Socket() : _s(std::make_unique<Stream>()) {}
Socket::~Socket() = default;

bool Socket::open(int port, const std::string& token, const std::string& path, TestTls tls) {
    return _s->open(port, token, path, std::move(tls));
}
void Socket::send(const std::string& text, bool binary) {
    _s->send(text, binary);
}
Json Socket::next_within(std::chrono::milliseconds timeout) {
    return _s->next_within(timeout);
}
Json Socket::next_op(const std::string& op, int seconds) {
    return _s->next_op(op, seconds);
}
void Socket::close() {
    _s->close();
}
bool Socket::is_open() {
    return _s->is_open();
}

}  // namespace fw::server::test
