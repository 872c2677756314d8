#pragma once
// Signal<Args...>: typed, synchronous, in-order notification.
//
// - Handlers run in connection order over a snapshot taken at emit, so a
//   handler may connect or disconnect others (itself included) safely; one
//   disconnected during delivery is not called afterwards.
// - Nested emits run to completion before the outer delivery continues.
// - A connection made with an owner object is cut when the owner is freed;
//   a connection never outlives the signal (its handle reports false).
// - CONNECT_FIRST puts a handler ahead of all ordinary ones (after earlier
//   CONNECT_FIRST handlers).
// - A handler may carry a key (owner id + tag) so that callers can ask
//   `is_connected(key)` before connecting twice.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"

namespace fw {

// Identity of a handler for is_connected/disconnect by key: the owner object
// and a tag (for instance the address of a member function or a static).
struct SlotKey {
    ObjectId owner = 0;
    const void* tag = nullptr;
    bool valid() const { return owner != 0 || tag != nullptr; }
    friend bool operator==(const SlotKey&, const SlotKey&) = default;
};

enum ConnectFlags : unsigned {
    CONNECT_DEFAULT = 0,
    CONNECT_ONE_SHOT = 1,  // disconnected just before its first call
    // Runs ahead of every ordinary handler; among themselves, first-slots keep
    // their connection order. For the one listener that must see an event
    // before everyone else does.
    CONNECT_FIRST = 2,
};

namespace detail {
struct SlotBase {
    bool connected = true;
    bool has_owner = false;
    std::weak_ptr<const void> owner_life;
    SlotKey key;
    unsigned flags = 0;
    bool owner_gone() const { return has_owner && owner_life.expired(); }
};
}  // namespace detail

// A handle to one connection. Cheap to copy; outliving both ends is fine.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotBase> s) : _slot(std::move(s)) {}
    bool connected() const {
        auto s = _slot.lock();
        return s && s->connected && !s->owner_gone();
    }
    void disconnect() {
        if (auto s = _slot.lock()) s->connected = false;
    }

private:
    std::weak_ptr<detail::SlotBase> _slot;
};

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() {
        for (auto& s : _slots) s->connected = false;
    }

    Connection connect(Handler fn, unsigned flags = CONNECT_DEFAULT) { return add(std::move(fn), nullptr, {}, flags); }

    // Connection that dies with `owner`.
    Connection connect(const Object* owner, Handler fn, unsigned flags = CONNECT_DEFAULT) {
        return add(std::move(fn), owner, {owner ? owner->id() : 0, nullptr}, flags);
    }

    // Connection with an identity, for is_connected / disconnect by key.
    Connection connect_keyed(SlotKey key, const Object* owner, Handler fn, unsigned flags = CONNECT_DEFAULT) {
        return add(std::move(fn), owner, key, flags);
    }

    // Member function of an object: keyed by (object, method) and cut when the object dies.
    template <class T>
    Connection connect(T* obj, void (T::*method)(Args...), unsigned flags = CONNECT_DEFAULT) {
        return connect_keyed(
            member_key(obj, method), obj, [obj, method](Args... a) { (obj->*method)(a...); }, flags);
    }

    template <class T>
    static SlotKey member_key(const T* obj, void (T::*method)(Args...)) {
        // Member pointers have no address; a per-method static gives a stable tag.
        return {obj ? static_cast<const Object*>(obj)->id() : 0, tag_for(method)};
    }

    bool is_connected(const SlotKey& key) const {
        for (const auto& s : _slots)
            if (s->connected && !s->owner_gone() && s->key == key) return true;
        return false;
    }
    template <class T>
    bool is_connected(const T* obj, void (T::*method)(Args...)) const {
        return is_connected(member_key(obj, method));
    }

    void disconnect(const SlotKey& key) {
        for (auto& s : _slots)
            if (s->key == key) s->connected = false;
        compact();
    }
    template <class T>
    void disconnect(const T* obj, void (T::*method)(Args...)) {
        disconnect(member_key(obj, method));
    }
    void disconnect(Connection& c) {
        c.disconnect();
        compact();
    }
    void disconnect_all() {
        for (auto& s : _slots) s->connected = false;
        compact();
    }

    size_t connection_count() const {
        size_t n = 0;
        for (const auto& s : _slots)
            if (s->connected && !s->owner_gone()) ++n;
        return n;
    }

    void emit(Args... args) {
        if (_slots.empty()) return;
        // Delivery walks a copy of the slot list taken now, so handlers
        // connected during delivery wait for the next emit. Slots are not
        // freed while any delivery runs (compact and disconnect_all wait), so
        // the copy can hold plain pointers. The outermost delivery reuses one
        // buffer; a nested emit of the same signal takes its own.
        if (_emitting == 0) {
            _scratch.clear();
            for (const auto& s : _slots) _scratch.push_back(s.get());
            deliver(_scratch, args...);
        } else {
            std::vector<Slot*> nested;
            nested.reserve(_slots.size());
            for (const auto& s : _slots) nested.push_back(s.get());
            deliver(nested, args...);
        }
    }

    void operator()(Args... args) { emit(std::forward<Args>(args)...); }

private:
    struct Slot : detail::SlotBase {
        Handler fn;
    };

    template <class M>
    static const void* tag_for(M method) {
        // One static per distinct member pointer value, kept for the program's life.
        static std::vector<std::pair<M, std::unique_ptr<char>>> tags;
        for (auto& [m, t] : tags)
            if (m == method) return t.get();
        tags.emplace_back(method, std::make_unique<char>(0));
        return tags.back().second.get();
    }

    void deliver(const std::vector<Slot*>& slots, Args&... args) {
        struct Depth {
            Signal* sig;
            explicit Depth(Signal* s_) : sig(s_) { ++sig->_emitting; }
            ~Depth() {
                --sig->_emitting;
                sig->compact();
            }
        } depth(this);
        for (Slot* s : slots) {
            if (!s->connected) continue;
            if (s->owner_gone()) {
                s->connected = false;
                continue;
            }
            if (s->flags & CONNECT_ONE_SHOT) s->connected = false;
            s->fn(args...);
        }
    }

    Connection add(Handler fn, const Object* owner, SlotKey key, unsigned flags) {
        auto s = std::make_shared<Slot>();
        s->fn = std::move(fn);
        s->key = key;
        s->flags = flags;
        if (owner) {
            s->has_owner = true;
            s->owner_life = owner->lifetime();
        }
        if (flags & CONNECT_FIRST) {
            // First-slots are kept at the front, so the first ordinary slot
            // marks where the new one goes.
            auto it = std::find_if(_slots.begin(), _slots.end(),
                                   [](const std::shared_ptr<Slot>& o) { return !(o->flags & CONNECT_FIRST); });
            _slots.insert(it, s);
        } else {
            _slots.push_back(s);
        }
        return Connection(std::weak_ptr<detail::SlotBase>(std::static_pointer_cast<detail::SlotBase>(s)));
    }

    void compact() {
        if (_emitting) return;  // never reshuffle the list under a running delivery
        std::erase_if(_slots, [](const std::shared_ptr<Slot>& s) { return !s->connected || s->owner_gone(); });
    }

    std::vector<std::shared_ptr<Slot>> _slots;
    std::vector<Slot*> _scratch;  // delivery list of the outermost emit, kept for reuse
    int _emitting = 0;
};

}  // namespace fw
