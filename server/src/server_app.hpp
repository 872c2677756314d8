#pragma once
// The whole server put together: database, migrations, secret, content and
// the HTTP front. Tests start one in-process on a free port.

#include <memory>
#include <string>

#include "api/api.hpp"
#include "api/context.hpp"
#include "core/config.hpp"
#include "http/http_server.hpp"
#include "realtime/hub.hpp"
#include "realtime/node_links.hpp"
#include "realtime/nodes.hpp"
#include "realtime/realtime.hpp"
#include "realtime/rooms.hpp"

namespace fw::server {

class ServerApp {
public:
    // `exe_dir` is where the packaged content is looked for when the
    // configuration names none.
    explicit ServerApp(Config config, std::string exe_dir = "");
    ~ServerApp();
    // Opens everything and starts serving; false with the reason in *error.
    bool start(std::string* error);
    int port() const { return _http ? _http->port() : 0; }
    void shutdown() {
        if (_http) _http->shutdown();
    }
    void run_until_signal() { _http->run_until_signal(); }
    Log& log() { return _log; }
    Store& store() { return *_store; }
    Context& context() { return *_ctx; }
    Hub& hub() { return _hub; }
    Rooms& rooms() { return *_rooms; }
    Nodes& nodes() { return *_nodes; }

private:
    Config _config;
    std::string _exe_dir;
    Log _log;
    Metrics _metrics;
    std::unique_ptr<Pool> _pool;
    std::unique_ptr<Store> _store;
    std::unique_ptr<Context> _ctx;
    std::unique_ptr<Api> _api;
    Hub _hub;
    Relay _relay;
    std::unique_ptr<Nodes> _nodes;
    std::unique_ptr<NodeLinks> _links;
    std::unique_ptr<Rooms> _rooms;
    std::unique_ptr<Realtime> _realtime;
    std::unique_ptr<HttpServer> _http;
};

int run_server(const Config& config, const std::string& exe_dir);

}  // namespace fw::server
