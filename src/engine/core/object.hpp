#pragma once
// Object: the base of everything that signals, timers and tasks may outlive.
//
// Every object gets an id that is never reused, and a lifetime token that dies
// with it. Anything that must not call into a freed object (a signal
// connection, a coroutine, a deferred call) keeps a `WeakRef` and asks it
// before acting.

#include <cstdint>
#include <memory>

namespace fw {

using ObjectId = uint64_t;

class Object;

// A weak handle to an object: `get()` is null once the object is freed.
template <class T = Object>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* obj);
    T* get() const { return _life.expired() ? nullptr : _ptr; }
    bool alive() const { return !_life.expired(); }
    explicit operator bool() const { return alive(); }
    T* operator->() const { return get(); }
    ObjectId id() const { return _id; }
    const std::weak_ptr<const void>& token() const { return _life; }

private:
    std::weak_ptr<const void> _life;
    T* _ptr = nullptr;
    ObjectId _id = 0;
};

class Object {
public:
    Object();
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return _id; }
    // The token that expires when this object is destroyed.
    std::weak_ptr<const void> lifetime() const { return _life; }

private:
    ObjectId _id;
    std::shared_ptr<const int> _life;
};

template <class T>
WeakRef<T>::WeakRef(T* obj) {
    if (obj) {
        const Object* o = obj;
        _life = o->lifetime();
        _ptr = obj;
        _id = o->id();
    }
}

}  // namespace fw
