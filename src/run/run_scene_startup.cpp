// RunScene: construction, start-up and tear-down.

#include <algorithm>

#include "art/elevation_view.hpp"
#include "art/entity_view.hpp"
#include "art/ground_view.hpp"
#include "art/meadow_dress.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "enemies/elites.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/fx.hpp"
#include "online/online.hpp"
#include "perf/perf.hpp"
#include "player/player.hpp"
#include "player/player_scene.hpp"
#include "run/run_scene.hpp"

namespace fw {

namespace {
// _make_layers() creates one child per entry, in this order. The ground, entities and fx names
// must stay listed, because the views and the hero are added to those layers by name.
constexpr std::string_view LAYER_NAMES[] = {WorldAPI::LAYER_GROUND, WorldAPI::LAYER_ENTITIES, WorldAPI::LAYER_PROJ,
                                            WorldAPI::LAYER_FX};
// Keeps the scatter stream apart from the run's own generator.
constexpr uint64_t SCATTER_SALT = 0x5ca77e12u;
}  // namespace

// The members are wired to each other by reference, and C++ initialises them in the order the
// class declares them, not in the order of this list, so _s must be declared before everything
// that reads it. Without a perf service the director and the projectile pool get null counters.
// Containers draw their ids from the simulation through the callback, so both share one id
// sequence.
RunScene::RunScene(RunSceneServices services)
    : WorldAPI("RunScene"),
      _s(services),
      _sim(*this, _s.game, _s.data, _s.events, _s.elevation, _s.rng),
      _director(_s.game, _s.data, _s.events, _s.translations, _s.perf ? &_s.perf->enemies : nullptr),
      _pickups(_s.game, _s.events, picks(), _scatter),
      _proj_pool(_s.game, _s.elevation, projs(), _s.perf ? &_s.perf->projectiles : nullptr),
      _containers(_s.game, _s.events, &_s.data, conts(), [this] { return _sim.take_id(); }),
      _bloom(_s.game, _s.events),
      _hazards(_s.game, _s.elevation),
      _queries(*this, _sim),
      _director_view(*this) {
    // The simulation works with the director itself, while run actors reach it through the world
    // as _director_view, which forwards to the game's stage and the director's pick().
    _sim.set_director(&_director);
    set_director(&_director_view);
    _sim.set_behaviors(_s.behaviors);
    _sim.set_elites(_s.elites);
    _director.set_elites(_s.elites);
    // Runs for each kill the simulation reports. Only a co-op host queues a notice, so solo play
    // never grows _kill_notices.
    _sim.on_kill = [this](const EnemyState& st) {
        _bloom.on_kill();
        // Partners pop their mirror of it with the next snapshot.
        if (_coop_host())
            _kill_notices.push_back(
                Var::dict({{"t", "kill"}, {"x", saturating_trunc(st.pos.x)}, {"y", saturating_trunc(st.pos.y)}}));
    };
    // Pointer-sized scratch: reserved so a warm tick does not grow it.
    picks().reserve(MAX_PICK);
    projs().reserve(MAX_PROJ);
}

// Repeats the call made in _exit_tree(), so the game also lets go of a scene that is destroyed
// without leaving the tree first.
RunScene::~RunScene() {
    _s.game.clear_world(this);
}

// --- Start-up ---------------------------------------------------------------------

void RunScene::_ready() {
    // A second call must do nothing: it would add the layers again, connect each event handler
    // twice and start another run.
    if (_started) return;
    _started = true;
    // The scene stops with the game-wide pause; its overlay does not.
    set_process_mode(ProcessMode::PAUSABLE);
    set_process(true);
    set_physics_process(true);
    _s.game.set_world(this);

    // The order matters. _start_run() puts the hero into the entities layer, moves the camera and
    // hands the stage to the ground view, so the layers must exist and the director must know its
    // world by then. The overlays come last and so load with the run already started.
    _make_layers();
    _connect_events();
    _director.set_world(this);
    _build_def_index();
    _start_run();
    _add_overlays();
}

void RunScene::_make_layers() {
    for (std::string_view name : LAYER_NAMES) {
        auto* item = add_child(std::make_unique<CanvasItem>(std::string(name)));
        // The tree owns the layer nodes; the list keeps weak references, so a lookup after a layer
        // is gone gives null instead of a dangling pointer.
        _layers.emplace_back(std::string(name), WeakRef<CanvasItem>(item));
    }
    // Both views redraw every frame; the ground's first set_stage comes with
    // the run's first stage.
    // The ground layer in drawing order: the meadow dressing, the ground
    // itself, then the plateaus over both.
    auto ground = std::make_unique<GroundView>(_s.data, _s.game, _s.sprites);
    ground->r = this;
    if (_s.terrain_art) {
        auto dress = std::make_unique<MeadowDress>(*ground, _s.elevation, _s.game, *_s.terrain_art);
        dress->r = this;
        add_to_layer(std::move(dress), LAYER_GROUND);
    }
    // The raw pointer is taken before ownership moves into the layer. Moving the unique_ptr leaves
    // the view at the same address, so this pointer and the reference held by the meadow dressing
    // stay valid.
    GroundView* g = ground.get();
    _ground = WeakRef<GroundView>(static_cast<GroundView*>(add_to_layer(std::move(ground), LAYER_GROUND)));
    if (_s.terrain_art) {
        auto plateaus = std::make_unique<ElevationView>(_s.elevation, *_s.terrain_art);
        plateaus->r = this;
        plateaus->ground = g;
        add_to_layer(std::move(plateaus), LAYER_GROUND);
    }
    if (_s.art && _s.sprites) {
        EntityViewServices es(*_s.art, *_s.sprites, _s.game);
        es.elevation = &_s.elevation;
        es.hit_feel = _s.fx ? _s.fx->hit_feel() : nullptr;
        auto view = std::make_unique<EntityView>(std::move(es));
        view->r = this;
        _view = WeakRef<EntityView>(static_cast<EntityView*>(add_to_layer(std::move(view), LAYER_ENTITIES)));
    }
    if (_s.elites) {
        auto marks = std::make_unique<EliteView>(*_s.elites, *this);
        _elite_view = WeakRef<EliteView>(static_cast<EliteView*>(add_to_layer(std::move(marks), LAYER_FX)));
    }
    auto* cam = add_child(std::make_unique<Camera2D>("RunCamera"));
    cam->make_current();
    _cam = WeakRef<Camera2D>(cam);
    auto overlay = std::make_unique<CanvasLayer>(OVERLAY_LAYER, "Overlay");
    overlay->set_process_mode(ProcessMode::ALWAYS);
    _overlay = WeakRef<CanvasLayer>(add_child(std::move(overlay)));
}

void RunScene::_connect_events() {
    Events& ev = _s.events;
    ev.player_died.connect(this, [this] { _on_player_died(); });
    ev.peer_left.connect(this, [this](int64_t peer) {
        // The range is checked before the id is narrowed to int. Unchecked, a 64-bit id of
        // 4294967297 would typically become 1 and erase the wrong partner.
        if (peer >= 0 && peer <= MAX_PEER_ID) remotes().erase(static_cast<int>(peer));
    });
    ev.net_input_received.connect(this, [this](int64_t peer, const NetInput& in) { _on_net_input(peer, in); });
    ev.net_snapshot_received.connect(this, [this](const NetSnapshot& snap) { apply_snapshot(snap); });
    ev.net_event_received.connect(this,
                                  [this](int64_t op, const Var& data, int64_t from) { _on_net_event(op, data, from); });
    ev.run_ended.connect(this, [this](const Var& result) {
        // Only the co-op host sends the end. A client whose hero dies does nothing in
        // _on_player_died() and waits for this message. A result without an outcome is sent as a
        // death.
        if (!_coop_host() || !_s.online) return;
        // The final figures too: the last snapshot may be a few ticks behind,
        // and the end's own score changes (a win's stages) come after it.
        const Game& g = _s.game;
        _s.online->send_event(NetOp::END, Var::dict({{"outcome", result.get("outcome").as_string("death")},
                                                     {"score", g.score},
                                                     {"time_s", g.run_time},
                                                     {"kills", g.kills},
                                                     {"seeds", g.seeds}}));
    });
}

// Gives each enemy and boss id a number that depends only on the set of ids, not on the order the
// catalogue lists them. Enemies "wasp" and "ant" with a boss "ant" yield ant 0 and wasp 1. Sorting
// must come first, since std::unique drops only neighbouring duplicates.
void RunScene::_build_def_index() {
    _def_ids.clear();
    _def_pos.clear();
    for (const char* kind : {"enemies", "bosses"})
        for (const std::string& id : _s.data.ids(kind)) _def_ids.push_back(id);
    std::sort(_def_ids.begin(), _def_ids.end());
    _def_ids.erase(std::unique(_def_ids.begin(), _def_ids.end()), _def_ids.end());
    for (size_t i = 0; i < _def_ids.size(); ++i) _def_pos[_def_ids[i]] = static_cast<int>(i);
}

// Returns -1 for an id the catalogue did not list when the index was built.
int RunScene::def_index(std::string_view id) const {
    auto it = _def_pos.find(id);
    return it == _def_pos.end() ? -1 : it->second;
}

std::vector<std::string> RunScene::layer_names() const {
    std::vector<std::string> out;
    for (const auto& [name, item] : _layers) out.push_back(name);
    return out;
}

// Returns the parsed snapshot, or a null Var when there is nothing to resume; _start_run() tells
// the two apart with is_dict(). A snapshot that snapshot_problem() rejects is deleted, while one
// that is unreadable, lacks a hero or comes from co-op stays on disk.
Var RunScene::_resume_data() const {
    if (!args.get("resume").as_bool(false) || !_s.files) return Var();
    auto text = _s.files->read_user(SNAP_PATH);
    if (!text) return Var();
    auto parsed = Var::parse(*text);
    if (!parsed || !parsed->is_dict()) return Var();
    // A snapshot without a hero, or of a co-op run, is no run to resume: the
    // screen arguments start a fresh one.
    const Var& hero = parsed->get("hero");
    if (!hero.is_string() || hero.as_string().empty()) return Var();
    if (parsed->get("mode").as_string("solo") == "coop") return Var();
    if (const std::string why = snapshot_problem(*parsed); !why.empty()) {
        log_warning(format("RunScene: %s cannot be resumed (%s); it is discarded and a new run starts", SNAP_PATH,
                           why.c_str()));
        _s.files->remove_user(SNAP_PATH);
        return Var();
    }
    return *parsed;
}

// Picks one of three starts. A hero from the snapshot or the arguments starts a new run, with
// snapshot values taking precedence; with no hero named, a run already going is kept; otherwise
// the profile's hero starts a solo run with seed 0.
void RunScene::_start_run() {
    Game& g = _s.game;
    const Var resume = _resume_data();

    auto text_arg = [this](const char* key, const char* alt) {
        std::string v = args.get(key).as_string();
        if (v.empty() && alt) v = args.get(alt).as_string();
        return v;
    };
    std::string hero = text_arg("hero", "hero_id");
    std::string mode = text_arg("mode", nullptr);
    if (mode.empty()) mode = "solo";
    int64_t seed = args.get("seed").as_int(0);
    std::string map = text_arg("map", "map_id");
    // A hero the catalogue lacks would make a run without a hero of its own:
    // the snapshot's or profile's choice falls back to the default hero.
    auto known_hero = [this](std::string id, const char* source) {
        if (_s.data.hero(id)) return id;
        log_warning(format("RunScene: the %s names the hero \"%s\", which the catalogue lacks; playing %s", source,
                           id.c_str(), Save::DEFAULT_HERO));
        return std::string(Save::DEFAULT_HERO);
    };
    if (resume.is_dict()) {
        hero = known_hero(resume.get("hero").as_string(hero), "run snapshot");
        mode = resume.get("mode").as_string(mode);
        seed = resume.get("seed").as_int(seed);
        map = resume.get("map").as_string(map);
    }

    // Read before start_run() can change the state. A run without a hero id does not count as
    // running.
    const bool running = g.state() == Game::State::RUN && !g.hero_id.empty();
    if (!hero.empty()) {
        g.map_id = map;
        g.start_run(hero, mode, seed);
    } else if (!running) {
        g.map_id = map;
        const std::string selected = _s.save ? _s.save->get_value("selected_hero").as_string() : std::string();
        g.start_run(selected.empty() ? Save::DEFAULT_HERO : known_hero(selected, "profile"), "solo", 0);
    } else if (!map.empty()) {
        // A run already started by the caller keeps its map unless one is named.
        g.map_id = map;
    }
    _scatter.seed(static_cast<uint64_t>(g.run_seed) ^ SCATTER_SALT);

    _spawn_player();
    // The camera is placed on the hero at once; otherwise frame() could glide it in from its
    // starting position.
    _refresh_player_pos();
    if (Camera2D* cam = _cam.get()) cam->set_position(_player_pos);

    _load_stage();
    // Import needs the hero and the stage in place, and it precedes the events below so that they
    // carry the stage and biome it leaves behind.
    if (resume.is_dict()) import_state(resume);

    _s.events.stage_started.emit(g.stage);
    _s.events.stage_intro.emit(g.stage, _biome);
    _s.events.music_request.emit("run");
}

void RunScene::_spawn_player() {
    Game& g = _s.game;
    std::shared_ptr<const HeroDef> hero = _s.data.hero(g.hero_id);
    // A hero named by the screen arguments is not checked against the catalogue, so the lookup can
    // fail. A blank definition with that id keeps setup() from receiving null.
    if (!hero) {
        auto blank = std::make_shared<HeroDef>();
        blank->id = g.hero_id;
        hero = blank;
    }
    std::unique_ptr<Node> node = _s.scenes ? _s.scenes->load(PLAYER_SCENE) : nullptr;
    auto* made = dynamic_cast<Player*>(node.get());
    if (!made) {
        log_warning("RunScene: no player scene; the run has no hero");
        return;
    }
    // Outside co-op, or without an online service, the local hero has peer id 1.
    made->peer_id = (_coop() && _s.online) ? static_cast<int>(_s.online->local_peer_id()) : 1;
    made->is_local = true;
    Player* p = static_cast<Player*>(add_to_layer(std::move(node), LAYER_ENTITIES));
    p->setup(hero, g.stats);
    _player = WeakRef<Player>(p);
    for (const auto& [id, weapon] : p->weapons)
        if (!g.weapons.has(id)) g.weapons[id] = 1;
}

void RunScene::_add_overlays() {
    CanvasLayer* host = _overlay.get();
    if (!_s.scenes || !host) return;
    for (std::string_view name : OVERLAYS) {
        const std::string path = std::string(OVERLAY_FOLDER) + std::string(name);
        if (!_s.scenes->scene_exists(path)) continue;
        if (auto screen = _s.scenes->load(path)) host->add_child(std::move(screen));
    }
}

// Loads whatever stage the game currently holds, so _finish_clear() must call next_stage() first.
// Without a stage definition the biome is empty, and without a ground view the director's biome
// stands.
void RunScene::_load_stage() {
    _director.load_stage(_s.game.stage, _s.game.map_id);
    const StageDef* st = _director.stage();
    _biome = st ? st->biome : std::string();
    // The ground follows every stage start, clear and resume; the terrain
    // takes its biome from it ("" for a biome the catalogue lacks).
    if (GroundView* ground = _ground.get()) {
        ground->set_stage(_s.game.stage, _biome);
        _biome = ground->biome_id();
    }
    // Read once per stage: the spawning rule asks for it every tick.
    _cont_params = _director.container_params();
}

// --- Tear-down ------------------------------------------------------------------

void RunScene::_exit_tree() {
    _s.elevation.clear();
    // The pause belongs to the whole tree, so leaving while paused would keep the next scene
    // frozen.
    if (SceneTree* t = get_tree()) t->set_pause(false);
    _s.game.clear_world(this);
}

// Gives null for an unknown name as well as for a layer already destroyed, so callers must check.
Node* RunScene::layer(std::string_view name) {
    for (auto& [n, item] : _layers)
        if (n == name) return item.get();
    return nullptr;
}

bool RunScene::_coop() const {
    return _s.game.mode == "coop";
}

// False in solo play too, as is _coop_host(). Code that must run for solo and host alike, such as
// the simulation in tick(), therefore tests for not being a client.
bool RunScene::_coop_client() const {
    return _coop() && !_s.game.is_host;
}

bool RunScene::_coop_host() const {
    return _coop() && _s.game.is_host;
}

}  // namespace fw
