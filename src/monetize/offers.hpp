#pragma once
// Offers: the player's behaviour log and the choice of what to put in front of
// them. Every event is stamped, counted, kept in a short memory, appended to
// "offer_events.jsonl" and buffered for the server's analytics stream. A fixed
// logistic model estimates the risk that the player leaves; with the context
// and the player's advert habit it names a bucket, and Thompson sampling over
// Beta arms (kept in "offer_state.json" between sessions) picks the advert
// prompt or the catalogue offer for that bucket.
//
// Sampling uses a generator of its own, so choices never disturb a run's
// seeded randomness. Game thread only.

#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/rng/rng.hpp"

namespace fw {

class Data;
class Events;
class Files;
class OfferDef;
class RemoteFlags;

class Offers : public Object {
public:
    static constexpr const char* EVENTS_FILE = "offer_events.jsonl";
    static constexpr const char* STATE_FILE = "offer_state.json";
    // Buffered records that make a flush.
    static constexpr size_t FLUSH_N = 20;
    // The recent-event memory: past RECENT_MAX only the newest RECENT_KEEP stay.
    static constexpr size_t RECENT_MAX = 300;
    static constexpr size_t RECENT_KEEP = 200;
    // Offline, the send buffer keeps this many newest records, as many as the
    // gateway itself queues.
    static constexpr size_t SEND_MAX = 500;
    // Past this size the event log keeps its newest half.
    static constexpr uintmax_t LOG_MAX_BYTES = 2u * 1024u * 1024u;
    // An arm parameter below this (or not finite) restarts the arm at the
    // prior: Gamma sampling needs a shape above zero.
    static constexpr double ARM_MIN = 0.001;

    struct Hooks {
        // Unix time in seconds. Empty: the system clock.
        std::function<double()> now;
        // Whether the age gate treats the player as a child. Empty: a child,
        // since an unknown age counts as one.
        std::function<bool()> is_child;
        // The gateway: whether it is online, and where flushed records go.
        std::function<bool()> is_online;
        std::function<void(const Var& records)> send;
        // The profile's best score for this mode on the map being started;
        // asked when a run starts, before the run can change it.
        std::function<int64_t(const std::string& mode)> best_score;
        // Remote switches ("offers"); null: every flag on.
        const RemoteFlags* flags = nullptr;
        // Seed of the sampling generator; 0: from the clock.
        uint64_t seed = 0;
    };

    // Loads the state file, connects the run events and starts a session.
    Offers(Events& events, const Files& files, const Data* data, Hooks hooks);
    ~Offers() override;
    Offers(const Offers&) = delete;
    Offers& operator=(const Offers&) = delete;

    void log_event(std::string_view name, const Var& props = Var());
    double churn_risk() const;
    // A placement, or "" for no prompt.
    std::string pick_ad_prompt(std::string_view context);
    // The offer to present in `context`, or null; a pick is logged.
    std::shared_ptr<const OfferDef> pick_offer(std::string_view context);
    void record_outcome(std::string_view offer_id, bool accepted);

    // The app goes to the background or closes: logs "session_end", flushes
    // and saves. The session itself goes on if the app comes back.
    void end_session();
    // Hands the send buffer to the gateway when it is online.
    void flush();
    // Writes the state file; false when it could not be written.
    bool save() const;

    // Reads for callers and tests.
    int64_t session_number() const { return _session; }
    // A counter of the state ("runs", "ads", "last_ad_t", "offer_last", ...);
    // null when absent.
    Var counter(std::string_view key) const;
    // {"a", "b"} of an arm; null when the arm was never created.
    Var arm(std::string_view key) const;
    // The bucket the player falls into in `context` now.
    std::string bucket(std::string_view context) const;
    size_t recent_size() const { return _recent.size(); }
    size_t buffered() const { return _buffer.size(); }

    // Samplers on the service's generator.
    double sample_gamma(double k);
    double sample_beta(double a, double b);

private:
    void _load_state();
    void _start_session();
    void _on_run_started(const std::string& hero, const std::string& mode, int64_t seed);
    void _on_run_ended(const Var& result);
    void _append_to_log(const Var& record);
    bool _open_log();
    // The arm, created at the prior when missing.
    Var& _arm(const std::string& key);
    double _sample_arm(const std::string& key);
    bool _eligible(const OfferDef& offer, std::string_view context) const;
    double _now() const;
    double _num(std::string_view key) const;

    Events& _events;
    const Files& _files;
    const Data* _data;
    Hooks _hooks;
    Rng _rng;

    Var _f;
    Var _arms;
    int64_t _session = 0;
    double _session_start = 0.0;
    // The current session's absence in days: the churn model reads it from
    // here rather than from the recent memory, which may already have dropped
    // the session's start record.
    double _days_since_last = 0.0;
    int64_t _best_at_start = 0;
    std::deque<Var> _recent;
    std::deque<Var> _buffer;
    // The event log, kept open for appending, and its size.
    std::unique_ptr<std::ofstream> _log;
    uintmax_t _log_bytes = 0;
};

}  // namespace fw
