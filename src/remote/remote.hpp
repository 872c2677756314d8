#pragma once
// Remote: the configuration the game server drives. Named on/off flags that
// switch features (they fill RemoteFlags), a maintenance notice shown as a
// banner along the top, and a lowest accepted client version below which a
// blocking update screen stands over the game until the app is updated.
//
// The last accepted configuration is kept in "remote_config.json" of the
// user folder, so a start without a connection obeys it from the first
// frame. A fresh one is fetched after every successful sign-in and when the
// app returns to the foreground after the configuration's time-to-live.
//
// Only an object whose "flags" is itself an object is accepted, from the
// server and from the cache alike; it replaces the previous one whole.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Events;
class Files;
class Node;
class Online;
class RemoteFlags;
class UiKit;
class MaintenanceBanner;
class ForceUpdate;

class Remote : public Object {
public:
    static constexpr const char* CACHE_FILE = "remote_config.json";
    static constexpr double DEFAULT_TTL = 900.0;
    // A notice longer than this (in characters) is cut, so the banner never
    // covers the screen.
    static constexpr size_t NOTICE_MAX = 300;
    // The largest configuration text read from the cache or the server.
    static constexpr size_t CONFIG_MAX_BYTES = size_t{256} << 10;
    static constexpr const char* APP_VERSION = "0.1.0";
    static constexpr int64_t APP_BUILD = 0;
    static constexpr const char* MAINTENANCE_TEXT = "REMOTE_MAINTENANCE";
    // The store page the update button opens when the configuration names none.
    static constexpr const char* STORE_PAGE = "https://fernwhisk.game/download";

    struct Options {
        // The app's version text and build number (APP_VERSION and APP_BUILD
        // when empty or negative).
        std::string version;
        int64_t build = -1;
        // Unix seconds; the system clock when empty.
        std::function<double()> clock;
        // Whether the game's main scene (the screen router's host) runs: the
        // banner and the gate show only then, never in tool scenes.
        std::function<bool()> main_scene_running;
        // Where the banner and the gate go (the tree's root), and what builds them.
        Node* host = nullptr;
        const UiKit* kit = nullptr;
        // Opens an address with the system; empty opens nothing.
        std::function<bool(const std::string&)> open_url;
        // The store page the update button falls back to.
        std::function<std::string()> store_page;
    };

    Remote(Events& events, Online& online, RemoteFlags& flags, const Files& files, Options options);
    ~Remote() override;
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;

    // Reads the cache and listens for sign-ins. The caller applies the
    // configuration at the end of the start-up frame (apply()).
    void start();
    // Where the banner and the gate go and what builds them, once both exist.
    void set_ui(Node* host, const UiKit* kit) {
        _options.host = host;
        _options.kit = kit;
    }

    // --- Reading ----------------------------------------------------------------------
    // "flags"[name] as a boolean (0, "", false, null, empty are off), or
    // `fallback` when the configuration has no such flag.
    bool flag(std::string_view name, bool fallback = true) const;
    // major x 1,000,000 + minor x 10,000 + patch x 100 + build, each field
    // read from its digits; saturates at the largest 64-bit value instead of
    // wrapping. An empty version and a negative build stand for the app's own.
    static int64_t version_code(std::string_view version = {}, int64_t build = -1);
    int64_t app_version_code() const;
    const std::string& app_version() const { return _version; }
    // The app's code is below "min_client" (0 when absent).
    bool needs_update() const;
    // The "maintenance" object when its "active" is true, else an empty
    // object; its "message" cut to NOTICE_MAX characters.
    Var maintenance() const;
    // The text the banner shows for the active notice.
    std::string notice_text() const;
    // "store_url" when it is an https address, else the store page.
    std::string update_url() const;
    double ttl() const;
    const Var& config() const { return _cfg; }
    double fetched_at() const { return _fetched_at; }

    // --- Changing -----------------------------------------------------------------------
    // Fetches the configuration (quietly) when online and accepts it.
    Task<void> refresh();
    // A result of "remote_config" (an object or its JSON text): true when it
    // was accepted (then cached and applied).
    bool accept(const Var& result);
    // The app came back to the foreground: refresh once the ttl has passed.
    void on_foreground();
    // Shows, updates or removes the banner and the gate.
    void apply();

    MaintenanceBanner* banner() const;
    ForceUpdate* gate() const;

    // Announced after every accepted configuration.
    Signal<> changed;

private:
    static bool is_acceptable(const Var& cfg);
    double _now() const;
    void _fill_flags();

    Events& _events;
    Online& _online;
    RemoteFlags& _flags;
    const Files& _files;
    Options _options;
    std::string _version;
    int64_t _build = 0;
    Var _cfg = Var::dict();
    double _fetched_at = 0.0;
    WeakRef<MaintenanceBanner> _banner;
    WeakRef<ForceUpdate> _gate;
};

}  // namespace fw
