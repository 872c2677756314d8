/*
 * Turns the environment and the command line into one checked Config, or into a message and an
 * exit status. A single table of options drives the help text, the variable names and the test for
 * known flags, while the branches in parse_args convert and range-check the values. Variables are
 * gathered first and flags are written over them, so only the value that wins is validated.
 * Defaults that depend on other settings are filled in last.
 */
#include "core/config.hpp"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <map>

namespace fw::server {
namespace {

// One row of the table. A null value marks a switch, which may stand without "="; otherwise it is
// the placeholder shown in the help and in the "needs a value" message.
struct Option {
    const char* name;
    const char* value;  // nullptr for a switch
    const char* help;
};

// A new option needs a row here and a branch in parse_args; with the row alone it would be
// accepted and have no effect.
const Option OPTIONS[] = {
    {"listen", "HOST:PORT", "address to serve on (default 0.0.0.0:8444)"},
    {"data", "DIR", "data folder: the SQLite file, the secret, remote_config.json (default: XDG data folder)"},
    {"db", "URL", "database: a SQLite file path (default: DIR/fernwhisk.db) or postgresql://..."},
    {"tls-cert", "FILE", "certificate chain (PEM); with --tls-key, serve HTTPS and WSS"},
    {"tls-key", "FILE", "private key (PEM)"},
    {"log-level", "LEVEL", "debug, info, warn or error (default info)"},
    {"dev", nullptr, "developer boards and options for the test drivers"},
    {"key", "KEY", "client key the game must send (default: the game's shipped key)"},
    {"secret", "TEXT", "token signing secret, at least 32 characters (default: DIR/secret.key, made on first start)"},
    {"content", "DIR", "packaged game root holding data/ (default: found above the program)"},
    {"io-threads", "N", "network threads (default: one per core the server may use, at most 4)"},
    {"workers", "N", "request worker threads (default 8 on SQLite, 32 on PostgreSQL)"},
    {"max-body", "BYTES", "largest request body (default 262144)"},
    {"session-seconds", "N", "lifetime of a session token (default 604800)"},
    {"rate", "N", "requests per second per session or address (default 50)"},
    {"idle-seconds", "N", "idle connections close after this (default 60)"},
    {"node-address", "HOST:PORT",
     "where the other nodes on this database reach this one (default: --listen); with TLS, a name its certificate "
     "is valid for"},
    {"node-ca", "FILE",
     "CA certificates (PEM) the other nodes' TLS certificates are checked against (default: the "
     "system's)"},
};

// For example "tls-cert" becomes FERNWHISK_SERVER_TLS_CERT. The cast is needed because toupper is
// undefined for negative char values.
std::string env_name(std::string_view flag) {
    std::string out = "FERNWHISK_SERVER_";
    for (char c : flag) out.push_back(c == '-' ? '_' : char(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

// Accepts a decimal number within lo..hi with nothing around it, so "80x", " 80" and "" fail. A
// number out of range is still written to out, so callers use out only after a true result.
bool to_int(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= lo && out <= hi;
}

}  // namespace

int default_io_threads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity can't be read, the upper limit is used. Otherwise sixteen usable cores give
    // 4 threads and two give 2.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return DEFAULT_IO_THREADS;
    return std::clamp(CPU_COUNT(&set), 1, DEFAULT_IO_THREADS);
}

std::string help_text() {
    std::string s =
        "fernwhisk-server: the Fernwhisk game server (sign-in, cloud saves, boards, remote calls).\n\n"
        "Usage: fernwhisk-server [--option=value ...]\n\nOptions (each also read from the environment variable "
        "shown):\n";
    for (const Option& o : OPTIONS) {
        std::string flag = std::string("  --") + o.name + (o.value ? std::string("=") + o.value : "");
        // Help texts start at column 26: "  --dev" has 7 characters and gets 19 blanks. A flag
        // that fills the column, such as "  --node-address=HOST:PORT" with exactly 26, still gets
        // one blank.
        s += flag + std::string(flag.size() < 26 ? 26 - flag.size() : 1, ' ') + o.help + "  [" + env_name(o.name) +
             "]\n";
    }
    s += "  --help                  this text\n";
    return s;
}

ParsedArgs parse_args(const std::vector<std::string>& args, const EnvLookup& env) {
    std::map<std::string, std::string> given;
    for (const Option& o : OPTIONS) {
        std::string v = env(env_name(o.name));
        // An empty variable counts as unset and leaves the default in place.
        if (!v.empty()) given[o.name] = v;
    }
    for (const std::string& a : args) {
        // Arguments are handled in order, so --help wins only over mistakes that come after it.
        if (a == "--help" || a == "-h") return {std::nullopt, help_text(), 0};
        if (a.rfind("--", 0) != 0) return {std::nullopt, "unknown argument: " + a + " (see --help)", 2};
        std::string body = a.substr(2);
        size_t eq = body.find('=');
        // Only the first "=" splits, so a database URL may contain more of them. Without one, eq
        // is npos and substr takes the whole body.
        std::string name = body.substr(0, eq);
        const Option* opt = nullptr;
        for (const Option& o : OPTIONS)
            if (name == o.name) opt = &o;
        if (!opt) return {std::nullopt, "unknown option: --" + name + " (see --help)", 2};
        if (opt->value && eq == std::string::npos)
            return {std::nullopt, "--" + name + " needs a value: --" + name + "=" + opt->value, 2};
        // Replaces the variable's value and any earlier flag of the same name. A bare switch is
        // stored as "1".
        given[name] = eq == std::string::npos ? "1" : body.substr(eq + 1);
    }

    Config c;
    auto bad = [](const std::string& what) { return ParsedArgs{std::nullopt, what + " (see --help)", 2}; };
    int64_t n = 0;
    // The map yields names in alphabetical order, not the order given, which works because no
    // branch depends on a setting made by another.
    for (const auto& [name, v] : given) {
        if (name == "listen") {
            // The last colon splits off the port, so the host part may hold colons itself. ":9000"
            // leaves the host empty and falls back to 0.0.0.0.
            size_t colon = v.rfind(':');
            if (colon == std::string::npos || !to_int(v.substr(colon + 1), 0, 65535, n))
                return bad("--listen must be HOST:PORT with a port from 0 to 65535");
            c.host = v.substr(0, colon);
            c.port = static_cast<int>(n);
            if (c.host.empty()) c.host = "0.0.0.0";
        } else if (name == "data") {
            c.data_dir = v;
        } else if (name == "db") {
            c.db_url = v;
        } else if (name == "tls-cert") {
            c.tls_cert = v;
        } else if (name == "tls-key") {
            c.tls_key = v;
        } else if (name == "log-level") {
            if (v != "debug" && v != "info" && v != "warn" && v != "error")
                return bad("--log-level must be debug, info, warn or error");
            c.log_level = v;
        } else if (name == "dev") {
            // Any value but "0" and "false" turns it on, so --dev=0 can undo a variable that
            // enabled it.
            c.dev = v != "0" && v != "false";
        } else if (name == "key") {
            c.server_key = v;
        } else if (name == "secret") {
            c.secret = v;
        } else if (name == "content") {
            c.content_dir = v;
        } else if (name == "io-threads" || name == "workers") {
            if (!to_int(v, 1, 256, n)) return bad("--" + name + " must be from 1 to 256");
            (name == "workers" ? c.workers : c.io_threads) = static_cast<int>(n);
        } else if (name == "max-body") {
            if (!to_int(v, 1024, 64 << 20, n)) return bad("--max-body must be from 1024 to 67108864");
            c.max_body = n;
        } else if (name == "session-seconds") {
            if (!to_int(v, 1, 365LL * 24 * 3600, n)) return bad("--session-seconds must be from 1 to 31536000");
            c.session_seconds = n;
        } else if (name == "rate") {
            if (!to_int(v, 1, 1000000, n)) return bad("--rate must be from 1 to 1000000");
            c.rate = static_cast<double>(n);
        } else if (name == "idle-seconds") {
            if (!to_int(v, 1, 3600, n)) return bad("--idle-seconds must be from 1 to 3600");
            c.idle_seconds = static_cast<int>(n);
        } else if (name == "node-address") {
            size_t colon = v.rfind(':');
            // Stricter than --listen, because other nodes connect to this address: the host can't
            // be empty and port 0 is refused.
            if (colon == 0 || colon == std::string::npos || !to_int(v.substr(colon + 1), 1, 65535, n))
                return bad("--node-address must be HOST:PORT with a port from 1 to 65535");
            c.node_address = v;
        } else if (name == "node-ca") {
            c.node_ca = v;
        }
    }
    // Tested after the loop, when both settings have been read, whichever source each came from.
    if (c.tls_cert.empty() != c.tls_key.empty()) return bad("--tls-cert and --tls-key go together");
    if (c.data_dir.empty()) {
        std::string xdg = env("XDG_DATA_HOME");
        std::string home = env("HOME");
        if (!xdg.empty())
            c.data_dir = xdg + "/fernwhisk-server";
        else if (!home.empty())
            c.data_dir = home + "/.local/share/fernwhisk-server";
        else
            c.data_dir = "fernwhisk-server-data";
    }
    // Must follow the data_dir block, since the path is built from its result: with only
    // HOME=/srv/a set, it is /srv/a/.local/share/fernwhisk-server/fernwhisk.db.
    if (c.db_url.empty()) c.db_url = c.data_dir + "/fernwhisk.db";
    return {c, "", 0};
}

}  // namespace fw::server
