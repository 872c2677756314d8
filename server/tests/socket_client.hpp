#pragma once
// A realtime-socket client for the server's tests. It reads all the time on
// a thread of its own into a queue, so a test can wait a short while for a
// message that should not come and go on using the socket; no step waits
// longer than a few seconds. The networking lives in socket_client.cpp.

#include <chrono>
#include <memory>
#include <string>

#include "server_fixture.hpp"

namespace fw::server::test {

class Socket {
public:
    Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    // Opens the socket with the token; false when the server refuses. With
    // `tls`, over TLS trusting what it trusts.
    bool open(int port, const std::string& token, const std::string& path = "/v1/ws", TestTls tls = nullptr);
    void send(const std::string& text, bool binary = false);
    // The next message, or null when none came in time (or the socket closed).
    Json next(int seconds = 3) { return next_within(std::chrono::milliseconds(seconds * 1000)); }
    Json next_within(std::chrono::milliseconds timeout);
    // The next message of this op, skipping others.
    Json next_op(const std::string& op, int seconds = 3);
    void close();
    bool is_open();

private:
    struct Stream;
    std::unique_ptr<Stream> _s;
};

}  // namespace fw::server::test
