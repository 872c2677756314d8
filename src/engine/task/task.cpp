#include "engine/task/task.hpp"

#include <algorithm>

namespace fw::detail {

void Frame::cancel() {
    if (!handle) return;
    if (running) {
        // Cannot free a frame that is executing: it stops when it next suspends.
        cancel_requested = true;
        return;
    }
    destroy();
}

void Frame::destroy() {
    if (!handle) return;
    // Cleared first, so that anything the frame's destructors reach sees it gone.
    std::coroutine_handle<> h = std::exchange(handle, {});
    h.destroy();
}

void wake(const std::shared_ptr<Frame>& frame) {
    std::shared_ptr<Frame> keep = frame;  // the waker's copy may go away while the task runs
    if (!keep->handle) return;
    if (keep->cancel_requested || keep->owner_gone()) {
        keep->destroy();
        return;
    }
    keep->running = true;
    keep->handle.resume();
}

void CoreBase::finish() {
    state = TaskState::DONE;
    std::vector<Waiter> woken = std::move(waiters);
    waiters.clear();
    for (const Waiter& w : woken) wake(w.frame);
}

void CoreBase::abandon() {
    state = TaskState::CANCELLED;
    std::vector<Waiter> woken = std::move(waiters);
    waiters.clear();
    for (const Waiter& w : woken) {
        if (w.wants_optional)
            wake(w.frame);
        else
            w.frame->cancel();
    }
}

void CoreBase::remove_waiter(const Frame* f) {
    std::erase_if(waiters, [f](const Waiter& w) { return w.frame.get() == f; });
}

void PromiseBase::reach_end() noexcept {
    std::shared_ptr<Frame> f = _frame.lock();
    std::shared_ptr<CoreBase> core = _core;
    bool cancelled = f && f->cancel_requested;
    if (f) {
        // The frame frees itself right after this; nobody may destroy it again.
        f->handle = {};
        f->running = false;
    }
    _hold.reset();
    if (!cancelled) core->finish();
}

}  // namespace fw::detail

namespace fw {

void CountAwaiter::connect(std::shared_ptr<detail::Frame> f) {
    const Object* owner = f->bound ? f->owner.get() : nullptr;
    auto fn = [this, f]() {
        std::shared_ptr<detail::Frame> keep = f;
        if (!keep->handle) return;
        if (--_left > 0) return;
        _conn.disconnect();
        detail::wake(keep);
    };
    _conn = owner ? _signal->connect(owner, std::move(fn)) : _signal->connect(std::move(fn));
}

}  // namespace fw
