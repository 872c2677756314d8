/*
 * Keeps a multimap from user to weak socket pointers, under one mutex. Lookups and changes happen
 * inside the lock, while sending and asking other nodes happen outside it on copies. The hub does
 * not keep sockets alive, so entries stay until remove() is called.
 */
#include "realtime/hub.hpp"

namespace fw::server {

// With two sockets of one user, the adds return true then false, and the removes false then true.
bool Hub::add(const std::shared_ptr<RealtimeSocket>& socket) {
    std::lock_guard lock(_mutex);
    const bool first = _by_user.count(socket->user_id()) == 0;
    _by_user.emplace(socket->user_id(), socket);
    return first;
}

bool Hub::remove(const RealtimeSocket* socket) {
    std::lock_guard lock(_mutex);
    const std::string user = socket->user_id();
    auto [lo, hi] = _by_user.equal_range(user);
    for (auto it = lo; it != hi;) {
        auto s = it->second.lock();
        // The socket being removed may already be mid-destruction: compare by address.
        if (!s || s.get() == socket)
            it = _by_user.erase(it);
        else
            ++it;
    }
    return _by_user.count(user) == 0;
}

void Hub::set_elsewhere(Elsewhere elsewhere) {
    std::lock_guard lock(_mutex);
    _elsewhere = std::move(elsewhere);
}

bool Hub::online_here(const std::string& user_id) const {
    std::lock_guard lock(_mutex);
    return _by_user.count(user_id) > 0;
}

bool Hub::online(const std::string& user_id) const {
    return !online_among({user_id}).empty();
}

// Users found here are not asked about again: for a and b with a here, only b goes to `elsewhere`.
// Duplicates collapse in the set.
std::set<std::string> Hub::online_among(const std::vector<std::string>& users) const {
    std::set<std::string> out;
    std::vector<std::string> others;
    Elsewhere elsewhere;
    {
        std::lock_guard lock(_mutex);
        for (const std::string& u : users) {
            if (_by_user.count(u))
                out.insert(u);
            else
                others.push_back(u);
        }
        elsewhere = _elsewhere;
    }
    // The other nodes are asked outside the lock: it is a database read.
    if (elsewhere && !others.empty())
        for (std::string& u : elsewhere(others)) out.insert(std::move(u));
    return out;
}

// Strong references keep the targets alive after the lock is released.
bool Hub::send(const std::string& user_id, const std::string& text) {
    std::vector<std::shared_ptr<RealtimeSocket>> targets;
    {
        std::lock_guard lock(_mutex);
        auto [lo, hi] = _by_user.equal_range(user_id);
        for (auto it = lo; it != hi; ++it)
            if (auto s = it->second.lock()) targets.push_back(std::move(s));
    }
    for (auto& s : targets) s->send(text);
    return !targets.empty();
}

size_t Hub::sockets() const {
    std::lock_guard lock(_mutex);
    return _by_user.size();
}

}  // namespace fw::server
