/*
 * An override wins even for a name outside KNOWN; without one, the answer is whether the name is
 * in that list.
 */
#include "online/remote_flags.hpp"

#include <array>

namespace fw {

bool RemoteFlags::default_of(std::string_view name) {
    static constexpr std::array<std::string_view, 4> KNOWN = {COOP, ADS, OFFERS, IAP};
    for (auto k : KNOWN) {
        if (k == name) return true;
    }
    return false;
}

bool RemoteFlags::is_on(std::string_view name) const {
    auto it = _overrides.find(name);
    return it != _overrides.end() ? it->second : default_of(name);
}

}  // namespace fw
