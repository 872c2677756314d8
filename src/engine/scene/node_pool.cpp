/*
 * Keeps finished nodes in one stack per concrete type, so the last one kept is the first handed
 * out, and gives back whatever it cannot hold.
 */
#include "engine/scene/node_pool.hpp"

#include <utility>

namespace fw {

NodePool::NodePool(size_t cap_per_kind) : _store(std::make_shared<Store>()) {
    _store->cap = cap_per_kind;
}

NodePool::~NodePool() = default;

std::unique_ptr<Node> NodePool::Store::take(std::type_index type) {
    for (Kind& k : kinds) {
        if (k.type != type || k.nodes.empty()) continue;
        std::unique_ptr<Node> out = std::move(k.nodes.back());
        k.nodes.pop_back();
        return out;
    }
    return nullptr;
}

std::unique_ptr<Node> NodePool::Store::keep(std::unique_ptr<Node> node) {
    if (!node || node->get_parent() || node->is_inside_tree()) return node;
    const Node& ref = *node;
    // typeid on a reference yields the node's dynamic type, so a derived node never lands in its
    // base's stack; the static_cast in the header's take relies on that.
    const std::type_index type(typeid(ref));
    Kind* kind = nullptr;
    for (Kind& k : kinds)
        if (k.type == type) kind = &k;
    if (!kind) kind = &kinds.emplace_back(Kind{type, {}});
    if (kind->nodes.size() >= cap) return node;
    kind->nodes.push_back(std::move(node));
    return nullptr;
}

size_t NodePool::Store::size() const {
    size_t n = 0;
    for (const Kind& k : kinds) n += k.nodes.size();
    return n;
}

}  // namespace fw
