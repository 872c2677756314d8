#pragma once
// Task<T>: a coroutine on the game thread.
//
//   Task<int> count_hits(Signal<int>& hit) {
//       int a = co_await wait_signal(hit);
//       int b = co_await wait_signal(hit);
//       co_return a + b;
//   }
//
// Starting: a task runs eagerly when called, up to its first suspension, like
// a script function. Calling it again while a previous call waits starts a
// second, independent run.
//
// Ownership: the coroutine frame belongs to whatever will resume it. Each
// awaitable, when the task suspends on it, hands a strong reference to the
// frame to the thing it waits on (the signal's connection, the awaited task's
// list of waiters). The `Task` handle only shares the small status block
// (state, result, waiters), never the frame. Consequences:
// - dropping or `detach()`ing the handle never stops a task that something
//   will still resume;
// - a task that nothing can resume any more (the signal it waits on was
//   destroyed) is destroyed at once and counts as cancelled;
// - a handle kept in an object the coroutine runs for makes no cycle.
//
// Cancelling: `cancel()` destroys the frame at its suspension point (its
// locals' destructors run, its waits disconnect) and it never resumes. A task
// that cancels itself while running (say, a handler it triggered does) stops
// at its next suspension point. Cancelling a task does not cancel the tasks it
// awaits: they run on, detached.
//
// Awaiting a task that ends cancelled cancels the awaiting task too, so
// `co_await t` always yields a real value. `co_await try_await(t)` instead
// resumes with an empty std::optional (false for Task<void>).
//
// Owner binding: a task bound to an Object never resumes once that object is
// freed; when next woken its frame is destroyed instead (it counts as
// cancelled). Binding is automatic when the coroutine's first parameter is an
// Object (reference or pointer), which includes `*this` of a member coroutine
// of an Object subclass; otherwise use `fw::bind(owner, task)`.
//
// Exceptions: the game returns failures as values, so an exception escaping a
// coroutine is a programmer error and calls std::terminate.
//
// Only the awaitables of this header (and the task helpers built on them) can
// be awaited inside a Task: each of them follows the ownership rule above.
//
// Lambdas: a coroutine lambda's captures live in the closure, which usually
// dies before the task resumes. Pass what the task needs as parameters.

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

template <class T = void>
class Task;

enum class TaskState { RUNNING, DONE, CANCELLED };

namespace detail {

// Owns one coroutine frame. Shared by whatever will resume the coroutine.
struct Frame {
    std::coroutine_handle<> handle;  // empty once the frame is gone
    WeakRef<const Object> owner;
    bool bound = false;
    bool running = false;           // executing now (not suspended)
    bool cancel_requested = false;  // cancelled while running: stop at the next suspension

    Frame() = default;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame() { destroy(); }

    bool owner_gone() const { return bound && !owner.alive(); }
    void bind(const Object& o) {
        owner = WeakRef<const Object>(&o);
        bound = true;
    }
    // Destroys the frame now, or at the next suspension when it is running.
    void cancel();
    void destroy();
};

// Resumes a suspended frame, unless it was cancelled or its owner is gone, in
// which case the frame is destroyed instead.
void wake(const std::shared_ptr<Frame>& frame);

struct Waiter {
    std::shared_ptr<Frame> frame;
    bool wants_optional = false;  // resumed with "no value" when the task is cancelled
};

// The status block a Task handle shares with its coroutine.
struct CoreBase {
    TaskState state = TaskState::RUNNING;
    std::weak_ptr<Frame> frame;
    std::vector<Waiter> waiters;

