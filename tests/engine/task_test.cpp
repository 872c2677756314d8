/*
 * Exercises coroutine tasks: how they wait on signals, tree frames, timers and each other, and how
 * they end. Calling a task function runs its body at once up to the first wait that can't finish;
 * an emit then resumes it on the emitter's stack, so results can be checked right after the emit.
 * A task ends by finishing, by cancel(), or by losing its owner, the signal it waits on or a task
 * it awaits. Counters passed by pointer show how far a body got and whether its frame was freed.
 */
#include "engine/task/task.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/tree_waits.hpp"

namespace {

using fw::Signal;
using fw::Task;

// Counts its own destruction: shows that a coroutine's frame was freed.
struct Freed {
    int* count;
    explicit Freed(int* c) : count(c) {}
    // A copy would add to the count a second time, so one guard stands for exactly one frame.
    Freed(const Freed&) = delete;
    ~Freed() { ++*count; }
};

// `name` is taken by value so that the frame holds its own copy; the caller's temporary is gone by
// the time the emit resumes this. The signal and the log are references and must outlive the wait.
Task<int> wait_int(Signal<int>& s, std::vector<std::string>& log, std::string name) {
    int v = co_await fw::wait_signal(s);
    log.push_back(name + "=" + std::to_string(v));
    co_return v;
}

// The guard lives in the coroutine frame, so `freed` goes up both when the body runs to its end
// and when the frame is destroyed at one of the waits.
Task<void> wait_twice(Signal<>& s, int* resumed, int* freed) {
    Freed guard(freed);
    co_await fw::wait_signal(s);
    ++*resumed;
    co_await fw::wait_signal(s);
    ++*resumed;
}

TEST(TaskSignal, WaitersResumeInOrderWithTheEmittedValues) {
    Signal<int> s;
    std::vector<std::string> log;
    // Both bodies have already run to their wait when the calls return, hence two connections
    // before any emit.
    Task<int> a = wait_int(s, log, "a");
    Task<int> b = wait_int(s, log, "b");
    EXPECT_TRUE(a.pending());
    EXPECT_EQ(s.connection_count(), 2u);

    s.emit(7);
    EXPECT_EQ(log, (std::vector<std::string>{"a=7", "b=7"}));
    ASSERT_TRUE(a.done());
    EXPECT_EQ(*a.result(), 7);
    EXPECT_EQ(*b.result(), 7);
    // One-shot: the waits are gone, a second emit reaches nobody.
    EXPECT_EQ(s.connection_count(), 0u);
    s.emit(8);
    EXPECT_EQ(log.size(), 2u);
}

// The result type holds a std::string although the signal passes a reference, because a waiter may
// read it long after the emit.
Task<std::tuple<int, std::string>> wait_pair(Signal<int, const std::string&>& s) {
    co_return co_await fw::wait_signal(s);
}

TEST(TaskSignal, MultiArgumentSignalYieldsATupleOfCopies) {
    Signal<int, const std::string&> s;
    Task<std::tuple<int, std::string>> t = wait_pair(s);
    {
        std::string text = "hello";
        s.emit(3, text);
    }
    // `text` is out of scope here, so a tuple that held a reference would dangle.
    ASSERT_TRUE(t.done());
    EXPECT_EQ(*t.result(), std::make_tuple(3, std::string("hello")));
}

Task<void> wait_again_inside(Signal<>& s, int* resumed) {
    co_await fw::wait_signal(s);
    ++*resumed;
    s.emit();  // our next wait is not connected yet, so this does not reach it
    co_await fw::wait_signal(s);
    ++*resumed;
}

TEST(TaskSignal, EachEmitResumesAWaitOnce) {
    Signal<> s;
    int resumed = 0;
    int freed = 0;
    Task<void> t = wait_twice(s, &resumed, &freed);
    EXPECT_EQ(resumed, 0);
    s.emit();
    EXPECT_EQ(resumed, 1);
    s.emit();
    EXPECT_EQ(resumed, 2);
    EXPECT_TRUE(t.done());
    EXPECT_EQ(freed, 1);

    // A wait made during an emit waits for the next one.
    int again = 0;
    Task<void> u = wait_again_inside(s, &again);
    // Resumes the first wait. The task then emits on the same signal from inside and connects its
    // second wait while this outer emit is still running; neither emit may reach that wait, so the
    // count stops at 1.
    s.emit();
    EXPECT_EQ(again, 1);
    s.emit();
    EXPECT_EQ(again, 2);
}

Task<int> immediate(int v) {
    co_return v * 2;
}

Task<int> add_child_results(Signal<int>& s, std::vector<std::string>& log) {
    int first = co_await immediate(5);  // finished before the await: no suspension
    log.push_back("after immediate");
    int second = co_await wait_int(s, log, "child");
    log.push_back("parent");
    co_return first + second;
}

// Adds one more level, so that completion has to travel from the innermost wait through two
// awaiting tasks.
Task<int> grandparent(Signal<int>& s, std::vector<std::string>& log) {
    int v = co_await add_child_results(s, log);
    log.push_back("grandparent");
    co_return v + 1;
}

TEST(TaskAwait, NestedTasksPassResultsUpInOrder) {
    Task<int> done_at_once = immediate(4);
    ASSERT_TRUE(done_at_once.done());
    EXPECT_EQ(*done_at_once.result(), 8);

    Signal<int> s;
    std::vector<std::string> log;
    Task<int> t = grandparent(s, log);
    // The chain ran as far as the child's wait before the call returned; the finished immediate(5)
    // didn't hold it up.
    EXPECT_EQ(log, (std::vector<std::string>{"after immediate"}));
    EXPECT_TRUE(t.pending());
    EXPECT_FALSE(t.result().has_value());

    s.emit(20);
    EXPECT_EQ(log, (std::vector<std::string>{"after immediate", "child=20", "parent", "grandparent"}));
    ASSERT_TRUE(t.done());
    // immediate(5) gives 10, the child gives 20, and the grandparent adds 1, so 31.
    EXPECT_EQ(*t.result(), 31);
}

Task<int> await_handle(Task<int>& other, int* resumed) {
    int v = co_await other;  // an lvalue: the result is copied, the handle stays usable
    ++*resumed;
    co_return v;
}

TEST(TaskAwait, SeveralTasksCanAwaitOneHandle) {
    Signal<int> s;
    std::vector<std::string> log;
    Task<int> shared = wait_int(s, log, "shared");
    int resumed = 0;
    Task<int> a = await_handle(shared, &resumed);
    Task<int> b = await_handle(shared, &resumed);
    // One emit finishes `shared`, which in turn resumes both tasks waiting on it.
    s.emit(9);
    EXPECT_EQ(resumed, 2);
    EXPECT_EQ(*a.result(), 9);
    EXPECT_EQ(*b.result(), 9);
    EXPECT_EQ(*shared.result(), 9);

    // Awaiting a finished handle goes on at once.
    Task<int> c = await_handle(shared, &resumed);
    EXPECT_EQ(resumed, 3);
    EXPECT_EQ(*c.result(), 9);
}

Task<std::unique_ptr<int>> make_box(Signal<>& s) {
    co_await fw::wait_signal(s);
    co_return std::make_unique<int>(42);
}

Task<int> unbox(Signal<>& s) {
    // Awaiting the temporary task moves its result out. A copy, as made when awaiting a named
    // handle, wouldn't compile for a unique_ptr.
    std::unique_ptr<int> p = co_await make_box(s);
    co_return *p;
}

TEST(TaskAwait, MoveOnlyResultsPassThroughARvalueAwait) {
    Signal<> s;
    Task<int> t = unbox(s);
    s.emit();
    ASSERT_TRUE(t.done());
    EXPECT_EQ(*t.result(), 42);
}

TEST(TaskLifetime, DroppedOrDetachedTasksRunOn) {
    Signal<> s;
    int resumed = 0;
    int freed = 0;
    wait_twice(s, &resumed, &freed);  // handle dropped at once
    Task<void> kept = wait_twice(s, &resumed, &freed);
    // Detaching empties the handle but leaves the coroutine connected to the signal.
    kept.detach();
    EXPECT_FALSE(kept.valid());
    s.emit();
    s.emit();
    // Two tasks with two waits each give four resumes, and both frames are freed when their bodies
    // end.
    EXPECT_EQ(resumed, 4);
    EXPECT_EQ(freed, 2);
}

TEST(TaskCancel, CancelWhileSuspendedFreesTheFrameAndNeverResumes) {
    Signal<> s;
    int resumed = 0;
    int freed = 0;
    Task<void> t = wait_twice(s, &resumed, &freed);
    s.emit();
    ASSERT_EQ(resumed, 1);
    // The task is parked at its second wait. Cancelling destroys the frame on the spot, which runs
    // the guard and removes the connection, so the next emit finds nobody.
    t.cancel();
    EXPECT_TRUE(t.cancelled());
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(s.connection_count(), 0u);
    s.emit();
    EXPECT_EQ(resumed, 1);

    // Cancelling a finished task changes nothing.
    Task<int> finished = immediate(1);
    finished.cancel();
    EXPECT_TRUE(finished.done());
    EXPECT_EQ(*finished.result(), 2);
}

// A plain await has no value to go on with when `other` is cancelled, so this task is cancelled
// too and never reaches the addition.
Task<int> plain_await(Task<int>& other, int* freed) {
    Freed guard(freed);
    co_return co_await other + 100;
}

// try_await turns cancellation into an empty optional, so the body carries on and can answer -1.
Task<int> optional_await(Task<int>& other) {
    std::optional<int> v = co_await fw::try_await(other);
    co_return v ? *v : -1;
}

TEST(TaskCancel, AwaitersOfACancelledTaskAreCancelledOrToldByTryAwait) {
    Signal<int> s;
    std::vector<std::string> log;
    Task<int> child = wait_int(s, log, "child");
    int freed = 0;
    Task<int> plain = plain_await(child, &freed);
    Task<int> optional = optional_await(child);

    // Cancelling the child settles both awaiters at once, with no emit in between.
    child.cancel();
    EXPECT_TRUE(plain.cancelled());
    EXPECT_EQ(freed, 1);
    ASSERT_TRUE(optional.done());
    EXPECT_EQ(*optional.result(), -1);

    // Awaiting a task that is already cancelled behaves the same.
    Task<int> late_plain = plain_await(child, &freed);
    EXPECT_TRUE(late_plain.cancelled());
    Task<int> late_optional = optional_await(child);
    EXPECT_EQ(*late_optional.result(), -1);
    s.emit(1);
    EXPECT_TRUE(log.empty());
}

// Cancellation travels from an awaited task up to its awaiter but not down: the child may have
// other awaiters or work of its own to finish.
TEST(TaskCancel, CancellingTheAwaiterLeavesTheAwaitedTaskRunning) {
    Signal<int> s;
    std::vector<std::string> log;
    Task<int> child = wait_int(s, log, "child");
    int freed = 0;
    Task<int> parent = plain_await(child, &freed);
    parent.cancel();
    EXPECT_EQ(freed, 1);
    s.emit(5);
    EXPECT_EQ(log, (std::vector<std::string>{"child=5"}));
    EXPECT_TRUE(child.done());
    EXPECT_TRUE(parent.cancelled());
}

// Emits `trigger`, whose handler cancels this very task while it runs.
Task<void> cancelled_from_inside(Signal<>& go, Signal<>& trigger, Signal<>& later, int* reached, int* freed) {
    Freed guard(freed);
    co_await fw::wait_signal(go);
    trigger.emit();
    ++*reached;  // the rest of the running segment still completes
    co_await fw::wait_signal(later);
    ++*reached;
}

TEST(TaskCancel, CancelWhileRunningStopsAtTheNextSuspension) {
    Signal<> go;
    Signal<> trigger;
    Signal<> later;
    int reached = 0;
    int freed = 0;
    Task<void> t = cancelled_from_inside(go, trigger, later, &reached, &freed);
    // The handler captures `t` by reference and can be connected only now, after the call has
    // returned the handle; the task is still parked on `go`.
    trigger.connect([&t] { t.cancel(); });
    // Resumes the task, which emits `trigger` and is cancelled from within its own call stack. Its
    // frame can't be destroyed while it runs, so cancellation takes effect at the wait on `later`:
    // `reached` stays at 1 and no connection to `later` is left behind.
    go.emit();
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(freed, 1);
    EXPECT_TRUE(t.cancelled());
    EXPECT_EQ(later.connection_count(), 0u);
    later.emit();
    EXPECT_EQ(reached, 1);
}

// An Object whose member coroutine is tied to it without a call to bind. After a wait the body
// reads `_bonus` through `this`, so resuming it once the object is gone would read freed memory.
class Owner : public fw::Object {
public:
    Task<void> run(Signal<int>& s, std::vector<int>& seen, int* freed) {
        Freed guard(freed);
        seen.push_back(co_await fw::wait_signal(s) + _bonus);
        seen.push_back(co_await fw::wait_signal(s) + _bonus);
    }

private:
    int _bonus = 1000;
};

// Has the same shape as the member coroutine but knows no owner, so it needs an explicit bind to
// stop with one.
Task<void> free_waiter(Signal<int>& s, std::vector<int>& seen, int* freed) {
    Freed guard(freed);
    seen.push_back(co_await fw::wait_signal(s));
    seen.push_back(co_await fw::wait_signal(s));
}

// Takes the inner task by value, so this frame holds the handle while it waits. The count moves
// only if the inner task finishes, not if it is cancelled.
Task<void> waits_on(Task<void> inner, int* resumed) {
    co_await std::move(inner);
    ++*resumed;
}

TEST(TaskOwner, FreedOwnerStopsTheTaskForGood) {
    enum Binding { MEMBER, EXPLICIT };
    for (Binding binding : {MEMBER, EXPLICIT}) {
        SCOPED_TRACE(binding == MEMBER ? "member coroutine" : "fw::bind");
        Signal<int> s;
        std::vector<int> seen;
        int freed = 0;
        int parent_resumed = 0;
        auto owner = std::make_unique<Owner>();
        // Both ways of tying a task to an owner have to pass the same checks.
        Task<void> t = binding == MEMBER ? owner->run(s, seen, &freed) : fw::bind(*owner, free_waiter(s, seen, &freed));
        s.emit(1);
        ASSERT_EQ(seen.size(), 1u);
        // Started after the first emit, so the inner task is parked at its second wait when the
        // owner goes.
        Task<void> parent = waits_on(std::move(t), &parent_resumed);

        owner.reset();
        // The checks come after another emit, when a stale connection would have resumed the body
        // and pushed a second value.
        s.emit(2);
        EXPECT_EQ(seen.size(), 1u);
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(s.connection_count(), 0u);
        EXPECT_TRUE(parent.cancelled());
        EXPECT_EQ(parent_resumed, 0);
    }
}

TEST(TaskOwner, BindingAfterTheStartStillStopsTheTask) {
    // The owner goes while the task waits on an unowned wait made before binding.
    Signal<int> s;
    std::vector<int> seen;
    int freed = 0;
    Task<void> t = free_waiter(s, seen, &freed);
    {
        Owner owner;
        // The owner is destroyed at the end of this block, with the task still waiting. The emit
        // that follows must end the task instead of storing 3.
        t.bind(owner);
    }
    s.emit(3);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(freed, 1);
    EXPECT_TRUE(t.cancelled());
}

TEST(TaskLifetime, SignalDestroyedUnderAWaitingTaskTakesTheTaskWithIt) {
    auto s = std::make_unique<Signal<>>();
    int resumed = 0;
    int freed = 0;
    int parent_resumed = 0;
    Task<void> parent = waits_on(wait_twice(*s, &resumed, &freed), &parent_resumed);
    wait_twice(*s, &resumed, &freed);  // and a detached one
    // Both tasks wait on a signal that can no longer emit, so they are cancelled rather than left
    // parked forever: two frames freed, none resumed, and the parent cancelled through its inner
    // task.
    s.reset();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(resumed, 0);
    EXPECT_TRUE(parent.cancelled());
    EXPECT_EQ(parent_resumed, 0);
}

Task<void> count_frames(Signal<>& frame, int n, int* resumed) {
    co_await fw::wait_count(frame, n);
    ++*resumed;
}

TEST(TaskFrames, CountedWaitsResumeAfterExactlyNEmits) {
    struct Case {
        int n;
        int emits_before;  // emits that must not resume it
    };
    // Counts of zero or less finish during the call, with no emit. For 3, two emits must leave the
    // task waiting and the third resumes it.
    for (Case c : {Case{0, 0}, Case{-2, 0}, Case{1, 0}, Case{3, 2}}) {
        SCOPED_TRACE(c.n);
        Signal<> frame;
        int resumed = 0;
        Task<void> t = count_frames(frame, c.n, &resumed);
        for (int i = 0; i < c.emits_before; ++i) frame.emit();
        if (c.n > 0) {
            EXPECT_EQ(resumed, 0);
            frame.emit();
        }
        EXPECT_EQ(resumed, 1);
        EXPECT_EQ(frame.connection_count(), 0u);
        // One emit past the count checks that the finished wait has let go of the signal.
        frame.emit();
        EXPECT_EQ(resumed, 1);
    }
}

TEST(TaskFrames, CancelledCountedWaitDisconnects) {
    Signal<> frame;
    int resumed = 0;
    Task<void> t = count_frames(frame, 5, &resumed);
    frame.emit();
    t.cancel();
    EXPECT_EQ(frame.connection_count(), 0u);
    // One of the five emits was used before the cancel, so four would have been enough to resume a
    // wait that was still counting.
    for (int i = 0; i < 5; ++i) frame.emit();
    EXPECT_EQ(resumed, 0);
}

struct TestTimer {
    Signal<> timeout;
};

Task<void> wait_on_timer(std::shared_ptr<TestTimer> timer, int* resumed) {
    // Moving the pointer on leaves this frame's parameter empty, so the wait itself has to keep
    // the timer alive.
    co_await fw::wait_timer(std::move(timer));
    ++*resumed;
}

TEST(TaskTimer, TimerWaitKeepsTheTimerAliveUntilItFires) {
    auto timer = std::make_shared<TestTimer>();
    std::weak_ptr<TestTimer> watch = timer;
    int resumed = 0;
    Task<void> t = wait_on_timer(std::move(timer), &resumed);
    ASSERT_FALSE(watch.expired());
    // The temporary from lock() holds the timer through the emit and is gone at the end of the
    // statement. The timer can then be expired only if the finished wait has dropped its own
    // reference as well.
    watch.lock()->timeout.emit();
    EXPECT_EQ(resumed, 1);
    EXPECT_TRUE(watch.expired());
}

// Runs through one wait of each kind in turn. A wait is not connected until the one before it has
// ended, so the tree must be driven in this same order.
Task<void> tree_script(fw::SceneTree& tree, std::vector<std::string>& log) {
    co_await fw::next_frame(tree);
    log.push_back("frame");
    co_await fw::physics_frame(tree);
    log.push_back("physics");
    co_await fw::frame_drawn(tree);
    log.push_back("drawn");
    co_await fw::frames(tree, 2);
    log.push_back("two frames");
    co_await fw::seconds(tree, 0.5, true, true);
    log.push_back("half a real second");
}

TEST(TaskTree, WaitsFollowTheTreesFramesTicksAndRealTime) {
    fw::SceneTree tree;
    tree.set_time_scale_base(0.0);  // game time stands still; only the real-time wait can end
    std::vector<std::string> log;
    Task<void> t = tree_script(tree, log);
    // No game time passes, but 0.3 s of real time does.
    auto frame = [&tree] { tree.frame(0.0, 0.3); };

    tree.tick(0.0, 0.1);  // not a frame: nothing yet
    EXPECT_TRUE(log.empty());
    frame();
    tree.tick(0.0, 0.1);
    tree.notify_frame_drawn();
    EXPECT_EQ(log, (std::vector<std::string>{"frame", "physics", "drawn"}));
    // The first of the two counted frames, which must not add an entry; the second one does.
    frame();
    EXPECT_EQ(log.size(), 3u);
    frame();
    EXPECT_EQ(log.back(), "two frames");
    // The half second starts after the counted frames. Two frames of 0.3 s already make 0.6 s, and
    // the third leaves one to spare.
    frame();
    frame();
    frame();
    EXPECT_EQ(log.back(), "half a real second");
    EXPECT_TRUE(t.done());
}

// Throws after a wait, so the exception is raised inside the emit that resumes the body and not in
// the call that created the task.
Task<void> throws(Signal<>& s) {
    co_await fw::wait_signal(s);
    throw std::runtime_error("escaped");
}

TEST(TaskDeathTest, EscapingExceptionTerminates) {
    // The block runs in a child process, which is expected to die during the emit while the test
    // program itself goes on.
    EXPECT_DEATH(
        {
            Signal<> s;
            Task<void> t = throws(s);
            s.emit();
        },
        "");
}

}  // namespace
