/*
 * Runs a list of steps, each a group of tweeners that play together. The builder calls fill _steps
 * through _append, and custom_step() then advances the current step, carrying unused time into the
 * next step or loop. Callbacks and signal handlers run in the middle of this and may kill the
 * tween or free its bound node, so validity is tested again after them.
 */
#include "engine/scene/tween.hpp"

#include <algorithm>

#include "engine/log/log.hpp"
#include "engine/scene/node.hpp"

namespace fw {

void Tweener::_reset() {
    _elapsed = 0.0;
    _begun = false;
    _done = false;
}

double Tweener::_advance(double dt) {
    _elapsed += dt;
    if (_elapsed < _delay) return -1.0;
    if (!_begun) {
        _begun = true;
        if (_on_begin) _on_begin();
    }
    double t = _elapsed - _delay;
    // Also catches a zero duration, so the division below is never by zero. The end callback
    // replaces the last update. With delay 0.2, duration 0.5 and 0.9 elapsed, t is 0.7 and 0.2
    // seconds are handed back.
    if (t >= _duration) {
        if (_on_end) _on_end();
        return t - _duration;
    }
    if (_on_update) _on_update(easing::ease(_trans, _ease, t / _duration));
    return -1.0;
}

Tweener& Tween::tween_callback(std::function<void()> fn) {
    auto tw = std::make_unique<Tweener>();
    tw->_on_end = std::move(fn);
    return _append(std::move(tw));
}

Tweener& Tween::tween_interval(double seconds) {
    auto tw = std::make_unique<Tweener>();
    tw->_duration = seconds > 0.0 ? seconds : 0.0;
    return _append(std::move(tw));
}

Tweener& Tween::_append(std::unique_ptr<Tweener> tw) {
    tw->_trans = _default_trans;
    tw->_ease = _default_ease;
    // The first tweener has no step to join, and chain() outranks set_parallel(). Both one-shot
    // flags are spent on this tweener, so under set_parallel() the ones after a chained tweener
    // join its step.
    bool join = !_steps.empty() && !_next_chain && (_parallel_all || _next_parallel);
    _next_parallel = false;
    _next_chain = false;
    if (!join) _steps.emplace_back();
    _steps.back().push_back(std::move(tw));
    // The tweener lives on the heap, so this reference survives later growth of the vectors.
    return *_steps.back().back();
}

Tween& Tween::set_parallel(bool on) {
    _parallel_all = on;
    return *this;
}

Tween& Tween::parallel() {
    _next_parallel = true;
    _next_chain = false;
    return *this;
}

Tween& Tween::chain() {
    _next_chain = true;
    _next_parallel = false;
    return *this;
}

Tween& Tween::set_loops(int loops) {
    _loops = std::max(loops, 0);
    return *this;
}

Tween& Tween::set_trans(Trans trans) {
    _default_trans = trans;
    return *this;
}

Tween& Tween::set_ease(Ease ease) {
    _default_ease = ease;
    return *this;
}

Tween& Tween::set_pause_mode(TweenPauseMode mode) {
    _pause_mode = mode;
    return *this;
}

Tween& Tween::set_process_mode(TweenProcessMode mode) {
    _process_mode = mode;
    return *this;
}

Tween& Tween::set_ignore_time_scale(bool on) {
    _ignore_time_scale = on;
    return *this;
}

Tween& Tween::set_speed_scale(double scale) {
    _speed = std::max(scale, 0.0);
    return *this;
}

Tween& Tween::bind_node(const Node* node) {
    // Tells a tween that was never bound from one whose node has been freed; only the latter
    // becomes invalid. Passing null unbinds.
    _has_bound = node != nullptr;
    _bound = WeakRef<const Node>(node);
    return *this;
}

// Only the flag changes. The tweeners stay in place, so a callback can kill the tween it is
// running in.
void Tween::kill() {
    _valid = false;
}

bool Tween::is_valid() const {
    return _valid && (!_has_bound || _bound.alive());
}

bool Tween::should_process(bool tree_paused) const {
    switch (_pause_mode) {
        case TweenPauseMode::PROCESS:
            return true;
        case TweenPauseMode::STOP:
            return !tree_paused;
        case TweenPauseMode::BOUND:
            if (_has_bound) {
                const Node* n = _bound.get();
                return n && n->can_process();
            }
            return !tree_paused;
    }
    return false;
}

void Tween::_begin_step() {
    for (auto& tw : _steps[_current]) tw->_reset();
}

bool Tween::custom_step(double dt) {
    if (!is_valid()) return false;
    if (!_running) return true;
    if (_steps.empty()) {
        log_warning("Tween: started without tweeners, dropped");
        kill();
        return false;
    }
    dt = std::max(dt, 0.0) * _speed;
    if (!_started) {
        _started = true;
        _current = 0;
        _loop_elapsed = 0.0;
        _begin_step();
    }
    _total_elapsed += dt;
    _loop_elapsed += dt;
    double rem = dt;
    while (true) {
        // Index loops: a callback may append tweeners to the running tween.
        bool all_done = true;
        double leftover = rem;
        for (size_t i = 0; i < _steps[_current].size(); ++i) {
            Tweener& tw = *_steps[_current][i];
            if (tw._done) continue;
            double left = tw._advance(rem);
            if (!is_valid()) return false;  // a callback killed us or freed the bound node
            if (left < 0.0) {
                all_done = false;
            } else {
                tw._done = true;
                // The step ends with its slowest tweener, so the smallest remainder counts:
                // durations 0.2 and 0.5 with 0.6 to spend leave 0.4 and 0.1, and 0.1 flows on.
                leftover = std::min(leftover, left);
            }
        }
        if (!all_done) return true;
        rem = leftover;
        step_finished.emit(static_cast<int>(_current));
        if (!is_valid()) return false;
        if (++_current < _steps.size()) {
            _begin_step();
            continue;
        }
        ++_loops_done;
        loop_finished.emit(_loops_done);
        if (!is_valid()) return false;
        if (_loops > 0 && _loops_done >= _loops) {
            // Cleared before the signal, so handlers of finished already see an invalid tween.
            _valid = false;
            finished.emit();
            return false;
        }
        // The difference is the time this loop really used. A finite count ends by itself, so only
        // endless loops need the test.
        if (_loops == 0 && _loop_elapsed - rem <= 0.0) {
            // Endless loops that take no time would spin this frame forever.
            log_warning("Tween: endless loop of zero duration, killed");
            kill();
            return false;
        }
        // The next loop starts with the carried time already counted: a 0.5 second loop finished
        // at 0.7 leaves 0.2 here, which the coming pass spends.
        _loop_elapsed = rem;
        _current = 0;
        _begin_step();
    }
}

}  // namespace fw
