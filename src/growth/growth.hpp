#pragma once
// Growth: what brings players in and back. Opens invite links (a friend's
// code, a co-op room, a clan), claims referral gifts, registers the device
// for push messages with per-category opt-outs and never for a child, asks
// for a store review at good moments and counts the days the game started.
//
// Every remote call goes through the social service's quiet call path: no
// loading panel, no error dialog; a failure is silent and retried at the
// next sign-in or run end. Without a growth plugin (this desktop) the launch
// link comes from the command line and push stays off.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/io/files.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Events;
class Online;
class Social;

// The platform's growth plugin, as the service uses it.
class GrowthPlugin {
public:
    virtual ~GrowthPlugin() = default;
    virtual std::string getLaunchUri() = 0;
    virtual void requestReview() = 0;
    virtual void initPush(const std::string& app_id, const std::string& api_key, const std::string& project_id,
                          const std::string& sender_id) = 0;
    virtual void deletePushToken() = 0;

    Signal<const std::string&> deep_link;
    Signal<const std::string&> push_token;
    Signal<const std::string&> push_error;
    Signal<bool> review_done;
};

class Growth : public Object {
public:
    static constexpr const char* STATE_FILE = "growth.cfg";
    static constexpr const char* SECTION = "g";
    static constexpr int64_t REVIEW_COOLDOWN = 7'776'000;  // 90 days
    static constexpr size_t DAYS_KEPT = 10;
    static constexpr double REVIEW_DELAY = 30.0;
    static constexpr double WIN_REVIEW_DELAY = 2.5;
    static constexpr double CLAIM_DELAY = 5.0;
    static constexpr int64_t GIFT_MAX = 1'000'000;  // of one kind in one gift

    // The push-messaging project; empty keeps push off.
    struct PushConfig {
        std::string app_id;
        std::string api_key;
        std::string project_id;
        std::string sender_id;
    };

    struct Hooks {
        // The age gate's child status: true until a birth year is entered.
        std::function<bool()> is_child;
        // A setting's value; null when unset.
        std::function<Var(const std::string& key)> setting;
        // The progression rules' reward grant.
        std::function<void(const Var& reward)> grant;
        // Unix seconds; the system clock when empty.
        std::function<int64_t()> clock;
        // The device's local date as "YYYY-MM-DD"; the system's when empty.
        std::function<std::string()> today;
        // Asks the operating system for the right to post notifications.
        std::function<void()> ask_notification_permission;
        // The store-review plugin's request; empty when there is none.
        std::function<void()> store_review;
        // The launch arguments, the engine's first, then the app's own.
        std::vector<std::string> launch_args;
        // The operating system's name in lower case.
        std::string platform = "linux";
        PushConfig push;
        // The growth plugin, or none; it must outlive the service.
        GrowthPlugin* plugin = nullptr;
    };

    // Every reference must outlive the service.
    Growth(Events& events, Online& online, Social& social, const Files& files, Hooks hooks);
    ~Growth() override;
    Growth(const Growth&) = delete;
    Growth& operator=(const Growth&) = delete;

    // Loads the state, listens, counts the day and finds the launch link.
    void start();
    // The end of the start-up frame: the launch link (or a pending one) is
    // applied and push is tried.
    void started();
    // One frame of real time: the service's own delays.
    void process(double dt);

    void handle_uri(const std::string& uri);
    Task<Var> claim_referral();
    bool maybe_review(const std::string& reason);
    int64_t session_days() const;
    bool is_under_13() const;
    bool push_enabled(const std::string& id) const;
    // Each category id mapped to true when its setting is off.
    Var optout() const;

    // A referral gift as it may be paid: positive whole amounts up to
    // GIFT_MAX of the known kinds; empty when nothing is left.
    static Var checked_gift(const Var& reward);
    // "100 gold, 5 gems".
    static std::string gift_text(const Var& reward);

    const Var& pending_link() const { return _link; }
    const std::string& launch_link() const { return _launch; }
    const std::string& push_token() const { return _token; }
    const std::string& last_outcome() const { return _last_outcome; }
    const Var& days() const { return _days; }
    int64_t last_review() const { return _last_review; }
    int64_t now() const;

private:
    void load();
    void save() const;
    void track_day();
    Task<void> apply_link();
    Task<void> after_sign_in();
    Task<void> register_push();
    void start_push();
    void on_token(const std::string& token);
    void on_run_ended(const Var& result);
    void after(double seconds, std::function<void()> fn);

    Events& _events;
    Online& _online;
    Social& _social;
    Files _files;
    Hooks _hooks;
    Var _link = Var::dict();
    std::string _last_outcome;
    Var _days = Var::array();
    int64_t _last_review = 0;
    std::string _launch;
    std::string _token;
    std::set<std::string> _handled;
    bool _applying = false;
    bool _in_run = false;
    bool _push_started = false;
    struct Delay {
        double left;
        std::function<void()> fn;
    };
    std::vector<Delay> _delays;
};

}  // namespace fw
