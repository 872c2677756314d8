/*
 * Registers input handlers and delivers each event to them in order. Every registration is a
 * shared Entry; route copies the live ones into a sorted list and walks that list once per stage,
 * so handlers can register, remove themselves or route another event meanwhile. During delivery an
 * entry is only flagged as removed, and compact sweeps the dead ones once _routing, a depth count,
 * is back to zero.
 */
#include "engine/input/input_router.hpp"

#include <algorithm>

#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

// Child indices from the root down: comparing two paths compares tree order.
std::vector<int> tree_path(const Node* node) {
    std::vector<int> path;
    // The root adds no index and has an empty path. The first child of the root's second child
    // gives {1, 0} once reversed.
    for (; node && node->get_parent(); node = node->get_parent()) path.push_back(node->get_index());
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

InputRouter::HandlerId InputRouter::add(std::shared_ptr<Entry> entry) {
    entry->id = _next_id++;
    // Read before the move, which leaves entry empty. Ids start at 1 and only grow, so an id is
    // not reused after removal.
    HandlerId id = entry->id;
    _entries.push_back(std::move(entry));
    return id;
}

InputRouter::HandlerId InputRouter::add_receiver(const Object& owner, InputReceiver& receiver, int priority) {
    auto e = std::make_shared<Entry>();
    e->priority = priority;
    // A weak handle: the registration does not keep its owner alive, and alive() turns false when
    // the owner goes.
    e->life = owner.lifetime();
    e->receiver = &receiver;
    return add(std::move(e));
}

InputRouter::HandlerId InputRouter::add_receiver(Node& node, InputReceiver& receiver, int priority) {
    auto e = std::make_shared<Entry>();
    e->priority = priority;
    e->life = node.lifetime();
    e->node = WeakRef<Node>(&node);
    // Recorded apart from the weak reference, so that route skips an entry whose node is gone
    // instead of treating it as one without a node.
    e->has_node = true;
    e->receiver = &receiver;
    return add(std::move(e));
}

InputRouter::HandlerId InputRouter::add_handler(InputStage stage, const Object& owner, Handler fn, int priority) {
    auto e = std::make_shared<Entry>();
    e->priority = priority;
    e->life = owner.lifetime();
    e->stage = stage;
    e->fn = std::move(fn);
    return add(std::move(e));
}

InputRouter::HandlerId InputRouter::add_handler(InputStage stage, Node& node, Handler fn, int priority) {
    auto e = std::make_shared<Entry>();
    e->priority = priority;
    e->life = node.lifetime();
    e->node = WeakRef<Node>(&node);
    e->has_node = true;
    e->stage = stage;
    e->fn = std::move(fn);
    return add(std::move(e));
}

bool InputRouter::remove(HandlerId id) {
    for (auto& e : _entries) {
        // An entry already removed may still sit in the list during delivery; the alive test makes
        // a second remove answer false.
        if (e->id == id && e->alive()) {
            e->removed = true;
            compact();
            return true;
        }
    }
    return false;
}

size_t InputRouter::handler_count() const {
    return static_cast<size_t>(
        std::count_if(_entries.begin(), _entries.end(), [](const std::shared_ptr<Entry>& e) { return e->alive(); }));
}

void InputRouter::compact() {
    // Leaves the list alone during delivery; the removed flag already stops further calls.
    if (_routing) return;
    std::erase_if(_entries, [](const std::shared_ptr<Entry>& e) { return !e->alive(); });
}

void InputRouter::route(InputEvent& event) {
    // A freed owner does not notify the router, so its entries are swept here.
    compact();
    struct Ordered {
        std::shared_ptr<Entry> entry;
        size_t seq;  // registration order
        const SceneTree* tree = nullptr;
        std::vector<int> path;
    };
    std::vector<Ordered> order;
    order.reserve(_entries.size());
    for (size_t i = 0; i < _entries.size(); ++i) {
        const auto& e = _entries[i];
        if (!e->alive()) continue;
        Ordered o{e, i, nullptr, {}};
        if (e->has_node) {
            Node* n = e->node.get();
            // Node state and path are read once per event, before any handler runs, so the order
            // stays fixed even if handlers rearrange the tree.
            if (!n || !n->is_inside_tree() || !n->can_process()) continue;
            o.tree = n->get_tree();
            o.path = tree_path(n);
        }
        order.push_back(std::move(o));
    }
    std::sort(order.begin(), order.end(), [](const Ordered& a, const Ordered& b) {
        if (a.entry->priority != b.entry->priority) return a.entry->priority > b.entry->priority;
        if (a.entry->has_node != b.entry->has_node) return !a.entry->has_node;
        if (!a.entry->has_node) return a.seq > b.seq;
        // Paths are comparable only within one tree, so nodes are grouped by tree first. std::less
        // gives a consistent order for unrelated pointers, which the built-in operator does not
        // promise.
        if (a.tree != b.tree) return std::less<const SceneTree*>{}(a.tree, b.tree);
        // Vectors compare element by element and a prefix is smaller, so {1, 0} goes before its
        // parent {1}, and {1} before its earlier sibling {0}.
        return a.path > b.path;
    });

    ++_routing;
    // A destructor restores the count on the early return below and also when a handler throws;
    // otherwise compact would stay blocked.
    struct Done {
        InputRouter* r;
        ~Done() {
            --r->_routing;
            r->compact();
        }
    } done{this};
    for (InputStage stage : {InputStage::INPUT, InputStage::GUI, InputStage::UNHANDLED}) {
        for (const auto& o : order) {
            // Tested before each call, so an event that arrives already handled reaches nobody.
            if (event.is_handled()) return;
            Entry& e = *o.entry;
            // An earlier handler may have removed this entry or freed its owner since the list was
            // built.
            if (!e.alive()) continue;
            // A receiver is called in all three stages, a plain handler only in its own. An empty
            // function is passed over, as calling one would throw.
            if (e.receiver) {
                switch (stage) {
                    case InputStage::INPUT:
                        e.receiver->_input(event);
                        break;
                    case InputStage::GUI:
                        e.receiver->_gui_input(event);
                        break;
                    case InputStage::UNHANDLED:
                        e.receiver->_unhandled_input(event);
                        break;
                }
            } else if (e.stage == stage && e.fn) {
                // Entries stay allocated while routing, so a handler may remove itself.
                e.fn(event);
            }
        }
    }
}

}  // namespace fw
