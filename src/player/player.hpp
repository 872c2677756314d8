#pragma once
// Player: the hero the local player steers in a run.
//
// The run scene makes one per machine (from the packaged player scene, see
// player_scene.hpp) and calls `setup` with the hero's record and the run's
// stat block. The hero moves at the fixed simulation rate (`_physics_process`,
// so the tree's pause stops it), aims at the nearest enemy, regenerates, takes
// hits through a fixed intake order, dies or revives, and carries its weapons
// and critters as child objects that follow it.
//
// Everything the hero reaches of the run comes through PlayerServices. Only
// the event bus, the run state and the general generator are required; every
// other service may be missing and the hero then skips that part (no world:
// it aims along `facing` and its reflect and revive blast hit nothing; no
// input: it only follows the touch stick and net input; no art: it draws a
// coloured disc).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/damage.hpp"
#include "contracts/defs.hpp"
#include "contracts/effect_layers.hpp"
#include "core/hero_loadout.hpp"
#include "core/stats.hpp"
#include "critters/critter.hpp"
#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"
#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/transform2d.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Ads;
class ArtLib;
class Critter;
class Elevation;
class Events;
class Fx;
class Game;
class Input;
class Meta;
class Player;
class Save;
class RunArt;
class WeaponBehavior;
struct WeaponBehaviorRegistry;
class WorldAPI;

// Applies cast records that carry an effect list. The spell interpreter
// implements it; without one such records cast nothing.
class SpellCaster {
public:
    virtual ~SpellCaster() = default;
    virtual void cast(Player& player, const Var& record) = 0;
};

// The squash-and-stretch of the movement effects: the body's drawing
// transform for a base offset. Without one the body is drawn untransformed.
class MoveJuiceSource {
public:
    virtual ~MoveJuiceSource() = default;
    virtual Transform2D body_transform(Vec2 base_offset) const = 0;
};

struct PlayerServices {
    PlayerServices(Events& events_, Game& game_, Rng& rng_) : events(events_), game(game_), rng(rng_) {}

    Events& events;
    // Run state, the world, the catalogue, the heroes' registry.
    Game& game;
    // The general generator: dodge rolls, skill scatter, critter drift.
    Rng& rng;
    // Movement and skill actions; none reads as no keys held.
    const Input* input = nullptr;
    // The advertising revive offer; without it a hero that is out of stat
    // revives just dies.
    const Ads* ads = nullptr;
    // "Dodge" texts, skill sparks and the body's hit-flash material; without
    // it the hit tint is only an over-bright modulation.
    Fx* fx = nullptr;
    // The profile: its equipped and bought skins. Without it the local hero
    // wears no skin at setup.
    const Save* save = nullptr;
    // Hero levels, for skins that unlock by level; without it those count as
    // not owned.
    const Meta* meta = nullptr;
    // Ledges, cliffs and drops; without it every step lands where it points.
    Elevation* elevation = nullptr;
    // Body textures by path (also the critters').
    ArtLib* art_lib = nullptr;
    // Shadow and direction sheets.
    RunArt* art = nullptr;
    // Effect-list casts (skills, spells, ultimates of the shipped heroes).
    SpellCaster* spells = nullptr;
    // Makes the paper doll attached at setup (a child named "PaperDoll").
    std::function<std::unique_ptr<Node>(Player&)> make_paper_doll;
    // Custom weapon behaviours; the game registers none.
    const WeaponBehaviorRegistry* weapon_behaviors = nullptr;
};

class Player : public CanvasItem, public HitTarget, public HeroLoadout, public CritterOwner, public RecoilTarget {
public:
    static constexpr double IFRAMES = 0.6;
    static constexpr double REVIVE_WAIT = 10.0;
    static constexpr double HIT_FLASH = 0.15;
    static constexpr double DASH_SPEED = 320.0;
    static constexpr double AIM_RANGE = 220.0;
    static constexpr double REFLECT_RANGE = 40.0;
    static constexpr double REVIVE_BLAST = 200.0;
    static constexpr double DEFAULT_SKILL_CD = 15.0;
    static constexpr double DEFAULT_SPELL_CD = 10.0;
    static constexpr double DEFAULT_ULTIMATE_COST = 100.0;
    static constexpr int SPELL_SLOTS = 3;

    explicit Player(PlayerServices services);
    ~Player() override;

    // --- Operations -----------------------------------------------------------
    void setup(std::shared_ptr<const HeroDef> hero_def, StatBlockRef stat_block);
    // The first three records become the slots; the ultimate's "charge" is
    // its cost (100 when absent).
    void set_spells(const Var& spell_list, const Var& ultimate_record = Var::dict());
    void set_move_vector(Vec2 v);
    // Steering and skill request of a hero that is not local (co-op).
    void set_net_input(Vec2 dir, bool skill);
    Vec2 move_vector() const;
    double speed();
    bool is_invulnerable() const { return invuln_left > 0.0 || iframes_left > 0.0 || dash_left > 0.0; }
    double skill_total_cd();

