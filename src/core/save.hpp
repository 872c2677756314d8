#pragma once
// Save: the player's profile, one JSON record kept in "profile.json" in the
// user data folder.
//
// The profile is loaded and migrated to VERSION at start-up, changed through
// the small operations below (or directly by other services, which then call
// touch()), and written whenever it is dirty: every AUTOSAVE_SEC of unpaused
// time, and at once on a close request or when the app goes to the background.
//
// Frame hook: the application calls tick(dt, paused) once per frame with the
// frame's real step and the game tree's paused flag; flush() on a close
// request and when the app is sent to the background.
//
// Robustness: the file is written to "<path>.tmp", flushed and renamed over the
// old one. At load, a main file that is missing or does not parse gives way to
// an intact temporary file. A main file that does not parse is kept aside as
// "<path>.bad", and one written by a newer game (its version above VERSION)
// as "<path>.v<version>", so no progress is ever silently thrown away: an
// earlier copy is never replaced (the next one is "<path>.bad.2", ...), and
// while the copy cannot be made (a full disk) every write first tries again
// and, failing, leaves the file as it is and keeps the profile in memory.
// Stored values of the wrong type read as absent, and whole numbers saturate.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/data/var.hpp"
#include "engine/rng/rng.hpp"

namespace fw {

class Events;
class Files;

class Save {
public:
    static constexpr int VERSION = 3;
    static constexpr double AUTOSAVE_SEC = 20.0;
    static constexpr const char* FILE_NAME = "profile.json";
    static constexpr const char* DEFAULT_HERO = "hedgehog";
    // Kept-aside copies of one kind before the store gives up naming new ones.
    static constexpr int MAX_ASIDE_COPIES = 100;

    // Current Unix time in whole seconds; tests inject a fixed clock.
    using Clock = std::function<int64_t()>;
    static int64_t system_now();

    // `events` and `files` must outlive the service. Construction touches no
    // file: the application calls load_profile() once the bus is wired.
    Save(Events& events, const Files& files, Clock clock = &Save::system_now);

    // The profile record. The returned value shares the record, so a caller
    // may change keys through it (and then calls touch()).
    const Var& profile() const { return _profile; }
    bool is_dirty() const { return _dirty; }

    // File of the profile: relative paths are in the user folder, an absolute
    // path (a tool's own file) is used as it is. Set before load or write.
    const std::string& path() const { return _path; }
    void set_path(std::string path) { _path = std::move(path); }

    // Reads (with the fallbacks above), migrates, fills a missing guest id,
    // clears dirty and announces save_loaded.
    void load_profile();
    // Makes a pending keep-aside copy, stamps "updated", writes atomically,
    // clears dirty and announces save_written. False (dirty kept, old file in
    // place) when the copy or the write failed.
    bool save_profile();
    // Fresh defaults with an empty guest id, marked dirty; neither writes nor
    // announces.
    void reset();

    // Brings a record of any version up to VERSION, in place, and returns it
    // (a non-record gives a new migrated record). Keys the defaults do not
    // name are kept; a default key holding a value of the wrong kind is
    // replaced by its default.
    static Var migrate(Var d);
    static Var default_profile();

    void touch() { _dirty = true; }
    Var get_value(std::string_view key, const Var& fallback = Var()) const;
    void set_value(std::string_view key, const Var& value);

    int64_t get_currency(std::string_view kind) const;
    // Adds n (any sign, saturating), marks dirty, announces currency_changed
    // and returns the new total.
    int64_t add_currency(std::string_view kind, int64_t n);
    // False with nothing changed when n < 0 or the balance is below n.
    bool spend_currency(std::string_view kind, int64_t n);

    bool is_hero_unlocked(std::string_view hero_id) const;
    // Unlocks, marks dirty and announces hero_unlocked; nothing when already unlocked.
    void unlock_hero(std::string_view hero_id);

    int64_t hub_level(std::string_view building_id) const;
    bool has_tree_node(std::string_view hero_id, std::string_view node_id) const;

    double stat_get(std::string_view name) const;
    void stat_inc(std::string_view name, double n = 1.0);
    // Stores the value (and marks dirty) only when it beats the current one.
    void stat_max(std::string_view name, double value);

    int64_t best_score(std::string_view key) const;

    // Stamps "updated" and returns a deep copy for the cloud.
    Var to_cloud();
    // Takes a pulled cloud copy: a newer (or equally new) copy replaces the
    // profile, an older one is merged by maximum; then writes and announces
    // save_loaded. False, with nothing changed, when d is not a record.
    bool from_cloud(const Var& d);

    // Per-frame hook: counts unpaused time and writes a dirty profile every
    // AUTOSAVE_SEC of it.
    void tick(double dt, bool paused);
    // Writes now when dirty (close request, going to the background). True
    // when the profile is clean afterwards.
    bool flush();

private:
    std::optional<std::string> read_text(const std::string& rel) const;
    bool write_text(const std::string& rel, std::string_view text) const;
    bool promote_temp() const;
    void replace_profile(const Var& record);
    // The record under key, replaced by a new one when it is missing or not a record.
    Var& record_at(std::string_view key);
    std::string make_guest_id();
    // The file at path as it was at load, to be copied before any write.
    struct Aside {
        std::string text;
        std::string suffix;  // "bad" or "v<version>"
        std::string why;     // for the warning
    };
    // The first "<path>.<suffix>[.n]" not taken yet.
    std::optional<std::string> _free_aside_name(const std::string& suffix) const;
    // Writes the pending copy; true when none is pending (any more).
    bool _keep_aside();

    Events& _events;
    const Files& _files;
    Clock _clock;
    Rng _rng;
    Var _profile;
    bool _dirty = false;
    std::string _path = FILE_NAME;
    double _autosave_acc = 0.0;
    std::optional<Aside> _aside;
};

}  // namespace fw
