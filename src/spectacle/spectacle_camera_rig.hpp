#pragma once
// The run camera's helper: a look-ahead in the hero's direction of travel and a
// zoom-out while a boss or miniboss is out, without owning the run's camera.
// It updates after the run scene (priority 100), which sets the camera's
// offset to Fx's shake each frame, and adds the look-ahead to that offset.
// Only when no camera is current does it make one of its own. When it goes
// it leaves the camera it used at zoom 1.

#include "engine/core/object.hpp"
#include "engine/core/vec2.hpp"
#include "engine/scene/node.hpp"

namespace fw {

class Camera2D;
class Spectacle;

class SpectacleCameraRig : public Node {
public:
    static constexpr int PRIORITY = 100;
    static constexpr double LOOK_LIMIT = 48.0;
    static constexpr double LOOK_LIMIT_REDUCED = 20.0;
    static constexpr double BOSS_ZOOM = 0.8;
    static constexpr double MINIBOSS_ZOOM = 0.9;
    static constexpr double ZOOM_OUT_RATE = 0.15;
    static constexpr double ZOOM_IN_RATE = 0.3;

    explicit SpectacleCameraRig(Spectacle& host);
    ~SpectacleCameraRig() override;

    Vec2 look_ahead() const { return _look; }
    double zoom() const { return _zoom; }
    double zoom_target() const { return _target; }
    Camera2D* camera() const { return _cam.get(); }
    Camera2D* own_camera() const { return _own.get(); }
    // The zoom a boss_spawned of that definition asks for.
    double zoom_for(std::string_view def_id) const;

    void step(double dt);

protected:
    void _process(double dt) override;

private:
    Spectacle& _host;
    Vec2 _look;
    double _zoom = 1.0;
    double _target = 1.0;
    WeakRef<Camera2D> _cam;
    WeakRef<Camera2D> _own;
};

}  // namespace fw
