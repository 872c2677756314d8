#pragma once
// WorldAPI: the interface of the run world that every actor of a run calls
// (weapons, critters, hero skills and spells, enemy behaviours, elites,
// environment objects, telegraphs, enemy shots, drawing layers, widgets).
//
// Every operation has an inert default, so a world that does not implement one
// answers "nothing there": no effect, 0, false, (0, 0), none or -1. The run
// scene is the only full implementation; callers reach it through `world` of
// Game and test that it exists first.
//
// Ids: enemies and world containers share one counter of the world, starting
// at 1; an id is never 0, and -1 stands for "no id". Ids are not reused within
// a run world.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/boss_announcements.hpp"
#include "contracts/damage.hpp"
#include "contracts/defs.hpp"
#include "contracts/enemy_shot.hpp"
#include "contracts/enemy_state.hpp"
#include "contracts/world_records.hpp"
#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"
#include "engine/render/transform2d.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/node_pool.hpp"

namespace fw {

class WorldAPI;

// Base of every enemy behaviour. One shared instance serves every enemy of a
// behaviour name, so a behaviour keeps no per-enemy state of its own: it uses
// `timers`, `data`, `phase` and the other fields of the record. The world calls
// these only where enemies are simulated (a solo run or a co-op host).
class EnemyBehavior {
public:
    virtual ~EnemyBehavior() = default;
    // Once at spawn, after every field is set and before the enemy is listed.
    virtual void init(EnemyState& st, WorldAPI& world);
    // Every tick while the enemy lives and no status stops it, after
    // `target_pos` is set. Sets `vel`; may act through the world. The base
    // chases: unit vector toward `target_pos` times the def's speed.
    virtual void think(EnemyState& st, double dt, WorldAPI& world);
    // Once when the enemy is killed, before its drops; never on a despawn.
    virtual void on_death(EnemyState& st, WorldAPI& world);
    // True for a behaviour that moves `phase` itself (the boss brain): the
    // world then leaves the record's phases alone.
    virtual bool owns_phase() const { return false; }
};

// The run's spawn director as the actors of a run see it: where and when the
// run is, which enemy it would pick for a tier, and its health factor.
class WorldDirector {
public:
    virtual ~WorldDirector() = default;
    virtual std::string biome() const = 0;
    virtual int64_t stage() const = 0;
    // The picked id for a tier ("normal", "elite", ...); empty for none.
    virtual std::string pick(const std::string& tier, const std::string& wanted) = 0;
    virtual double hp_mult() const = 0;
};

class WorldAPI : public CanvasItem {
public:
    // Query masks, combined as a bit set. No query returns pickups: the bit
    // exists in the set only.
    static constexpr int MASK_ENEMY = 1;
    static constexpr int MASK_CONTAINER = 2;
    static constexpr int MASK_PICKUP = 4;

    // Drawing layers, bottom to top.
    static constexpr std::string_view LAYER_GROUND = "ground";
    static constexpr std::string_view LAYER_ENTITIES = "entities";
    static constexpr std::string_view LAYER_PROJ = "proj";
    static constexpr std::string_view LAYER_FX = "fx";

    static constexpr int32_t NO_ID = -1;

    explicit WorldAPI(std::string name = "World");
    ~WorldAPI() override;

    // --- Operations, in their declared order ---------------------------------
    // Overrides keep these default arguments (they come from the static type).
    // `options` may be null, which reads as an empty record.

