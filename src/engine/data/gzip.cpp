/*
 * Packs a block of bytes into a gzip stream in one zlib call, and unpacks one in growing chunks
 * under a limit on its output. Each call sets up its own zlib state and ends it before returning,
 * so calls share nothing.
 */
#include "engine/data/gzip.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace fw {

namespace {
// windowBits 15 plus 16 asks zlib for the gzip wrapper instead of zlib's own.
constexpr int GZIP_WINDOW = 15 + 16;
constexpr int MEM_LEVEL = 8;
}  // namespace

// An empty result means failure: even empty input yields a stream with a gzip header and trailer.
std::string gzip_compress(std::string_view data, int level) {
    z_stream zs{};
    if (deflateInit2(&zs, std::clamp(level, 1, 9), Z_DEFLATED, GZIP_WINDOW, MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound is asked after the set-up because it depends on those settings; this much room
    // lets a single Z_FINISH call complete.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const size_t written = out.size() - zs.avail_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) return {};
    out.resize(written);
    return out;
}

std::optional<std::string> gzip_decompress(std::string_view data, size_t max_output) {
    if (data.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream zs{};
    if (inflateInit2(&zs, GZIP_WINDOW) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    std::string out;
    // One byte beyond the cap shows a stream that is too large.
    const size_t limit = max_output + 1;
    // The first guess is four times the input: 10000 bytes start with 40000, unless the limit is
    // lower.
    size_t chunk = std::min<size_t>(limit, std::max<size_t>(4096, data.size() * 4));
    int rc = Z_OK;
    while (rc == Z_OK) {
        const size_t at = out.size();
        // Leaves rc at Z_OK, which the check after the loop treats as a refusal.
        if (at >= limit) break;
        const size_t grow = std::min(chunk, limit - at);
        out.resize(at + grow);
        // Set again on each round, since the resize may have moved the buffer.
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + at);
        zs.avail_out = static_cast<uInt>(grow);
        rc = inflate(&zs, Z_NO_FLUSH);
        // Cut back to what inflate produced, so the next round appends right behind it.
        out.resize(at + grow - zs.avail_out);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // truncated stream
        chunk *= 2;
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || out.size() > max_output) return std::nullopt;
    return out;
}

}  // namespace fw
