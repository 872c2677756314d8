/*
 * Supplies the base behaviour of the run world and of its enemies. Most operations do nothing or
 * return an empty answer, but a few forward to another virtual, so overriding that one serves
 * both: query_radius_into uses query_radius, fire_plain_shot uses fire_projectile, and
 * nearest_player_pos uses player_pos. The enemy shot lists are real state kept here: flying shots
 * are held as weak references, while spare ones are owned.
 */
#include "contracts/world_api.hpp"

#include <utility>
#include <vector>

namespace fw {

void EnemyBehavior::init(EnemyState&, WorldAPI&) {}

// From (0, 0) toward (30, 40) at speed 50 the velocity is (30, 40). A record without a def gets
// speed 0 and stands still.
void EnemyBehavior::think(EnemyState& st, double, WorldAPI&) {
    const double speed = st.def ? st.def->speed : 0.0;
    st.vel = (st.target_pos - st.pos).normalized() * speed;
}

void EnemyBehavior::on_death(EnemyState&, WorldAPI&) {}

WorldAPI::WorldAPI(std::string name) : CanvasItem(std::move(name)) {}
WorldAPI::~WorldAPI() = default;

int32_t WorldAPI::spawn_enemy(const std::string&, Vec2, const Var&) {
    return NO_ID;
}
void WorldAPI::despawn(int32_t) {}
bool WorldAPI::is_alive(int32_t) const {
    return false;
}
Vec2 WorldAPI::entity_pos(int32_t) const {
    return {};
}
std::shared_ptr<const EnemyDef> WorldAPI::entity_def(int32_t) const {
    return nullptr;
}
std::vector<int32_t> WorldAPI::query_radius(Vec2, double, int) const {
    return {};
}
// The assignment replaces whatever the list held. This default still builds a temporary list on
// each call; saving that takes an override.
void WorldAPI::query_radius_into(Vec2 centre, double radius, int mask, std::vector<int32_t>& out) const {
    out = query_radius(centre, radius, mask);
}
int32_t WorldAPI::query_nearest(Vec2, double, int) const {
    return NO_ID;
}
std::vector<int32_t> WorldAPI::query_rect(const Rect2&, int) const {
    return {};
}
double WorldAPI::damage(int32_t, const DamageInfo&) {
    return 0.0;
}
void WorldAPI::apply_knockback(int32_t, Vec2, double) {}
void WorldAPI::apply_status(int32_t, const std::string&, double, double) {}

void WorldAPI::damage_player(const DamageInfo& info) {
    // Without a local player the hit is dropped.
    if (HitTarget* p = local_player()) p->take_damage(info);
}

void WorldAPI::spawn_pickup(const std::string&, Vec2, double, const Var&) {}

Node* WorldAPI::add_to_layer(std::unique_ptr<Node> object, std::string_view layer_name) {
    if (!object) return nullptr;
    Node* target = layer(layer_name);
    // Ownership passes to the chosen parent, so the returned pointer is valid only while the node
    // lives there.
    return (target ? target : this)->add_child(std::move(object));
}

int WorldAPI::enemy_count() const {
    return 0;
}
Vec2 WorldAPI::random_spawn_point(double) {
    return {};
}
Rect2 WorldAPI::view_rect() const {
    return {0.0, 0.0, 640.0, 360.0};
}
void WorldAPI::fire_projectile(const Var&) {}
// Position and velocity travel as arrays of two numbers, the shape fire_projectile has to expect.
void WorldAPI::fire_plain_shot(const PlainShot& shot) {
    fire_projectile(Var::dict({
        {"pos", Var::array({shot.pos.x, shot.pos.y})},
        {"vel", Var::array({shot.vel.x, shot.vel.y})},
        {"damage", shot.damage},
        {"radius", shot.radius},
        {"life", shot.life},
        {"color", shot.color},
        {"source", shot.source},
    }));
}
void WorldAPI::clear_hostile_projectiles() {}
double WorldAPI::entity_hp_ratio(int32_t) const {
    return 0.0;
}
Vec2 WorldAPI::player_pos() const {
    return {};
}
Vec2 WorldAPI::nearest_player_pos(Vec2) const {
    return player_pos();
}
Var WorldAPI::export_state() const {
    return Var::dict();
}
void WorldAPI::import_state(const Var&) {}

void WorldAPI::list_enemy_shot(EnemyShot* shot) {
    if (!shot) return;
    // Entries of shots freed without unlisting make room first.
    std::erase_if(_shots, [](const WeakRef<EnemyShot>& s) { return !s.alive(); });
    // Nothing checks for a shot already listed: listing it twice leaves two entries, and one
    // unlist removes both.
    _shots.emplace_back(shot);
}

void WorldAPI::unlist_enemy_shot(const EnemyShot* shot) {
    // The shot is compared by address only and never dereferenced. Dead entries go in the same
    // pass.
    std::erase_if(_shots, [shot](const WeakRef<EnemyShot>& s) { return !s.alive() || s.get() == shot; });
}

bool WorldAPI::keep_spare_shot(EnemyShot* shot) {
    // Room and parent are tested before the shot is detached, so a refusal here leaves it in its
    // layer.
    if (!shot || _spare_shots.size() >= MAX_SPARE_SHOTS) return false;
    Node* parent = shot->get_parent();
    if (!parent) return false;
    std::unique_ptr<Node> owned = parent->remove_child(shot);
    if (!owned) return false;
    // remove_child hands back a plain Node owner, but the spare list owns by EnemyShot. Releasing
    // gives up the first ownership without deleting, and the next line takes the same object over;
    // two owners would delete it twice.
    owned.release();
    _spare_shots.emplace_back(shot);
    return true;
}

// Null sends add_to_layer to the world itself as parent.
Node* WorldAPI::layer(std::string_view) {
    return nullptr;
}

}  // namespace fw
