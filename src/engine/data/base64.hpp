#pragma once
// Standard base64 (with padding), for bytes carried inside JSON text, such
// as the binary bodies of room messages on the realtime socket.

#include <optional>
#include <string>
#include <string_view>

namespace fw {

std::string base64_encode(std::string_view bytes);
// None for text that is not padded standard base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace fw
