/*
 * Makes and checks signed texts of the form body.signature, both halves in base64url. Session
 * tokens are built on them: sign joins the claims with "|" and signs the result, and verify checks
 * the signature before it parses a field. No token is stored here, so a signer holding the same
 * secret accepts it.
 */
#include "auth/tokens.hpp"

#include <charconv>
#include <vector>

#include "auth/crypto.hpp"

namespace fw::server {
namespace {

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) return out;
        start = p + 1;
    }
}

bool to_int(std::string_view s, int64_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// The purpose goes into the signature but not into the text, so a text signed for one purpose
// fails under another. The signature covers the encoded body, which lets verify_text check it
// before decoding.
std::string TokenSigner::sign_text(std::string_view purpose, std::string_view body) const {
    std::string b = base64url(body);
    return b + "." + base64url(hmac_sha256(_secret, std::string(purpose) + ":" + b));
}

std::optional<std::string> TokenSigner::verify_text(std::string_view purpose, std::string_view signed_text) const {
    if (signed_text.size() > 1024) return std::nullopt;
    size_t dot = signed_text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string_view b = signed_text.substr(0, dot);
    std::string expect = base64url(hmac_sha256(_secret, std::string(purpose) + ":" + std::string(b)));
    if (!equal_constant_time(expect, signed_text.substr(dot + 1))) return std::nullopt;
    return base64url_decode(b);
}

std::string TokenSigner::sign(const TokenClaims& c) const {
    return sign_text("session",
                     "1|" + c.user_id + "|" + std::to_string(c.generation) + "|" + std::to_string(c.expires_at));
}

std::optional<TokenClaims> TokenSigner::verify(std::string_view token, int64_t now) const {
    auto body = verify_text("session", token);
    if (!body) return std::nullopt;
    // Empty pieces are kept, so "1||3|9" has four parts and fails on the empty id. An id holding
    // "|" gives more than four parts and is refused.
    auto parts = split(*body, '|');
    if (parts.size() != 4 || parts[0] != "1" || parts[1].empty()) return std::nullopt;
    TokenClaims c;
    c.user_id = std::string(parts[1]);
    if (!to_int(parts[2], c.generation) || !to_int(parts[3], c.expires_at)) return std::nullopt;
    // A token has already expired in the second expires_at itself.
    if (c.expires_at <= now) return std::nullopt;
    return c;
}

}  // namespace fw::server