    void take_damage(const DamageInfo& info) override;
    void heal(double amount) override;
    void revive(double frac = 0.5);
    void revive_with_ad();
    void decline_revive();
    void add_weapon(const std::string& id) override;
    void add_critter(const std::string& id) override;
    bool evolve_weapon(const std::string& from_id, std::shared_ptr<const WeaponDef> to) override;
    Vec2 hero_pos() const override { return position(); }
    void set_recoil(Vec2 offset) override { recoil = offset; }

    void use_skill();
    bool cast_spell(int slot);
    bool cast_ultimate();
    double ultimate_ratio() const;

    // One fixed tick; the tree calls it through _physics_process.
    void tick(double dt);

    // The movement effects' transform, borrowed while `owner` lives.
    void set_move_juice(const MoveJuiceSource* juice, const Object* owner);

    // --- Services and state read by skills, critters and the run --------------
    PlayerServices& services() { return _services; }
    const PlayerServices& services() const { return _services; }
    Events& events() { return _services.events; }
    Game& game() { return _services.game; }
    Rng& rng() { return _services.rng; }
    // The run world now, or null.
    WorldAPI* world() const;
    // The hero's skill record ("skill" of the hero; empty without a hero).
    const Var& skill_record() const;
    const std::string& hero_id() const;
    double stat(const char* name, double fallback = 0.0);
    const Color& hero_color() const { return _color; }
    const TextureRef& body_texture() const { return _body_tex; }
    // The hero's own picture: the first packaged image of its sprite, its id
    // (also in the heroes' critter folder) or its fallback sprite; null when
    // there is none.
    static TextureRef hero_texture(ArtLib& art, const HeroDef& hero);
    void set_body_texture(TextureRef tex) { _body_tex = std::move(tex); }
    double hit_flash_left() const { return _flash_left; }

    // --- Skins ------------------------------------------------------------------
    // The four colours ("c0" darkest to "c3" lightest) of a skin palette; none
    // for a name that is not one.
    static std::optional<Palette> skin_palette(std::string_view name);
    // The profile's equipped skin of this hero when it names an owned skin of
    // the hero's record, else the hero id followed by "_default" (also without
    // the profile).
    std::string equipped_skin() const;
    // Dresses the body: the skin's drawn sprite when it has one, else the hero
    // texture recoloured by the skin's palette (plain for another palette).
    void apply_skin(const std::string& skin_id);
    // The body's own drawing material (the skin's palette swap), or none. The
    // hit flash is added on top when drawing.
    const MaterialRef& body_material() const { return _body_mat; }
    void set_body_material(MaterialRef material);
    double revive_timer() const { return _revive_timer; }

    // --- Fields -----------------------------------------------------------------
    std::shared_ptr<const HeroDef> hero;
    StatBlockRef stats;
    double hp = 100.0;
    double max_hp = 100.0;
    int peer_id = 1;
    bool is_local = true;
    bool dead = false;
    bool awaiting_revive = false;
    bool ad_revived = false;
    int64_t revives_used = 0;
    Vec2 facing{1.0, 0.0};
    Vec2 aim{1.0, 0.0};
    Vec2 velocity;
    // Weapon id -> the weapon object, a child of this hero.
    std::map<std::string, WeaponBehavior*> weapons;
    // Children of this hero, in the order gained.
    std::vector<Critter*> critters;
    Var spells = Var::array();
    Var ultimate = Var::dict();
    double ultimate_charge = 0.0;
    double ultimate_cost = DEFAULT_ULTIMATE_COST;
    double skill_cd_left = 0.0;
    std::array<double, SPELL_SLOTS> spell_cd_left{};
    double iframes_left = 0.0;
    double invuln_left = 0.0;
    double reflect_left = 0.0;
    double shield = 0.0;
    double speed_boost = 1.0;
    double speed_boost_left = 0.0;
    double env_mul = 1.0;
    Vec2 env_push;
    double env_slip = 0.0;
    bool env_hidden = false;
    double dash_left = 0.0;
    Vec2 dash_dir;
    Vec2 stick;
    Vec2 net_dir;
    bool net_skill = false;
    Vec2 recoil;

protected:
    void _physics_process(double dt) override { tick(dt); }
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    void _die();
    void _on_stats_changed();
    void _on_enemy_killed();
    void _blast(double radius, const DamageInfo& info);
    void _load_body_texture();
    void _attach_paper_doll();
    // Takes a weapon object off the hero at once; it is freed at the end of the frame.
    void _drop_weapon(WeaponBehavior* w);
    void _leave_game();
    Color _body_tint(double clock) const;
    // The body material with the hit flash added when the effects hub has one.
    MaterialRef _body_draw_material();

    PlayerServices _services;
    // The run state may be gone before the hero at shutdown.
    WeakRef<Game> _game_ref;
    Color _color = Color::WHITE;
    TextureRef _body_tex;
    // True while the body wears a skin's own sprite instead of the hero's.
    bool _skin_sprite = false;
    MaterialRef _body_mat;
    // The flashing copy of _body_mat, made on first draw with a flash.
    MaterialRef _body_flash_mat;
    double _regen_acc = 0.0;
    double _revive_timer = 0.0;
    double _flash_left = 0.0;
    double _clock = 0.0;
    Connection _stats_conn;
    Connection _kills_conn;
    const MoveJuiceSource* _juice = nullptr;
    std::weak_ptr<const void> _juice_life;
};

}  // namespace fw
