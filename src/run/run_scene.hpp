#pragma once
// RunScene: the run world. The router opens it for the screen "run"; it
// implements WorldAPI over the enemy simulation, the spawn director, the
// pickups, the projectile pool, the world containers, the bloom meter and the
// thorns, spawns the local hero, and updates everything in one fixed order at
// the simulation rate until the run is won or lost.
//
// Start-up (run_scene_startup.cpp) happens when the scene becomes ready, after
// the router has set `args`. The host tick (run_scene_tick.cpp) runs from the
// fixed-rate physics step; the frame work (camera follow, shake offset,
// redraw requests) is presentation only. Stage clears and the win are in
// run_scene_stage.cpp; the WorldAPI forwarding in run_scene_world.cpp.
//
// The screen shake belongs to Fx: the scene keeps none of its own and copies
// Fx's offset onto its camera every frame.
//
// Co-op (run_scene_coop.cpp): the host keeps a record of each partner from
// its inputs, revives and is revived, sends each partner the enemies near it
// every third tick and the end of the run to all; a client mirrors the host's
// enemies, counters and hit points from the snapshots, reports its hero every
// second tick and sends the hits of its weapons on the mirror to the host.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/net.hpp"
#include "contracts/world_api.hpp"
#include "core/bloom_meter.hpp"
#include "core/enemy_sim.hpp"
#include "core/hazards.hpp"
#include "core/pickups.hpp"
#include "core/projectiles.hpp"
#include "core/spawn_director.hpp"
#include "core/world_containers.hpp"
#include "engine/core/object.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/screen_args.hpp"

namespace fw {

class Camera2D;
class CanvasLayer;
class Data;
class Elevation;
class EliteView;
class Elites;
class EntityView;
class Events;
class Files;
class Fx;
class Game;
class GroundView;
class Online;
class Perf;
class Player;
class ResourceLoader;
class RunArt;
class TerrainArt;
class Save;
class Sprites;
class Translations;

// What the run scene needs. The first five are required; the rest may be
// missing: no loader means no hero and no overlays, no files means no
// snapshot, no profile means the default hero, no Fx means no shake (and no
// hit flash), no art or sprites means no props, thorns or entity drawing.
struct RunSceneServices {
    RunSceneServices(Events& events_, Game& game_, const Data& data_, Elevation& elevation_, Rng& rng_)
        : events(events_), game(game_), data(data_), elevation(elevation_), rng(rng_) {}

    Events& events;
    Game& game;
    const Data& data;
    Elevation& elevation;
    // The general generator (enemy animation clocks, summon angles).
    Rng& rng;
    const Files* files = nullptr;
    const Save* save = nullptr;
    // The co-op room transport; without it a co-op run sends nothing.
    Online* online = nullptr;
    Fx* fx = nullptr;
    const Perf* perf = nullptr;
    ResourceLoader* scenes = nullptr;
    const Translations* translations = nullptr;
    RunArt* art = nullptr;
    Sprites* sprites = nullptr;
    // The process-wide relief and meadow art; without it the ground layer
    // draws alone (no dressing, no plateaus).
    TerrainArt* terrain_art = nullptr;
    // Enemy behaviours by name and the elite affix rules; without them the
    // enemies chase and no spawn carries an affix.
    EnemyBehaviors* behaviors = nullptr;
    Elites* elites = nullptr;
};

class RunScene : public WorldAPI, public ScreenArgs {
public:
    static constexpr double PLAYER_R = 6.0;
    static constexpr double REVIVE_R2 = 3600.0;
    static constexpr double REVIVE_TIME = 2.0;
    static constexpr size_t MAX_PROJ = ProjectilePool::MAX_PROJ;
    static constexpr size_t MAX_PICK = PickupSystem::MAX_PICK;
    static constexpr const char* SNAP_PATH = "run_snapshot.json";
    static constexpr std::string_view OVERLAYS[] = {"levelup", "pause", "revive", "loot", "joystick"};
    // Interface screens the overlays are looked up under (the router's folder).
    static constexpr const char* OVERLAY_FOLDER = "scenes/ui/";
    static constexpr int OVERLAY_LAYER = 10;
    static constexpr double CLEAR_TIME = 3.0;
    static constexpr int64_t WIN_BONUS = 2000;
    static constexpr double STAGE_HEAL = 0.3;
    // 300 pixels, squared: farther than this the camera jumps.
    static constexpr double CAMERA_JUMP_D2 = 90000.0;
    static constexpr double CAMERA_FOLLOW = 12.0;
    static constexpr const char* CLEAR_TEXT = "Stage clear!";
    // Co-op: 520 pixels, squared: what a partner is sent and may hit.
    static constexpr double SNAP_R2 = 270400.0;
    static constexpr int64_t SNAPSHOT_EVERY = 3;  // host ticks
    static constexpr int64_t INPUT_EVERY = 2;     // client ticks
    // Rate at which a client's mirror eases toward the received positions.
    static constexpr double NET_EASE = 14.0;
    // Hits of one client message the host looks at, and the largest one.
    static constexpr size_t MAX_HITS_PER_MESSAGE = 256;
    static constexpr double MAX_NET_HIT = 1.0e6;
    // Largest maximum hit points a partner may report.
    static constexpr double MAX_NET_HP = 1.0e9;
    // Outcomes a host's end message may carry; any other reads "disconnect".
    static constexpr std::string_view END_OUTCOMES[] = {"win", "death", "quit", "disconnect", "disconnected"};

