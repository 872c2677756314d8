#pragma once
// Spectacle: stages each run with four presentation nodes (the bloom meter,
// the ambience, the camera rig and the off-screen arrows) and answers the
// accessibility questions every one of them asks.
//
// The service sits under the root, made by the App after Fx, and keeps
// running while the game is paused; its four nodes pause with the game.
// They are the service's children, not the run scene's, so they draw into
// the world canvas and their own screen layers and outlive the router's
// screen changes. A run is announced twice (`run_started`, then the request
// for "run"); both starts are deferred to the end of the frame and the
// second finds the set built, so one set exists per run. A stop in the same
// frame (a menu request after a run request) cancels a start still pending.

#include <functional>
#include <memory>

#include "engine/core/object.hpp"
#include "engine/render/color.hpp"
#include "engine/scene/node.hpp"
#include "spectacle/spectacle_tex.hpp"
#include "ui/ui_text.hpp"

namespace fw {

class Data;
class Events;
class Fx;
class Game;
class Perf;
class Settings;
class Translations;
class SpectacleBloomMeter;
class SpectacleAmbience;
class SpectacleCameraRig;
class SpectacleOffscreenArrows;

struct SpectacleServices {
    SpectacleServices(Events& e, Settings& s, Game& g) : events(e), settings(s), game(g) {}
    Events& events;
    Settings& settings;
    Game& game;
    // Each may be absent in a test: its part then does without (no slow
    // motion and no shared generator without Fx, the high tier without Perf).
    Fx* fx = nullptr;
    const Perf* perf = nullptr;
    const Data* data = nullptr;
    const Translations* translations = nullptr;
    SpectacleSounds sounds;
    // The logical screen size; 640 x 360 without one.
    std::function<Vec2()> viewport;
    // The left safe-area inset and the rest, for the bloom box.
    std::function<SafeMargins()> safe_margins;
    // The router's current screen (the rig's own camera goes there).
    std::function<Node*()> current_screen;
};

class Spectacle : public Node {
public:
    explicit Spectacle(SpectacleServices services);
    ~Spectacle() override;

    // Read on every use, so a settings change counts from the next frame.
    bool reduced_motion() const;
    bool reduced_flash() const { return reduced_motion(); }
    // The "screenshake" setting, a quarter of it under reduced motion (as
    // Fx scales its own shakes).
    double shake_mult() const;
    // What the spectacle multiplies the shakes it sends on `screen_shake`
    // by: Fx already scales every request by the setting and reduced motion,
    // so only the spectacle's own extra switch (reduced flashing alone) is
    // left to apply.
    double sent_shake_mult() const;

    void start();
    void stop();
    bool active() const { return _active; }
    bool start_pending() const { return _pending; }

    // Borrows of the current set's nodes; null without a set.
    SpectacleBloomMeter* bloom_meter() const;
    SpectacleAmbience* ambience() const;
    SpectacleCameraRig* camera_rig() const;
    SpectacleOffscreenArrows* arrows() const;

    // The ambience's tint of the world canvas; white without an ambience.
    Color world_tint() const;

    const SpectacleServices& services() const { return _s; }
    Vec2 viewport() const;

private:
    void _request_start();

    SpectacleServices _s;
    bool _active = false;
    bool _pending = false;
    WeakRef<SpectacleBloomMeter> _bloom;
    WeakRef<SpectacleAmbience> _ambience;
    WeakRef<SpectacleCameraRig> _rig;
    WeakRef<SpectacleOffscreenArrows> _arrows;
};

}  // namespace fw
