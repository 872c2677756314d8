#pragma once
// EnvObject: one placed environment object. It has no physics body: every
// test is a distance to its centre. The service (EnvObjects) owns the table
// of objects, ticks each one at the simulation rate and removes it once it is
// marked gone; the node itself sits in the world's ground layer only to be
// drawn there, and never ticks on its own.
//
// What a machine does with an object: every machine applies its effects to
// its own hero; effects on enemies, pickups, loot and waves, and revivals of
// co-op partners, happen only where the service reports `host`.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "contracts/world_records.hpp"
#include "engine/core/object.hpp"
#include "engine/core/vec2.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/canvas_item.hpp"
#include "envobj/env_object_def.hpp"

namespace fw {

class EnvObjects;
class Player;
class PointLight2D;

class EnvObject : public CanvasItem {
public:
    // The cycle kinds' phases.
    enum Phase { IDLE = 0, WARNING = 1, ACTIVE = 2 };
    // A portal just arrived on stays closed at least this long, so a hero
    // standing on it is not sent straight back.
    static constexpr double ARRIVAL_CLOSED = 1.0;

    explicit EnvObject(std::string name = "EnvObject");
    ~EnvObject() override;

    // Fills the object for a record; `service` outlives it (it owns it).
    void setup(std::shared_ptr<const EnvObjectDef> def, int64_t uid, Vec2 pos, EnvObjects& service);
    // One simulation step for the local hero (which may be null).
    void tick(double dt, Player* player);
    // The barrel's explosion; nothing when already gone.
    void boom();

    double P(std::string_view key, double fallback) const { return def->P(key, fallback); }
    EnvKind kind() const { return def->kind; }

    // The phase of a cycle kind at the current clock, and its cycle number.
    int phase() const;
    int64_t cycle() const;
    // Rockfall's impact point of a cycle; the same on every machine.
    Vec2 impact_point(int64_t cycle_number) const;

    // --- Shared and service-written state ------------------------------------
    std::shared_ptr<const EnvObjectDef> def;
    int64_t uid = 0;
    int64_t link = 0;
    double t = 0.0;
    double cd = 0.0;
    double hp = 1.0;
    bool gone = false;
    double r = 24.0;
    double pulse = 0.0;
    Vec2 dir{1.0, 0.0};
    // Seconds left on a barrel's fuse; below 0 while unlit.
    double fuse = -1.0;

    // --- Read by drawing and tests ------------------------------------------
    double charge() const { return _charge; }
    double mined() const { return _mine_t; }
    bool wave_out() const { return !_wave.empty(); }
    const std::vector<int32_t>& wave() const { return _wave; }
    const std::vector<Vec2>& scatter_points() const { return _scatter; }
    // The shrine's orb i (0..2) where it floats now.
    Vec2 orb_pos(int i) const;
    PointLight2D* light() const { return _light.get(); }

protected:
    void _draw(DrawList& list) override;

private:
    bool _inside(const Player* p) const;
    bool _player_near(double d) const;
    // Valid until the next call: callers walk it without asking again.
    const std::vector<int32_t>& _enemies_in_range(double d) const;
    void _trigger(std::string_view name);
    void _hurt(double amount);
    void _strike(Vec2 at, double rad);
    void _drop_loot();
    void _summon_wave();
    void _step_kind(double dt, Player* p);
    void _step_slow(double dt, Player* p);
    void _step_teleport(Player* p);
    void _step_spring(double dt, Player* p);
    void _step_shrine(Player* p);
    void _step_altar(double dt);
    void _step_turret(double dt);
    void _step_campfire(double dt, Player* p);
    void _step_cycle(Player* p);
    void _step_rockfall(Player* p);
    void _step_barrel(double dt);
    // The hit source naming this object ("env:<id>"), written into `out` so
    // a kept text can be refilled without a new block.
    void _write_source(std::string& out) const { out.assign("env:").append(def->id); }
    std::string _source() const {
        std::string s;
        _write_source(s);
        return s;
    }

    // Drawing (env_object_draw.cpp).
    void _draw_marks(DrawList& list) const;
    void _draw_texture(DrawList& list) const;

    EnvObjects* _service = nullptr;
    TextureRef _tex;
    double _acc = 0.0;
    double _heal_acc = 0.0;
    int64_t _struck_cycle = -1;
    int64_t _hurt_cycle = -1;
    double _charge = 30.0;
    double _mine_t = 0.0;
    std::vector<int32_t> _wave;
    // What _enemies_in_range found last, kept so the per-tick checks take
    // nothing from the heap.
    mutable std::vector<int32_t> _in_range;
    WeakRef<PointLight2D> _light;
    std::vector<Vec2> _scatter;
    PlainShot _shot;
};

}  // namespace fw
