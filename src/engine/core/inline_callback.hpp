#pragma once
// InlineCallback: a move-only `void()` callable kept inside the object when
// it fits. Short-lived effects store one each (a warning's blast, say), and
// a lambda capturing a few values and references then costs no heap block,
// where std::function keeps all but the smallest on the heap. A callable too
// large for the buffer is kept on the heap instead.

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace fw {

class InlineCallback {
public:
    static constexpr size_t CAPACITY = 128;

    InlineCallback() = default;
    InlineCallback(std::nullptr_t) {}
    template <class F>
    requires(!std::same_as<std::decay_t<F>, InlineCallback> && std::invocable<std::decay_t<F>&>) InlineCallback(F&& f) {
        using T = std::decay_t<F>;
        if constexpr (std::is_same_v<T, std::function<void()>>) {
            if (!f) return;  // an empty function stays empty
        }
        if constexpr (fits<T>) {
            ::new (static_cast<void*>(_buf)) T(std::forward<F>(f));
            _ops = &INLINE_OPS<T>;
        } else {
            ::new (static_cast<void*>(_buf)) std::unique_ptr<T>(std::make_unique<T>(std::forward<F>(f)));
            _ops = &BOXED_OPS<T>;
        }
    }
    InlineCallback(InlineCallback&& other) noexcept { _take(other); }
    InlineCallback& operator=(InlineCallback&& other) noexcept {
        if (this != &other) {
            reset();
            _take(other);
        }
        return *this;
    }
    InlineCallback& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    InlineCallback(const InlineCallback&) = delete;
    InlineCallback& operator=(const InlineCallback&) = delete;
    ~InlineCallback() { reset(); }

    explicit operator bool() const { return _ops != nullptr; }
    // Calling an empty callback does nothing.
    void operator()() {
        if (_ops) _ops->call(_buf);
    }
    void reset() {
        if (!_ops) return;
        _ops->destroy(_buf);
        _ops = nullptr;
    }

private:
    struct Ops {
        void (*call)(void*);
        void (*destroy)(void*);
        void (*relocate)(void* from, void* to);  // moves, then destroys the source
    };
    template <class T>
    static constexpr bool fits = sizeof(T) <= CAPACITY &&
                                 alignof(T) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<T>;
    template <class T>
    static constexpr Ops INLINE_OPS{
        [](void* p) { (*static_cast<T*>(p))(); },
        [](void* p) { static_cast<T*>(p)->~T(); },
        [](void* from, void* to) {
            ::new (to) T(std::move(*static_cast<T*>(from)));
            static_cast<T*>(from)->~T();
        },
    };
    template <class T>
    static constexpr Ops BOXED_OPS{
        [](void* p) { (**static_cast<std::unique_ptr<T>*>(p))(); },
        [](void* p) { static_cast<std::unique_ptr<T>*>(p)->~unique_ptr(); },
        [](void* from, void* to) {
            auto* src = static_cast<std::unique_ptr<T>*>(from);
            ::new (to) std::unique_ptr<T>(std::move(*src));
            src->~unique_ptr();
        },
    };

    void _take(InlineCallback& other) noexcept {
        if (!other._ops) return;
        other._ops->relocate(other._buf, _buf);
        _ops = other._ops;
        other._ops = nullptr;
    }

    alignas(std::max_align_t) std::byte _buf[CAPACITY];
    const Ops* _ops = nullptr;
};

}  // namespace fw