    void finish();   // DONE; wakes the waiters in the order they started waiting
    void abandon();  // CANCELLED; cancels the waiters, or wakes the try_await ones
    void remove_waiter(const Frame* f);
};

template <class T>
struct Core : CoreBase {
    std::optional<T> value;
};
template <>
struct Core<void> : CoreBase {};

// Marks the types a Task may co_await.
struct AwaitableTag {};

struct TaskAccess {
    template <class U>
    static std::shared_ptr<Core<U>> core(const Task<U>& t) {
        return t._core;
    }
};

template <class A>
inline constexpr bool IS_AWAITABLE = std::is_base_of_v<AwaitableTag, std::remove_cvref_t<A>>;

template <class T, bool OPTIONAL>
class TaskAwaiter;

class PromiseBase {
public:
    PromiseBase() = default;
    // Bound to the first parameter when it is an Object (member coroutines
    // receive *this here).
    template <class First, class... Rest>
    explicit PromiseBase(First& first, Rest&...) {
        using F = std::remove_cv_t<First>;
        if constexpr (std::is_base_of_v<Object, F>) {
            _owner = &static_cast<const Object&>(first);
        } else if constexpr (std::is_pointer_v<F> &&
                             std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<F>>>) {
            if (first) _owner = static_cast<const Object*>(first);
        }
    }
    ~PromiseBase() {
        if (_core && _core->state == TaskState::RUNNING) _core->abandon();
    }
    PromiseBase(const PromiseBase&) = delete;
    PromiseBase& operator=(const PromiseBase&) = delete;

    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        bool await_suspend(std::coroutine_handle<P> h) noexcept {
            h.promise().reach_end();
            return false;  // go on and free the frame
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { std::terminate(); }

    template <class A>
    A&& await_transform(A&& a) {
        static_assert(IS_AWAITABLE<A>, "a Task can only await tasks and the awaitables of engine/task");
        return std::forward<A>(a);
    }
    template <class U>
    TaskAwaiter<U, false> await_transform(Task<U>& t);
    template <class U>
    TaskAwaiter<U, false> await_transform(Task<U>&& t);

    // For awaitables: suspends the running coroutine and calls
    // `park(std::shared_ptr<Frame>)`, which keeps the frame for whoever will
    // wake it and returns true, or returns false when the coroutine must not
    // wait at all (it is then destroyed here, as cancelled). Nothing may touch
    // the awaiter after `park` hands the frame out.
    template <class Park>
    void suspend(Park&& park) {
        std::shared_ptr<Frame> f = _frame.lock();
        _hold.reset();  // the eager start is over; `f` and then `park` keep the frame
        f->running = false;
        if (f->cancel_requested || !park(f)) f->destroy();
    }

protected:
    template <class T>
    std::shared_ptr<Core<T>> start(std::coroutine_handle<> h) {
        auto core = std::make_shared<Core<T>>();
        auto f = std::make_shared<Frame>();
        f->handle = h;
        f->running = true;
        if (_owner.alive()) f->bind(*_owner.get());
        core->frame = f;
        _frame = f;
        _hold = f;
        _core = core;
        return core;
    }
    bool cancel_requested() const {
        auto f = _frame.lock();
        return f && f->cancel_requested;
    }

private:
    void reach_end() noexcept;

    WeakRef<const Object> _owner;  // from the parameters, applied at start
    std::weak_ptr<Frame> _frame;
    std::shared_ptr<Frame> _hold;  // keeps the frame during the eager start only
    std::shared_ptr<CoreBase> _core;
};

template <class T>
class Promise : public PromiseBase {
public:
    using PromiseBase::PromiseBase;
    Task<T> get_return_object();
    template <class V>
    void return_value(V&& v) {
        if (!cancel_requested()) _typed->value.emplace(std::forward<V>(v));
    }

private:
    std::shared_ptr<Core<T>> _typed;
};

template <>
class Promise<void> : public PromiseBase {
public:
    using PromiseBase::PromiseBase;
    Task<void> get_return_object();
    void return_void() {}
};

}  // namespace detail

// A handle to a running or finished coroutine. Move-only; dropping it leaves
// the coroutine running (see the top of this file).
template <class T>
class Task {
public:
    using promise_type = detail::Promise<T>;

    Task() = default;
    Task(Task&&) noexcept = default;
    Task& operator=(Task&&) noexcept = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    bool valid() const { return _core != nullptr; }
    TaskState state() const { return _core ? _core->state : TaskState::CANCELLED; }
    bool done() const { return state() == TaskState::DONE; }
    bool cancelled() const { return state() == TaskState::CANCELLED; }
    bool pending() const { return state() == TaskState::RUNNING; }

    // The value once done(); empty before, and when cancelled.
    template <class U = T>
    requires(!std::is_void_v<U>) const std::optional<U>& result() const {
        static const std::optional<U> NONE;
        return done() ? _core->value : NONE;
    }

