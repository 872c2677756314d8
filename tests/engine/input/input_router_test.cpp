/*
 * Sends events through an InputRouter and compares the order in which receivers and handlers were
 * called with an expected log. One route call runs the input, gui and unhandled stages in turn,
 * and an event marked as handled goes no further. Within a stage the order comes from priority,
 * then from tree position for nodes and from registration, latest first, for plain objects. The
 * last test joins an Input to the router, so that a parsed event travels the whole way from state
 * update to handler.
 */
#include "engine/input/input_router.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

using Log = std::vector<std::string>;

// A receiver that logs each hook and consumes the event at one chosen stage.
struct Recorder : Object, InputReceiver {
    Recorder(std::string name_, Log& log_) : name(std::move(name_)), log(log_) {}
    std::string name;
    // Held by reference and shared, so calls to different recorders land in one list in their true
    // order. The log must outlive its recorders.
    Log& log;
    std::optional<InputStage> consume_at;

    void hit(InputEvent& e, InputStage stage, const char* tag) {
        // Logged before the event is consumed, so the consuming hook itself still shows up in the
        // log.
        log.push_back(name + "." + tag);
        if (consume_at == stage) e.set_handled();
    }
    void _input(InputEvent& e) override { hit(e, InputStage::INPUT, "input"); }
    void _gui_input(InputEvent& e) override { hit(e, InputStage::GUI, "gui"); }
    void _unhandled_input(InputEvent& e) override { hit(e, InputStage::UNHANDLED, "unhandled"); }
};

// A receiver with a place in the scene tree. It overrides one hook only, so each delivery adds at
// most one entry, the node's name.
struct NodeRecorder : Node, InputReceiver {
    NodeRecorder(std::string name_, Log& log_) : Node(name_), log(log_) {}
    Log& log;
    void _unhandled_input(InputEvent&) override { log.push_back(name()); }
};

TEST(InputRouter, PassesRunInOrderAndHandledStopsDelivery) {
    struct Case {
        std::optional<InputStage> consume_at;  // by receiver "a"
        Log expected;
    };
    // "b" answers before "a", so "b" is always logged in the stage where "a" consumes the event,
    // and the later stages are missing. Consuming in the last stage gives the same log as not
    // consuming at all; only the handled flag tells the two apart.
    const Case cases[] = {
        {std::nullopt, {"b.input", "a.input", "b.gui", "a.gui", "b.unhandled", "a.unhandled"}},
        {InputStage::INPUT, {"b.input", "a.input"}},
        {InputStage::GUI, {"b.input", "a.input", "b.gui", "a.gui"}},
        {InputStage::UNHANDLED, {"b.input", "a.input", "b.gui", "a.gui", "b.unhandled", "a.unhandled"}},
    };
    for (const auto& c : cases) {
        Log log;
        InputRouter router;
        Recorder a("a", log), b("b", log);
        a.consume_at = c.consume_at;
        router.add_receiver(a, a);
        router.add_receiver(b, b);  // registered later, so it answers first
        InputEvent e = InputEvent::key(Key::P);
        router.route(e);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(e.is_handled(), c.consume_at.has_value());
    }
}

