#include "engine/core/main_loop.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

namespace fw {

namespace {
// Frame times are sums of doubles; without slack, 1/120 + 1/120 could fall a
// hair short of one tick.
constexpr double TICK_SLACK = 1e-9;
}  // namespace

RealFrameClock::RealFrameClock() : _last(Clock::now()) {}

double RealFrameClock::next_frame() {
    if (_max_fps > 0) {
        auto due = _last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / _max_fps));
        if (Clock::now() < due) std::this_thread::sleep_until(due);
    }
    auto now = Clock::now();
    double seconds = std::chrono::duration<double>(now - _last).count();
    _last = now;
    return seconds;
}

void MainLoop::iteration(double real_frame_seconds) {
    double real = std::max(real_frame_seconds, 0.0);
    _frame_seconds_total += real;
    if (_before_frame) _before_frame();

    double scale = _tree.time_scale();
    double scaled = real * scale;
    double tick_real = TICK_DT / std::max(scale, MIN_SCALE_FOR_REAL_TIME);

    _accumulator += scaled;
    int ticks = 0;
    while (_accumulator + TICK_SLACK >= TICK_DT && ticks < MAX_TICKS_PER_FRAME) {
        _tree.tick(TICK_DT, tick_real);
        _accumulator -= TICK_DT;
        ++ticks;
    }
    // Catching up beyond the cap would make the next frame late too: drop it,
    // keeping only the part of a tick already under way.
    if (_accumulator + TICK_SLACK >= TICK_DT) _accumulator = std::fmod(_accumulator, TICK_DT);
    _accumulator = std::max(_accumulator, 0.0);
    _ticks_last_frame = ticks;

    _tree.frame(scaled, real);
    if (_draw) _draw();
    _tree.notify_frame_drawn();
}

double MainLoop::tick_fraction() const {
    return std::clamp(_accumulator / TICK_DT, 0.0, 1.0 - 1e-12);
}

int MainLoop::run(FrameClock& clock, uint64_t max_frames) {
    int applied_fps = -1;
    uint64_t frames = 0;
    while (!_tree.quit_requested() && (max_frames == 0 || frames < max_frames)) {
        if (applied_fps != _max_fps) {
            clock.set_max_fps(_max_fps);
            applied_fps = _max_fps;
        }
        iteration(clock.next_frame());
        ++frames;
    }
    return _tree.exit_code();
}

}  // namespace fw
