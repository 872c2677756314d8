/*
 * Keeps an enemy's status list, resets recycled records and moves each record through its life in
 * the pool. An id enters _waiting on acquire, moves to _ids and _handles on list, and leaves
 * either place on retire, when its handle goes to _grave until recycle releases it. _ids and
 * _handles must change together at the same index, and _ids must stay sorted, because every lookup
 * of a live id is a binary search.
 */
#include "contracts/enemy_state.hpp"

#include <algorithm>

namespace fw {

StatusEntry* StatusList::find(std::string_view name) {
    for (Item& item : _items)
        if (item.first == name) return &item.second;
    return nullptr;
}

const StatusEntry* StatusList::find(std::string_view name) const {
    for (const Item& item : _items)
        if (item.first == name) return &item.second;
    return nullptr;
}

StatusEntry& StatusList::operator[](std::string_view name) {
    if (StatusEntry* e = find(name)) return *e;
    _items.emplace_back(std::string(name), StatusEntry{});
    return _items.back().second;
}

namespace {

// The emptied map when v alone holds it, else a new one.
Var emptied(Var v) {
    // The caller has to move its Var in: a copy left behind would raise the count and force a new
    // map. Clearing a map that someone else still holds would wipe their keys too.
    if (v.is_dict() && v.dict_ref() && v.dict_ref().use_count() == 1) {
        v.as_dict().clear();
        return v;
    }
    return Var::dict();
}

}  // namespace

// The maps and the list are moved out first, since the assignment would otherwise discard them.
// Bare leaves both maps null, so no new ones are made just to be replaced.
void EnemyState::reset() {
    Var old_timers = std::move(timers);
    Var old_data = std::move(data);
    StatusList old_status = std::move(status);
    *this = EnemyState(Bare{});
    timers = emptied(std::move(old_timers));
    data = emptied(std::move(old_data));
    old_status.clear();
    status = std::move(old_status);
}

void EnemyState::set_affix(int n) {
    flags &= ~AFFIX_MASK;
    // Affix 2 is stored as 3 << 4 = 48, and affix() turns 48 back into 3 - 1 = 2. The plus one
    // lets cleared bits mean no affix.
    if (n >= 0 && n < AFFIX_COUNT) flags |= (n + 1) << AFFIX_SHIFT;
}

EnemyState& EnemyPool::acquire(int32_t id) {
    auto taken = _pool.acquire();
    taken.item->reset();
    taken.item->id = id;
    _waiting.push_back({id, taken.handle});
    return *taken.item;
}

bool EnemyPool::list(int32_t id) {
    auto w = std::find_if(_waiting.begin(), _waiting.end(), [id](const Waiting& x) { return x.id == id; });
    if (w == _waiting.end()) return false;
    // Usually an append; a spawn nested inside another's init can list out of order.
    auto at = std::lower_bound(_ids.begin(), _ids.end(), id);
    // Taken before the insert, which may invalidate `at`. Listing 5 into {4, 7} gives offset 1 for
    // both vectors.
    auto offset = at - _ids.begin();
    _ids.insert(at, id);
    _handles.insert(_handles.begin() + offset, w->handle);
    _waiting.erase(w);
    return true;
}

size_t EnemyPool::index_of(int32_t id) const {
    auto at = std::lower_bound(_ids.begin(), _ids.end(), id);
    // The size stands for "not found", so callers must compare before indexing.
    if (at == _ids.end() || *at != id) return _ids.size();
    return static_cast<size_t>(at - _ids.begin());
}

bool EnemyPool::retire(int32_t id) {
    PoolHandle h;
    size_t i = index_of(id);
    if (i < _ids.size()) {
        h = _handles[i];
        _ids.erase(_ids.begin() + static_cast<std::ptrdiff_t>(i));
        _handles.erase(_handles.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
        auto w = std::find_if(_waiting.begin(), _waiting.end(), [id](const Waiting& x) { return x.id == id; });
        if (w == _waiting.end()) return false;
        h = w->handle;
        _waiting.erase(w);
    }
    if (EnemyState* st = _pool.get(h)) st->flags |= EnemyState::FLAG_DYING;
    // The slot is not released yet, so pointers borrowed during this tick still reach a readable
    // record.
    _grave.push_back(h);
    return true;
}

void EnemyPool::recycle() {
    for (PoolHandle h : _grave) _pool.release(h);
    _grave.clear();
}

void EnemyPool::retire_all() {
    while (!_waiting.empty()) retire(_waiting.back().id);
    while (!_ids.empty()) retire(_ids.back());
}

EnemyState* EnemyPool::find(int32_t id) {
    size_t i = index_of(id);
    return i < _ids.size() ? _pool.get(_handles[i]) : nullptr;
}

const EnemyState* EnemyPool::find(int32_t id) const {
    size_t i = index_of(id);
    return i < _ids.size() ? _pool.get(_handles[i]) : nullptr;
}

PoolHandle EnemyPool::handle(int32_t id) const {
    size_t i = index_of(id);
    if (i < _ids.size()) return _handles[i];
    for (const Waiting& w : _waiting)
        if (w.id == id) return w.handle;
    return {};
}

}  // namespace fw
