#pragma once
// RemoteFlags: server-driven switches ("coop", "ads", "offers", "iap").
//
// Every flag is on until the server says otherwise, so a game that never
// reaches the server behaves as a normal build. The remote flags service fills
// the overrides from the server's configuration; until then every lookup gives
// the default.

#include <map>
#include <string>
#include <string_view>

namespace fw {

class RemoteFlags {
public:
    static constexpr const char* COOP = "coop";
    static constexpr const char* ADS = "ads";
    static constexpr const char* OFFERS = "offers";
    static constexpr const char* IAP = "iap";

    // The override when one was set, otherwise the default: on for the known
    // flags, off for a name the game does not know.
    bool is_on(std::string_view name) const;
    static bool default_of(std::string_view name);

    void set(std::string_view name, bool on) { _overrides[std::string(name)] = on; }
    void clear() { _overrides.clear(); }

private:
    std::map<std::string, bool, std::less<>> _overrides;
};

}  // namespace fw
