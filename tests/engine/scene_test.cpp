/*
 * Checks the node tree: names and paths, the enter, ready and exit callbacks, processing order,
 * pausing, deferred calls, delayed freeing, groups and time scale. Many tests hang probes into a
 * SceneTree, run frame(), tick() or flush(), and compare the shared log with the exact order of
 * events expected. They clear the log after the setup, so that only the step under test is
 * compared. Ownership goes to the parent through add_child() and comes back from remove_child();
 * the raw pointers kept by the tests own nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

using fw::Node;
using fw::SceneTree;
using Log = std::vector<std::string>;

// Records its callbacks into a shared log.
class Probe : public Node {
public:
    // The log is borrowed and must outlive the probe, since leaving the tree still writes to it.
    Probe(std::string name, Log* log) : Node(std::move(name)), _log(log) {}
    // Optional hook that lets a test change the tree in the middle of a frame. It runs after the
    // probe has logged its own entry.
    std::function<void()> on_process;

protected:
    void _enter_tree() override { _log->push_back("enter:" + name()); }
    void _ready() override { _log->push_back("ready:" + name()); }
    void _exit_tree() override { _log->push_back("exit:" + name()); }
    void _process(double) override {
        _log->push_back("process:" + name());
        if (on_process) on_process();
    }
    void _physics_process(double) override { _log->push_back("physics:" + name()); }

private:
    Log* _log;
};

std::unique_ptr<Probe> probe(const std::string& name, Log* log) {
    return std::make_unique<Probe>(name, log);
}

TEST(NodeTree, ChildrenNamesAndRemoval) {
    Node parent("p");
    Node* a = parent.add_child(std::make_unique<Node>("enemy"));
    Node* b = parent.add_child(std::make_unique<Node>("enemy"));
    Node* c = parent.add_child(std::make_unique<Node>("enemy"));
    Node* d = parent.add_child(std::make_unique<Node>("wave7"));
    // A taken name gets its trailing number counted up, so a second wave7 becomes wave8. A name
    // without a number counts as the first, which is why the second enemy is enemy2.
    Node* e = parent.add_child(std::make_unique<Node>("wave7"));
    EXPECT_EQ(a->name(), "enemy");
    EXPECT_EQ(b->name(), "enemy2");
    EXPECT_EQ(c->name(), "enemy3");
    EXPECT_EQ(d->name(), "wave7");
    EXPECT_EQ(e->name(), "wave8");
    // The other two siblings hold enemy and enemy2, so the search for a free name ends at enemy3
    // again.
    c->set_name("enemy");
    EXPECT_EQ(c->name(), "enemy3") << "renaming onto a sibling's name is resolved too";
    // A slash separates the steps of a path, so a name holding one could not be looked up; it is
    // replaced by an underscore.
    Node* slashed = parent.add_child(std::make_unique<Node>("a/b"));
    EXPECT_EQ(slashed->name(), "a_b");

    EXPECT_EQ(parent.get_child_count(), 6u);
    EXPECT_EQ(parent.get_child(1), b);
    EXPECT_EQ(parent.get_child(99), nullptr);
    EXPECT_EQ(b->get_parent(), &parent);
    EXPECT_EQ(b->get_index(), 1);

    // Keeping the returned pointer keeps the node alive. Dropped, it would destroy b, and the
    // checks on b below would read freed memory.
    std::unique_ptr<Node> back = parent.remove_child(b);
    ASSERT_EQ(back.get(), b);
    EXPECT_EQ(b->get_parent(), nullptr);
    EXPECT_EQ(parent.get_child(1), c);
    EXPECT_EQ(parent.remove_child(b), nullptr) << "not a child any more";

    parent.move_child(c, 0);
    EXPECT_EQ(parent.get_child(0), c);
    EXPECT_EQ(parent.get_child(1), a);
}

TEST(NodeTree, PathsAndFind) {
    SceneTree tree;
    Node* world = tree.root()->add_child(std::make_unique<Node>("world"));
    Node* layer = world->add_child(std::make_unique<Node>("layer"));
    Node* hero = layer->add_child(std::make_unique<Node>("hero"));
    Node* hud = tree.root()->add_child(std::make_unique<Node>("hud"));

    struct Case {
        const Node* from;
        const char* path;
        const Node* expected;
    };
    // A path starting with a slash begins at the root and has to name it first, so /other/hud
    // finds nothing. Three steps up from hero pass layer and world and end at the root; going
    // above the root gives null, and an empty path gives the node itself.
    const Case cases[] = {
        {world, "layer/hero", hero},           {world, "./layer/hero", hero}, {hero, "..", layer},
        {hero, "../../..", tree.root()},       {hero, "../../../hud", hud},   {hero, "/root/hud", hud},
        {hud, "/root/world/layer/hero", hero}, {hud, "/root", tree.root()},   {hud, "/other/hud", nullptr},
        {world, "layer/nobody", nullptr},      {tree.root(), "..", nullptr},  {world, "", world},
    };
    for (const Case& c : cases) EXPECT_EQ(c.from->get_node(c.path), c.expected) << c.path;

    EXPECT_EQ(hero->get_path(), "/root/world/layer/hero");
    EXPECT_EQ(world->find_child("hero"), hero);
    // Passing false limits the search to direct children, and hero is a grandchild of world.
    EXPECT_EQ(world->find_child("hero", false), nullptr);
    EXPECT_TRUE(world->is_ancestor_of(hero));
    EXPECT_FALSE(hero->is_ancestor_of(world));
}

TEST(NodeLifecycle, EnterTopDownReadyBottomUpExitChildrenFirst) {
    Log log;  // outlives the tree, whose exit callbacks log
    SceneTree tree;
    auto a = probe("a", &log);
    a->add_child(probe("b", &log));
    a->get_child(0)->add_child(probe("b1", &log));
    a->add_child(probe("c", &log));
    EXPECT_TRUE(log.empty()) << "nothing happens outside a tree";
    EXPECT_FALSE(a->is_inside_tree());

    int entered = 0, readied = 0, exiting = 0;
    a->tree_entered.connect([&] { ++entered; });
    a->ready.connect([&] { ++readied; });
    a->tree_exiting.connect([&] { ++exiting; });

    Node* ap = tree.root()->add_child(std::move(a));
    // Entering goes parent first, in the order a, b, b1, c. Ready goes children first, in the
    // order b1, b, c, a, so a node's children are ready before its own _ready() runs.
    EXPECT_EQ(log, (Log{"enter:a", "enter:b", "enter:b1", "enter:c", "ready:b1", "ready:b", "ready:c", "ready:a"}));
    EXPECT_TRUE(ap->get_child(0)->get_child(0)->is_inside_tree());
    EXPECT_EQ(ap->get_tree(), &tree);

    log.clear();
    std::unique_ptr<Node> held = tree.root()->remove_child(ap);
    // Leaving is the exact reverse of entering, so a node exits while its parent is still in the
    // tree. held keeps the subtree alive, which is why ap can still be used afterwards.
    EXPECT_EQ(log, (Log{"exit:c", "exit:b1", "exit:b", "exit:a"}));
    EXPECT_FALSE(ap->get_child(0)->is_inside_tree());

    log.clear();
    tree.root()->add_child(std::move(held));
    EXPECT_EQ(log, (Log{"enter:a", "enter:b", "enter:b1", "enter:c"})) << "ready runs on the first entry only";
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(readied, 1);
    EXPECT_EQ(exiting, 1);
}

TEST(NodeLifecycle, TreeDestructionRunsExitCallbacks) {
    // Declared outside the block, because the tree's destructor writes to it when the block ends.
    Log log;
    {
        SceneTree tree;
        Node* a = tree.root()->add_child(probe("a", &log));
        a->add_child(probe("b", &log));
        log.clear();
    }
    EXPECT_EQ(log, (Log{"exit:b", "exit:a"}));
}

TEST(NodeProcess, PriorityThenTreeOrder) {
    Log log;  // outlives the tree, whose exit callbacks log
    SceneTree tree;
    Node* a = tree.root()->add_child(probe("a", &log));
    Node* a1 = a->add_child(probe("a1", &log));
    Node* b = tree.root()->add_child(probe("b", &log));
    Node* c = tree.root()->add_child(probe("c", &log));
    for (Node* n : {a, a1, b, c}) n->set_process(true);
    // Lower priorities run first, and ties follow tree order: c at -1, then a and b at the
    // default, then a1 at 5. Being a child of a does not pull a1 forward.
    c->set_process_priority(-1);
    a1->set_process_priority(5);
    log.clear();
    tree.frame(0.1, 0.1);
    EXPECT_EQ(log, (Log{"process:c", "process:a", "process:b", "process:a1"}));

    log.clear();
    b->set_process(false);
    c->set_process_priority(10);
    tree.frame(0.1, 0.1);
    EXPECT_EQ(log, (Log{"process:a", "process:a1", "process:c"}));
}

TEST(NodeProcess, PauseFollowsProcessModes) {
    using Mode = Node::ProcessMode;
    struct Case {
        Mode parent;
        Mode child;
        bool paused;
        bool runs;
    };
    // INHERIT takes the parent's mode, and any other mode on the child overrides it: an ALWAYS
    // child runs under a PAUSABLE parent during a pause. With INHERIT on both levels the child
    // stops when paused. DISABLED reaches an inheriting child even when nothing is paused.
    const Case cases[] = {
        {Mode::INHERIT, Mode::INHERIT, false, true},      {Mode::INHERIT, Mode::INHERIT, true, false},
        {Mode::ALWAYS, Mode::INHERIT, true, true},        {Mode::ALWAYS, Mode::PAUSABLE, true, false},
        {Mode::PAUSABLE, Mode::ALWAYS, true, true},       {Mode::INHERIT, Mode::WHEN_PAUSED, true, true},
        {Mode::INHERIT, Mode::WHEN_PAUSED, false, false}, {Mode::DISABLED, Mode::INHERIT, false, false},
        {Mode::ALWAYS, Mode::DISABLED, true, false},
    };
    for (const Case& c : cases) {
        Log log;
        SceneTree tree;
        Node* parent = tree.root()->add_child(std::make_unique<Node>("parent"));
        parent->set_process_mode(c.parent);
        Node* child = parent->add_child(probe("child", &log));
        child->set_process_mode(c.child);
        child->set_process(true);
        child->set_physics_process(true);
        tree.set_pause(c.paused);
        log.clear();
        EXPECT_EQ(child->can_process(), c.runs);
        // tick() drives the physics callback and frame() the process callback. A mode must hold
        // back both, so both are switched on and both are run.
        tree.tick(1.0 / 60, 1.0 / 60);
        tree.frame(0.1, 0.1);
        Log expected = c.runs ? Log{"physics:child", "process:child"} : Log{};
        EXPECT_EQ(log, expected) << static_cast<int>(c.parent) << "/" << static_cast<int>(c.child)
                                 << " paused=" << c.paused;
    }
}

TEST(NodeFree, QueueFreeWaitsForTheEndOfTheFrame) {
    Log log;  // outlives the tree, whose exit callbacks log
    SceneTree tree;
    Probe* a = tree.root()->add_child(probe("a", &log));
    Probe* b = tree.root()->add_child(probe("b", &log));
    b->add_child(probe("b1", &log));
    a->set_process(true);
    b->set_process(true);
    fw::WeakRef<Node> weak_b(b);
    bool seen_queued = false;
    // a comes before b in tree order, so b is queued before its own turn in the same frame and
    // must still get that turn.
    a->on_process = [&] {
        b->queue_free();
        seen_queued = b->is_queued_for_deletion();
    };
    log.clear();
    tree.frame(0.1, 0.1);
    EXPECT_TRUE(seen_queued);
    // b still processed this frame, then left the tree children first and was freed.
    EXPECT_EQ(log, (Log{"process:a", "process:b", "exit:b1", "exit:b"}));
    EXPECT_FALSE(weak_b.alive());
    EXPECT_EQ(tree.root()->get_child_count(), 1u);

    // The request is accepted but has no effect: after the flush the root still holds its
    // remaining child.
    tree.root()->queue_free();
    tree.flush();
    EXPECT_EQ(tree.root()->get_child_count(), 1u) << "the root is never freed";
}

TEST(NodeFree, QueuedOutsideTheTreeFreesOnEntry) {
    SceneTree tree;
    auto n = std::make_unique<Node>("n");
    fw::WeakRef<Node> weak(n.get());
    // There is no tree yet to hold the request, so the node carries it as a mark. Entering a tree
    // makes it count, and the next flush frees the node.
    n->queue_free();
    EXPECT_TRUE(n->is_queued_for_deletion());
    tree.root()->add_child(std::move(n));
    EXPECT_TRUE(weak.alive());
    tree.flush();
    EXPECT_FALSE(weak.alive());
}

TEST(NodeProcess, ChangesDuringProcessingAreSafe) {
    Log log;  // outlives the tree, whose exit callbacks log
    SceneTree tree;
    Probe* a = tree.root()->add_child(probe("a", &log));
    Probe* b = tree.root()->add_child(probe("b", &log));
    a->set_process(true);
    b->set_process(true);
    fw::WeakRef<Node> weak_b(b);
    // a drops b outright (not deferred) and adds a newcomer that must wait a frame.
    a->on_process = [&] {
        // The returned owner is discarded, so b is destroyed right here, while the frame is still
        // going through its nodes. The walk must skip it, and the log accordingly has exit:b but
        // no process:b.
        if (Node* victim = weak_b.get()) tree.root()->remove_child(victim);
        auto fresh = probe("fresh", &log);
        fresh->set_process(true);
        // The newcomer enters and becomes ready at once, but its first process call comes in the
        // next frame.
        tree.root()->add_child(std::move(fresh));
        a->on_process = nullptr;
    };
    log.clear();
    tree.frame(0.1, 0.1);
    EXPECT_EQ(log, (Log{"process:a", "exit:b", "enter:fresh", "ready:fresh"}));
    EXPECT_FALSE(weak_b.alive());
    log.clear();
    tree.frame(0.1, 0.1);
    EXPECT_EQ(log, (Log{"process:a", "process:fresh"}));
}

TEST(SceneTreeDeferred, RunsAtTheEndAndSkipsFreedOwners) {
    Log log;  // outlives the tree, whose exit callbacks log
    SceneTree tree;
    Probe* a = tree.root()->add_child(probe("a", &log));
    Node* doomed = tree.root()->add_child(std::make_unique<Node>("doomed"));
    a->set_process(true);
    a->on_process = [&] {
        tree.call_deferred([&] {
            log.push_back("deferred");
            tree.call_deferred([&] { log.push_back("nested"); });
        });
        doomed->call_deferred([&] { log.push_back("doomed ran"); });
        doomed->queue_free();
        tree.call_deferred([&] { log.push_back("owned by a"); }, a);
        a->on_process = nullptr;
    };
    tree.process_frame.connect([&] { log.push_back("process_frame"); });
    log.clear();
    tree.frame(0.1, 0.1);
    // Deferred calls start after the nodes and process_frame, in the order they were queued. The
    // call owned by doomed still runs, because queued nodes are freed after the calls. The nested
    // call is added during the flush, so it comes last but in the same frame.
    EXPECT_EQ(log, (Log{"process:a", "process_frame", "deferred", "doomed ran", "owned by a", "nested"}));

    log.clear();
    Node* later = tree.root()->add_child(std::make_unique<Node>("later"));
    later->call_deferred([&] { log.push_back("later ran"); });
    // The returned owner is dropped, so the node dies before the flush and its pending call is
    // skipped.
    tree.root()->remove_child(later);  // owner dropped at once
    tree.flush();
    EXPECT_TRUE(log.empty());
    // A node outside a tree has no queue to use, so the call is refused with false.
    EXPECT_FALSE(Node("outside").call_deferred([] {}));
}

TEST(SceneTreeDeferred, AFlushFromACallAndFlushesFrameAfterFrameRunEachCallOnce) {
    Log log;
    SceneTree tree;
    // The queues' storage passes between the queues and their spares at every
    // flush: a flush started from inside a call, and frame after frame, must
    // still run every call and free every node exactly once.
    for (int frame = 0; frame < 3; ++frame) {
        Node* doomed = tree.root()->add_child(std::make_unique<Node>("doomed"));
        fw::WeakRef<Node> weak(doomed);
        tree.call_deferred([&, frame] {
            log.push_back("outer " + std::to_string(frame));
            tree.call_deferred([&] { log.push_back("inner"); });
            doomed->queue_free();
            // This flush runs inside the one started by frame(). It must run the inner call and
            // free doomed before it returns, which the next entry records as freed. When the outer
            // flush goes on, neither may happen a second time.
            tree.flush();
            log.push_back(weak.alive() ? "still there" : "freed");
        });
        tree.frame(0.1, 0.1);
        EXPECT_FALSE(weak.alive());
    }
    EXPECT_EQ(log, (Log{"outer 0", "inner", "freed", "outer 1", "inner", "freed", "outer 2", "inner", "freed"}));
    EXPECT_EQ(tree.root()->get_child_count(), 0u);
}

TEST(SceneTreeGroups, InTreeOrder) {
    SceneTree tree;
    Node* a = tree.root()->add_child(std::make_unique<Node>("a"));
    Node* a1 = a->add_child(std::make_unique<Node>("a1"));
    Node* b = tree.root()->add_child(std::make_unique<Node>("b"));
    Node* c = tree.root()->add_child(std::make_unique<Node>("c"));
    for (Node* n : {b, a1, c}) n->add_to_group("foes");
    // Joining twice counts once: a1 appears a single time in the group, and its own list of groups
    // has one entry.
    a1->add_to_group("foes");
    // The nodes joined in the order b, a1, c, but the result follows the tree, where a1 sits under
    // a and so comes before b.
    EXPECT_EQ(tree.get_nodes_in_group("foes"), (std::vector<Node*>{a1, b, c}));
    EXPECT_EQ(tree.get_first_node_in_group("foes"), a1);
    b->remove_from_group("foes");
    EXPECT_FALSE(b->is_in_group("foes"));
    EXPECT_EQ(tree.get_nodes_in_group("foes"), (std::vector<Node*>{a1, c}));
    EXPECT_TRUE(tree.get_nodes_in_group("nobody").empty());
    EXPECT_EQ(a1->get_groups().size(), 1u);
}

TEST(SceneTreeTimeScale, BaseTimesEffects) {
    SceneTree tree;
    tree.set_time_scale_base(2.0);
    tree.set_time_scale_effects(0.02);
    // The two factors multiply, 2.0 x 0.02 = 0.04, and are stored apart, so ending the effect
    // needs no memory of the base.
    EXPECT_DOUBLE_EQ(tree.time_scale(), 0.04);
    tree.set_time_scale_effects(1.0);
    EXPECT_DOUBLE_EQ(tree.time_scale(), 2.0) << "the base survives the end of a hit-stop";
    // A negative factor is clamped to zero, so time can stop but not run backwards.
    tree.set_time_scale_effects(-3.0);
    EXPECT_DOUBLE_EQ(tree.time_scale(), 0.0);
}

TEST(SceneTreeQuit, RecordsExitCode) {
    SceneTree tree;
    EXPECT_FALSE(tree.quit_requested());
    // quit() only records the request and the code; the tree stays usable, and acting on the
    // request is up to whoever runs the loop.
    tree.quit(3);
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 3);
}

}  // namespace

namespace fw {
namespace {

TEST(TreePause, NamedHoldsKeepTheTreePausedUntilAllAreReleased) {
    SceneTree tree;
    // Named holds are kept apart from the plain pause switch, and the tree is paused while the
    // switch is on or at least one hold remains. Clearing the switch therefore leaves it paused,
    // and releasing one of the two holds does too.
    tree.hold_pause("force_update");
    tree.hold_pause("age_gate");
    // A screen unpausing cannot let the game run under a blocking layer.
    tree.set_pause(false);
    EXPECT_TRUE(tree.is_paused());
    tree.release_pause("age_gate");
    EXPECT_TRUE(tree.is_paused());
    EXPECT_TRUE(tree.holds_pause("force_update"));
    tree.release_pause("age_gate");  // twice is harmless
    tree.release_pause("force_update");
    // With both holds released the switch alone decides, and it was last set to false.
    EXPECT_FALSE(tree.is_paused());
    tree.set_pause(true);
    EXPECT_TRUE(tree.is_paused());
}

}  // namespace
}  // namespace fw
