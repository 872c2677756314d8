#pragma once
// The HTTP/1.1 front: several network threads read whole requests (bounded
// in size and time) and hand them to a pool of worker threads, so a slow
// database never stalls the network; answers go back on the connection's own
// strand. With a certificate and key it speaks TLS.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/log.hpp"
#include "core/metrics.hpp"
#include "realtime/hub.hpp"

namespace fw::server {

struct HttpRequest {
    std::string method;
    std::string path;
    std::string query;
    std::string body;
    std::string bearer;  // the token of "Authorization: Bearer ..."
    std::string remote;  // the peer's address
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
};

// The realtime socket's side of the server: a GET of /v1/ws asking for a
// WebSocket upgrade opens one when `authenticate` names its user. Each is
// called on a worker thread.
struct SocketHandlers {
    std::function<std::optional<std::string>(const HttpRequest&)> authenticate;
    std::function<void(const std::shared_ptr<RealtimeSocket>&)> opened;
    std::function<void(const RealtimeSocket&)> closed;
    // The answer to one text message of the socket ("" for none).
    std::function<std::string(const std::shared_ptr<RealtimeSocket>& socket, const std::string& text)> message;
    // Optional: the answer to a message that needs no database, given on the
    // network thread that read it; none hands the message to `message` on a
    // worker.
    std::function<std::optional<std::string>(const std::shared_ptr<RealtimeSocket>& socket, const std::string& text)>
        quick;
};

class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    struct Options {
        std::string host = "0.0.0.0";
        int port = 8444;  // 0: any free port (tests)
        int io_threads = 4;
        int workers = 8;
        int64_t max_body = 256 * 1024;
        int idle_seconds = 60;
        std::string tls_cert;
        std::string tls_key;
        SocketHandlers sockets;
        // Largest socket message: a room message's 64 KiB of bytes in base64
        // with its envelope fits.
        size_t max_message = 96 * 1024;
        size_t max_queued = 256;  // messages waiting to go out before a slow socket is closed
    };

    HttpServer(Options options, Handler handler, Metrics& metrics, Log& log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts the threads; false with the reason in *error.
    bool start(std::string* error);
    // The bound port (after start).
    int port() const;
    // Stops accepting, lets requests in flight finish and be answered, closes
    // idle connections, then stops the threads (at most `grace_seconds`).
    void shutdown(int grace_seconds = 10);
    // Blocks until SIGTERM or SIGINT arrives, then shuts down.
    void run_until_signal();

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace fw::server