    void cancel() {
        if (!_core || _core->state != TaskState::RUNNING) return;
        if (auto f = _core->frame.lock()) f->cancel();
    }

    // Lets the coroutine run on without this handle.
    void detach() { _core.reset(); }

    // Binds a running task to `owner` (see the top of this file).
    Task& bind(const Object& owner) & {
        if (auto f = frame()) f->bind(owner);
        return *this;
    }
    Task&& bind(const Object& owner) && { return std::move(bind(owner)); }

private:
    friend class detail::Promise<T>;
    friend struct detail::TaskAccess;

    explicit Task(std::shared_ptr<detail::Core<T>> core) : _core(std::move(core)) {}
    std::shared_ptr<detail::Frame> frame() const { return _core ? _core->frame.lock() : nullptr; }

    std::shared_ptr<detail::Core<T>> _core;
};

template <class T>
Task<T> bind(const Object& owner, Task<T> task) {
    task.bind(owner);
    return task;
}

namespace detail {

// co_await of a task. OPTIONAL: yields std::optional<T> (bool for void) and
// survives the task being cancelled.
template <class T, bool OPTIONAL>
class TaskAwaiter : public AwaitableTag {
public:
    TaskAwaiter(std::shared_ptr<Core<T>> core, bool move_out) : _core(std::move(core)), _move_out(move_out) {}
    TaskAwaiter(TaskAwaiter&&) noexcept = default;
    ~TaskAwaiter() {
        // Cancelled while waiting: leave the awaited task's list.
        if (_parked && _core) _core->remove_waiter(_parked);
    }

    bool await_ready() const {
        if (!_core) return OPTIONAL;
        return _core->state == TaskState::DONE || (OPTIONAL && _core->state == TaskState::CANCELLED);
    }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        h.promise().suspend([this](std::shared_ptr<Frame> f) {
            if (!_core || _core->state != TaskState::RUNNING) return false;  // cancelled, and we are not OPTIONAL
            _parked = f.get();
            _core->waiters.push_back({std::move(f), OPTIONAL});
            return true;
        });
    }
    auto await_resume() {
        _parked = nullptr;
        bool ok = _core && _core->state == TaskState::DONE;
        if constexpr (std::is_void_v<T>) {
            if constexpr (OPTIONAL) return ok;
        } else if constexpr (OPTIONAL) {
            return ok ? std::optional<T>(take()) : std::optional<T>();
        } else {
            return take();
        }
    }

private:
    T take() requires(!std::is_void_v<T>) {
        if constexpr (std::is_copy_constructible_v<T>) {
            if (!_move_out) return *_core->value;
        }
        return std::move(*_core->value);
    }

    std::shared_ptr<Core<T>> _core;
    bool _move_out;
    const Frame* _parked = nullptr;
};

template <class U>
TaskAwaiter<U, false> PromiseBase::await_transform(Task<U>& t) {
    static_assert(std::is_void_v<U> || std::is_copy_constructible_v<U>,
                  "a task with a move-only result is awaited as an rvalue: co_await std::move(t)");
    return TaskAwaiter<U, false>(TaskAccess::core(t), false);
}
template <class U>
TaskAwaiter<U, false> PromiseBase::await_transform(Task<U>&& t) {
    return TaskAwaiter<U, false>(TaskAccess::core(t), true);
}

template <class T>
Task<T> Promise<T>::get_return_object() {
    _typed = start<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
    return Task<T>(_typed);
}
inline Task<void> Promise<void>::get_return_object() {
    return Task<void>(start<void>(std::coroutine_handle<Promise<void>>::from_promise(*this)));
}

// What waiting on a Signal<Args...> yields.
template <class... Args>
struct SignalResult {
    using type = std::tuple<std::decay_t<Args>...>;
};
template <>
struct SignalResult<> {
    using type = void;
};
template <class A>
struct SignalResult<A> {
    using type = std::decay_t<A>;
};

}  // namespace detail

template <class U>
auto try_await(Task<U>& t) {
    return detail::TaskAwaiter<U, true>(detail::TaskAccess::core(t), false);
}
template <class U>
auto try_await(Task<U>&& t) {
    return detail::TaskAwaiter<U, true>(detail::TaskAccess::core(t), true);
}

