#pragma once
// ScratchList<T>: a short-lived list whose storage is lent from a per-thread
// pool and handed back when it goes, so code that builds a list on every
// call (a container gathering its children for a layout) allocates only
// until the pool is warm. Lists may nest: each one takes its own buffer.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace fw {

template <class T>
class ScratchList {
public:
    ScratchList() : _v(take()) {}
    ~ScratchList() { give(std::move(_v)); }
    ScratchList(ScratchList&& o) noexcept : _v(std::move(o._v)) {}
    ScratchList& operator=(ScratchList&& o) noexcept {
        if (this != &o) {
            give(std::move(_v));
            _v = std::move(o._v);
        }
        return *this;
    }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;

    std::vector<T>& items() { return *_v; }
    const std::vector<T>& items() const { return *_v; }
    void push_back(const T& t) { _v->push_back(t); }
    size_t size() const { return _v->size(); }
    bool empty() const { return _v->empty(); }
    T& operator[](size_t i) { return (*_v)[i]; }
    T& front() { return _v->front(); }
    const T& front() const { return _v->front(); }
    const T& operator[](size_t i) const { return (*_v)[i]; }
    auto begin() { return _v->begin(); }
    auto end() { return _v->end(); }
    auto begin() const { return _v->cbegin(); }
    auto end() const { return _v->cend(); }

private:
    using Buffer = std::unique_ptr<std::vector<T>>;
    static std::vector<Buffer>& pool() {
        thread_local std::vector<Buffer> p;
        return p;
    }
    static Buffer take() {
        auto& p = pool();
        if (p.empty()) return std::make_unique<std::vector<T>>();
        Buffer b = std::move(p.back());
        p.pop_back();
        return b;
    }
    static void give(Buffer b) {
        if (!b) return;
        b->clear();
        pool().push_back(std::move(b));
    }

    Buffer _v;
};

}  // namespace fw
