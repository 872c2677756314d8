/*
 * Counts _time_left down in whichever process callback is switched on and emits timeout when it
 * runs out. Starting, stopping and changing the callback go through _update_processing, which
 * keeps the enabled callback in line with _stopped and _callback. Both callbacks pass their step
 * to _advance, which does the counting.
 */
#include "engine/scene/timer.hpp"

#include "engine/core/time_step.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {

void Timer::set_wait_time(double seconds) {
    if (seconds <= 0.0) {
        log_warning(format("Timer: '%s' wait time must be positive, got %g", name().c_str(), seconds));
        return;
    }
    _wait_time = seconds;
}

void Timer::set_process_callback(ProcessCallback cb) {
    _callback = cb;
    _update_processing();
}

bool Timer::start(double seconds) {
    if (seconds > 0.0) _wait_time = seconds;
    if (_wait_time <= 0.0) {
        log_warning(format("Timer: '%s' cannot start without a positive wait time", name().c_str()));
        return false;
    }
    _time_left = _wait_time;
    _stopped = false;
    _update_processing();
    return true;
}

void Timer::stop() {
    _stopped = true;
    _time_left = 0.0;
    _update_processing();
}

void Timer::_ready() {
    if (_autostart && _stopped) start();
}

// Only a running timer takes part in processing.
void Timer::_update_processing() {
    set_process(!_stopped && _callback == ProcessCallback::IDLE);
    set_physics_process(!_stopped && _callback == ProcessCallback::PHYSICS);
}

void Timer::_process(double dt) {
    SceneTree* tree = get_tree();
    _advance(_ignore_time_scale && tree ? tree->process_delta_real() : dt);
}

void Timer::_physics_process(double dt) {
    SceneTree* tree = get_tree();
    _advance(_ignore_time_scale && tree ? tree->physics_delta_real() : dt);
}

void Timer::_advance(double step) {
    if (_stopped || _paused) return;
    _time_left -= step;
    if (!time_up(_time_left)) return;
    if (_one_shot) {
        stop();
    } else {
        // Keep the phase so a repeating timer does not drift with frame times.
        _time_left += _wait_time;
        // With a wait of 0.1, -0.03 left gives a next round of 0.07. After a long step, -0.23
        // would still be -0.13, so a full 0.1 starts and the skipped rounds share one timeout.
        if (time_up(_time_left)) _time_left = _wait_time;
    }
    // Emitted last, so a handler's start() or stop() is not overwritten here.
    timeout.emit();
}

}  // namespace fw
