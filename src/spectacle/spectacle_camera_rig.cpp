// The camera's look-ahead and boss zoom.

#include "spectacle/spectacle_camera_rig.hpp"

#include <algorithm>
#include <cmath>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "player/player.hpp"
#include "spectacle/spectacle.hpp"
#include "spectacle/spectacle_tiers.hpp"

namespace fw {

// Boss events only set a target zoom; step() does the moving, easing the look-ahead and zoom and
// writing both to the current camera. The camera is looked up each step and held weakly, so it may
// change or vanish between frames. Without a hero or tree, step() leaves everything as it was.
SpectacleCameraRig::SpectacleCameraRig(Spectacle& host) : Node("SpectacleCameraRig"), _host(host) {
    set_process_mode(ProcessMode::PAUSABLE);
    set_process_priority(PRIORITY);
    set_process(true);
    Events& ev = _host.services().events;
    ev.boss_spawned.connect(this, [this](const std::string& def_id, int64_t id) {
        // A failed spawn (no enemy) must not zoom out for good.
        if (id > 0) _target = std::min(_target, zoom_for(def_id));
    });
    ev.boss_defeated.connect(this, [this](const std::string&) { _target = 1.0; });
    ev.miniboss_defeated.connect(this, [this](const std::string&) { _target = 1.0; });
}

// The rig's own camera may hang under the screen rather than the rig, so it must be removed by
// hand.
SpectacleCameraRig::~SpectacleCameraRig() {
    if (Camera2D* cam = _cam.get()) cam->set_zoom({1.0, 1.0});
    if (Camera2D* own = _own.get())
        if (Node* parent = own->get_parent()) parent->remove_child(own);
}

double SpectacleCameraRig::zoom_for(std::string_view def_id) const {
    return spectacle_tier_of(_host.services().data, def_id) == "boss" ? BOSS_ZOOM : MINIBOSS_ZOOM;
}

void SpectacleCameraRig::_process(double dt) {
    step(dt);
}

void SpectacleCameraRig::step(double dt) {
    const SpectacleServices& s = _host.services();
    Player* hero = s.game.player();
    SceneTree* tree = get_tree();
    if (!hero || !tree) return;
    Camera2D* cam = Canvas::find_current_camera(*tree->root());
    if (!cam) {
        // The weak reference empties if the screen takes the camera down with it, and a new one is
        // then made.
        if (!_own) {
            Node* screen = s.current_screen ? s.current_screen() : nullptr;
            Node* parent = screen ? screen : this;
            _own = parent->add_child(std::make_unique<Camera2D>("SpectacleCamera"));
        }
        cam = _own.get();
        cam->make_current();
    }
    _cam = cam;
    const double limit = _host.reduced_motion() ? LOOK_LIMIT_REDUCED : LOOK_LIMIT;
    Vec2 target = hero->velocity * 0.45;
    // A speed of 200 asks for 90 pixels and is cut to 48, keeping its direction.
    if (target.length() > limit) target = target.normalized() * limit;
    _look += (target - _look) * (1.0 - std::exp(-4.5 * dt));
    if (cam == _own.get()) {
        cam->set_position(hero->global_position());
        cam->set_offset(_look);
    } else {
        cam->set_offset(cam->offset() + _look);
    }
    // Max and min stop the zoom exactly on its target. Going from 1 to 0.8 takes about 1.3 s, and
    // returning half that.
    if (_target < _zoom)
        _zoom = std::max(_target, _zoom - ZOOM_OUT_RATE * dt);
    else
        _zoom = std::min(_target, _zoom + ZOOM_IN_RATE * dt);
    cam->set_zoom({_zoom, _zoom});
}

}  // namespace fw
