#pragma once
// The seeds of the daily and weekly challenges. Every device derives them
// from the UTC calendar alone, the game server too, so a day's run is the
// same everywhere even offline: the texts below are fixed forever. Both the
// modes and the online gateway's offline answer use them.

#include <cstdint>
#include <ctime>

namespace fw {

// text_seed_hash("fernwhisk-" + utc_date_text(t)).
int64_t daily_seed(std::time_t t);
// text_seed_hash("fernwhisk-wk-" + iso_week_text(t)).
int64_t weekly_seed(std::time_t t);

}  // namespace fw