    enum class Phase { PLAY, CLEAR };

    explicit RunScene(RunSceneServices services);
    ~RunScene() override;

    // --- The snapshot file (usable without a run scene) ----------------------
    static bool has_snapshot(const Files& files);
    // Deletes the file when it exists.
    static void clear_snapshot(const Files& files);
    // Why a parsed snapshot must not be resumed (a number outside the range a
    // run can reach), or an empty text when it may be.
    static std::string snapshot_problem(const Var& snapshot);
    // Writes export_state as JSON to SNAP_PATH (atomically); false without a
    // user folder or when the write fails, leaving any older snapshot.
    bool save_snapshot();
    // The run as a record of plain values (run_scene_snapshot.cpp), and its
    // restore during start-up after the run, hero and stage are set up.
    // Missing or mistyped keys keep the values the start-up gave.
    Var export_state() const override;
    void import_state(const Var& snapshot) override;

    // --- One host tick and one frame ------------------------------------------
    // Called from the fixed-rate physics step; public for tools and tests.
    void tick(double dt);
    void frame(double dt);

    // --- Application notifications ---------------------------------------------
    // The system's back request: asks for the pause popup during a run.
    void on_back_request();
    // The system paused the application (or a phone window lost focus).
    void on_app_paused();

    // --- WorldAPI ---------------------------------------------------------------
    int32_t spawn_enemy(const std::string& def_id, Vec2 pos, const Var& options = {}) override;
    void despawn(int32_t id) override;
    bool is_alive(int32_t id) const override;
    Vec2 entity_pos(int32_t id) const override;
    std::shared_ptr<const EnemyDef> entity_def(int32_t id) const override;
    std::vector<int32_t> query_radius(Vec2 centre, double radius, int mask = MASK_ENEMY) const override;
    void query_radius_into(Vec2 centre, double radius, int mask, std::vector<int32_t>& out) const override;
    int32_t query_nearest(Vec2 centre, double radius, int mask = MASK_ENEMY) const override;
    std::vector<int32_t> query_rect(const Rect2& rect, int mask = MASK_ENEMY) const override;
    double damage(int32_t id, const DamageInfo& info) override;
    void apply_knockback(int32_t id, Vec2 dir, double force) override;
    void apply_status(int32_t id, const std::string& status, double duration, double power = 1.0) override;
    void spawn_pickup(const std::string& kind, Vec2 pos, double amount = 1.0, const Var& options = {}) override;
    int enemy_count() const override;
    Vec2 random_spawn_point(double margin = 32.0) override;
    Rect2 view_rect() const override;
    void fire_projectile(const Var& options) override;
    void fire_plain_shot(const PlainShot& shot) override;
    void clear_hostile_projectiles() override;
    double entity_hp_ratio(int32_t id) const override;
    Vec2 player_pos() const override { return _player_pos; }
    Vec2 nearest_player_pos(Vec2 pos) const override;
    HitTarget* local_player() override;
    BossAnnouncements* boss_announcements() override { return &_director.announcements(); }

    // --- State read by tools, widgets and tests ----------------------------------
    Player* player() const { return _player.get(); }
    Camera2D* camera() const { return _cam.get(); }
    CanvasLayer* overlay() const { return _overlay.get(); }
    // The drawing layers of the ground and of the record-only entities; the
    // entity view is missing without art and sprites.
    GroundView* ground() const { return _ground.get(); }
    EntityView* view() const { return _view.get(); }
    // The elites' marks and announcements; missing without elite rules.
    EliteView* elite_view() const { return _elite_view.get(); }
    Phase phase() const { return _phase; }
    double phase_timer() const { return _phase_t; }
    int64_t tick_count() const { return _ticks; }
    bool ended() const { return _ended; }
    bool started() const { return _started; }
    const std::string& biome() const { return _biome; }
    // Every enemy and boss id of the catalogue in text order, and the map
    // from id to its place in that list (co-op messages send the place).
    const std::vector<std::string>& def_ids() const { return _def_ids; }
    int def_index(std::string_view id) const;
    // The layer names, bottom to top, as created.
    std::vector<std::string> layer_names() const;

