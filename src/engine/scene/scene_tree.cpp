#include "engine/scene/scene_tree.hpp"

#include <algorithm>

#include "engine/core/time_step.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/node_pool.hpp"
#include "engine/scene/tween.hpp"

namespace fw {

namespace {

// Deferred calls may queue more; a chain this long is a bug, not a workload.
constexpr int MAX_FLUSH_ROUNDS = 1000;

}  // namespace

SceneTree::SceneTree() : _root(std::make_unique<Node>("root")) {
    _root->_propagate_enter(this);
    _root->_propagate_ready();
}

SceneTree::~SceneTree() {
    // Exit callbacks must run while every node is still whole.
    if (_root && _root->is_inside_tree()) _root->_propagate_exit();
    _deferred.clear();
    _root.reset();
}

void SceneTree::set_time_scale_base(double scale) {
    _scale_base = std::max(scale, 0.0);
}

void SceneTree::set_time_scale_effects(double scale) {
    _scale_effects = std::max(scale, 0.0);
}

void SceneTree::quit(int exit_code) {
    _quit = true;
    _exit_code = exit_code;
}

std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(double seconds, bool process_always, bool process_in_physics,
                                                        bool ignore_time_scale) {
    auto timer = std::make_shared<SceneTreeTimer>(seconds, process_always, process_in_physics, ignore_time_scale);
    _timers.push_back(timer);
    return timer;
}

std::shared_ptr<Tween> SceneTree::create_tween() {
    auto tween = std::make_shared<Tween>();
    _add_tween(tween);
    return tween;
}

void SceneTree::_add_tween(const std::shared_ptr<Tween>& tween) {
    _tweens.push_back(tween);
}

void SceneTree::call_deferred(std::function<void()> fn, const Object* owner) {
    if (!fn) return;
    Deferred d;
    d.fn = std::move(fn);
    if (owner) {
        d.has_owner = true;
        d.owner = owner->lifetime();
    }
    _deferred.push_back(std::move(d));
}

namespace {

// Tree order, without gathering the nodes first.
void collect_group(Node* node, std::string_view group, std::vector<Node*>& out) {
    if (node->is_in_group(group)) out.push_back(node);
    for (size_t i = 0; i < node->get_child_count(); ++i) collect_group(node->get_child(i), group, out);
}

Node* first_in_group(Node* node, std::string_view group) {
    if (node->is_in_group(group)) return node;
    for (size_t i = 0; i < node->get_child_count(); ++i) {
        if (Node* found = first_in_group(node->get_child(i), group)) return found;
    }
    return nullptr;
}

size_t count_nodes(const Node* node) {
    size_t n = 1;
    for (size_t i = 0; i < node->get_child_count(); ++i) n += count_nodes(node->get_child(i));
    return n;
}

}  // namespace

std::vector<Node*> SceneTree::get_nodes_in_group(std::string_view group) const {
    std::vector<Node*> out;
    collect_group(_root.get(), group, out);
    return out;
}

Node* SceneTree::get_first_node_in_group(std::string_view group) const {
    return first_in_group(_root.get(), group);
}

size_t SceneTree::get_node_count() const {
    return count_nodes(_root.get());
}

void SceneTree::_node_entered(Node* node) {
    _order_dirty = true;
    if (node->_queued_free) _queue_delete(node);
}

void SceneTree::_node_exited(Node*) {
    _order_dirty = true;
}

void SceneTree::_queue_delete(Node* node) {
    _delete_queue.emplace_back(node);
}

void SceneTree::_rebuild_order() {
    // The gathering lists keep their storage, so a warm tree whose nodes come
    // and go rebuilds its order without allocating.
    _order_proc.clear();
    _order_phys.clear();
    size_t at = 0;
    _gather_order(_root.get(), at, _order_proc, _order_phys);
    // Sorting by priority, then by tree order, is the stable sort by priority
    // without the buffer a stable sort takes.
    std::sort(_order_proc.begin(), _order_proc.end());
    std::sort(_order_phys.begin(), _order_phys.end());
    _process_order.clear();
    _physics_order.clear();
    for (const OrderEntry& e : _order_proc) _process_order.emplace_back(e.node);
    for (const OrderEntry& e : _order_phys) _physics_order.emplace_back(e.node);
    _order_dirty = false;
}

void SceneTree::_gather_order(Node* node, size_t& at, std::vector<OrderEntry>& proc, std::vector<OrderEntry>& phys) {
    const size_t here = at++;
    if (node->_processing) proc.push_back({node->_priority, here, node});
    if (node->_physics_processing) phys.push_back({node->_priority, here, node});
    for (const auto& c : node->_children) _gather_order(c.get(), at, proc, phys);
}

void SceneTree::tick(double dt, double real_dt) {
    _physics_delta = dt;
    _physics_delta_real = real_dt;
    if (_order_dirty) _rebuild_order();
    // Nodes added, removed or reprioritised meanwhile only mark the order
    // dirty; the list itself changes at the next rebuild, never during the walk.
    for (size_t i = 0; i < _physics_order.size(); ++i) {
        Node* n = _physics_order[i].get();
        if (n && n->_tree == this && n->_physics_processing && n->can_process()) n->_physics_process(dt);
    }
    _step_timers(true, dt, real_dt);
    _step_tweens(true, dt, real_dt);
    ++_ticks_done;
    physics_frame.emit();
    flush();
}

void SceneTree::frame(double dt, double real_dt) {
    _process_delta = dt;
    _process_delta_real = real_dt;
    _process_time += real_dt;
    if (_order_dirty) _rebuild_order();
    for (size_t i = 0; i < _process_order.size(); ++i) {
        Node* n = _process_order[i].get();
        if (n && n->_tree == this && n->_processing && n->can_process()) n->_process(dt);
    }
    process_frame.emit();
    _step_timers(false, dt, real_dt);
    _step_tweens(false, dt, real_dt);
    flush();
}

void SceneTree::hold_pause(std::string_view name) {
    _pause_holds.emplace(name);
}

void SceneTree::release_pause(std::string_view name) {
    if (auto it = _pause_holds.find(name); it != _pause_holds.end()) _pause_holds.erase(it);
}

bool SceneTree::holds_pause(std::string_view name) const {
    return _pause_holds.contains(name);
}

void SceneTree::_step_timers(bool physics, double dt, double real_dt) {
    // Timers made by a timeout start counting next step: walk the ones there
    // now, by index, as a handler may append (and so move) the list.
    const size_t count = _timers.size();
    for (size_t i = 0; i < count; ++i) {
        SceneTreeTimer* t = _timers[i].get();
        if (t->_fired || t->_process_in_physics != physics) continue;
        if (is_paused() && !t->_process_always) continue;
        t->_time_left -= t->_ignore_time_scale ? real_dt : dt;
        if (time_up(t->_time_left)) {
            t->_time_left = 0.0;
            t->_fired = true;
            t->timeout.emit();
        }
    }
    std::erase_if(_timers, [](const std::shared_ptr<SceneTreeTimer>& t) { return t->_fired; });
}

void SceneTree::_step_tweens(bool physics, double dt, double real_dt) {
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        // A step may create tweens (appended) but never removes any: the
        // list is only trimmed below.
        Tween* t = _tweens[i].get();
        if (!t->is_valid()) continue;
        if ((t->process_mode() == TweenProcessMode::PHYSICS) != physics) continue;
        if (!t->should_process(is_paused())) continue;
        t->custom_step(t->ignores_time_scale() ? real_dt : dt);
    }
    std::erase_if(_tweens, [](const std::shared_ptr<Tween>& t) { return !t->is_valid(); });
}

