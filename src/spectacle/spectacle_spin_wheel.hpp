#pragma once
// The animated daily prize wheel, the root of the wheel scene
// "scenes/spectacle/spin_wheel" that the spin wheel screen embeds with
// {"embedded": true}. It decides nothing: `spin` of Meta picks, pays and
// counts the prize first; the wheel then stages it — a pull-back, at least
// seven turns, an ease-out staged as a near miss beside the jackpot, a
// settling wobble, ticking pegs and a celebration — and offers a second spin
// paid by a rewarded advert ("spin_again").
//
// The face is drawn every frame into a 288 x 288 render target of its own,
// which the renderer blurs by the turning speed (strength 0 to 0.9, as a
// radius of up to 9 pixels) before the wheel shows it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/var.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/screen_args.hpp"
#include "engine/task/task.hpp"
#include "engine/ui/control.hpp"
#include "spectacle/spectacle_tex.hpp"

namespace fw {

class Ads;
class Button;
class ColorRect;
class Events;
class Fx;
class InputRouter;
class JackpotRays;
class TurnedFace;
class Label;
class Meta;
class Perf;
class ResourceLoader;
class Spectacle;
class Translations;
class UiKit;

struct SpinWheelServices {
    SpinWheelServices(Events& e, Meta& m) : events(e), meta(m) {}
    Events& events;
    Meta& meta;
    // Each may be absent (a test, a tool): no adverts, plain texts, no slow
    // motion, the high particle tier, full motion, no sounds.
    Ads* ads = nullptr;
    const UiKit* kit = nullptr;
    const Translations* translations = nullptr;
    Fx* fx = nullptr;
    const Perf* perf = nullptr;
    const Spectacle* spectacle = nullptr;
    const SpectacleSounds* sounds = nullptr;
    InputRouter* input_router = nullptr;
    // Unix seconds, for the countdown to the next free spin; empty: the system clock.
    std::function<int64_t()> clock;
    // Uniform in [0, 1); empty: `rng` of Fx, else a fixed sequence.
    std::function<double()> random;
};

class SpectacleSpinWheel : public Control, public ScreenArgs {
public:
    static constexpr const char* PATH = "scenes/spectacle/spin_wheel";
    static constexpr const char* PLACEMENT = "spin_again";
    static constexpr double R = 130.0;
    static constexpr int FACE = 288;
    static constexpr int BULBS = 24;
    static const std::array<Color, 6> SLOT_COLOURS;

    // How a spin to one slot is staged.
    struct Plan {
        double wind = 0.0;  // after the pull-back
        double final = 0.0;
        double over = 0.0;  // final plus the overshoot
        double duration = 4.8;
        double power = 3.5;
        double wobble = 0.7;
    };

    explicit SpectacleSpinWheel(SpinWheelServices services);
    ~SpectacleSpinWheel() override;

    // The slot under the pointer for a face angle.
    static int slot_under(double angle, int n);
    // The last slot flagged as the jackpot (its own flag or its reward's), -1 for none.
    static int jackpot_slot(const Var& slots);
    // The staging of a spin from `angle` to slot idx; `r` in [0, 1) picks
    // the rest point inside the slot where no near miss fixes it.
    static Plan plan(double angle, int idx, int n, int jackpot, double r);
    // Hours, minutes and seconds to the next midnight UTC.
    static std::array<int64_t, 3> countdown(int64_t unix_seconds);
    // The angle `t` seconds into the turn after the pull-back (steps c to e).
    static double angle_at(const Plan& p, double t);

    // A press of the spin button (false) or the advert button (true).
    Task<void> spin(bool via_ad);
    Task<void> ad_spin();

    double angle() const { return _angle; }
    double velocity() const { return _velocity; }
    double blur() const { return _blur; }
    int mode() const { return _mode; }
    bool spinning() const { return _spinning; }
    double flash_alpha() const;
    double shake() const { return _shake; }
    double rays() const { return _rays; }
    double pop() const { return _pop; }
    bool lit(int bulb) const;
    const TextureRef& face() const { return _face; }
    int slot_count() const { return _n; }
    int jackpot() const { return _jackpot; }

    Button* spin_button = nullptr;
    Button* ad_button = nullptr;
    Label* result = nullptr;
    Label* countdown_label = nullptr;
    ColorRect* flash_rect = nullptr;
    // Bursts of the last celebration (borrows; they free themselves).
    size_t burst_count() const;

    // Asks for "hub"; the cancel action does this.
    void cancel();
    void update_buttons();

protected:
    void _ready() override;
    void _process(double dt) override;
    void _draw(DrawList& list) override;
    void _draw_target(DrawList& list) override;
    Vec2 _get_minimum_size() const override;

private:
    void layout();
    void update_rays();
    void celebrate(const Var& reward, bool jackpot);
    void burst(Vec2 at, Vec2 dir, int amount, bool confetti, TextureRef tex, double life, double explosiveness,
               double spread_deg, Vec2 speed, double gravity, bool additive, const Color& colour);
    void play(std::string_view name, double pitch, double db);
    void tick();
    double random01();
    bool reduced_motion() const;
    bool reduced_flash() const;
    double particles() const;
    std::string tr(const std::string& key, const std::string& fallback) const;
    Vec2 wheel_centre() const;
    double fit() const;

    SpinWheelServices _s;
    Var _slots;
    int _n = 1;
    double _seg = 0.0;
    int _jackpot = -1;
    TextureRef _face;

    double _angle = 0.0, _prev = 0.0, _velocity = 0.0, _peak = 1.0, _blur = 0.0;
    bool _spinning = false;
    int _mode = 0;
    int _under = -1;
    double _tick_cd = 0.0, _flap = 0.0;
    double _rays = 0.0, _rays_angle = 0.0, _rays_t = -1.0;
    JackpotRays* _ray_layer = nullptr;
    TurnedFace* _face_shown = nullptr;
    double _last_turn = 0.0;
    double _shake = 0.0;
    Vec2 _shake_offset;
    double _pop = 1.0, _tilt = 0.0, _open_t = 0.0;
    double _clock = 0.0;
    double _flash = 0.0, _flash_peak = 0.0, _flash_fade = 0.3, _flash_t = 0.0;
    Color _flash_colour = Color::WHITE;
    double _text_t = -1.0;
    // The turn under way: -1 none; else seconds since it began.
    double _turn_t = -1.0;
    double _wind_from = 0.0;
    Plan _plan;
    std::function<void()> _landed;
    bool _launched = false;
    struct Pending {
        double at;
        std::string name;
        double pitch, db;
    };
    std::vector<Pending> _sounds;
    std::vector<WeakRef<Node>> _bursts;
    const TextureRef& bulb_sprite(const Color& colour, bool lit, double scale);
    struct BulbSprite {
        Rgba8 colour;
        bool lit;
        double scale;
        TextureRef texture;
    };
    std::vector<BulbSprite> _bulb_sprites;
    struct BulbStamp {
        TextureRef texture;
        Rect2 at;
    };
    std::vector<BulbStamp> _stamps;
    uint64_t _seq = 0x853c49e6748fea9bull;
};

void register_spin_wheel_scene(ResourceLoader& scenes, std::function<SpinWheelServices()> make);

}  // namespace fw
