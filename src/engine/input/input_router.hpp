#pragma once
// InputRouter: hands each event to the scene in three passes.
//
//   1. input      - early handlers that must see everything first (global
//                   keys, rebinding capture, the touch stick);
//   2. gui        - the interface controls;
//   3. unhandled  - the game world, for whatever nobody else took.
//
// A receiver that consumes an event marks it handled; delivery stops there,
// in the middle of a pass too.
//
// Inside a pass: higher priority first; at equal priority, handlers with no
// node go first, newest first, then node handlers in reverse tree order (the
// last node in the tree is drawn on top, so it answers first; children before
// their parent). A node handler is skipped while its node is outside the
// tree or cannot process (its part of the tree is paused).
//
// Lifetimes: every handler is registered with an owner object and silently
// drops out when the owner is freed; no unregistering is needed. Handlers
// added during delivery wait for the next event; handlers removed (or whose
// owner was freed) during delivery are not called.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/input/input_event.hpp"
#include "engine/scene/node.hpp"

namespace fw {

enum class InputStage { INPUT, GUI, UNHANDLED };

// The three hooks, for objects that would rather override than register
// three handlers.
class InputReceiver {
public:
    virtual ~InputReceiver() = default;
    virtual void _input(InputEvent& /*event*/) {}
    virtual void _gui_input(InputEvent& /*event*/) {}
    virtual void _unhandled_input(InputEvent& /*event*/) {}
};

class InputRouter {
public:
    using Handler = std::function<void(InputEvent&)>;
    using HandlerId = uint64_t;

    InputRouter() = default;
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // All three hooks of `receiver`, while `owner` lives. The receiver must
    // live at least as long as the owner (usually it is the owner).
    HandlerId add_receiver(const Object& owner, InputReceiver& receiver, int priority = 0);
    // The same, ordered and paused with `node`.
    HandlerId add_receiver(Node& node, InputReceiver& receiver, int priority = 0);
    // One function for one pass.
    HandlerId add_handler(InputStage stage, const Object& owner, Handler fn, int priority = 0);
    HandlerId add_handler(InputStage stage, Node& node, Handler fn, int priority = 0);
    // false when the id is unknown or already gone.
    bool remove(HandlerId id);

    // Delivers through the three passes until a receiver marks it handled.
    void route(InputEvent& event);

    // Registrations whose owner is still alive.
    size_t handler_count() const;

private:
    struct Entry {
        HandlerId id = 0;
        int priority = 0;
        std::weak_ptr<const void> life;
        WeakRef<Node> node;
        bool has_node = false;
        InputReceiver* receiver = nullptr;
        InputStage stage = InputStage::INPUT;  // for a plain handler
        Handler fn;
        bool removed = false;
        bool alive() const { return !removed && !life.expired(); }
    };

    HandlerId add(std::shared_ptr<Entry> entry);
    void compact();

    std::vector<std::shared_ptr<Entry>> _entries;
    HandlerId _next_id = 1;
    int _routing = 0;
};

}  // namespace fw
