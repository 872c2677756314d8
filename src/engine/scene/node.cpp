/*
 * Keeps the links of the scene tree and drives the enter, ready and exit passes through it.
 * add_child links and names the child, then sends enter down and ready back up; remove_child runs
 * the exit pass while the child is still linked and then hands over ownership. Callbacks in these
 * passes may change the tree themselves, so the passes walk weak snapshots of the children and
 * check the links again at each step. Sibling names are kept distinct, so a path leads to one
 * node.
 */
#include "engine/scene/node.hpp"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "engine/log/log.hpp"
#include "engine/scene/node_pool.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"

namespace fw {

namespace {

// Names never hold a '/' (it separates paths) and are never "." or "..".
std::string sanitize_name(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    // An empty name could not be reached by path, because get_node skips empty parts.
    if (name.empty()) return "Node";
    if (name == "." || name == "..") return "_";
    return name;
}

}  // namespace

Node::Node(std::string name) : _name(sanitize_name(std::move(name))) {}

// Children are destroyed with the node; by then the node has left any tree
// (the tree and remove_child run the exit callbacks first).
Node::~Node() = default;

void Node::set_name(std::string name) {
    name = sanitize_name(std::move(name));
    // The node itself is left out of the clash test, so setting its present name again does not
    // add a number.
    _name = _parent ? _parent->_unique_child_name(std::move(name), this) : std::move(name);
}

bool Node::_has_child_named(std::string_view name, const Node* except) const {
    for (const auto& c : _children)
        if (c.get() != except && c->_name == name) return true;
    return false;
}

std::string Node::_unique_child_name(std::string wanted, const Node* except) const {
    if (!_has_child_named(wanted, except)) return wanted;
    // "enemy" -> "enemy2", "enemy2" -> "enemy3": continue a trailing number.
    size_t digits = wanted.size();
    while (digits > 0 && wanted[digits - 1] >= '0' && wanted[digits - 1] <= '9') --digits;
    std::string base = wanted.substr(0, digits);
    long n = 2;
    // "enemy2" splits into base "enemy" and starts at 3, while "enemy" starts at 2. The limit of
    // nine digits keeps atol plus one within a 32-bit long; a longer number is dropped and
    // counting starts at 2. A name of digits alone, such as "7", is kept whole as the base and
    // becomes "72".
    if (digits < wanted.size() && digits > 0 && wanted.size() - digits < 10) n = std::atol(wanted.c_str() + digits) + 1;
    if (base.empty()) base = wanted;
    // One buffer for every candidate: a crowd of children of one name would
    // otherwise cost a new string for each number tried.
    std::string candidate = base;
    for (;; ++n) {
        candidate.resize(base.size());
        candidate += std::to_string(n);
        if (!_has_child_named(candidate, except)) return candidate;
    }
}

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    if (child->is_ancestor_of(this)) {
        // Unrecoverable: the only way to refuse would destroy this very node.
        log_error("Node: add_child would make a cycle");
        std::abort();
    }
    Node* raw = child.get();
    raw->_parent = this;
    raw->_name = _unique_child_name(raw->_name, raw);
    _children.push_back(std::move(child));
    raw->_parent_changed();
    _children_changed();
    if (_tree) {
        raw->_propagate_enter(_tree);
        // An enter callback may have taken the child out or moved it to another parent, whose own
        // add_child then makes it ready.
        if (raw->_tree && raw->_parent == this) raw->_propagate_ready();
    }
    return raw;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->_parent != this) return nullptr;
    // Runs before any link is cut, so exit callbacks still see the parent, the siblings and the
    // tree.
    if (child->_tree) child->_propagate_exit();
    // An exit callback may have moved the child elsewhere already.
    auto it = std::find_if(_children.begin(), _children.end(), [child](const auto& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    // Ownership moves out first, so the erase below destroys an empty pointer and not the child.
    std::unique_ptr<Node> out = std::move(*it);
    _children.erase(it);
    out->_parent = nullptr;
    out->_parent_changed();
    _children_changed();
    return out;
}

void Node::move_child(Node* child, size_t index) {
    auto it = std::find_if(_children.begin(), _children.end(), [child](const auto& c) { return c.get() == child; });
    if (it == _children.end()) return;
    std::unique_ptr<Node> held = std::move(*it);
    _children.erase(it);
    // The index counts positions with the child already taken out. Moving A in [A, B, C] to 1
    // gives [B, A, C]; an index of 5 is cut to 2 and puts A last.
    index = std::min(index, _children.size());
    _children.insert(_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(held));
    _children_changed();
    if (_tree) _tree->_mark_order_dirty();
}

int Node::get_index() const {
    if (!_parent) return -1;
    for (size_t i = 0; i < _parent->_children.size(); ++i)
        if (_parent->_children[i].get() == this) return static_cast<int>(i);
    return -1;
}

Node* Node::find_child(std::string_view name, bool recursive) const {
    for (const auto& c : _children) {
        if (c->_name == name) return c.get();
        if (recursive)
            if (Node* found = c->find_child(name, true)) return found;
    }
    return nullptr;
}

// Consumes the path one part at a time. An empty path gives this node, doubled slashes are
// skipped, and a missing name gives null. "/root/a" climbs to the top, checks that it is called
// "root", then looks for "a" among its children.
Node* Node::get_node(std::string_view path) const {
    const Node* cur = this;
    bool absolute = !path.empty() && path.front() == '/';
    if (absolute) {
        while (cur->_parent) cur = cur->_parent;
        path.remove_prefix(1);
        // The first part names the top node itself.
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        if (first != cur->_name) return nullptr;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Going above the top node makes this null, which ends the loop and returns null even
            // if parts remain.
            cur = cur->_parent;
            continue;
        }
        const Node* next = nullptr;
        for (const auto& c : cur->_children)
            if (c->_name == part) {
                next = c.get();
                break;
            }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

std::string Node::get_path() const {
    if (!_tree) return {};
    std::string path;
    for (const Node* n = this; n; n = n->_parent) path.insert(0, "/" + n->_name);
    return path;
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* n = other ? other->_parent : nullptr; n; n = n->_parent)
        if (n == this) return true;
    return false;
}

void Node::add_to_group(const std::string& group) {
    if (!is_in_group(group)) _groups.push_back(group);
}

void Node::remove_from_group(const std::string& group) {
    std::erase(_groups, group);
}

bool Node::is_in_group(std::string_view group) const {
    return std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

void Node::set_process(bool on) {
    if (_processing == on) return;
    _processing = on;
    if (_tree) _tree->_mark_order_dirty();
}

void Node::set_physics_process(bool on) {
    if (_physics_processing == on) return;
    _physics_processing = on;
    if (_tree) _tree->_mark_order_dirty();
}

void Node::set_process_priority(int priority) {
    if (_priority == priority) return;
    _priority = priority;
    if (_tree) _tree->_mark_order_dirty();
}

bool Node::can_process() const {
    if (!_tree) return false;
    // The nearest ancestor with a mode other than INHERIT decides, starting with the node itself;
    // this default holds when the whole chain inherits. An INHERIT node under an ALWAYS parent
    // therefore runs while paused, even if the root is DISABLED.
    ProcessMode mode = ProcessMode::PAUSABLE;
    for (const Node* n = this; n; n = n->_parent) {
        if (n->_mode != ProcessMode::INHERIT) {
            mode = n->_mode;
            break;
        }
    }
    switch (mode) {
        case ProcessMode::ALWAYS:
            return true;
        case ProcessMode::DISABLED:
            return false;
        case ProcessMode::WHEN_PAUSED:
            return _tree->is_paused();
        case ProcessMode::PAUSABLE:
        case ProcessMode::INHERIT:
            return !_tree->is_paused();
    }
    return false;
}

void Node::queue_free() {
    if (_tree && _tree->root() == this) {
        log_warning("Node: the root cannot be freed");
        return;
    }
    if (_queued_free) return;
    // Raised outside a tree too, where it is the only record of the request.
    _queued_free = true;
    if (_tree) _tree->_queue_delete(this);
}

void Node::queue_recycle(NodePool& pool) {
    if (_queued_free) return;
    queue_free();
    // queue_free leaves the flag down when it refuses the root, so the target is recorded only for
    // an accepted request. It is held weakly and does not keep the pool's store alive.
    if (_queued_free) _recycle_to = pool._store;
}

bool Node::call_deferred(std::function<void()> fn) {
    if (!_tree) return false;
    _tree->call_deferred(std::move(fn), this);
    return true;
}

std::shared_ptr<Tween> Node::create_tween() {
    if (!_tree) {
        log_warning(format("Node: '%s' is outside the tree, its tween will not run", _name.c_str()));
        // A killed tween is returned instead of null, so callers can use the result without a
        // check.
        auto dead = std::make_shared<Tween>();
        dead->kill();
        return dead;
    }
    auto tween = _tree->create_tween();
    tween->bind_node(this);
    return tween;
}

// A snapshot for the propagation passes: callbacks may add, remove or free children, which would
// invalidate iterators into `_children`, while a freed child just reads as null here.
std::vector<WeakRef<Node>> Node::_child_refs() const {
    std::vector<WeakRef<Node>> refs;
    refs.reserve(_children.size());
    for (const auto& c : _children) refs.emplace_back(c.get());
    return refs;
}

void Node::_propagate_enter(SceneTree* tree) {
    _tree = tree;
    tree->_node_entered(this);
    _enter_tree();
    // `_enter_tree` may have taken this node out again or into another tree; its children must not
    // enter the old one.
    if (_tree != tree) return;
    tree_entered.emit();
    // Children added by the callbacks above entered on their own; skip them.
    for (auto& ref : _child_refs()) {
        Node* c = ref.get();
        if (c && c->_parent == this && !c->_tree && _tree == tree) c->_propagate_enter(tree);
    }
}

void Node::_propagate_ready() {
    // Children are visited even when this node is ready already, so one added while the branch was
    // outside the tree still gets its first `_ready` on re-entry.
    for (auto& ref : _child_refs()) {
        Node* c = ref.get();
        if (c && c->_parent == this && c->_tree) c->_propagate_ready();
    }
    // A child added by an enter callback became ready in its own add_child, and this flag spares
    // it a second call.
    if (_ready_done || !_tree) return;
    // Set before the callback, so a request_ready made inside `_ready` holds for the next entry.
    _ready_done = true;
    _ready();
    ready.emit();
}

void Node::_propagate_exit() {
    auto refs = _child_refs();
    // Last sibling first, and descendants before their parent: the reverse of the order of entry.
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        Node* c = it->get();
        if (c && c->_parent == this && c->_tree) c->_propagate_exit();
    }
    SceneTree* tree = _tree;
    // A descendant's exit callback may have removed this node already, in which case its own exit
    // has run.
    if (!tree) return;
    _exit_tree();
    tree_exiting.emit();
    tree->_node_exited(this);
    // Cleared last, so `_exit_tree` and the tree_exiting handlers can still reach the tree.
    _tree = nullptr;
}

}  // namespace fw