void SceneTree::flush() {
    for (int round = 0; round < MAX_FLUSH_ROUNDS; ++round) {
        if (_deferred.empty() && _delete_queue.empty()) return;
        // Each queue is taken whole (what the calls queue waits for the next
        // round) and swapped with the spare storage, so neither loses its
        // capacity; the locals keep a flush called from a call safe.
        std::vector<Deferred> calls;
        calls.swap(_deferred_spare);
        calls.swap(_deferred);
        for (auto& d : calls)
            if (!d.has_owner || !d.owner.expired()) d.fn();
        calls.clear();
        if (calls.capacity() > _deferred_spare.capacity()) calls.swap(_deferred_spare);
        std::vector<WeakRef<Node>> doomed;
        doomed.swap(_delete_spare);
        doomed.swap(_delete_queue);
        for (auto& ref : doomed) {
            Node* n = ref.get();
            // A node taken out of its parent meanwhile belongs to whoever took it;
            // it stays marked and is queued again if it re-enters a tree.
            if (!n || !n->_parent || !n->_queued_free) continue;
            // The returned owner dies here, freeing the subtree, unless a pool takes it.
            if (std::unique_ptr<Node> owned = n->_parent->remove_child(n)) _recycle(std::move(owned));
        }
        doomed.clear();
        if (doomed.capacity() > _delete_spare.capacity()) doomed.swap(_delete_spare);
    }
    log_warning("SceneTree: deferred calls kept queueing more, the rest waits for the next frame");
}

void SceneTree::_recycle(std::unique_ptr<Node> node) {
    const std::shared_ptr<void> to = node->_recycle_to.lock();
    node->_recycle_to.reset();
    if (!to) return;
    // Kept, the node is no longer leaving: entering a tree again must not
    // queue it for freeing a second time.
    node->_queued_free = false;
    node = static_cast<NodePool::Store*>(to.get())->keep(std::move(node));
}

void SceneTree::notify_frame_drawn() {
    ++_frames_drawn;
    frame_drawn.emit();
}

}  // namespace fw
