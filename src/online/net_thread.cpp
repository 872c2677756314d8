/*
 * Sends HTTP POST requests one at a time on a background thread. submit() files a signal under a
 * fresh id and queues a job; run() takes jobs in order, lets Worker::perform() do the exchange and
 * queues the result; pump() matches results to signals by id. The two queues and the stop flag are
 * shared between the threads under _mutex, while run() stays away from the table of signals. A
 * failed exchange comes back as a result with its error text, so callers see no exception from it.
 */
#include "online/net_thread.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <optional>

namespace fw {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The network side: one kept connection, opened again when the server, the
// scheme or the connection itself changes.
struct NetThread::Worker {
    // Both contexts are declared before the streams built on them, so they are destroyed after
    // them.
    asio::io_context ioc;
    asio::ssl::context tls{asio::ssl::context::tls_client};
    std::string key;  // scheme://host:port of the open connection
    std::optional<beast::tcp_stream> plain;
    std::optional<beast::ssl_stream<beast::tcp_stream>> secure;

    Worker() {
        tls.set_default_verify_paths();
        tls.set_verify_mode(asio::ssl::verify_peer);
        // With these versions off, the handshake needs TLS 1.2 or newer.
        tls.set_options(asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                        asio::ssl::context::no_tlsv1_1);
    }

    void close() {
        plain.reset();
        secure.reset();
        key.clear();
    }

    // Call only while a connection is open: plain is dereferenced without a check.
    beast::tcp_stream& lowest() { return secure ? beast::get_lowest_layer(*secure) : *plain; }

    void open(const HttpRequest& r) {
        close();
        tcp::resolver resolver(ioc);
        auto endpoints = resolver.resolve(r.host, std::to_string(r.port));
        if (r.scheme == "https") {
            secure.emplace(ioc, tls);
            // The certificate must be valid for the host we asked for.
            if (!SSL_set_tlsext_host_name(secure->native_handle(), r.host.c_str()))
                throw beast::system_error(
                    beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
            // Set before the handshake, which is when the certificate is checked. verify_peer
            // alone would accept a valid certificate issued for another host.
            secure->set_verify_callback(asio::ssl::host_name_verification(r.host));
            beast::get_lowest_layer(*secure).expires_after(std::chrono::seconds(r.timeout_s));
            beast::get_lowest_layer(*secure).connect(endpoints);
            secure->handshake(asio::ssl::stream_base::client);
        } else {
            plain.emplace(ioc);
            plain->expires_after(std::chrono::seconds(r.timeout_s));
            plain->connect(endpoints);
        }
        // Set last: if a step above throws, key stays empty and perform() does not take the
        // half-open connection for a kept one.
        key = r.scheme + "://" + r.host + ":" + std::to_string(r.port);
    }

    HttpResult exchange(const HttpRequest& r) {
        http::request<http::string_body> req(http::verb::post, r.path, 11);
        req.set(http::field::host, r.host);
        req.set(http::field::user_agent, "fernwhisk");
        req.set(http::field::content_type, "application/json");
        if (!r.token.empty()) req.set(http::field::authorization, "Bearer " + r.token);
        req.body() = r.body;
        // Derives Content-Length from the body, so it has to follow the line that sets the body.
        req.prepare_payload();
        lowest().expires_after(std::chrono::seconds(r.timeout_s));
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        // A reply body above 8 MiB makes the read throw, and perform() then treats it like a lost
        // connection.
        parser.body_limit(8 * 1024 * 1024);
        if (secure) {
            http::write(*secure, req);
            http::read(*secure, buffer, parser);
        } else {
            http::write(*plain, req);
            http::read(*plain, buffer, parser);
        }
        auto& res = parser.get();
        // transport_ok only says that an answer came: a 404 or 500 reply is also true here, with
        // the code in status.
        HttpResult out{true, static_cast<int>(res.result_int()), std::move(res.body()), ""};
        // The server will not keep this connection, so it is dropped now and the next request
        // opens a new one.
        if (!res.keep_alive()) close();
        return out;
    }

    HttpResult perform(const HttpRequest& r) {
        const std::string want = r.scheme + "://" + r.host + ":" + std::to_string(r.port);
        // A kept connection the server closed meanwhile fails at once: one
        // more try on a fresh connection, never more (the call may have landed).
        for (int attempt = 0; attempt < 2; ++attempt) {
            // After a failure on a kept connection, close() has cleared key, so the second attempt
            // finds reused false and opens afresh. A failure on a connection opened in this call
            // is reported at once.
            const bool reused = key == want;
            try {
                if (!reused) open(r);
                return exchange(r);
            } catch (const std::exception& e) {
                close();
                if (!reused || attempt == 1) return HttpResult{false, 0, "", e.what()};
            }
        }
        return HttpResult{false, 0, "", "no answer"};
    }
};

// _thread is the last member, so the mutex, the queues and the worker exist before run() starts
// using them.
NetThread::NetThread() : _worker(std::make_unique<Worker>()), _thread([this] { run(); }) {}

NetThread::~NetThread() {
    {
        // Setting the flag under the mutex keeps run() from missing the wake-up between testing
        // its condition and going to sleep. The join then waits for a request in progress; jobs
        // still queued are dropped.
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

Signal<HttpResult>& NetThread::submit(HttpRequest request) {
    const uint64_t id = _next++;
    // The map holds the signal by pointer, so the returned reference survives later submits. It
    // ends when pump() delivers the answer.
    auto& signal = *(_pending[id] = std::make_unique<Signal<HttpResult>>());
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(Job{id, std::move(request)});
    }
    _wake.notify_one();
    return signal;
}

void NetThread::pump() {
    std::deque<std::pair<uint64_t, HttpResult>> done;
    {
        std::lock_guard lock(_mutex);
        // Results are moved out first and delivered without the lock, because a resumed coroutine
        // may call submit(), which locks the same mutex.
        done.swap(_done);
    }
    for (auto& [id, result] : done) {
        auto it = _pending.find(id);
        if (it == _pending.end()) continue;
        // Out of the table before the emit: the resumed coroutine may submit again.
        std::unique_ptr<Signal<HttpResult>> signal = std::move(it->second);
        _pending.erase(it);
        signal->emit(result);
    }
}

void NetThread::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            if (_stop) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Runs without the lock, so submit() and pump() do not wait for the network.
        HttpResult result = _worker->perform(job.request);
        std::lock_guard lock(_mutex);
        _done.emplace_back(job.id, std::move(result));
    }
}

}  // namespace fw
