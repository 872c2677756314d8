// Spectacle: the run's presentation nodes and the accessibility switches.

#include "spectacle/spectacle.hpp"

#include <algorithm>

#include "contracts/events.hpp"
#include "core/settings.hpp"
#include "engine/scene/scene_tree.hpp"
#include "spectacle/spectacle_ambience.hpp"
#include "spectacle/spectacle_bloom_meter.hpp"
#include "spectacle/spectacle_camera_rig.hpp"
#include "spectacle/spectacle_offscreen_arrows.hpp"

namespace fw {

namespace {
// A quarter of the strength; shake_mult and sent_shake_mult both use it.
constexpr double REDUCED_SHAKE = 0.25;
}

Spectacle::Spectacle(SpectacleServices services) : Node("Spectacle"), _s(std::move(services)) {
    set_process_mode(ProcessMode::ALWAYS);
    _s.events.run_started.connect(this, [this](const std::string&, const std::string&, int64_t) { _request_start(); });
    _s.events.navigate.connect(this, [this](const std::string& screen, const Var&) {
        // Going to another screen takes the set down even if run_ended was not sent.
        if (screen == "run")
            _request_start();
        else
            stop();
    });
    _s.events.run_ended.connect(this, [this](const Var&) { stop(); });
}

Spectacle::~Spectacle() = default;

bool Spectacle::reduced_motion() const {
    // Either switch is enough, so reduced flashing alone also calms the motion.
    return _s.settings.get_value("reduced_motion", false).as_bool(false) ||
           _s.settings.get_value("reduced_flashing", false).as_bool(false);
}

double Spectacle::shake_mult() const {
    // A negative setting counts as 0. A setting of 0.8 gives 0.8, or 0.2 under reduced motion.
    const double m = std::max(0.0, _s.settings.get_value("screenshake", 1.0).as_real(1.0));
    return reduced_motion() ? REDUCED_SHAKE * m : m;
}

double Spectacle::sent_shake_mult() const {
    const bool motion = _s.settings.get_value("reduced_motion", false).as_bool(false);
    const bool flashing = _s.settings.get_value("reduced_flashing", false).as_bool(false);
    // With reduced motion on, Fx has already cut the shake to a quarter; cutting it here too would
    // leave a sixteenth.
    return flashing && !motion ? REDUCED_SHAKE : 1.0;
}

Vec2 Spectacle::viewport() const {
    if (_s.viewport) {
        const Vec2 v = _s.viewport();
        // A size with a zero or negative side is refused, because the ambience lays out its
        // emitters from it.
        if (v.x > 0.0 && v.y > 0.0) return v;
    }
    return {640.0, 360.0};
}

void Spectacle::_request_start() {
    if (_active || _pending) return;
    _pending = true;
    // After every other handler of this frame, so the nodes see the fresh
    // run (bloom 0, stage 1); a stop before then cancels it.
    if (!call_deferred([this] {
            // A queued call is not withdrawn, so stop() or a direct start() clears the flag and
            // this call then does nothing.
            if (!_pending) return;
            _pending = false;
            start();
        })) {
        // The call could not be queued, so the set is built now. A flag left set would block every
        // later request.
        _pending = false;
        start();
    }
}

void Spectacle::start() {
    _pending = false;
    if (_active) return;
    _active = true;
    // The tree owns the four nodes and the members only watch them through weak references.
    _bloom = add_child(std::make_unique<SpectacleBloomMeter>(*this));
    _ambience = add_child(std::make_unique<SpectacleAmbience>(*this));
    _rig = add_child(std::make_unique<SpectacleCameraRig>(*this));
    _arrows = add_child(std::make_unique<SpectacleOffscreenArrows>(*this));
}

// Without a set the drops find null, and only the flags change.
void Spectacle::stop() {
    _pending = false;
    _active = false;
    // Removed at once, not at the end of the frame: the results screen and
    // the menus must never see a run's tint, zoom or banner.
    auto drop = [this](Node* n) {
        // A node that is gone or sits under another parent is skipped, as only a child can be
        // removed here.
        if (n && n->get_parent() == this) remove_child(n);
    };
    drop(_bloom.get());
    drop(_ambience.get());
    drop(_rig.get());
    drop(_arrows.get());
    // Cleared so the accessors answer null and world_tint returns to white.
    _bloom = {};
    _ambience = {};
    _rig = {};
    _arrows = {};
}

SpectacleBloomMeter* Spectacle::bloom_meter() const {
    return _bloom.get();
}
SpectacleAmbience* Spectacle::ambience() const {
    return _ambience.get();
}
SpectacleCameraRig* Spectacle::camera_rig() const {
    return _rig.get();
}
SpectacleOffscreenArrows* Spectacle::arrows() const {
    return _arrows.get();
}

Color Spectacle::world_tint() const {
    const SpectacleAmbience* a = _ambience.get();
    return a ? a->tint() : Color::WHITE;
}

}  // namespace fw