    // --- Co-op (run_scene_coop.cpp) -----------------------------------------------
    // Host: the snapshot for `peer` made from the player list, counters and
    // notices given (built once per broadcast), and one whole broadcast.
    void build_snapshot(int64_t peer, const Var& players, const Var& notices, const Var& run, NetSnapshot& out) const;
    void broadcast();
    // Client: applies a host snapshot to the mirror, the hero and the counters.
    void apply_snapshot(const NetSnapshot& snap);
    double self_revive_timer() const { return _self_revive_t; }
    size_t pending_kill_notices() const { return _kill_notices.size(); }
    size_t pending_hits() const { return _hits_out.size(); }

    EnemySim& sim() { return _sim; }
    SpawnDirector& director() { return _director; }
    PickupSystem& pickups() { return _pickups; }
    ProjectilePool& projectiles() { return _proj_pool; }
    WorldContainers& containers() { return _containers; }
    BloomMeter& bloom() { return _bloom; }
    Hazards& hazards() { return _hazards; }

protected:
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double dt) override { tick(dt); }
    void _process(double dt) override { frame(dt); }
    Node* layer(std::string_view name) override;

private:
    // The projectiles' view of the enemies, over the simulation's hash.
    class Queries : public EnemyQueries {
    public:
        Queries(RunScene& scene, EnemySim& sim) : _scene(scene), _sim(sim) {}
        int32_t nearest(Vec2 centre, double radius) const override;
        Vec2 position(int32_t id) const override;
        void scan(Vec2 centre, double radius, std::vector<EnemyHit>& out) const override;
        double damage(int32_t id, const DamageInfo& info) override;

    private:
        RunScene& _scene;
        EnemySim& _sim;
        mutable std::vector<EnemyState*> _buf;
    };

    // The spawn director as WorldAPI's `director` shows it to run actors.
    class DirectorView : public WorldDirector {
    public:
        explicit DirectorView(RunScene& scene) : _scene(scene) {}
        std::string biome() const override { return _scene._biome; }
        int64_t stage() const override;
        std::string pick(const std::string& tier, const std::string& wanted) override;
        double hp_mult() const override { return _scene._director.hp_mult(); }

    private:
        RunScene& _scene;
    };

    // Start-up (run_scene_startup.cpp).
    void _make_layers();
    void _connect_events();
    void _build_def_index();
    void _start_run();
    Var _resume_data() const;
    void _spawn_player();
    void _add_overlays();
    void _load_stage();

    // Stage flow and end rules (run_scene_stage.cpp).
    void _begin_clear();
    void _finish_clear();
    void _on_player_died();

    bool _coop() const;
    bool _coop_client() const;
    bool _coop_host() const;

    // Co-op (run_scene_coop.cpp).
    void _client_tick(double dt);
    void _host_peers(double dt, Player& p);
    void _on_net_input(int64_t peer, const NetInput& input);
    void _on_net_event(int64_t op, const Var& data, int64_t from);
    void _apply_hits(const Var& hits, int64_t from);
    void _apply_hero_entry(const Var& entry);
    void _apply_counters(const Var& run);
    // A client's hit on a mirrored enemy: queued for the host.
    double _client_hit(int32_t id, const DamageInfo& info);
    void _refresh_player_pos();
    Player* _live_player() const { return _player.get(); }

    RunSceneServices _s;
    EnemySim _sim;
    SpawnDirector _director;
    PickupSystem _pickups;
    ProjectilePool _proj_pool;
    WorldContainers _containers;
    BloomMeter _bloom;
    Hazards _hazards;
    Queries _queries;
    DirectorView _director_view;
    // Where pickups bounce: seeded from the run, so lockstep runs match.
    Rng _scatter;

    std::vector<std::pair<std::string, WeakRef<CanvasItem>>> _layers;
    WeakRef<Camera2D> _cam;
    // The shake put into the camera's offset this frame (left out of view_rect).
    Vec2 _shake_shown;
    WeakRef<CanvasLayer> _overlay;
    WeakRef<Player> _player;
    WeakRef<GroundView> _ground;
    WeakRef<EntityView> _view;
    WeakRef<EliteView> _elite_view;

    std::vector<std::string> _def_ids;
    std::map<std::string, int, std::less<>> _def_pos;
    std::string _biome;
    Var _cont_params = Var::dict();

    Vec2 _player_pos;
    int64_t _ticks = 0;
    Phase _phase = Phase::PLAY;
    double _phase_t = 0.0;
    bool _ended = false;
    bool _snapshot_failing = false;  // the last snapshot write failed
    bool _started = false;
    double _self_revive_t = 0.0;       // co-op
    Var _kill_notices = Var::array();  // host: since the last broadcast
    std::vector<int> _peer_order;      // host: partners in the order their records were made
    struct NetHit {
        int32_t id;
        double amount;
        bool crit;
    };
    std::vector<NetHit> _hits_out;      // client: not yet sent
    std::vector<int32_t> _mirror_seen;  // client: scratch of apply_snapshot
    NetSnapshot _snap_scratch;          // host: reused by every broadcast
};

}  // namespace fw
