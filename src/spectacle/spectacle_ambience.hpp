#pragma once
// Each run's sky and air. A tint of the whole world canvas
// moves from the biome's day colour through dusk to night over the run,
// darkens toward magenta while a boss is out and warms into a dawn after a
// boss or miniboss falls; a warm light follows the hero as night comes;
// screen-wide particles by biome thicken stage by stage; in rain, lightning
// flashes with thunder. While it lives it hides Fx's own night tint.

#include <array>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/render/color.hpp"
#include "engine/scene/node.hpp"

namespace fw {

class CanvasLayer;
class SpectacleFlash;
class NightTint;
class Particles2D;
class PointLight2D;
class Spectacle;
class SpectacleSoundPlayer;

class SpectacleAmbience : public Node {
public:
    static constexpr int LAYER = 2;
    static constexpr int STAGES = 5;
    static constexpr double STAGE_SECONDS = 180.0;
    static constexpr double FIRST_BOLT = 12.0;
    static const std::array<const char*, 5> BIOMES;
    static const Color BOSS_COL, DAWN_COL, LIGHT_COL;

    explicit SpectacleAmbience(Spectacle& host);
    ~SpectacleAmbience() override;

    // The biome key (first of the five with which `map` begins, else
    // "meadow") and the ambient kind (the catalogue's, else the default).
    static std::string biome_of(std::string_view map);
    const std::string& biome() const { return _biome; }
    const std::string& kind() const { return _kind; }
    // The run's progress from stage and stage time, 0 to 1.
    static double progress(int64_t stage, double stage_time);
    // The biome's sky at progress p (before boss, dawn and breathing).
    static Color sky(std::string_view biome, double p);

    Color tint() const { return _tint; }
    double boss_blend() const { return _boss; }
    double boss_target() const { return _boss_target; }
    double dawn() const { return _dawn; }
    double bolt_countdown() const { return _bolt; }
    void set_bolt_countdown(double s) { _bolt = s; }
    int built_stage() const { return _built; }
    PointLight2D* light() const { return _light; }
    bool light_on() const;
    double flash_alpha() const { return _flash_alpha; }
    // The emitters of the built stage, newest first (as drawn, under the flash).
    std::vector<Particles2D*> emitters() const;
    SpectacleSoundPlayer* rain_loop() const { return _rain.get(); }

    void rebuild();
    // One frame; the node's process calls it.
    void step(double dt);

protected:
    void _process(double dt) override;

private:
    struct Emitter;
    void _add(const Emitter& e, double count);
    void _bolt_strike();
    void _step_flash(double dt);

    Spectacle& _host;
    std::string _biome = "meadow";
    std::string _kind = "fireflies";
    Color _tint = Color::WHITE;
    double _boss = 0.0, _boss_target = 0.0, _dawn = 0.0;
    double _bolt = FIRST_BOLT;
    int _built = 0;
    double _clock = 0.0;
    double _flash_alpha = 0.0;
    double _flash_t = -1.0;  // seconds into the lightning's keyframes; < 0 none
    PointLight2D* _light = nullptr;
    CanvasLayer* _layer = nullptr;
    SpectacleFlash* _flash = nullptr;
    std::vector<WeakRef<Particles2D>> _emitters;
    WeakRef<SpectacleSoundPlayer> _rain;
    WeakRef<NightTint> _night;
};

}  // namespace fw
