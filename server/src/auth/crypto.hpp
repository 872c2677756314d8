#pragma once
// Randomness, signatures and password hashes for the server's accounts and
// tokens.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw::server {

// Must run once before any other call here (initialises the library).
bool crypto_init();
// n random bytes as 2n lowercase hex digits.
std::string random_hex(size_t n);
std::string hmac_sha256(std::string_view key, std::string_view message);
std::string base64url(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);
bool equal_constant_time(std::string_view a, std::string_view b);

// Memory-hard password hashes (argon2id); the hash text carries its own salt
// and cost, so costs can rise later without breaking old hashes.
std::string hash_password(std::string_view password);
bool verify_password(std::string_view hash, std::string_view password);

// The signing secret: `configured` when given (hex or plain text of at least
// 32 characters), else the contents of `file`, created with 0600 rights and 32
// random bytes on first start. An empty result carries the reason in *error.
std::string load_secret(const std::string& configured, const std::string& file, std::string* error);

}  // namespace fw::server
