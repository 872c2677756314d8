#pragma once
// WeaponBehavior: the base of every weapon object a hero carries.
//
// A weapon is a CanvasItem attached to its owner (the player, or whatever a
// spell puts it on), so its global position is where it stands and it moves
// with the owner. It fires on its own once per rendered frame: `_process`
// forwards the frame time to `update`, so the tree's pause stops it. Tests and
// tools may call `update` directly without a tree.
//
// The weapon reaches the run through WeaponServices, every member optional:
// without a world (neither `world` nor `game->world()`) the weapon does
// nothing at all; without events, audio, effects or art it simply skips
// announcing, sounding or drawing that part.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "contracts/defs.hpp"
#include "core/stats.hpp"
#include "engine/core/object.hpp"
#include "engine/core/vec2.hpp"
#include "engine/render/color.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class ArtLib;
class Audio;
class Elevation;
class Events;
class Fx;
class Game;
class RecoilTarget;
class RunArt;
class WorldAPI;

struct WeaponServices {
    // The run world comes from `world` when set, else from `game->world()`.
    Game* game = nullptr;
    WorldAPI* world = nullptr;
    Events* events = nullptr;
    // Shot blocking by higher ground and the high-ground crit bonus; flat
    // ground without it.
    const Elevation* elevation = nullptr;
    // Firing sounds go to `audio` (with a pitch change) when set, else to
    // `sfx_request` of `events`.
    Audio* audio = nullptr;
    // Melee swing feedback and the hero style colour of blasts.
    Fx* fx = nullptr;
    // Projectile strips, styles and effect sheets; plain shapes without it.
    RunArt* art = nullptr;
    // Loads a record's `projectile_sprite`; the strip stands in without it.
    ArtLib* art_lib = nullptr;
    // Crit and target rolls. Without one the weapon uses its own generator.
    Rng* rng = nullptr;
    // The wielder's drawing offset that a landed swing kicks back, borrowed
    // while `recoil_owner` lives.
    RecoilTarget* recoil = nullptr;
    const Object* recoil_owner = nullptr;
    // A combat blast at (point, radius, colour); nothing when empty.
    std::function<void(Vec2, double, const Color&)> boom;
};

class WeaponBehavior : public CanvasItem {
public:
    explicit WeaponBehavior(WeaponServices services = {}, std::string name = "Weapon");
    ~WeaponBehavior() override;

    // Stores the record, the level and the hero's stat block (shared; may be
    // null, then the weapon's own numbers are used unchanged).
    virtual void setup(std::shared_ptr<const WeaponDef> def, int64_t level, StatBlockRef stats);
    // Level + 1.
    virtual void level_up();
    // The weapon takes another record; the level stays.
    virtual void evolve(std::shared_ptr<const WeaponDef> to);
    // One rendered frame of `dt` seconds.
    virtual void update(double dt);
    // The weapon stat after the level steps and the hero's stats; the base
    // answers 0 for everything.
    virtual double stat(std::string_view name);

    // The record's id, "" before setup.
    const std::string& id() const;
    int64_t level() const { return _level; }
    const std::shared_ptr<const WeaponDef>& def() const { return _def; }
    const StatBlockRef& stats() const { return _stats; }
    int owner_peer() const { return _owner_peer; }
    void set_owner_peer(int peer) { _owner_peer = peer; }

    WeaponServices& services() { return _services; }
    const WeaponServices& services() const { return _services; }
    void set_services(WeaponServices services) { _services = std::move(services); }
    // The run world now, or null.
    WorldAPI* world() const;

    // Timed firings so far, read by the hero's drawing to animate the hand.
    int64_t shots = 0;

protected:
    void _process(double dt) override { update(dt); }

    WeaponServices _services;
    std::shared_ptr<const WeaponDef> _def;
    int64_t _level = 1;
    StatBlockRef _stats;
    int _owner_peer = 1;
};

}  // namespace fw
