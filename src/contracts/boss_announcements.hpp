#pragma once
// BossAnnouncements: one appearance and one defeat announced per enemy id,
// whoever announces first. The spawn director announces the bosses of its
// timeline and a boss's own brain announces itself; both ask here before they
// emit, so every listener hears each boss appear once and fall once.

#include <cstdint>
#include <set>

namespace fw {

class BossAnnouncements {
public:
    // True the first time for an id: the caller emits boss_spawned.
    bool claim_spawn(int64_t id) { return _spawned.insert(id).second; }
    // True the first time for an id: the caller emits the defeat event.
    bool claim_defeat(int64_t id) { return _defeated.insert(id).second; }
    void clear() {
        _spawned.clear();
        _defeated.clear();
    }

private:
    std::set<int64_t> _spawned;
    std::set<int64_t> _defeated;
};

}  // namespace fw
