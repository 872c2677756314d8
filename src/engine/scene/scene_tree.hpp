#pragma once
// SceneTree: owns the root node and drives processing, pause, time scale,
// one-shot timers, tweens, deferred calls and end-of-frame frees.
//
// The main loop (engine/core/main_loop.hpp) calls, per frame: `tick` for each
// fixed simulation tick that is due, then `frame` with the frame's time, then
// `notify_frame_drawn` after drawing. `tick` and `frame` each end by flushing
// deferred calls and queued frees, so nothing freed is processed again.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/scene/node.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class Tween;

// A one-shot countdown made by `SceneTree::create_timer`. The tree keeps it
// alive until it fires; holding the pointer afterwards is harmless.
class SceneTreeTimer {
public:
    SceneTreeTimer(double seconds, bool process_always, bool process_in_physics, bool ignore_time_scale)
        : _time_left(seconds),
          _process_always(process_always),
          _process_in_physics(process_in_physics),
          _ignore_time_scale(ignore_time_scale) {}

    double time_left() const { return _time_left; }
    void set_time_left(double seconds) { _time_left = seconds; }
    bool process_always() const { return _process_always; }
    bool process_in_physics() const { return _process_in_physics; }
    bool ignore_time_scale() const { return _ignore_time_scale; }

    Signal<> timeout;

private:
    friend class SceneTree;
    double _time_left;
    bool _process_always;
    bool _process_in_physics;
    bool _ignore_time_scale;
    bool _fired = false;
};

class UiContext;

class SceneTree {
public:
    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // The root node, named "root". Borrow; lives as long as the tree.
    Node* root() const { return _root.get(); }

    // --- Pause and time scale -----------------------------------------------
    void set_pause(bool paused) { _paused = paused; }
    // Paused by set_pause or while any named hold is taken. A blocking layer
    // (the update gate, the age prompt) takes a hold of its own, so another
    // one closing, or a screen unpausing, cannot let the game run beneath it.
    bool is_paused() const { return _paused || !_pause_holds.empty(); }
    void hold_pause(std::string_view name);
    void release_pause(std::string_view name);
    bool holds_pause(std::string_view name) const;
    // The global time scale is base x effects: a tool's speed-up (base) outlives
    // a hit-stop or slow motion (effects) ending. Negative values count as 0.
    void set_time_scale_base(double scale);
    void set_time_scale_effects(double scale);
    double time_scale_base() const { return _scale_base; }
    double time_scale_effects() const { return _scale_effects; }
    double time_scale() const { return _scale_base * _scale_effects; }

    // --- Interface -----------------------------------------------------------
    // The interface context that top controls without one of their own join,
    // so every screen shares one focus, hover and pointer routing. A borrow:
    // its owner clears it before it goes. Null: each top control makes its own.
    void set_ui_context(UiContext* ctx) {
        _ui_context = ctx;
        ++_ui_context_gen;
    }
    UiContext* ui_context() const { return _ui_context; }
    // Bumped whenever the shared context is set, so controls can tell a
    // context they remembered is no longer the tree's.
    uint64_t ui_context_generation() const { return _ui_context_gen; }

    // --- Quitting -----------------------------------------------------------
    void quit(int exit_code = 0);
    bool quit_requested() const { return _quit; }
    int exit_code() const { return _exit_code; }

    // --- Frame signals ------------------------------------------------------
    Signal<> process_frame;  // once per frame, after the nodes' _process
    Signal<> physics_frame;  // after each fixed tick
    Signal<> frame_drawn;    // after the frame was drawn

    // --- Timers, tweens, deferred calls -------------------------------------
    // process_always: keeps counting while the tree is paused.
    // ignore_time_scale: counts real seconds instead of game seconds.
    std::shared_ptr<SceneTreeTimer> create_timer(double seconds, bool process_always = true,
                                                 bool process_in_physics = false, bool ignore_time_scale = false);
    // An unbound tween: with the default pause mode it stops while the tree is paused.
    std::shared_ptr<Tween> create_tween();
    // Runs at the end of the current frame (or tick); skipped when `owner`
    // (if given) was freed by then. Calls queued while flushing run in the same flush.
    void call_deferred(std::function<void()> fn, const Object* owner = nullptr);

