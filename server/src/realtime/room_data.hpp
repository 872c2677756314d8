#pragma once
// A room message read straight from its text. Snapshots are most of the
// traffic and a JSON tree of a 4 KB one costs more than relaying it, so the
// plain form {"op": "match_data", "match_id", "op_code", "data_b64"} (any key
// order, an optional short text "cid", other plain keys ignored) is read
// here; anything else (escapes, nesting, other numbers, repeated or missing
// keys, values out of range) is left to the full parse, which answers it as
// before. Read here means the full parse would take the same values.

#include <cstdint>
#include <optional>
#include <string_view>

namespace fw::server {

struct RoomData {
    std::string_view match_id;            // at most 64 characters
    int64_t op_code = 0;                  // 0..255
    std::string_view data_b64;            // not yet checked to be base64
    std::optional<std::string_view> cid;  // at most 32 characters
};

// `max_b64` bounds "data_b64" as the full parse does.
std::optional<RoomData> read_room_data(std::string_view text, size_t max_b64);

}  // namespace fw::server
