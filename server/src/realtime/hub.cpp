#include "realtime/hub.hpp"

namespace fw::server {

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

bool Hub::online(const std::string& user_id) const {
    std::lock_guard lock(_mutex);
    return _by_user.count(user_id) > 0;
}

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
