#pragma once
// NetThread: HTTP requests on a thread of their own, answers on the game
// thread. The game thread submits a request and awaits the signal it gets
// back; `pump()`, called once a frame on the game thread, hands each finished
// answer to its signal. So no network wait ever blocks a frame, and every
// coroutine resumes on the game thread.
//
// The signals belong to the NetThread: when it goes, requests still waiting
// take their coroutines with them (they end cancelled, never resumed).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/signal/signal.hpp"

namespace fw {

struct HttpRequest {
    std::string scheme = "https";  // "https" (TLS, certificate verified) or "http"
    std::string host;
    int port = 443;
    std::string path;
    std::string body;   // JSON text
    std::string token;  // bearer token, "" for none
    int timeout_s = 15;
};

struct HttpResult {
    bool transport_ok = false;  // false: no answer came (refused, timed out, TLS failed)
    int status = 0;
    std::string body;
    std::string error;  // why the transport failed
};

class NetThread {
public:
    NetThread();
    ~NetThread();
    NetThread(const NetThread&) = delete;
    NetThread& operator=(const NetThread&) = delete;

    // Queues a request; its signal fires on the game thread, in pump().
    Signal<HttpResult>& submit(HttpRequest request);
    // Delivers the answers that have arrived. Game thread only.
    void pump();
    // Requests submitted and not yet delivered.
    size_t pending() const { return _pending.size(); }

    struct Worker;

private:
    struct Job {
        uint64_t id;
        HttpRequest request;
    };
    void run();

    std::map<uint64_t, std::unique_ptr<Signal<HttpResult>>> _pending;  // game thread only
    uint64_t _next = 1;

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::deque<std::pair<uint64_t, HttpResult>> _done;
    bool _stop = false;
    std::unique_ptr<Worker> _worker;
    std::thread _thread;
};

}  // namespace fw
