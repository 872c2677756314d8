#pragma once
// Everything a request handler may use, made once at start-up.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "api/live_content.hpp"
#include "auth/tokens.hpp"
#include "core/config.hpp"
#include "core/json_input.hpp"
#include "core/log.hpp"
#include "core/metrics.hpp"
#include "core/rate_limiter.hpp"
#include "store/store.hpp"

namespace fw::server {

// The server-side content: the packaged mutators (for the weekly mutator)
// and the remote configuration file in the data folder.
class Content {
public:
    // Reads data/modes/mutators.json under `root`; false (and no mutators)
    // when it is missing or bad, with the reason in *error.
    bool load_mutators(const std::string& root, std::string* error);
    const std::vector<std::string>& mutators() const { return _mutators; }
    void set_mutators(std::vector<std::string> ids) { _mutators = std::move(ids); }

    // A chest tier of the clans' weekly goals: reached when a clan's week
    // holds `kills` and `seeds`.
    struct ClanTier {
        int64_t tier = 0;
        int64_t kills = 0;
        int64_t seeds = 0;
        Json reward;  // {"gems"?, "gold"?, "cosmetic"?}
    };
    // Reads data/server/clan_tiers.json under `root`, tiers in rising order;
    // false (and no tiers) when it is missing or breaks the schema.
    bool load_clan_tiers(const std::string& root, std::string* error);
    const std::vector<ClanTier>& clan_tiers() const { return _clan_tiers; }

    // The object in remote_config.json of the data folder, read again only
    // when the file changed; {"flags": {}} when there is none. A file that
    // breaks the schema (flags of booleans, ttl, min_client, maintenance,
    // an https store_url) is refused with the reason in *error, and the last
    // good configuration stays in force.
    Json remote_config(const std::string& data_dir, std::string* error) const;
    // The reason a configuration breaks the schema, empty when it keeps it.
    static std::string remote_config_fault(const Json& cfg);

    // The map ids of data/modes/maps.json and the hero ids of
    // data/heroes/*.json under `root`, which run reports must name; false
    // (and none) when the files cannot be read, with the reason in *error.
    bool load_run_ids(const std::string& root, std::string* error);
    const std::set<std::string, std::less<>>& maps() const { return _maps; }
    const std::set<std::string, std::less<>>& heroes() const { return _heroes; }

private:
    std::vector<std::string> _mutators;
    std::vector<ClanTier> _clan_tiers;
    std::set<std::string, std::less<>> _maps;
    std::set<std::string, std::less<>> _heroes;
    struct RemoteCache {
        std::mutex mutex;
        std::string path;
        int64_t stamp = -1;  // modification time (ns) of the file last read
        int64_t size = -1;
        Json good;  // null until a good file was read
    };
    mutable std::shared_ptr<RemoteCache> _remote = std::make_shared<RemoteCache>();
};

class Hub;
class NodeLinks;
class Nodes;
class Realtime;
class Rooms;

struct Context {
    Config config;
    Log& log;
    Metrics& metrics;
    Store& store;
    TokenSigner signer;
    RateLimiter limiter;
    Content content;
    std::function<int64_t()> now_ms;
    // Presence and notifications of the realtime sockets (none in tests
    // that build a bare context).
    Hub* hub = nullptr;
    Realtime* realtime = nullptr;
    Rooms* rooms = nullptr;      // the co-op rooms of this node
    Nodes* nodes = nullptr;      // this node among the others on the database
    NodeLinks* links = nullptr;  // to rooms living on other nodes
    // The stall's stock, the live events and the catalogue they are checked against.
    LiveContent live = {};
};

}  // namespace fw::server
