#pragma once
// EnvObjects: the environment object service. It lives for the whole
// program: it reads the records of data/env_objects once, and during a run
// places objects around the players within a budget that grows with the
// stage, drops those left far behind, ticks every object, keeps the damage
// over time and timed buffs that objects put on the local hero, answers how
// dark it is and whether a storm is on, and keeps a co-op client's objects in
// step with the host's through the sync message (network code 41).
//
// Only the simulating machine (solo, or the co-op host) places and removes
// objects and decides loot, waves, fuses and effects on enemies; a client
// learns of objects, their clocks, removals and barrel explosions from the
// host's rows and never places any itself.
//
// The service is a node added to the tree's root before the screen router,
// so its fixed step runs before the run scene's and the hero's.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/world_api.hpp"
#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/node.hpp"
#include "envobj/env_object.hpp"
#include "envobj/env_object_def.hpp"

namespace fw {

class ArtLib;
class Elevation;
class Events;
class Files;
class Fx;
class Game;
class Player;

// What the service needs. Events, the run state and the files are required;
// without Fx there are no bursts, texts, shakes or rain; without a sender no
// sync message leaves (the game passes the room transport's send_event);
// without the terrain every spot counts as flat ground; without the art
// library objects draw their marks only.
struct EnvObjectsServices {
    EnvObjectsServices(Events& events_, Game& game_, const Files& files_)
        : events(events_), game(game_), files(files_) {}
    Events& events;
    Game& game;
    const Files& files;
    Fx* fx = nullptr;
    std::function<void(int64_t code, const Var& data)> send_event;
    Elevation* elevation = nullptr;
    ArtLib* art = nullptr;
};

class EnvObjects : public Node {
public:
    static constexpr int64_t NET_OP = 41;
    static constexpr double SYNC_EVERY = 2.0;
    static constexpr double DESPAWN_DIST = 1100.0;
    static constexpr double UPKEEP_EVERY = 0.5;
    static constexpr double DEFAULT_BUDGET = 10.0;
    static constexpr int PLACE_TRIES = 6;
    static constexpr int PARTNER_TRIES = 6;
    static constexpr double PLACE_MIN = 260.0;
    static constexpr double PLACE_MAX = 640.0;
    static constexpr double SPOT_GAP = 70.0;
    static constexpr double PAIR_DIST = 360.0;
    // Bounds on what a sync message may ask of a client.
    static constexpr size_t MAX_ROWS = 512;
    static constexpr int64_t MAX_UID = 2147483647;
    static constexpr const char* DATA_DIR = "data/env_objects";

    struct PStatus {
        double time = 0.0;
        double dps = 0.0;
        double acc = 0.0;
    };

    explicit EnvObjects(EnvObjectsServices services);
    ~EnvObjects() override;

    // Reads every ".json" file of data/env_objects in name order (the
    // constructor does this once). Records with an unknown effect are skipped
    // with a warning; a file that does not parse is skipped and counted.
    void load();
    // Files of the record folder that did not parse as JSON, by name.
    const std::vector<std::string>& load_failures() const { return _load_failures; }

    // --- Records --------------------------------------------------------------
    const std::vector<std::shared_ptr<const EnvObjectDef>>& defs() const { return _defs; }
    std::shared_ptr<const EnvObjectDef> def(std::string_view id) const;
    const Var& budget() const { return _budget; }
    // Replaces the records (tests and tools); each must be finished.
    void set_defs(std::vector<std::shared_ptr<const EnvObjectDef>> defs);
    void set_budget(Var budget) { _budget = std::move(budget); }

    // --- Operations -------------------------------------------------------------
    // Places one object; none for an unknown record or without a run world.
    EnvObject* spawn(std::string_view def_id, Vec2 pos, int64_t uid = 0);
    std::string biome() const;
    int64_t stage() const;
    bool is_storm() const;
    double night() const;
    // The local hero's position when alive, then every co-op partner's that
    // is not down. The list is refilled by the next call.
    const std::vector<Vec2>& player_points() const;
    void add_pstatus(const std::string& name, double time, double dps);
    void end_pstatus(const std::string& name) { _pstatus.erase(name); }
    const std::map<std::string, PStatus>& pstatus() const { return _pstatus; }
    void timed_buff(const std::string& source, const Var& modifiers, double time);
    const std::map<std::string, double>& timed_sources() const { return _timed; }
    void ignite(Vec2 at, double rad);
    // Whether an object may go here: flat ground (even height codes below the
    // faces) with no object centre within that object's radius + 70 px.
    bool spot_free(Vec2 pos) const;
    // The cap of objects for a stage in the current biome.
    int cap_for(int64_t stage) const;

    // One fixed tick (the tree calls it; public for tools and tests).
    void step(double dt);

    // --- Co-op ------------------------------------------------------------------
    // The host's sync message: {"o": one row of eight values per object}.
    Var sync_message() const;
    // A received network event. Code 41 from the room's host, on a client
    // with a run world, updates the table; everything else is ignored.
    void receive(int64_t code, const Var& data, int64_t from_peer);
    // The peer that hosts the room, learnt from its match start (code 5).
    int64_t host_peer() const { return _host_peer; }

    // --- State ------------------------------------------------------------------
    bool host() const { return _host; }
    // uid -> the object, owned by the world's ground layer.
    const std::map<int64_t, WeakRef<EnvObject>>& objects() const { return _objects; }
    EnvObject* object(int64_t uid) const;
    WorldAPI* world() const { return _world.get(); }
    Player* player() const;
    Events& events() { return _s.events; }
    Game& game() { return _s.game; }
    Fx* fx() const { return _s.fx; }
    Elevation* elevation() const { return _s.elevation; }
    ArtLib* art() const { return _s.art; }
    Rng& rng() { return _rng; }

    bool auto_spawn = true;
    int storm_override = -1;
    double night_override = -1.0;

protected:
    void _physics_process(double dt) override { step(dt); }

private:
    // player_points' list, kept so that asking every tick allocates nothing.
    mutable std::vector<Vec2> _points;
    std::vector<Vec2> _upkeep_points;
    std::vector<int64_t> _step_uids;
    void _read_file(const std::string& name, const std::string& text);
    void _check_world();
    void _reset();
    void _upkeep();
    void _place_partner(EnvObject& first);
    void _remove(int64_t uid);
    void _step_statuses(double dt);
    void _send_sync();
    void _apply_rows(const Var& rows);

    EnvObjectsServices _s;
    std::vector<std::shared_ptr<const EnvObjectDef>> _defs;
    std::vector<std::string> _load_failures;
    Var _budget;
    // Weak: the objects go with the world's ground layer when the run ends.
    std::map<int64_t, WeakRef<EnvObject>> _objects;
    std::map<std::string, PStatus> _pstatus;
    std::map<std::string, double> _timed;
    bool _host = true;
    WeakRef<WorldAPI> _world;
    bool _had_world = false;
    int64_t _next_uid = 1;
    double _upkeep_t = 0.5;
    double _sync_t = 0.0;
    bool _sync_due = false;
    int64_t _host_peer = 0;
    // Set while a portal's second half is placed: that one gets no partner.
    bool _pairing = false;
    Rng _rng;
};

}  // namespace fw
