// The hero's life: setup, the fixed tick and its movement, and leaving the run.
// Damage and revives are in player_damage.cpp, the combat kit in
// player_kit.cpp, drawing in player_draw.cpp.

#include "player/player.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "art/art_lib.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "critters/critter.hpp"
#include "engine/core/time_step.hpp"
#include "engine/input/input.hpp"
#include "weapons/weapon_behavior.hpp"

namespace fw {

namespace {

Vec2 limit_length(Vec2 v, double max_len) {
    const double l = v.length();
    // Only shortens: (3, 4) with a limit of 1 becomes (0.6, 0.8), while a half-pushed stick keeps
    // its half strength.
    return l > max_len ? v * (max_len / l) : v;
}

const Var& empty_record() {
    // Static, because `skill_record` returns a reference and needs something that outlives the
    // call when there is no hero.
    static const Var rec = Var::dict();
    return rec;
}

const std::string& empty_text() {
    static const std::string text;
    return text;
}

}  // namespace

Player::Player(PlayerServices services)
    : CanvasItem("Player"), _services(std::move(services)), _game_ref(&_services.game) {
    set_physics_process(true);
    set_process(true);
}

Player::~Player() {
    // Children (weapons, critters) are freed after this body; a critter that
    // drops its stat source then must not reach this half-destroyed hero.
    _stats_conn.disconnect();
    _kills_conn.disconnect();
    // These hold plain pointers to child nodes. Clearing forgets them without freeing anything.
    weapons.clear();
    critters.clear();
    _leave_game();
}

// Set `is_local` and `peer_id` before calling this: they decide the skin and texture lookup, the
// key in the game's player table and whether the hero becomes the game's own player. The stat
// block must be in place before health is read from it, and a null one is replaced by a new block.
void Player::setup(std::shared_ptr<const HeroDef> hero_def, StatBlockRef stat_block) {
    hero = std::move(hero_def);
    stats = stat_block ? std::move(stat_block) : StatBlock::create();
    _color = Color::from_hex(hero && !hero->color.empty() ? hero->color : "#ffffff", Color::WHITE);
    _load_body_texture();
    _skin_sprite = false;
    set_body_material(nullptr);
    if (is_local && _services.save) apply_skin(equipped_skin());

    if (!_stats_conn.connected()) {
        _stats_conn = stats->changed.connect(this, [this] { _on_stats_changed(); });
    }

    max_hp = stat(Stat::MAX_HP, 100.0);
    hp = max_hp;
    dead = false;
    skill_cd_left = 0.0;
    spell_cd_left.fill(0.0);
    ultimate_charge = 0.0;

    _attach_paper_doll();
    if (hero && !hero->start_weapon.empty()) add_weapon(hero->start_weapon);

    Game& g = game();
    g.players[peer_id] = WeakRef<Player>(this);
    if (is_local) {
        g.set_player(WeakRef<Player>(this));
        g.set_hero(this, this);
        if (!_kills_conn.connected()) {
            _kills_conn = events().enemy_killed.connect(
                this, [this](int64_t, const std::string&, Vec2, const std::string&) { _on_enemy_killed(); });
        }
    }

    // Sent last, so listeners find a registered hero with full health.
    events().player_spawned.emit(this);
    events().player_hp_changed.emit(hp, max_hp);
}

void Player::set_spells(const Var& spell_list, const Var& ultimate_record) {
    spells = Var::array();
    if (spell_list.is_array()) {
        for (const Var& s : spell_list.as_array()) {
            if (static_cast<int>(spells.size()) >= SPELL_SLOTS) break;
            spells.push_back(s);
        }
    }
    ultimate = ultimate_record.is_dict() ? ultimate_record : Var::dict();
    ultimate_cost = ultimate.get("charge").as_real(DEFAULT_ULTIMATE_COST);
}

void Player::set_move_vector(Vec2 v) {
    stick = limit_length(v, 1.0);
}

void Player::set_net_input(Vec2 dir, bool skill) {
    net_dir = limit_length(dir, 1.0);
    // Only ever sets the request; `tick` clears it. A later call without the skill therefore can't
    // cancel a press that no tick has handled yet.
    if (skill) net_skill = true;
}

Vec2 Player::move_vector() const {
    if (!is_local) return net_dir;
    if (stick != Vec2{}) return stick;
    const Input* in = _services.input;
    if (!in) return {};
    return in->get_vector("move_left", "move_right", "move_up", "move_down");
}

double Player::stat(const char* name, double fallback) {
    return stats ? stats->get_stat(name, fallback) : fallback;
}

double Player::speed() {
    // The timer alone ends a boost; `speed_boost` keeps its old value afterwards. A base of 80
    // with boost 1.5 and `env_mul` 0.5 gives 60.
    const double boost = speed_boost_left > 0.0 ? speed_boost : 1.0;
    return stat(Stat::MOVE_SPEED, 80.0) * boost * env_mul;
}

double Player::skill_total_cd() {
    // The stat is a multiplier on the cooldown: 15 seconds at 0.8 makes 12.
    return skill_record().get("cooldown").as_real(DEFAULT_SKILL_CD) * stat(Stat::SKILL_CD, 1.0);
}

const Var& Player::skill_record() const {
    return hero ? hero->skill : empty_record();
}

const std::string& Player::hero_id() const {
    return hero ? hero->id : empty_text();
}

WorldAPI* Player::world() const {
    return _services.game.world();
}

void Player::tick(double dt) {
    // 1. Down or outside the running state: only the revive offer counts down.
    if (dead || game().state() != Game::State::RUN) {
        if (awaiting_revive) {
            _revive_timer -= dt;
            if (time_up(_revive_timer)) decline_revive();
        }
        return;
    }

    // 2. Timers.
    auto fall = [dt](double& t) { t = count_down(t, dt); };
    fall(iframes_left);
    fall(invuln_left);
    fall(reflect_left);
    fall(speed_boost_left);
    fall(_flash_left);

    // 3-4. Steering and velocity.
    const Vec2 d = move_vector();
    if (dash_left > 0.0) {
        dash_left = count_down(dash_left, dt);
        // A dash overwrites the velocity and ignores steering. When it ends, the normal branch
        // eases down from dash speed, so there is no sudden stop.
        velocity = dash_dir * DASH_SPEED;
    } else {
        const Vec2 target = d * speed();
        double frac;
        if (env_slip > 0.0) {
            // Slip weakens the pull toward the target speed. With a step of 1/60 s, a slip of 0.9
            // closes about 1.7% of the gap per tick, against 28% when steering on normal ground; a
            // slip of 1 leaves the velocity unchanged.
            frac = std::min(1.0, dt * 10.0 * (1.0 - env_slip));
        } else {
            const double k = d != Vec2{} ? 20.0 : 15.0;
            frac = 1.0 - std::exp(-k * dt);
        }
        velocity += (target - velocity) * frac;
    }

    // 5. Terrain shapes every step.
    const Vec2 step = (velocity + env_push) * dt;
    if (Elevation* elev = _services.elevation) {
        set_position(elev->move_player(position(), step));
    } else {
        set_position(position() + step);
    }

    // 6-7. Facing and aim.
    if (d.length() > 0.1) facing = d.normalized();
    // Aim starts from the facing on every tick, so a target that died or left the range is not
    // kept.
    aim = facing;
    if (WorldAPI* w = world()) {
        const int32_t target = w->query_nearest(position(), AIM_RANGE);
        if (target != WorldAPI::NO_ID && w->is_alive(target)) {
            const Vec2 to = w->entity_pos(target) - position();
            // An enemy exactly on the hero gives no direction, so the facing stands.
            if (to != Vec2{}) aim = to.normalized();
        }
    }

    // 8. Regeneration in whole hit points.
    const double r = stat(Stat::HP_REGEN, 0.0);
    if (r > 0.0 && hp < max_hp) {
        _regen_acc += r * dt;
        if (_regen_acc >= 1.0) {
            // Heals the whole part and keeps the rest: 2.3 heals 2 and leaves 0.3. At 0.5 a
            // second, that is one point every two seconds. At full health the fraction just waits.
            const double whole = std::floor(_regen_acc);
            _regen_acc -= whole;
            heal(whole);
        }
    }

    // 9-10. Cooldowns.
    if (skill_cd_left > 0.0) {
        skill_cd_left = count_down(skill_cd_left, dt);
        events().skill_cooldown.emit(skill_cd_left, skill_total_cd());
        // Sent once per cooldown, since the outer test fails from the next tick on.
        if (skill_cd_left <= 0.0) events().skill_ready.emit(hero_id());
    }
    for (double& cd : spell_cd_left) fall(cd);

    // 11. The skill.
    const bool pressed = is_local && _services.input && _services.input->is_action_pressed_since_tick("skill");
    if (pressed || net_skill) {
        // Cleared before use, so one request asks for the skill once, even when the key is pressed
        // in the same tick.
        net_skill = false;
        use_skill();
    }
}

void Player::_on_enemy_killed() {
    // One point per kill, so the default cost of 100 takes 100 kills. Kills past the cost are not
    // banked.
    ultimate_charge = std::min(ultimate_cost, ultimate_charge + 1.0);
}

TextureRef Player::hero_texture(ArtLib& art, const HeroDef& hero) {
    const std::pair<const char*, const std::string*> tries[] = {
        {"assets/heroes/", &hero.sprite},          {"assets/heroes/critters/", &hero.id}, {"assets/heroes/", &hero.id},
        {"assets/heroes/", &hero.sprite_fallback}, {"assets/sprites/", &hero.sprite},
    };
    for (const auto& [folder, name] : tries) {
        // An empty name would otherwise ask for a file called just ".png".
        if (name->empty()) continue;
        if (TextureRef tex = art.load_texture(std::string(folder) + *name + ".png")) return tex;
    }
    return nullptr;
}

void Player::_load_body_texture() {
    // Dropped first, so a repeated setup cannot keep the previous hero's picture when nothing
    // loads.
    _body_tex = nullptr;
    ArtLib* art = _services.art_lib;
    if (!art || !hero) return;
    if (!hero->sprite.empty()) {
        for (const char* folder : {"assets/heroes/", "assets/sprites/", "assets/"}) {
            _body_tex = art->load_texture(std::string(folder) + hero->sprite + ".png");
            if (_body_tex) return;
        }
    }
    // The packaged heroes keep their art in a folder of their own, named by
    // id; the local hero finds it there (a dressed hero gets it from its kit).
    if (is_local) _body_tex = hero_texture(*art, *hero);
}

void Player::_attach_paper_doll() {
    if (find_child("PaperDoll", false) || !_services.make_paper_doll) return;
    if (auto doll = _services.make_paper_doll(*this)) {
        // The name must match the lookup above, which stops a second setup from adding another
        // doll.
        doll->set_name("PaperDoll");
        add_child(std::move(doll));
    }
}

void Player::set_move_juice(const MoveJuiceSource* juice, const Object* owner) {
    _juice = owner ? juice : nullptr;
    // Watches the owner without keeping it alive, so the borrowed `_juice` pointer can be checked
    // before use. A null owner clears both.
    _juice_life = owner ? owner->lifetime() : std::weak_ptr<const void>();
}

void Player::_leave_game() {
    Game* gp = _game_ref.get();
    if (!gp) return;
    Game& g = *gp;
    // The entry goes only if it still points to this hero; another one may have taken the same
    // peer id since. The local player slot below is guarded the same way.
    if (auto it = g.players.find(peer_id); it != g.players.end() && it->second.get() == this) g.players.erase(it);
    if (g.player() == this) {
        g.set_player(WeakRef<Player>());
        g.set_hero(nullptr, nullptr);
    }
}

}  // namespace fw
