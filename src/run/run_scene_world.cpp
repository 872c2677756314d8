// RunScene: the WorldAPI operations, forwarded to the enemy simulation and
// the world content.

#include "core/game.hpp"
#include "engine/scene/camera_2d.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"

namespace fw {

int32_t RunScene::spawn_enemy(const std::string& def_id, Vec2 pos, const Var& options) {
    return _sim.spawn(def_id, pos, options);
}
void RunScene::despawn(int32_t id) {
    _sim.despawn(id);
}
bool RunScene::is_alive(int32_t id) const {
    return _sim.is_alive(id);
}
Vec2 RunScene::entity_pos(int32_t id) const {
    return _sim.entity_pos(id);
}
std::shared_ptr<const EnemyDef> RunScene::entity_def(int32_t id) const {
    return _sim.entity_def(id);
}
std::vector<int32_t> RunScene::query_radius(Vec2 centre, double radius, int mask) const {
    return _sim.query_radius(centre, radius, mask);
}
void RunScene::query_radius_into(Vec2 centre, double radius, int mask, std::vector<int32_t>& out) const {
    _sim.query_radius(centre, radius, mask, out);
}
int32_t RunScene::query_nearest(Vec2 centre, double radius, int mask) const {
    return _sim.query_nearest(centre, radius, mask);
}
std::vector<int32_t> RunScene::query_rect(const Rect2& rect, int mask) const {
    return _sim.query_rect(rect, mask);
}
double RunScene::damage(int32_t id, const DamageInfo& info) {
    if (_coop_client()) return _client_hit(id, info);
    return _sim.damage(id, info);
}
void RunScene::apply_knockback(int32_t id, Vec2 dir, double force) {
    _sim.apply_knockback(id, dir, force);
}
void RunScene::apply_status(int32_t id, const std::string& status, double duration, double power) {
    _sim.apply_status(id, status, duration, power);
}
void RunScene::spawn_pickup(const std::string& kind, Vec2 pos, double amount, const Var& options) {
    _pickups.spawn(kind, pos, amount, options);
}
int RunScene::enemy_count() const {
    return _sim.count();
}
Vec2 RunScene::random_spawn_point(double margin) {
    return _sim.random_spawn_point(margin);
}

Rect2 RunScene::view_rect() const {
    const Camera2D* cam = _cam.get();
    if (!cam) return {_player_pos - Vec2{320.0, 180.0}, {640.0, 360.0}};
    // What the screen shows, zoom and any look-ahead in the offset included,
    // so spawns meant to be out of sight stay out of it. The shake is left
    // out: it is a few pixels drawn from the effects' own random numbers, and
    // the run's spawns must not depend on them (a seed replays the same run).
    return cam->steady_rect();
}

void RunScene::fire_projectile(const Var& options) {
    _proj_pool.fire(options);
}
void RunScene::fire_plain_shot(const PlainShot& shot) {
    _proj_pool.fire(shot);
}
void RunScene::clear_hostile_projectiles() {
    _proj_pool.clear_hostile();
}
double RunScene::entity_hp_ratio(int32_t id) const {
    return _sim.entity_hp_ratio(id);
}
Vec2 RunScene::nearest_player_pos(Vec2 pos) const {
    return _sim.nearest_player_pos(pos);
}
HitTarget* RunScene::local_player() {
    return _live_player();
}

// --- The projectiles' enemy queries -------------------------------------------

int32_t RunScene::Queries::nearest(Vec2 centre, double radius) const {
    return _sim.query_nearest(centre, radius, WorldAPI::MASK_ENEMY);
}
Vec2 RunScene::Queries::position(int32_t id) const {
    return _sim.entity_pos(id);
}
void RunScene::Queries::scan(Vec2 centre, double radius, std::vector<EnemyHit>& out) const {
    _sim.hash().scan(centre, radius, _buf);
    for (const EnemyState* st : _buf) out.push_back({st->id, st->pos, st->radius, st->is_dying()});
}
double RunScene::Queries::damage(int32_t id, const DamageInfo& info) {
    return _scene.damage(id, info);
}

}  // namespace fw

// --- The spawn director as run actors see it --------------------------------------

namespace fw {

int64_t RunScene::DirectorView::stage() const {
    return _scene._s.game.stage;
}

std::string RunScene::DirectorView::pick(const std::string& tier, const std::string& wanted) {
    return _scene._director.pick(tier, wanted);
}

}  // namespace fw