// Waits for the next emit of a signal, yielding its arguments: nothing for
// Signal<>, the value for one argument, a tuple for more. The connection is
// cut after firing and when the waiting task is destroyed; a signal destroyed
// first takes the task with it (see ownership, above).
template <class... Args>
class SignalAwaiter : public detail::AwaitableTag {
public:
    using Result = typename detail::SignalResult<Args...>::type;

    explicit SignalAwaiter(Signal<Args...>& signal) : _signal(&signal) {}
    SignalAwaiter(SignalAwaiter&& o) noexcept : _signal(o._signal) {}
    SignalAwaiter& operator=(SignalAwaiter&&) = delete;
    ~SignalAwaiter() { _conn.disconnect(); }

    bool await_ready() const { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        h.promise().suspend([this](std::shared_ptr<detail::Frame> f) {
            connect(std::move(f));
            return true;
        });
    }
    Result await_resume() {
        if constexpr (std::is_void_v<Result>) {
            return;
        } else if constexpr (sizeof...(Args) == 1) {
            return std::move(std::get<0>(*_values));
        } else {
            return std::move(*_values);
        }
    }

private:
    void connect(std::shared_ptr<detail::Frame> f) {
        const Object* owner = f->bound ? f->owner.get() : nullptr;
        auto fn = [this, f](Args... args) {
            // Only called while the coroutine waits here: the one-shot slot is
            // cut before the call, and the awaiter's end cuts it too.
            std::shared_ptr<detail::Frame> keep = f;
            if (!keep->handle) return;
            _values.emplace(args...);
            detail::wake(keep);
        };
        // With an owner the signal itself drops the wait once the owner is freed.
        _conn = owner ? _signal->connect(owner, std::move(fn), CONNECT_ONE_SHOT)
                      : _signal->connect(std::move(fn), CONNECT_ONE_SHOT);
    }

    Signal<Args...>* _signal;
    Connection _conn;
    std::optional<std::tuple<std::decay_t<Args>...>> _values;
};

template <class... Args>
SignalAwaiter<Args...> wait_signal(Signal<Args...>& signal) {
    return SignalAwaiter<Args...>(signal);
}

// Waits for `count` emits of a signal (a frame counter: pass process_frame).
// A count of 0 or less goes on at once.
class CountAwaiter : public detail::AwaitableTag {
public:
    CountAwaiter(Signal<>& signal, int count) : _signal(&signal), _left(count) {}
    CountAwaiter(CountAwaiter&& o) noexcept : _signal(o._signal), _left(o._left) {}
    CountAwaiter& operator=(CountAwaiter&&) = delete;
    ~CountAwaiter() { _conn.disconnect(); }

    bool await_ready() const { return _left <= 0; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        h.promise().suspend([this](std::shared_ptr<detail::Frame> f) {
            connect(std::move(f));
            return true;
        });
    }
    void await_resume() {}

private:
    void connect(std::shared_ptr<detail::Frame> f);

    Signal<>* _signal;
    int _left;
    Connection _conn;
};

inline CountAwaiter wait_count(Signal<>& signal, int count) {
    return CountAwaiter(signal, count);
}

// Waits for a timer's `timeout`, keeping the timer alive meanwhile. Works for
// any timer type with a `Signal<> timeout` (the scene tree's, or a test's).
template <class Timer>
class TimerAwaiter : public detail::AwaitableTag {
public:
    explicit TimerAwaiter(std::shared_ptr<Timer> timer) : _timer(std::move(timer)), _wait(_timer->timeout) {}
    TimerAwaiter(TimerAwaiter&& o) noexcept : _timer(o._timer), _wait(_timer->timeout) {}
    TimerAwaiter& operator=(TimerAwaiter&&) = delete;

    bool await_ready() const { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        _wait.await_suspend(h);
    }
    void await_resume() {}

private:
    std::shared_ptr<Timer> _timer;
    SignalAwaiter<> _wait;
};

template <class Timer>
TimerAwaiter<Timer> wait_timer(std::shared_ptr<Timer> timer) {
    return TimerAwaiter<Timer>(std::move(timer));
}

}  // namespace fw
