#pragma once
// Timer: a node that counts down and emits `timeout`, once or repeatedly.
//
// It counts in the frame (IDLE) or in the fixed tick (PHYSICS), in game time
// or, with `set_ignore_time_scale`, in real time. Like any node it stops
// while the tree is paused unless its process mode says otherwise.

#include <string>

#include "engine/scene/node.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class Timer : public Node {
public:
    enum class ProcessCallback { IDLE, PHYSICS };

    explicit Timer(std::string name = "Timer") : Node(std::move(name)) {}

    void set_wait_time(double seconds);
    double wait_time() const { return _wait_time; }
    void set_one_shot(bool on) { _one_shot = on; }
    bool one_shot() const { return _one_shot; }
    // Starts on its own when it becomes ready.
    void set_autostart(bool on) { _autostart = on; }
    bool autostart() const { return _autostart; }
    void set_process_callback(ProcessCallback cb);
    ProcessCallback process_callback() const { return _callback; }
    void set_ignore_time_scale(bool on) { _ignore_time_scale = on; }
    bool ignore_time_scale() const { return _ignore_time_scale; }

    // Starts (or restarts) the countdown; `seconds` > 0 replaces the wait time.
    // Refuses, with a warning, when the wait time is not positive.
    bool start(double seconds = -1.0);
    void stop();
    bool is_stopped() const { return _stopped; }
    // Seconds until the next timeout; 0 while stopped.
    double time_left() const { return _stopped ? 0.0 : _time_left; }
    // Holds the countdown without losing the time left.
    void set_paused(bool paused) { _paused = paused; }
    bool is_paused() const { return _paused; }

    Signal<> timeout;

protected:
    void _ready() override;
    void _process(double dt) override;
    void _physics_process(double dt) override;

private:
    void _advance(double step);
    void _update_processing();

    double _wait_time = 1.0;
    double _time_left = 0.0;
    bool _one_shot = false;
    bool _autostart = false;
    bool _ignore_time_scale = false;
    bool _stopped = true;
    bool _paused = false;
    ProcessCallback _callback = ProcessCallback::IDLE;
};

}  // namespace fw
