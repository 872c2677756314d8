/*
 * Wraps OpenSSL and libsodium for the server's random values, message signatures, password hashes
 * and signing secret. crypto_init must succeed before the functions that use libsodium are called.
 * Failures are told by the return value, an empty string, nullopt or false, and not by exceptions.
 */
#include "auth/crypto.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fw::server {

bool crypto_init() {
    // sodium_init gives 0 the first time, 1 when it has already run and -1 on failure, so calling
    // this again is fine.
    return sodium_init() >= 0;
}

std::string random_hex(size_t n) {
    std::string bytes(n, '\0');
    randombytes_buf(bytes.data(), n);
    static const char* HEX = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    // Each byte gives two digits, high half first, so n bytes make 2n characters: 0xaf becomes
    // "af".
    for (unsigned char c : bytes) {
        out.push_back(HEX[c >> 4]);
        out.push_back(HEX[c & 15]);
    }
    return out;
}

std::string hmac_sha256(std::string_view key, std::string_view message) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), out, &len);
    // Raw bytes, 32 for SHA-256, and not hex. The length is passed because a zero byte may occur
    // among them.
    return std::string(reinterpret_cast<char*>(out), len);
}

std::string base64url(std::string_view bytes) {
    static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += {A[v >> 18], A[(v >> 12) & 63], A[(v >> 6) & 63], A[v & 63]};
    }
    // One byte left over gives two characters and two give three, with no "=" padding: "M" becomes
    // "TQ" and "Ma" becomes "TWE".
    if (i + 1 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += {A[v >> 18], A[(v >> 12) & 63]};
    } else if (i + 2 == bytes.size()) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += {A[v >> 18], A[(v >> 12) & 63], A[(v >> 6) & 63]};
    }
    return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '-') return 62;
        if (c == '_') return 63;
        return -1;
    };
    // One character beyond a multiple of four holds 6 bits, too few for a byte, so no encoding has
    // that length.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v = val(c);
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        // At most 12 bits are pending at a time. Those already written out stay in acc, but the
        // mask keeps them out of the next byte.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((acc >> bits) & 0xff));
        }
    }
    return out;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
    // sodium_memcmp takes one length for both sides, so the sizes must match first. Its time does
    // not depend on where the bytes differ.
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hash_password(std::string_view password) {
    // The text written here holds the salt and the cost settings along with the hash, so
    // verify_password needs nothing else stored.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return out;
}

bool verify_password(std::string_view hash, std::string_view password) {
    // An empty hash, which hash_password returns on failure, matches no password.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    // Copied because libsodium wants a terminating zero, which a string_view does not promise.
    std::string h(hash);
    return crypto_pwhash_str_verify(h.c_str(), password.data(), password.size()) == 0;
}

std::string load_secret(const std::string& configured, const std::string& file, std::string* error) {
    if (!configured.empty()) {
        if (configured.size() < 32) {
            *error = "the configured secret is shorter than 32 characters";
            return {};
        }
        return configured;
    }
    std::ifstream in(file);
    if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        std::string s = ss.str();
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
        if (s.size() < 32) {
            *error = file + " holds fewer than 32 characters";
            return {};
        }
        return s;
    }
    std::string s = random_hex(32);
    // O_EXCL makes the call fail if the file exists, so a secret that could not be opened for
    // reading, or was created in the meantime, is not overwritten. Mode 0600 leaves it to the
    // owner alone.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        *error = "cannot create " + file + ": " + std::strerror(errno);
        return {};
    }
    // The line break is trimmed again on the next start, so both runs use the same 64 characters.
    std::string line = s + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // close runs even after a short write, and its own failure counts too. The file is then
    // removed, so that the next start does not find a partial secret.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        *error = "cannot write " + file;
        ::unlink(file.c_str());
        return {};
    }
    return s;
}

}  // namespace fw::server
