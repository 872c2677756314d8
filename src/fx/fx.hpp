#pragma once
// Fx: the feedback hub. World-space feedback of the game: floating damage
// numbers and short texts, pooled particle bursts, the screen shake,
// hit-stop and slow motion, a night tint and the weather. It is the parent of
// the in-run effect layers (the hit feel first) and keeps running while the
// game is paused.
//
// Fx is the only writer of the global time scale, through the effects factor
// of the tree (SceneTree::set_time_scale_effects), so a tool's base speed
// survives the end of a hit-stop. Everything else asks Fx for a freeze or a
// slow-down.
//
// Fx is also the one owner of the screen shake: every shake request (its own,
// the hit feel's, the `screen_shake` event) is scaled once, at request time,
// by the "screenshake" setting and reduced motion, and Fx alone writes the
// current camera's offset. The run scene keeps no shake of its own; it reads
// `shake_offset()` if it needs the value.
//
// Timers of numbers, shake, hit-stop and slow motion count real seconds: the
// frame's game-time step divided by max(time scale, 0.01).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contracts/effect_layers.hpp"
#include "engine/render/color.hpp"
#include "engine/render/texture.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/node.hpp"
#include "fx/fx_text.hpp"

namespace fw {

class Canvas;
class CombatVfx;
class Data;
class Events;
class Game;
class HeroVfx;
class HitFeel;
class KillSpriteSource;
class PixelVfx;
class TextureCache;
class UiVfx;
class Particles2D;
class Perf;
class Settings;

// The colour multiplier over the world view. Other layers (the run ambience)
// hide it while they light the world themselves.
class NightTint : public Node {
public:
    NightTint() : Node("NightTint") {}
    Color color = Color::WHITE;
    double target = 0.0;  // 0 day, 1 full night
    bool shown = true;
};

class Fx : public Node {
public:
    static constexpr int NUM_CAP = 150;
    static constexpr int PART_CAP = 40;
    static constexpr double COMBO_T = 0.45;
    static constexpr int DRAW_ORDER = 100;
    static constexpr double HITSTOP_SCALE = 0.02;
    static constexpr double MIN_SCALE_DIVISOR = 0.01;
    static constexpr int CROWD_THROTTLE = 90;
    static constexpr int WEATHER_AMOUNT = 60;
    static const std::array<Color, 4> SPARK_COLORS;

    // Colours shared with the interface look.
    static const Color ACCENT;        // "ffd86b"
    static const Color OUTLINE;       // "141b1b"
    static const Color SUCCESS;       // "8be37f"
    static const Color WARN;          // big hits
    static const Color DANGER_SHADE;  // outline of crits
    static const Color CRIT_FLICKER;  // "ff6b5d"

    // `perf` (the quality tier) may be null: the high tier's limits apply.
    // `data` is the catalogue the hit feel reads enemy kinds from.
    Fx(Events& events, Settings& settings, Game& game, const Perf* perf = nullptr, const Data* data = nullptr);
    ~Fx() override;

    // The shared cosmetic generator; never seeded by the game, never read by
    // game logic.
    Rng rng;

    // --- Operations ------------------------------------------------------------
    void damage_number(Vec2 pos, double amount, bool crit = false);
    void pop_text(Vec2 pos, const std::string& text, const Color& color = Color::WHITE);
    void announce(const std::string& text, const Color& color = Color::WHITE);
    void hit(Vec2 pos, std::string_view kind = "hit");
    void death_burst(Vec2 pos, const Color& color = Color::WHITE, double mult = 1.0);
    void shake(double amount, double duration = 0.15);
    void hitstop(double duration = 0.05);
    void slowmo(double scale, double duration);
    // The night eases toward `t`; `at_once` shows it at once (pictures).
    void set_night(double t, bool at_once = false);
    void set_weather(std::string_view kind);
    // A celebration of int(power) bursts around the player.
    void celebrate(const Color& color, double power);

    // One burst from the ring; returns the emitter used.
    Particles2D* _burst(Vec2 pos, const Color& color, int n, double speed, double life, double size);
    // The next ring emitter (the ring index advances), for layers that make
    // their own sprays from the hub's ring.
    Particles2D* next_emitter();
    Particles2D* emitter(int i) const;
    int next_part() const { return _next_part; }

