/*
 * Puts the server together in dependency order and runs it until a signal. start() readies
 * cryptography, data folder and secret, then opens and migrates the database, loads the packaged
 * content, builds the realtime parts and opens the HTTP listener last. One Context ties the parts
 * together, so a part is entered there before later ones are built from it. A failing secret,
 * database, TLS setup or listener ends start() with false and a reason, while missing content or a
 * failed relay is only logged. Once listening, requests go to the Api and socket events to
 * Realtime.
 */
#include "server_app.hpp"

#include <chrono>
#include <filesystem>

#include "auth/crypto.hpp"
#include "store/schema.hpp"

namespace fw::server {
namespace {

// Milliseconds since the Unix epoch. Migrations, the Store and the Context all get this one clock,
// so their times can be compared.
int64_t wall_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The nearest folder at or above `from` that holds the packaged mutators.
std::string find_content(const std::string& from) {
    namespace fs = std::filesystem;
    // With an error code, exists() answers false for an unreadable folder instead of throwing, so
    // the climb goes on.
    std::error_code ec;
    for (fs::path p = from; !p.empty(); p = p.parent_path()) {
        if (fs::exists(p / "data/modes/mutators.json", ec)) return p.string();
        // The root folder is its own parent, so without this stop the loop would not end. From
        // /srv/app/bin it tries that folder, /srv/app, /srv and /.
        if (p == p.parent_path()) break;
    }
    return {};
}

}  // namespace

ServerApp::ServerApp(Config config, std::string exe_dir) : _config(std::move(config)), _exe_dir(std::move(exe_dir)) {
    _log.set_level(_config.log_level);
}

ServerApp::~ServerApp() {
    shutdown();
}

bool ServerApp::start(std::string* error) {
    if (!crypto_init()) {
        *error = "cannot initialise the cryptography library";
        return false;
    }
    std::error_code ec;
    // Comes before the secret, whose key file path lies in this folder. A folder that already
    // exists is no error.
    std::filesystem::create_directories(_config.data_dir, ec);
    if (ec) {
        *error = "cannot create the data folder " + _config.data_dir + ": " + ec.message();
        return false;
    }
    std::string secret = load_secret(_config.secret, _config.data_dir + "/secret.key", error);
    if (secret.empty()) return false;
    try {
        _pool = std::make_unique<Pool>(open_db(_config.db_url));
        // Migrations run before the Store exists, so its queries meet the current schema.
        int ran = migrate(*_pool, wall_ms());
        _log.info("database ready", {{"backend", std::string(_pool->backend())},
                                     {"schema", std::to_string(schema_version(*_pool))},
                                     {"steps_applied", std::to_string(ran)}});
    } catch (const DbError& e) {
        *error = std::string("cannot open the database: ") + e.what();
        return false;
    }
    _store = std::make_unique<Store>(*_pool, wall_ms);
    _ctx = std::unique_ptr<Context>(
        new Context{_config, _log, _metrics, *_store, TokenSigner(secret), RateLimiter(_config.rate), {}, wall_ms});

    // A configured folder is taken as it is, without a search. Otherwise the search climbs from
    // the program's folder, then from the working directory.
    std::string root = _config.content_dir.empty() ? find_content(_exe_dir) : _config.content_dir;
    if (root.empty()) root = find_content(std::filesystem::current_path(ec).string());
    std::string content_error;
    if (root.empty() || !_ctx->content.load_mutators(root, &content_error))
        _log.warn("no packaged mutators: the weekly mutator stays empty",
                  {{"error", root.empty() ? "data/modes/mutators.json not found" : content_error}});
    // Cleared before each load, so a warning cannot carry the text of an earlier failure.
    content_error.clear();
    if (root.empty() || !_ctx->content.load_run_ids(root, &content_error))
        _log.warn("no packaged maps or heroes: every run report is refused",
                  {{"error", root.empty() ? "data/modes/maps.json not found" : content_error}});
    content_error.clear();
    if (root.empty() || !_ctx->content.load_clan_tiers(root, &content_error))
        _log.warn("no clan chest tiers: clans have weekly sums but no goals",
                  {{"error", root.empty() ? "data/server/clan_tiers.json not found" : content_error}});
    std::vector<std::string> live_warnings;
    _ctx->live.load(root, _config.data_dir, live_warnings);
    for (const std::string& w : live_warnings) _log.warn("stall or event entry left out", {{"error", w}});

    // Stays null on other backends and when the relay fails to start; Realtime is then built
    // without one.
    Relay* relay = nullptr;
    if (_pool->backend() == "postgresql") {
        std::string relay_error;
        if (_relay.start(
                _config.db_url, [this](const std::string& user, const std::string& text) { _hub.send(user, text); },
                &relay_error)) {
            relay = &_relay;
        } else {
            _log.warn("no relay between nodes: notifications reach this node's players only", {{"error", relay_error}});
        }
    }
    _nodes = std::make_unique<Nodes>(*_ctx);
    // The Context borrows these pointers; the unique_ptr members of ServerApp keep ownership.
    _ctx->nodes = _nodes.get();
    _hub.set_elsewhere(
        [nodes = _nodes.get()](const std::vector<std::string>& users) { return nodes->online_elsewhere(users); });
    _links = std::make_unique<NodeLinks>(_log, _ctx->signer, _config.node_ca);
    if (!_links->tls_error().empty()) {
        *error = _links->tls_error();
        return false;
    }
    _ctx->links = _links.get();
    _rooms =
        std::make_unique<Rooms>(*_ctx, Rooms::Options{_config.room_keep_ms, _config.match_wait_ms, Rooms::MEMBER_RATE});
    _ctx->rooms = _rooms.get();
    _realtime = std::make_unique<Realtime>(*_ctx, _hub, relay);
    _ctx->hub = &_hub;
    _ctx->realtime = _realtime.get();
    _api = std::make_unique<Api>(*_ctx);
    HttpServer::Options o;
    o.host = _config.host;
    o.port = _config.port;
    o.io_threads = _config.io_threads > 0 ? _config.io_threads : default_io_threads();
    // A positive setting wins. Otherwise PostgreSQL gets 32 workers and another backend 8.
    o.workers = _config.workers > 0 ? _config.workers : _pool->backend() == "postgresql" ? 32 : 8;
    o.max_body = _config.max_body;
    o.idle_seconds = _config.idle_seconds;
    o.tls_cert = _config.tls_cert;
    o.tls_key = _config.tls_key;
    // The socket callbacks keep this raw pointer. _http is declared after _realtime in the class,
    // so it is destroyed first.
    Realtime* rt = _realtime.get();
    o.sockets.authenticate = [rt](const HttpRequest& r) { return rt->authenticate(r); };
    o.sockets.opened = [rt](const std::shared_ptr<RealtimeSocket>& s) { rt->opened(s); };
    o.sockets.closed = [rt](const RealtimeSocket& s) { rt->closed(s); };
    o.sockets.message = [rt](const std::shared_ptr<RealtimeSocket>& s, const std::string& text) {
        return rt->message(s, text);
    };
    o.sockets.quick = [rt](const std::shared_ptr<RealtimeSocket>& s, const std::string& text) {
        return rt->quick_message(s, text);
    };
    _http = std::make_unique<HttpServer>(
        o, [this](const HttpRequest& r) { return _api->handle(r); }, _metrics, _log);
    if (!_http->start(error)) return false;
    // The other nodes link to rooms here in the protocol of our one listener.
    _nodes->set_address({!_config.node_address.empty()
                             ? _config.node_address
                             : (_config.host == "0.0.0.0" || _config.host.empty() ? "127.0.0.1" : _config.host) + ":" +
                                   std::to_string(port()),
                         !_config.tls_cert.empty()});
    _log.info("listening", {{"address", _config.host + ":" + std::to_string(port())},
                            {"tls", _config.tls_cert.empty() ? "off" : "on"},
                            {"dev", _config.dev ? "on" : "off"}});
    return true;
}

// Returns the process exit code: 1 when start() fails, 0 after a signal. run_until_signal() uses
// the listener unchecked, so it may only follow a successful start().
int run_server(const Config& config, const std::string& exe_dir) {
    ServerApp app(config, exe_dir);
    std::string error;
    if (!app.start(&error)) {
        app.log().error("cannot start", {{"error", error}});
        return 1;
    }
    app.run_until_signal();
    app.log().info("stopped");
    return 0;
}

}  // namespace fw::server
