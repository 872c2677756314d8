#pragma once
// CombatVfx: the world-space combat accents that do not depend on the hero's
// style: blast rings (booms), the gold star behind critical numbers, kill
// shockwaves of elites and bosses, the light column of an opened container,
// environment shockwaves, status marks over afflicted enemies and streaks
// behind pickups flying to the player.
//
// Marks and streaks are drawn straight from the run world's tables every
// frame. Effects age in game time; the layer keeps running while paused.

#include <string>
#include <vector>

#include "contracts/effect_layers.hpp"
#include "engine/render/color.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Data;
class Events;
class Fx;
class Game;
class HeroVfx;
class Settings;

class CombatVfx : public CanvasItem, public CritStarSink {
public:
    static constexpr int STATUS_CAP = 90;
    static constexpr int TRAIL_CAP = 120;
    static constexpr int FX_CAP = 32;
    static constexpr int BOOM_CAP = 6;
    static constexpr double VIEW_MARGIN = 24.0;

    enum class Kind { BOOM, STAR, WAVE, BEAM };
    struct Effect {
        Kind k = Kind::BOOM;
        Vec2 p;
        double t = 0.0;
        double ttl = 0.0;
        double r = 0.0;
        Color c = Color::WHITE;
        int rays = 0;
        double w = 0.0;
    };

    static Color status_color(std::string_view status);
    static Color pick_color(std::string_view kind);
    static Color env_color(std::string_view effect);

    // `hero` is the hero-effect layer whose pool draws the bursts (may be null).
    CombatVfx(Fx& fx, Events& events, Settings& settings, Game& game, const Data* data, HeroVfx* hero);
    ~CombatVfx() override;

    // An explosion ring with a star burst; nothing while 6 booms are live.
    void boom(Vec2 pos, double r, const Color& c = Color::from_hex("ffad5d"));
    void crit_star(Vec2 pos) override;

    // The reactions, also reachable without the bus.
    void on_enemy_killed(const std::string& def_id, Vec2 pos);
    void on_level_up();
    void on_container_opened(const std::string& def_id);
    void on_sfx(const std::string& name, Vec2 pos);

    const std::vector<Effect>& effects() const { return _list; }
    double clock() const { return _clock; }
    // Enemies and pickups the last drawing marked.
    int marked() const { return _marked; }
    int streaked() const { return _streaked; }

protected:
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    Effect& _add(Kind k, Vec2 p, double ttl);
    void _stars(Vec2 pos, const Color& c, int n, double speed, double life);
    Vec2 _player_pos() const;
    void _draw_marks(DrawList& list, bool still);
    void _draw_streaks(DrawList& list);

    Fx& _fx;
    Settings& _settings;
    Game& _game;
    const Data* _data;
    HeroVfx* _hero;
    std::vector<Effect> _list;
    double _clock = 0.0;
    int _marked = 0;
    int _streaked = 0;
    std::vector<Vec2> _scratch;
};

}  // namespace fw
