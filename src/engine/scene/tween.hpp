#pragma once
// Tween: a script of timed steps that animate values and call back.
//
// Steps run in sequence by default. `parallel()` makes the next tweener run
// alongside the previous one, `set_parallel()` does so for all following ones
// until `chain()` starts a new sequential step. A step ends when all of its
// tweeners have; time left over flows into the next step, so a long frame
// never loses time. `set_loops(n)` repeats the whole script (0 = forever).
//
// Trees make tweens with `SceneTree::create_tween` or `Node::create_tween`
// (bound: pauses with the node and dies when it is freed) and step them every
// frame. A tween with no tweeners at its first step is dropped with a warning;
// a finished or killed tween is invalid for good.

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/scene/easing.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class Node;

enum class TweenPauseMode {
    BOUND,    // follows its bound node's can_process(); unbound it acts as STOP
    STOP,     // stops while the tree is paused
    PROCESS,  // runs while the tree is paused
};

enum class TweenProcessMode { IDLE, PHYSICS };

// One animated value, callback or interval inside a tween.
class Tweener {
public:
    Tweener& set_trans(Trans trans) {
        _trans = trans;
        return *this;
    }
    Tweener& set_ease(Ease ease) {
        _ease = ease;
        return *this;
    }
    // Seconds to wait, once the step begins, before this tweener starts.
    Tweener& set_delay(double seconds) {
        _delay = seconds > 0.0 ? seconds : 0.0;
        return *this;
    }
    double duration() const { return _duration; }
    double delay() const { return _delay; }

private:
    friend class Tween;

    void _reset();
    // Advances by dt. Returns the unused part of dt when it finished, or a
    // negative number while it still runs.
    double _advance(double dt);

    double _duration = 0.0;
    double _delay = 0.0;
    Trans _trans = Trans::LINEAR;
    Ease _ease = Ease::IN_OUT;
    double _elapsed = 0.0;
    bool _begun = false;
    bool _done = false;
    std::function<void()> _on_begin;         // when the delay has passed
    std::function<void(double)> _on_update;  // eased progress in (0, 1)
    std::function<void()> _on_end;           // exactly once, at the end
};

class Tween {
public:
    Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Animates through `setter` from `from` to `to` over `duration` seconds.
    // Works for double, Vec2 and any type with +, - and * double.
    template <class T>
    Tweener& tween_property(std::type_identity_t<std::function<void(const T&)>> setter, T from, T to, double duration);
    // Same, but "from" is read through `getter` when this tweener begins.
    template <class T>
    Tweener& tween_property(std::type_identity_t<std::function<T()>> getter,
                            std::type_identity_t<std::function<void(const T&)>> setter, T to, double duration);
    // Calls `method` with the interpolated value.
    template <class T>
    Tweener& tween_method(std::type_identity_t<std::function<void(T)>> method, T from, T to, double duration);
    Tweener& tween_callback(std::function<void()> fn);
    Tweener& tween_interval(double seconds);

    Tween& set_parallel(bool on = true);
    Tween& parallel();
    Tween& chain();
    Tween& set_loops(int loops = 0);
    // Defaults for tweeners added afterwards.
    Tween& set_trans(Trans trans);
    Tween& set_ease(Ease ease);
    Tween& set_pause_mode(TweenPauseMode mode);
    Tween& set_process_mode(TweenProcessMode mode);
    Tween& set_ignore_time_scale(bool on = true);
    Tween& set_speed_scale(double scale);
    // Binds to a node: the tween dies with it and, in BOUND mode, pauses with it.
    Tween& bind_node(const Node* node);

    void kill();
    void pause() { _running = false; }
    void play() { _running = true; }
    bool is_running() const { return _running && is_valid(); }
    bool is_valid() const;

    TweenPauseMode pause_mode() const { return _pause_mode; }
    TweenProcessMode process_mode() const { return _process_mode; }
    bool ignores_time_scale() const { return _ignore_time_scale; }
    int loops_done() const { return _loops_done; }
    double total_elapsed() const { return _total_elapsed; }

    // Advances by dt ignoring pause state; what the tree calls every frame.
    // Returns whether the tween still has work to do.
    bool custom_step(double dt);
    // Whether it would step now, given the tree's pause state.
    bool should_process(bool tree_paused) const;

    Signal<> finished;
    Signal<int> step_finished;  // index of the step that ended
    Signal<int> loop_finished;  // loops completed so far

private:
    Tweener& _append(std::unique_ptr<Tweener> tw);
    void _begin_step();

    std::vector<std::vector<std::unique_ptr<Tweener>>> _steps;
    size_t _current = 0;
    bool _parallel_all = false;
    bool _next_parallel = false;
    bool _next_chain = false;
    int _loops = 1;
    int _loops_done = 0;
    Trans _default_trans = Trans::LINEAR;
    Ease _default_ease = Ease::IN_OUT;
    TweenPauseMode _pause_mode = TweenPauseMode::BOUND;
    TweenProcessMode _process_mode = TweenProcessMode::IDLE;
    bool _ignore_time_scale = false;
    double _speed = 1.0;
    bool _has_bound = false;
    WeakRef<const Node> _bound;
    bool _valid = true;
    bool _running = true;
    bool _started = false;
    double _total_elapsed = 0.0;
    double _loop_elapsed = 0.0;
};

template <class T>
Tweener& Tween::tween_property(std::type_identity_t<std::function<void(const T&)>> setter, T from, T to,
                               double duration) {
    auto tw = std::make_unique<Tweener>();
    tw->_duration = duration > 0.0 ? duration : 0.0;
    tw->_on_update = [setter, from, to](double w) { setter(easing::interpolate(from, to, w)); };
    tw->_on_end = [setter, to] { setter(to); };
    return _append(std::move(tw));
}

template <class T>
Tweener& Tween::tween_property(std::type_identity_t<std::function<T()>> getter,
                               std::type_identity_t<std::function<void(const T&)>> setter, T to, double duration) {
    auto tw = std::make_unique<Tweener>();
    tw->_duration = duration > 0.0 ? duration : 0.0;
    auto from = std::make_shared<T>(to);
    tw->_on_begin = [getter, from] { *from = getter(); };
    tw->_on_update = [setter, from, to](double w) { setter(easing::interpolate(*from, to, w)); };
    tw->_on_end = [setter, to] { setter(to); };
    return _append(std::move(tw));
}

template <class T>
Tweener& Tween::tween_method(std::type_identity_t<std::function<void(T)>> method, T from, T to, double duration) {
    auto tw = std::make_unique<Tweener>();
    tw->_duration = duration > 0.0 ? duration : 0.0;
    tw->_on_update = [method, from, to](double w) { method(easing::interpolate(from, to, w)); };
    tw->_on_end = [method, to] { method(to); };
    return _append(std::move(tw));
}

}  // namespace fw
