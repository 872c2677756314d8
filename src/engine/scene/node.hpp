#pragma once
// Node: the unit of the scene tree.
//
// Ownership: a parent owns its children (unique_ptr). Every `Node*` this API
// hands out is a short-lived borrow: use it within the current call and never
// keep it across a frame, a deferred call, a timer or a signal. A node freed by
// `queue_free` (or removed and dropped by its owner) is gone; the long-lived
// handle is `WeakRef<Node>` (engine/core/object.hpp), whose `get()` is null once
// the node is freed.
//
// Lifecycle: entering a tree calls `_enter_tree` top-down (parent before
// children); then `_ready` bottom-up (children before parent), only on the
// first entry unless `request_ready` was called; leaving calls `_exit_tree`
// children first. `_process` and `_physics_process` run only while enabled by
// `set_process` / `set_physics_process` and while `can_process()` is true.

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class NodePool;
class SceneTree;
class Tween;

class Node : public Object {
public:
    // How a node reacts to the tree being paused.
    enum class ProcessMode {
        INHERIT,      // as the parent; the root counts as PAUSABLE
        PAUSABLE,     // stops while the tree is paused
        WHEN_PAUSED,  // runs only while the tree is paused
        ALWAYS,       // runs paused or not
        DISABLED,     // never runs
    };

    explicit Node(std::string name = "Node");
    ~Node() override;

    const std::string& name() const { return _name; }
    // Renames; a clash with a sibling gets a number appended ("enemy" -> "enemy2").
    void set_name(std::string name);

    // --- Children -----------------------------------------------------------
    // Takes ownership and returns a borrow of the child (null for a null child).
    // Inside a tree the child enters it (and becomes ready) before this returns.
    Node* add_child(std::unique_ptr<Node> child);
    template <std::derived_from<Node> T>
    T* add_child(std::unique_ptr<T> child) {
        T* raw = child.get();
        return add_child(std::unique_ptr<Node>(std::move(child))) ? raw : nullptr;
    }
    // Gives the child back (after it left the tree); null when it is not a child.
    std::unique_ptr<Node> remove_child(Node* child);
    void move_child(Node* child, size_t index);

    Node* get_parent() const { return _parent; }
    Node* get_child(size_t i) const { return i < _children.size() ? _children[i].get() : nullptr; }
    size_t get_child_count() const { return _children.size(); }
    // Position among the siblings, -1 without a parent.
    int get_index() const;
    // First child (or descendant, depth-first in tree order) with that name.
    Node* find_child(std::string_view name, bool recursive = true) const;
    // "a/b/c", ".", ".." relative to this node; "/root/a" from the top of the tree.
    Node* get_node(std::string_view path) const;
    // "/root/a/b" inside a tree, empty outside.
    std::string get_path() const;
    bool is_ancestor_of(const Node* other) const;

    bool is_inside_tree() const { return _tree != nullptr; }
    SceneTree* get_tree() const { return _tree; }

    // --- Groups -------------------------------------------------------------
    void add_to_group(const std::string& group);
    void remove_from_group(const std::string& group);
    bool is_in_group(std::string_view group) const;
    const std::vector<std::string>& get_groups() const { return _groups; }

    // --- Processing ---------------------------------------------------------
    void set_process(bool on);
    bool is_processing() const { return _processing; }
    void set_physics_process(bool on);
    bool is_physics_processing() const { return _physics_processing; }
    // Lower runs first; equal priorities run in tree order.
    void set_process_priority(int priority);
    int process_priority() const { return _priority; }
    void set_process_mode(ProcessMode mode) { _mode = mode; }
    ProcessMode process_mode() const { return _mode; }
    // Whether the node would process now, given the tree's pause state.
    bool can_process() const;

    // --- Freeing and deferral -----------------------------------------------
    // Frees this node and its subtree at the end of the frame. Outside a tree
    // the request waits until the node enters one. The root cannot be freed.
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_free; }
    // As `queue_free`, but at the end of the frame the node goes to `pool`
    // for reuse (it is freed if the pool is gone or full by then). A node
    // already queued either way stays as queued.
    void queue_recycle(NodePool& pool);
    // Runs `fn` at the end of the frame unless this node was freed by then.
    // Returns false (and drops `fn`) outside a tree.
    bool call_deferred(std::function<void()> fn);
    // A tween bound to this node: it pauses with the node and dies with it.
    // Outside a tree the tween is returned already invalid.
    std::shared_ptr<Tween> create_tween();

    bool is_ready() const { return _ready_done; }
    // The next entry into a tree calls `_ready` again.
    void request_ready() { _ready_done = false; }

    Signal<> tree_entered;
    Signal<> ready;
    Signal<> tree_exiting;

protected:
    virtual void _enter_tree() {}
    virtual void _ready() {}
    virtual void _exit_tree() {}
    virtual void _process(double /*dt*/) {}
    virtual void _physics_process(double /*dt*/) {}
    // After this node got a new parent or lost its parent (before it enters
    // the new parent's tree).
    virtual void _parent_changed() {}
    // After a child was added, removed or moved among its siblings.
    virtual void _children_changed() {}

private:
    friend class SceneTree;

    void _propagate_enter(SceneTree* tree);
    void _propagate_ready();
    void _propagate_exit();
    std::vector<WeakRef<Node>> _child_refs() const;
    std::string _unique_child_name(std::string wanted, const Node* except) const;
    bool _has_child_named(std::string_view name, const Node* except) const;

    std::string _name;
    Node* _parent = nullptr;
    SceneTree* _tree = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    std::vector<std::string> _groups;
    int _priority = 0;
    ProcessMode _mode = ProcessMode::INHERIT;
    bool _processing = false;
    bool _physics_processing = false;
    bool _ready_done = false;
    bool _queued_free = false;
    // The store of the pool a queued recycle goes to (see NodePool).
    std::weak_ptr<void> _recycle_to;
};

}  // namespace fw
