#pragma once
// IdMap<V>: a map from integer ids to small values kept in one sorted array.
// It answers like an unordered map of ids (find, count, operator[], erase by
// a test, clear), but an entry costs no heap block of its own and clear()
// keeps the storage, so a per-hit memory (who was struck when) stops
// allocating once it has held its usual number of entries. Lookups are
// binary searches; inserts move the entries above, which is cheap at the
// few hundred entries such memories hold.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fw {

template <class V, class K = int64_t>
class IdMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return _items.begin(); }
    iterator end() { return _items.end(); }
    const_iterator begin() const { return _items.begin(); }
    const_iterator end() const { return _items.end(); }
    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }

    iterator find(K key) {
        auto it = _lower(_items, key);
        return it != _items.end() && it->first == key ? it : _items.end();
    }
    const_iterator find(K key) const {
        auto it = _lower(_items, key);
        return it != _items.end() && it->first == key ? it : _items.end();
    }
    size_t count(K key) const { return find(key) != end() ? 1 : 0; }

    // The entry of `key`, made with a value-initialised V when missing.
    V& operator[](K key) {
        auto it = _lower(_items, key);
        if (it == _items.end() || it->first != key) it = _items.insert(it, value_type{key, V{}});
        return it->second;
    }

    void clear() { _items.clear(); }

    // Removes every entry for which `drop(entry)` is true; the rest keep
    // their order.
    template <class Pred>
    size_t erase_if(Pred drop) {
        return static_cast<size_t>(std::erase_if(_items, drop));
    }

private:
    template <class Vec>
    static auto _lower(Vec& items, K key) {
        return std::lower_bound(items.begin(), items.end(), key, [](const value_type& e, K k) { return e.first < k; });
    }

    std::vector<value_type> _items;
};

}  // namespace fw
