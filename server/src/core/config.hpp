#pragma once
// The server's settings: each flag --name=value has an environment variable
// FERNWHISK_SERVER_NAME of the same meaning (a flag wins over the variable).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::server {

struct Config {
    std::string host = "0.0.0.0";
    int port = 8444;
    std::string data_dir;  // default: $XDG_DATA_HOME/fernwhisk-server or ~/.local/share/fernwhisk-server
    std::string db_url;    // default: SQLite file "fernwhisk.db" in data_dir
    std::string tls_cert;
    std::string tls_key;
    std::string log_level = "info";
    bool dev = false;
    // The client key every client sends; the game ships the same default.
    std::string server_key = "e7a04d2f6b18c3e9a5f0d7b2c46e1a83";
    std::string secret;       // default: the file "secret.key" in data_dir
    std::string content_dir;  // the packaged game root holding data/; default: found near the program
    // 0: one per core the server may run on, at most DEFAULT_IO_THREADS. Room
    // messages are relayed on these threads; more of them than cores only
    // has them preempt each other while one holds the rooms' lock.
    int io_threads = 0;
    // 0: by backend. A SQLite request works on this machine's cores, a
    // PostgreSQL one mostly waits on the database's answers, so a node on
    // PostgreSQL keeps more requests in flight.
    int workers = 0;
    int64_t max_body = 256 * 1024;
    int64_t session_seconds = 7 * 24 * 3600;
    double rate = 50.0;  // requests per second per session (a bucket of twice that)
    int idle_seconds = 60;
    // Co-op rooms: how long a dropped member's place is kept, and how long a
    // search waits for a full room before it takes the fewest players.
    int64_t room_keep_ms = 25'000;
    int64_t match_wait_ms = 3'000;
    // Where the other nodes on the same database reach this one ("" for the
    // listen address, with 127.0.0.1 for a wildcard host).
    std::string node_address;
    // The certificates (PEM) that vouch for the other nodes when they serve
    // TLS ("" for the system's store).
    std::string node_ca;
};

struct ParsedArgs {
    std::optional<Config> config;  // none: print `message` and exit with `status`
    std::string message;
    int status = 0;
};

using EnvLookup = std::function<std::string(std::string_view)>;
ParsedArgs parse_args(const std::vector<std::string>& args, const EnvLookup& env);
std::string help_text();

constexpr int DEFAULT_IO_THREADS = 4;
// The network threads of `io_threads` 0: the cores this process may run on
// (its affinity, as `taskset` sets it), from 1 to DEFAULT_IO_THREADS.
int default_io_threads();

}  // namespace fw::server
