#pragma once
// HeroVfx: the hero-styled effects of a run. Each hero has three colours, a
// motif shape and a ring pattern; casts, muzzle puffs and weapon impacts are
// drawn in the current hero's style. It also owns what the other effect
// layers share: the motif polygons and their 11 x 11 textures, a pool of 16
// particle emitters, the style lookups and the two accessibility switches
// (`reduced`, `calm`).
//
// Effects age in game time (slow motion slows them); the puff gaps count real
// time. It keeps running while the game is paused.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/effect_layers.hpp"
#include "engine/data/var.hpp"
#include "engine/render/color.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Events;
class Fx;
class Game;
class Particles2D;
class Player;
class Settings;
struct DamageInfo;

struct HeroStyle {
    std::string_view id;
    Color a, b, c;
    std::string_view shape;
    std::string_view ring;
};

class HeroVfx : public CanvasItem, public HeroStyleSource {
public:
    static constexpr int POOL = 16;
    static constexpr int TEX_PX = 11;
    static constexpr int FX_CAP = 24;
    static constexpr double MUZZLE_GAP = 0.12;
    static constexpr double IMPACT_GAP = 0.07;
    static const Color OUTLINE;   // "141b1b"
    static const Color HEAL_COL;  // "8be37f"
    static const std::array<HeroStyle, 8> STYLES;

    enum class Kind { GLOW, RING, TRAIL, AURA, SHIELD };
    struct Effect {
        Kind k = Kind::GLOW;
        Vec2 p;
        double t = 0.0;
        double ttl = 0.0;
        std::string h;
        const EffectBody* n = nullptr;  // followed while `life` holds
        std::weak_ptr<const void> life;
        double r = 0.0;
        double w = 2.0;
        std::vector<Vec2> pts;
        double dur = 0.0;
        Color c = Color::WHITE;
    };

    HeroVfx(Fx& fx, Events& events, Settings& settings, Game& game);
    ~HeroVfx() override;

    // --- Styles and shapes (class-wide) --------------------------------------
    // The row of a hero; a hero missing from the table gives the "fox" row.
    static const HeroStyle& style_of(std::string_view hero);
    static bool has_style(std::string_view hero);
    // The unit motif polygon of a shape name, y down; built once per name.
    static const std::vector<Vec2>& poly(std::string_view shape);
    // The 11 x 11 white-and-grey motif texture of a shape name; built once.
    static const TextureRef& tex(std::string_view shape);

    // The row of `h`, or of the current hero for an empty `h`.
    const HeroStyle& style(std::string_view h = "") const;
    Color col(std::string_view key) const override { return col(key, ""); }
    Color col(std::string_view key, std::string_view h) const;
    bool reduced() const;
    bool calm() const;
    const std::string& hero() const { return _hero; }
    const std::string& weapon() const { return _weapon; }

    // One particle burst from the pool. An empty shape means the current
    // hero's motif. Returns null when the scaled count is below 1.
    Particles2D* emit(Vec2 pos, double n, double speed, double life, Vec2 grav, double spread_deg, double sc,
                      const Color& c, Vec2 dir = {0.0, -1.0}, std::string_view shape = "");
    // The visuals of one cast: only the record's "effects" list is read.
    // `as_hero` forces the style. Null body: nothing.
    void cast(const EffectBody* body, const Var& spell, bool ult, std::string_view as_hero = "");

    // How the layer learns about the hero node from `player_spawned`; until
    // it is set, spawned players only bring nothing. `on_spawn` runs for each
    // spawned player afterwards (the movement juice hangs on it).
    void set_body_of(std::function<const EffectBody*(Player*)> body_of) { _body_of = std::move(body_of); }
    std::function<void(Player*)> on_spawn;
    // Takes the hero and starting weapon of a body that spawned, and
    // remembers the body for the layers that follow the player.
    void take_body(const EffectBody& body);
    // The last spawned body while it lives, else null.
    const EffectBody* body() const { return _body_life.expired() ? nullptr : _body; }

    // Drawing helpers, also used by the other layers within their own drawing.
    void motif(DrawList& list, std::string_view shape, Vec2 at, double size, double rot, const Color& c,
               double width = 1.0);
    void pattern(DrawList& list, std::string_view kind, std::string_view h, Vec2 centre, double r, double rot, double a,
                 double w = 2.0);

    // Read by tests and tools.
    const std::vector<Effect>& effects() const { return _fx_list; }
    Particles2D* pool(int i) const { return _pool[static_cast<size_t>(i)]; }
    int next_pool() const { return _next; }
    double clock() const { return _clock; }

    // Opens the ultimate moment for a hero at the caster's world position:
    // by default a moment under the root, its origin on the screen through
    // the current camera.
    std::function<void(std::string_view hero, Vec2 world_pos)> open_moment;

protected:
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    Effect& _add(Kind k, Vec2 p, double ttl, const EffectBody* follow);
    void _muzzle(const std::string& weapon_id, Vec2 pos);
    void _impact(int64_t id, const DamageInfo& info);

    Fx& _fx;
    Settings& _settings;
    Game& _game;
    std::string _hero = "fox";
    std::string _weapon;
    std::vector<Effect> _fx_list;
    std::array<Particles2D*, POOL> _pool{};
    int _next = 0;
    double _last_muzzle = -9.0;
    double _last_impact = -9.0;
    double _clock = 0.0;
    std::function<const EffectBody*(Player*)> _body_of;
    const EffectBody* _body = nullptr;
    std::weak_ptr<const void> _body_life;
    std::vector<Vec2> _scratch;
    std::vector<Vec2> _line;
    std::vector<Color> _scratch_cols;
};

}  // namespace fw
