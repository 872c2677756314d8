#pragma once
// MainLoop: turns real frame times into fixed simulation ticks and frames.
//
// Each iteration, the real frame time is multiplied by the tree's time scale
// and added to an accumulator; every whole tick due runs first (at most
// MAX_TICKS_PER_FRAME, the rest is dropped so a long stall cannot snowball),
// then the frame's own work with the scaled frame time, then drawing. Ticks
// always deliver TICK_DT of game time: the time scale changes how many ticks
// run per real second, never their length. Timers and tweens that ignore the
// time scale get the real duration of the step.

#include <chrono>
#include <cstdint>
#include <functional>

#include "engine/scene/scene_tree.hpp"

namespace fw {

// Where frame times come from.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    // Waits as the clock requires and returns the real seconds of the new frame.
    virtual double next_frame() = 0;
    // 0 = uncapped. Clocks that do not wait ignore it.
    virtual void set_max_fps(int /*fps*/) {}
};

// Every frame lasts exactly `seconds` and nothing waits: headless lockstep.
class FixedFrameClock : public FrameClock {
public:
    explicit FixedFrameClock(double seconds = 1.0 / 60.0) : _seconds(seconds) {}
    double next_frame() override { return _seconds; }

private:
    double _seconds;
};

// Wall-clock frames, optionally capped by sleeping until the next frame is due.
class RealFrameClock : public FrameClock {
public:
    RealFrameClock();
    double next_frame() override;
    void set_max_fps(int fps) override { _max_fps = fps > 0 ? fps : 0; }
    int max_fps() const { return _max_fps; }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point _last;
    int _max_fps = 0;
};

class MainLoop {
public:
    static constexpr int TICKS_PER_SECOND = 60;
    static constexpr double TICK_DT = 1.0 / TICKS_PER_SECOND;
    static constexpr int MAX_TICKS_PER_FRAME = 8;
    // Below this scale, real-time steps are computed as if at this scale.
    static constexpr double MIN_SCALE_FOR_REAL_TIME = 0.01;

    explicit MainLoop(SceneTree& tree) : _tree(tree) {}

    // One frame of `real_frame_seconds` of wall time.
    void iteration(double real_frame_seconds);
    // The real seconds of every frame run so far: the wall clock of a
    // windowed run, and the lockstep clock of a headless one, whose frames
    // take no real time of their own.
    double frame_seconds_total() const { return _frame_seconds_total; }
    // Iterates until the tree asks to quit or `max_frames` frames ran (0 = no
    // limit); returns the tree's exit code.
    int run(FrameClock& clock, uint64_t max_frames = 0);

    // The frame cap handed to the clock in `run`; 0 = uncapped.
    void set_max_fps(int fps) { _max_fps = fps > 0 ? fps : 0; }
    int max_fps() const { return _max_fps; }

    // Called at the start of each iteration, before any tick (input polling).
    void set_before_frame(std::function<void()> fn) { _before_frame = std::move(fn); }
    // Called after the frame's work, before `frame_drawn` is announced.
    void set_draw(std::function<void()> fn) { _draw = std::move(fn); }

    // Fraction of a tick accumulated but not yet run, in [0, 1): for drawing
    // between two simulation states.
    double tick_fraction() const;
    // Ticks run by the last iteration.
    int ticks_last_frame() const { return _ticks_last_frame; }

    SceneTree& tree() { return _tree; }

private:
    SceneTree& _tree;
    double _accumulator = 0.0;
    double _frame_seconds_total = 0.0;
    int _ticks_last_frame = 0;
    int _max_fps = 0;
    std::function<void()> _before_frame;
    std::function<void()> _draw;
};

}  // namespace fw
