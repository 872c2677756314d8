#pragma once
// The engine layer's own version, named in the credits.

namespace fw {

inline constexpr const char* ENGINE_VERSION = "0.1";

}  // namespace fw
