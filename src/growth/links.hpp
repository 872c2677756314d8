#pragma once
// Links: the invite-link codec. The app form is "fernwhisk://invite/CODE",
// the web form "https://HOST/i/CODE"; either may carry "?party=ROOM" and/or
// "clan=ID". A parsed link is a record with any of "code" (upper case),
// "party" and "clan"; values longer than a code, room code or clan id can be
// are dropped rather than carried to the server.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/data/var.hpp"

namespace fw {

class Links {
public:
    static constexpr const char* SCHEME = "fernwhisk";
    static constexpr size_t CODE_MAX = 32;
    static constexpr size_t PARTY_MAX = 8;
    static constexpr size_t CLAN_MAX = 64;

    // The parsed link; an empty record when nothing was recognised.
    static Var parse(std::string_view uri);
    // True when the text starts with the scheme and "://".
    static bool is_app_link(std::string_view text);
    // Percent-decoding ("+" stays as it is); a broken escape stays literal.
    static std::string percent_decode(std::string_view text);
};

}  // namespace fw
