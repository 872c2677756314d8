#pragma once
// The device's local date as "YYYY-MM-DD", for counting days as the player
// lives them (streaks, the daily challenge's day, days played).

#include <ctime>
#include <string>

namespace fw {

inline std::string local_date() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

}  // namespace fw