    // --- State read by others ----------------------------------------------------
    HitFeel* hit_feel() const { return _hit_feel; }
    HeroVfx* hero_vfx() const { return _hero_vfx; }
    CombatVfx* combat_vfx() const { return _combat_vfx; }
    PixelVfx* pixel_vfx() const { return _pixel_vfx; }
    // The menu celebrations, on their own screen layer under the hub; made
    // by the App, which has the profile and the interface they need. Null
    // until then.
    UiVfx* ui_vfx() const;
    UiVfx* set_ui_vfx(std::unique_ptr<UiVfx> vfx);
    // Services made after the hub: the packaged textures (effect sheets) and
    // the enemy kinds' sprites for kill pops and explosions.
    void set_textures(TextureCache* textures);
    void set_kill_sprites(KillSpriteSource* sprites, const Object* owner);
    // Whether rain is falling now: the last weather asked for was "rain"
    // while the tier allowed weather, and nothing stopped it since.
    bool is_raining() const { return _weather_kind == "rain"; }
    const std::string& weather_kind() const { return _weather_kind; }
    Particles2D* weather() const { return _weather; }
    NightTint* night() const { return _night; }
    // The tint the world should be drawn with now (white while hidden).
    Color night_color() const;
    // Writes the tint into the canvas's world multiplier.
    void apply_night(Canvas& canvas) const;

    double shake_amplitude() const { return _shake_amp; }
    double shake_time_left() const { return _shake_left; }
    double shake_duration() const { return _shake_dur; }
    // amplitude x time left / duration.
    double shake_strength() const;
    Vec2 shake_offset() const { return _shake_offset; }

    double hitstop_left() const { return _stop_left; }
    double slowmo_left() const { return _slow_left; }
    double slowmo_scale() const { return _slow_scale; }

    const std::vector<FxTextSlot>& texts() const { return _text->slots(); }
    FxTextLayer* text_layer() const { return _text; }
    int active_texts() const { return _active; }
    double average_damage() const { return _avg; }
    int next_num() const { return _next_num; }

    // The later effect layers, borrowed while `owner` lives.
    void set_hero_style(HeroStyleSource* source, const Object* owner);
    void set_crit_stars(CritStarSink* sink, const Object* owner);
    // Null when the hero effects do not exist.
    HeroStyleSource* hero_style() const;
    // The hero's secondary colour, white without hero effects.
    Color hero_col(std::string_view key) const;

    // The 8 x 8 radial gradient every burst and the weather draw.
    const TextureRef& gradient_texture() const { return _dot; }

    // Setting reads at the moment of use.
    bool reduced_motion() const;
    double particle_factor() const;

protected:
    void _process(double dt) override;

private:
    template <class T>
    struct Borrow {
        T* ptr = nullptr;
        std::weak_ptr<const void> life;
        T* get() const { return life.expired() ? nullptr : ptr; }
    };

    int _number_cap() const;
    // The label that hits on target `tid` add up in, or -1.
    int _merging_slot(int64_t tid) const;
    Vec2 _player_pos(bool* present = nullptr) const;
    int _spawn_text(Vec2 pos, const std::string& text, const Color& color, double scale, double life);
    void _crit_style(int slot, Vec2 pos);
    double _crowd_factor() const;
    void _step_time(double rd);
    void _step_texts(double rd);
    void _step_shake(double rd);
    void _step_weather();
    Color _night_target_color() const;
    void _step_night(double dt);
    void _connect();
    void _on_run_ended();

    Events& _events;
    Settings& _settings;
    Game& _game;
    const Perf* _perf;

    TextureRef _dot;
    FxTextLayer* _text = nullptr;
    std::vector<Particles2D*> _parts;
    Particles2D* _weather = nullptr;
    NightTint* _night = nullptr;
    HitFeel* _hit_feel = nullptr;
    HeroVfx* _hero_vfx = nullptr;
    CombatVfx* _combat_vfx = nullptr;
    PixelVfx* _pixel_vfx = nullptr;
    WeakRef<UiVfx> _ui_vfx;
    Borrow<HeroStyleSource> _hero_style;
    Borrow<CritStarSink> _crit_stars;

    int _next_num = 0;
    int _next_part = 0;
    int64_t _hit_id = -1;
    std::string _hit_el;
    double _avg = 10.0;
    int _active = 0;

    double _shake_amp = 0.0;
    double _shake_left = 0.0;
    double _shake_dur = 0.01;
    Vec2 _shake_offset;
    bool _shake_applied = false;

    enum class TimeMode { NONE, STOP, SLOW };
    static constexpr double TIME_EPSILON = 1e-9;
    TimeMode _time_mode = TimeMode::NONE;  // what the scale in force was set for
    double _stop_left = 0.0;
    double _slow_left = 0.0;
    double _slow_scale = 1.0;

    std::string _weather_kind = "none";
};

}  // namespace fw
