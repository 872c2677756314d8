#pragma once
// Task waits on the scene tree's frame signals and timers.
//
//   co_await next_frame(tree);          // after the nodes' processing of the next frame
//   co_await frames(tree, 3);           // three frames on
//   co_await seconds(tree, 0.5);        // half a game second, counting while paused
//   co_await seconds(tree, 0.3, true, true);  // real seconds, whatever the time scale

#include "engine/scene/scene_tree.hpp"
#include "engine/task/task.hpp"

namespace fw {

inline SignalAwaiter<> next_frame(SceneTree& tree) {
    return wait_signal(tree.process_frame);
}

// `count` frames on; 0 or less goes on at once.
inline CountAwaiter frames(SceneTree& tree, int count) {
    return wait_count(tree.process_frame, count);
}

inline SignalAwaiter<> physics_frame(SceneTree& tree) {
    return wait_signal(tree.physics_frame);
}

inline SignalAwaiter<> frame_drawn(SceneTree& tree) {
    return wait_signal(tree.frame_drawn);
}

// A one-shot tree timer; process_always keeps it counting while the tree is
// paused, ignore_time_scale makes it count real seconds.
inline TimerAwaiter<SceneTreeTimer> seconds(SceneTree& tree, double s, bool process_always = true,
                                            bool ignore_time_scale = false) {
    return wait_timer(tree.create_timer(s, process_always, false, ignore_time_scale));
}

}  // namespace fw
