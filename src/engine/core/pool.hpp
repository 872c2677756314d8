#pragma once
// Pool<T>: records in stable storage, reused, and reached by handles made of a
// slot and a generation.
//
// A record never moves while the pool lives (slots sit in fixed chunks of
// CHUNK records, made as needed and never moved), so a borrow taken inside a
// tick stays valid while more records are acquired in the same tick, and
// neighbouring slots are neighbours in memory. Releasing a slot bumps its generation:
// every handle to the released record then finds nothing, even after the slot
// has been handed out again.
//
// Released slots are reused last-in first-out. Acquiring returns the record as
// it was left; callers reset what they need (records are pooled precisely so
// that their maps and lists keep their capacity).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fw {

struct PoolHandle {
    uint32_t slot = 0;
    // 0 never names a live record, so a default handle finds nothing.
    uint32_t gen = 0;

    bool valid() const { return gen != 0; }
    friend bool operator==(const PoolHandle&, const PoolHandle&) = default;
};

template <class T>
class Pool {
public:
    // A live record and its handle. The pointer is a borrow for the current tick.
    struct Taken {
        PoolHandle handle;
        T* item = nullptr;
    };

    Taken acquire() {
        uint32_t slot;
        if (!_free.empty()) {
            slot = _free.back();
            _free.pop_back();
        } else {
            slot = static_cast<uint32_t>(_count);
            if (_count == _chunks.size() * CHUNK) _chunks.push_back(std::make_unique<Slot[]>(CHUNK));
            ++_count;
        }
        Slot& s = at(slot);
        s.live = true;
        ++_live;
        return {{slot, s.gen}, &s.item};
    }

    // False for a stale or foreign handle (nothing changes then).
    bool release(PoolHandle h) {
        Slot* s = live_slot(h);
        if (!s) return false;
        s->live = false;
        // Generation 0 is reserved for "no record"; skip it on wrap-around.
        if (++s->gen == 0) s->gen = 1;
        _free.push_back(h.slot);
        --_live;
        return true;
    }

    // The record of a live handle, null for a stale one.
    T* get(PoolHandle h) {
        Slot* s = live_slot(h);
        return s ? &s->item : nullptr;
    }
    const T* get(PoolHandle h) const {
        const Slot* s = live_slot(h);
        return s ? &s->item : nullptr;
    }
    bool alive(PoolHandle h) const { return live_slot(h) != nullptr; }

    size_t live_count() const { return _live; }
    // Slots ever made: live ones plus those waiting for reuse.
    size_t capacity() const { return _count; }

    static constexpr size_t CHUNK = 64;

private:
    // The generation check comes first: a walk by handle then reads the
    // line that also holds the start of the record instead of its far end.
    struct Slot {
        uint32_t gen = 1;
        bool live = false;
        T item{};
    };

    Slot& at(size_t slot) { return _chunks[slot / CHUNK][slot % CHUNK]; }
    const Slot& at(size_t slot) const { return _chunks[slot / CHUNK][slot % CHUNK]; }
    Slot* live_slot(PoolHandle h) {
        if (h.slot >= _count) return nullptr;
        Slot& s = at(h.slot);
        return s.live && s.gen == h.gen ? &s : nullptr;
    }
    const Slot* live_slot(PoolHandle h) const {
        if (h.slot >= _count) return nullptr;
        const Slot& s = at(h.slot);
        return s.live && s.gen == h.gen ? &s : nullptr;
    }

    std::vector<std::unique_ptr<Slot[]>> _chunks;
    size_t _count = 0;
    std::vector<uint32_t> _free;
    size_t _live = 0;
};

}  // namespace fw