    // --- Lookup -------------------------------------------------------------
    // Borrows, in tree order.
    std::vector<Node*> get_nodes_in_group(std::string_view group) const;
    Node* get_first_node_in_group(std::string_view group) const;
    size_t get_node_count() const;

    // --- Counters -----------------------------------------------------------
    uint64_t frames_drawn() const { return _frames_drawn; }
    uint64_t ticks_done() const { return _ticks_done; }
    // Unscaled real seconds since the tree started; drawing-only motion runs on it.
    double process_time() const { return _process_time; }
    // The steps of the frame or tick being processed (scaled game time and real time).
    double process_delta() const { return _process_delta; }
    double process_delta_real() const { return _process_delta_real; }
    double physics_delta() const { return _physics_delta; }
    double physics_delta_real() const { return _physics_delta_real; }

    // --- Driven by the main loop --------------------------------------------
    // One fixed simulation tick of game time `dt` (real duration `real_dt`).
    void tick(double dt, double real_dt);
    // The frame's work: nodes' _process, process_frame, timers, tweens, flush.
    void frame(double dt, double real_dt);
    // Deferred calls, then queued frees, repeated until both are empty.
    void flush();
    void notify_frame_drawn();

private:
    friend class Node;

    void _node_entered(Node* node);
    void _node_exited(Node* node);
    void _queue_delete(Node* node);
    void _mark_order_dirty() { _order_dirty = true; }
    void _rebuild_order();
    // Hands a node that left the tree to the pool of its queued recycle;
    // without one it is freed.
    void _recycle(std::unique_ptr<Node> node);
    void _step_timers(bool physics, double dt, double real_dt);
    void _step_tweens(bool physics, double dt, double real_dt);
    void _add_tween(const std::shared_ptr<Tween>& tween);

    struct Deferred {
        std::function<void()> fn;
        bool has_owner = false;
        std::weak_ptr<const void> owner;
    };

    std::unique_ptr<Node> _root;
    bool _paused = false;
    std::set<std::string, std::less<>> _pause_holds;
    double _scale_base = 1.0;
    double _scale_effects = 1.0;
    bool _quit = false;
    int _exit_code = 0;

    bool _order_dirty = true;
    std::vector<WeakRef<Node>> _process_order;
    std::vector<WeakRef<Node>> _physics_order;
    struct OrderEntry {
        int priority;
        size_t at;  // place in tree order
        Node* node;
        bool operator<(const OrderEntry& o) const { return priority != o.priority ? priority < o.priority : at < o.at; }
    };
    static void _gather_order(Node* node, size_t& at, std::vector<OrderEntry>& proc, std::vector<OrderEntry>& phys);
    std::vector<OrderEntry> _order_proc;
    std::vector<OrderEntry> _order_phys;

    std::vector<std::shared_ptr<SceneTreeTimer>> _timers;
    std::vector<std::shared_ptr<Tween>> _tweens;
    std::vector<Deferred> _deferred;
    std::vector<WeakRef<Node>> _delete_queue;
    // The storage of the last flushed queues, handed back to the queues at
    // the next flush so that a warm tree queues without allocating.
    std::vector<Deferred> _deferred_spare;
    std::vector<WeakRef<Node>> _delete_spare;

    uint64_t _frames_drawn = 0;
    uint64_t _ticks_done = 0;
    double _process_time = 0.0;
    double _process_delta = 0.0;
    double _process_delta_real = 0.0;
    double _physics_delta = 0.0;
    double _physics_delta_real = 0.0;
    UiContext* _ui_context = nullptr;
    uint64_t _ui_context_gen = 0;
};

}  // namespace fw
