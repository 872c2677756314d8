#pragma once
// The push-message categories a player can switch off one by one. Each is
// switched by the setting "push_" followed by its id; none has a default
// entry, so a category stays on until its setting is set to false.

#include <array>
#include <string_view>

namespace fw {

struct PushCategory {
    std::string_view id;
    std::string_view setting;
};

inline constexpr std::array<PushCategory, 4> PUSH_CATEGORIES{{
    {"shop", "push_shop"},
    {"event", "push_event"},
    {"clan", "push_clan"},
    {"daily", "push_daily"},
}};

}  // namespace fw
