#pragma once
// Session tokens: the account id, its credential generation and an expiry,
// signed with the server's secret. A password change, reset, unlink or
// deletion raises the account's generation, which ends every older token.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw::server {

struct TokenClaims {
    std::string user_id;
    int64_t generation = 0;
    int64_t expires_at = 0;  // Unix seconds
};

class TokenSigner {
public:
    explicit TokenSigner(std::string secret) : _secret(std::move(secret)) {}
    std::string sign(const TokenClaims& claims) const;
    // The claims of a well-formed token with a valid signature that has not
    // expired at `now`; none otherwise (the generation is the caller's check).
    std::optional<TokenClaims> verify(std::string_view token, int64_t now) const;

    // Any signed short text (daily tickets use it): "body.signature".
    std::string sign_text(std::string_view purpose, std::string_view body) const;
    std::optional<std::string> verify_text(std::string_view purpose, std::string_view signed_text) const;

private:
    std::string _secret;
};

}  // namespace fw::server
