/*
 * Turns a UTC date or ISO week into a challenge seed by hashing a prefixed text.
 */
#include "contracts/challenge_seeds.hpp"

#include <string>

#include "engine/rng/hash.hpp"

namespace fw {

int64_t daily_seed(std::time_t t) {
    return text_seed_hash("fernwhisk-" + utc_date_text(t));
}

int64_t weekly_seed(std::time_t t) {
    return text_seed_hash("fernwhisk-wk-" + iso_week_text(t));
}

}  // namespace fw
