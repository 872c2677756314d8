#pragma once
// NodePool: finished short-lived nodes (warnings, bursts) kept for the next
// one of their kind, so steady play makes no new nodes.
//
// The tree owns a node while it is in use; the pool owns it only once it is
// out of the tree. A node goes back with `Node::queue_recycle(pool)`: like
// `queue_free`, it stays where it is until the end of the frame, and then the
// tree hands it to the pool instead of freeing it (or frees it after all when
// the pool is gone or full). So the pool never holds a node that is still in
// a tree or still queued, and either side may go first.
//
// A kept node keeps its identity: a `WeakRef` to it reads alive again once it
// is reused. Pool only nodes that nobody else refers to (no deferred calls,
// tweens or connections bound to them); `take` hands them out outside any
// tree, and the taker sets every field it relies on.

#include <concepts>
#include <cstddef>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/scene/node.hpp"

namespace fw {

class NodePool {
public:
    // Kept nodes of one kind beyond this are freed instead.
    static constexpr size_t DEFAULT_CAP = 256;

    explicit NodePool(size_t cap_per_kind = DEFAULT_CAP);
    ~NodePool();
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // The most recently kept node of exactly type T, or null.
    template <std::derived_from<Node> T>
    std::unique_ptr<T> take() {
        std::unique_ptr<Node> n = _store->take(std::type_index(typeid(T)));
        return std::unique_ptr<T>(static_cast<T*>(n.release()));
    }

    // Kept nodes of every kind.
    size_t size() const { return _store->size(); }
    size_t cap_per_kind() const { return _store->cap; }

private:
    friend class Node;
    friend class SceneTree;

    struct Store {
        struct Kind {
            std::type_index type;
            std::vector<std::unique_ptr<Node>> nodes;
        };
        size_t cap = DEFAULT_CAP;
        std::vector<Kind> kinds;

        std::unique_ptr<Node> take(std::type_index type);
        // Keeps a node that left its tree and its parent; hands it back when
        // there is no room.
        std::unique_ptr<Node> keep(std::unique_ptr<Node> node);
        size_t size() const;
    };

    // Queued recycles hold this weakly, so a pool that went first frees them.
    std::shared_ptr<Store> _store;
};

}  // namespace fw