    // The new enemy's id, or -1 when refused.
    virtual int32_t spawn_enemy(const std::string& def_id, Vec2 pos, const Var& options = {});
    virtual void despawn(int32_t id);
    virtual bool is_alive(int32_t id) const;
    // (0, 0) for an id with no live enemy: test is_alive before aiming.
    virtual Vec2 entity_pos(int32_t id) const;
    virtual std::shared_ptr<const EnemyDef> entity_def(int32_t id) const;
    virtual std::vector<int32_t> query_radius(Vec2 centre, double radius, int mask = MASK_ENEMY) const;
    // The same into `out` (emptied first): a caller that asks every frame
    // keeps one list and takes nothing from the heap once it has grown.
    virtual void query_radius_into(Vec2 centre, double radius, int mask, std::vector<int32_t>& out) const;
    virtual int32_t query_nearest(Vec2 centre, double radius, int mask = MASK_ENEMY) const;
    virtual std::vector<int32_t> query_rect(const Rect2& rect, int mask = MASK_ENEMY) const;
    // Damage actually dealt; 0 for an id with no live enemy.
    virtual double damage(int32_t id, const DamageInfo& info);
    virtual void apply_knockback(int32_t id, Vec2 dir, double force);
    virtual void apply_status(int32_t id, const std::string& status, double duration, double power = 1.0);
    // Hands the hit to the local player's take_damage when there is one.
    virtual void damage_player(const DamageInfo& info);
    virtual void spawn_pickup(const std::string& kind, Vec2 pos, double amount = 1.0, const Var& options = {});
    // Attaches a scene object to the named layer, or to the world itself for a
    // name that is no layer. Returns the borrow (null for a null object).
    Node* add_to_layer(std::unique_ptr<Node> object, std::string_view layer = LAYER_PROJ);
    virtual int enemy_count() const;
    // A position just outside the view.
    virtual Vec2 random_spawn_point(double margin = 32.0);
    virtual Rect2 view_rect() const;
    virtual void fire_projectile(const Var& options);
    // The same as `fire_projectile` with the record of those keys, which
    // this default builds; the run world fills its pooled record directly.
    virtual void fire_plain_shot(const PlainShot& shot);
    virtual void clear_hostile_projectiles();
    // hp / max_hp; 0 for an id with no live enemy or a maximum of 0.
    virtual double entity_hp_ratio(int32_t id) const;
    virtual Vec2 player_pos() const;
    virtual Vec2 nearest_player_pos(Vec2 pos) const;
    virtual Var export_state() const;
    virtual void import_state(const Var& snapshot);

    // The local hero as a hit target; none by default.
    virtual HitTarget* local_player() { return nullptr; }
    // The run's spawn director; none by default (a world without stages).
    WorldDirector* director() const { return _director; }
    // Who has announced which boss; none in a world without a spawn director.
    virtual BossAnnouncements* boss_announcements() { return nullptr; }

    // --- Enemy shots ------------------------------------------------------------
    // A shot lists itself while it flies and unlists itself when it ends; an
    // entry whose shot was freed some other way reads as null.
    void list_enemy_shot(EnemyShot* shot);
    void unlist_enemy_shot(const EnemyShot* shot);
    const std::vector<WeakRef<EnemyShot>>& enemy_shots() const { return _shots; }
    // Spent shots wait here to be fired again, so steady fire makes no new
    // nodes. Keeping takes the shot out of its layer at once (it stays whole:
    // the caller may be inside one of its methods); false when there is no
    // room or the shot has no parent, and the caller frees it the usual way.
    static constexpr size_t MAX_SPARE_SHOTS = 1024;
    bool keep_spare_shot(EnemyShot* shot);
    // The most recently kept spare that `fits` accepts, or null.
    template <class Fits>
    std::unique_ptr<EnemyShot> take_spare_shot(Fits fits) {
        for (size_t i = _spare_shots.size(); i-- > 0;) {
            if (!fits(*_spare_shots[i])) continue;
            std::unique_ptr<EnemyShot> out = std::move(_spare_shots[i]);
            _spare_shots.erase(_spare_shots.begin() + static_cast<std::ptrdiff_t>(i));
            return out;
        }
        return nullptr;
    }
    size_t spare_shot_count() const { return _spare_shots.size(); }
    // Finished warnings and bursts wait here for the next one of their kind.
    NodePool& spare_nodes() { return _spare_nodes; }

    // --- Fields read directly -------------------------------------------------
    // Live enemies by id; borrows of records last for the current tick.
    EnemyPool& enemies() { return _enemies; }
    const EnemyPool& enemies() const { return _enemies; }
    std::map<int, RemotePeer>& remotes() { return _remotes; }
    const std::map<int, RemotePeer>& remotes() const { return _remotes; }
    std::vector<Pick>& picks() { return _picks; }
    const std::vector<Pick>& picks() const { return _picks; }
    std::vector<Cont>& conts() { return _conts; }
    const std::vector<Cont>& conts() const { return _conts; }
    std::vector<Proj>& projs() { return _projs; }
    const std::vector<Proj>& projs() const { return _projs; }

protected:
    // The layer node of that name; none in a world without layers.
    virtual Node* layer(std::string_view name);
    // A world with a spawn director names it once; it must outlive the world.
    void set_director(WorldDirector* director) { _director = director; }

private:
    WorldDirector* _director = nullptr;
    EnemyPool _enemies;
    std::map<int, RemotePeer> _remotes;
    std::vector<Pick> _picks;
    std::vector<Cont> _conts;
    std::vector<Proj> _projs;
    std::vector<WeakRef<EnemyShot>> _shots;
    std::vector<std::unique_ptr<EnemyShot>> _spare_shots;
    NodePool _spare_nodes;
};

}  // namespace fw
