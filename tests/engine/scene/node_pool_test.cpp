// Nodes kept for reuse: the tree hands a recycled node to its pool only once
// it has left the tree, hands it out once, and never frees it behind the
// pool's back; either of the two may go first.

#include "engine/scene/node_pool.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

class Spark : public Node {
public:
    Spark() : Node("spark") {}
    int exits = 0;

protected:
    void _exit_tree() override { ++exits; }
};

class Ember : public Node {
public:
    Ember() : Node("ember") {}
};

TEST(NodePool, ARecycledNodeLeavesAtTheEndOfTheFrameAndIsHandedOutOnce) {
    SceneTree tree;
    NodePool pool;
    Spark* s = tree.root()->add_child(std::make_unique<Spark>());
    WeakRef<Node> weak(s);
    s->queue_recycle(pool);
    s->queue_recycle(pool);  // asked twice: still one node in the pool
    EXPECT_TRUE(s->is_queued_for_deletion());
    EXPECT_EQ(pool.take<Spark>(), nullptr) << "still in the tree until the frame ends";
    EXPECT_EQ(s->get_parent(), tree.root());

    tree.flush();
    EXPECT_TRUE(weak.alive());
    EXPECT_EQ(s->exits, 1);
    EXPECT_EQ(tree.root()->get_child_count(), 0u);
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_EQ(pool.take<Ember>(), nullptr) << "only its own kind";

    std::unique_ptr<Spark> again = pool.take<Spark>();
    ASSERT_EQ(again.get(), s);
    EXPECT_FALSE(again->is_queued_for_deletion());
    EXPECT_FALSE(again->is_inside_tree());
    EXPECT_EQ(pool.take<Spark>(), nullptr);
    EXPECT_EQ(pool.size(), 0u);

    // Back in the tree, the earlier request does not free it at the next flush.
    tree.root()->add_child(std::move(again));
    tree.flush();
    tree.frame(0.1, 0.1);
    EXPECT_TRUE(weak.alive());
    EXPECT_EQ(s->get_parent(), tree.root());
    EXPECT_FALSE(s->is_queued_for_deletion());
}

TEST(NodePool, TheFirstRequestDecidesBetweenFreeingAndRecycling) {
    struct Case {
        const char* name;
        bool free_first;
        bool kept;
    };
    for (const Case& c : {Case{"recycle, then free", false, true}, Case{"free, then recycle", true, false}}) {
        SceneTree tree;
        NodePool pool;
        Spark* s = tree.root()->add_child(std::make_unique<Spark>());
        WeakRef<Node> weak(s);
        if (c.free_first) {
            s->queue_free();
            s->queue_recycle(pool);
        } else {
            s->queue_recycle(pool);
            s->queue_free();
        }
        tree.flush();
        EXPECT_EQ(weak.alive(), c.kept) << c.name;
        EXPECT_EQ(pool.size(), c.kept ? 1u : 0u) << c.name;
    }
}

TEST(NodePool, ANodeTakenOutWhileQueuedBelongsToItsTakerUntilItReturns) {
    SceneTree tree;
    NodePool pool;
    Node* holder = tree.root()->add_child(std::make_unique<Node>("holder"));
    Spark* s = holder->add_child(std::make_unique<Spark>());
    s->queue_recycle(pool);
    std::unique_ptr<Node> taken = holder->remove_child(s);
    tree.flush();
    EXPECT_EQ(pool.size(), 0u) << "the pool never takes a node someone else holds";
    // Put back into the tree, the queued recycle goes ahead.
    holder->add_child(std::move(taken));
    tree.flush();
    EXPECT_EQ(holder->get_child_count(), 0u);
    EXPECT_EQ(pool.take<Spark>().get(), s);
}

TEST(NodePool, EitherThePoolOrTheTreeMayGoFirst) {
    // The pool goes first: a recycle still queued frees the node as usual.
    {
        SceneTree tree;
        WeakRef<Node> weak;
        {
            NodePool pool;
            Spark* s = tree.root()->add_child(std::make_unique<Spark>());
            weak = WeakRef<Node>(s);
            s->queue_recycle(pool);
        }
        tree.flush();
        EXPECT_FALSE(weak.alive());
        EXPECT_EQ(tree.root()->get_child_count(), 0u);
    }
    // The tree goes first: kept nodes are outside it and outlive it; nodes
    // still queued go with the tree.
    {
        NodePool pool;
        WeakRef<Node> kept;
        WeakRef<Node> queued;
        {
            SceneTree tree;
            Spark* a = tree.root()->add_child(std::make_unique<Spark>());
            kept = WeakRef<Node>(a);
            a->queue_recycle(pool);
            tree.flush();
            Spark* b = tree.root()->add_child(std::make_unique<Spark>());
            queued = WeakRef<Node>(b);
            b->queue_recycle(pool);
        }
        EXPECT_TRUE(kept.alive());
        EXPECT_FALSE(queued.alive());
        EXPECT_EQ(pool.size(), 1u);
        std::unique_ptr<Spark> s = pool.take<Spark>();
        EXPECT_EQ(s.get(), kept.get());
    }
}

TEST(NodePool, AFullPoolFreesTheRest) {
    SceneTree tree;
    NodePool pool(2);
    std::vector<WeakRef<Node>> refs;
    for (int i = 0; i < 3; ++i) {
        Spark* s = tree.root()->add_child(std::make_unique<Spark>());
        refs.emplace_back(s);
        s->queue_recycle(pool);
    }
    tree.flush();
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_TRUE(refs[0].alive());
    EXPECT_TRUE(refs[1].alive());
    EXPECT_FALSE(refs[2].alive());
}

}  // namespace
}  // namespace fw