TEST(InputRouter, PriorityThenReverseTreeOrderAndPausedNodesSkipped) {
    Log log;
    SceneTree tree;
    auto* first = tree.root()->add_child(std::make_unique<NodeRecorder>("first", log));
    auto* child = first->add_child(std::make_unique<NodeRecorder>("child", log));
    auto* last = tree.root()->add_child(std::make_unique<NodeRecorder>("last", log));
    auto* paused = tree.root()->add_child(std::make_unique<NodeRecorder>("paused", log));
    paused->set_process_mode(Node::ProcessMode::PAUSABLE);
    first->set_process_mode(Node::ProcessMode::ALWAYS);
    last->set_process_mode(Node::ProcessMode::ALWAYS);

    InputRouter router;
    // Registered in an order that is neither tree order nor its reverse, so the expected log can
    // only come from the nodes' places in the tree.
    for (NodeRecorder* n : {child, last, first, paused}) router.add_receiver(*n, *n);
    Object service;
    router.add_handler(InputStage::UNHANDLED, service, [&](InputEvent&) { log.push_back("service"); });
    router.add_handler(
        InputStage::UNHANDLED, service, [&](InputEvent&) { log.push_back("urgent"); }, 10);

    InputEvent e = InputEvent::back_request();
    router.route(e);
    // Tree order is first, child, last, paused, and delivery runs through it backwards. Priority
    // 10 puts "urgent" ahead of "service", which has the default priority.
    EXPECT_EQ(log, (Log{"urgent", "service", "paused", "last", "child", "first"}));

    log.clear();
    tree.set_pause(true);
    // The order follows the tree as it is at delivery: with "last" moved to the front it is now
    // called last. "child" sets no mode of its own and still hears the event under its ALWAYS
    // parent, while the PAUSABLE node is skipped.
    tree.root()->move_child(last, 0);
    InputEvent e2 = InputEvent::back_request();
    router.route(e2);
    EXPECT_EQ(log, (Log{"urgent", "service", "child", "first", "last"}));

    // A node outside the tree hears nothing.
    log.clear();
    // "child" leaves along with its parent, so both fall silent although neither was unregistered.
    auto taken = tree.root()->remove_child(first);
    InputEvent e3 = InputEvent::back_request();
    router.route(e3);
    EXPECT_EQ(log, (Log{"urgent", "service", "last"}));
}

TEST(InputRouter, FreedAndRemovedReceiversDropOut) {
    Log log;
    InputRouter router;
    auto a = std::make_unique<Recorder>("a", log);
    auto b = std::make_unique<Recorder>("b", log);
    Object owner;
    // Declared ahead of the handler because the lambda captures it by reference, and the id is
    // known only once add_handler has returned.
    InputRouter::HandlerId removable = 0;
    router.add_receiver(*a, *a);
    router.add_receiver(*b, *b);
    // Frees "a" and removes itself during delivery: neither is called afterwards.
    removable = router.add_handler(InputStage::INPUT, owner, [&](InputEvent&) {
        log.push_back("killer");
        a.reset();
        router.remove(removable);
    });
    EXPECT_EQ(router.handler_count(), 3u);
    InputEvent e = InputEvent::touch(0, {});
    router.route(e);
    // The killer was registered last and so runs first, which frees "a" before its turn. "b" must
    // still get all three stages although the list changed during delivery.
    EXPECT_EQ(log, (Log{"killer", "b.input", "b.gui", "b.unhandled"}));
    // Only "b" is left of the three, and removing the same id a second time reports false.
    EXPECT_EQ(router.handler_count(), 1u);
    EXPECT_FALSE(router.remove(removable));

    log.clear();
    b.reset();
    InputEvent e2 = InputEvent::touch(0, {});
    router.route(e2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(router.handler_count(), 0u);
}

TEST(InputRouter, InputDispatchesThroughTheRouter) {
    Input input;
    InputRouter router;
    input.set_dispatch([&](InputEvent& e) { router.route(e); });
    Object world;
    std::vector<std::string> accepted;
    // Listens in the unhandled stage, so it hears only what the gui handler below has let through.
    router.add_handler(InputStage::UNHANDLED, world, [&](InputEvent& e) {
        if (input.map().event_is_action_pressed("ui_accept", e)) accepted.push_back(e.as_text());
    });
    Object menu;
    // The interface takes the pad's A; the keyboard's Enter goes through.
    router.add_handler(InputStage::GUI, menu, [&](InputEvent& e) {
        if (e.is<JoyButtonInput>()) e.set_handled();
    });
    input.parse_input(InputEvent::key(Key::ENTER));
    input.parse_input(InputEvent::joy_button(JoyButton::A, true, 0));
    EXPECT_EQ(accepted, std::vector<std::string>{"Enter"});
    // Enter was never released, so the action is still held.
    EXPECT_TRUE(input.is_action_pressed("ui_accept"));
}

}  // namespace
}  // namespace fw
