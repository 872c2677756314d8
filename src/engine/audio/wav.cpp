/*
 * Converts between WAVE bytes and AudioStream, entirely in memory. read_wav walks the chunks up to
 * the first data chunk, checks the layout, and only then touches samples, packing them into an
 * interleaved vector that is moved into the stream. Integers of 8 and 16 bits are unpacked in
 * place, while wider ones and floats go through decode_sample. Rejected input leaves through fail,
 * which logs the reason and yields nullopt. write_wav goes the other way with a fixed 44-byte
 * header followed by 16-bit samples.
 */
#include "engine/audio/wav.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/log/log.hpp"

namespace fw {

namespace {

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_FLOAT = 3;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

// Does no bounds check, so the caller must know that four bytes exist at `at`. Building the value
// from single bytes works at any alignment and on any host byte order.
uint32_t u32_at(std::string_view b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t u16_at(std::string_view b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put_u16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// The fmt fields as read; they are checked only after the chunk walk has ended.
struct Format {
    uint16_t code = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int block_align = 0;
};

// A string_view need not end in a zero byte, so the name is printed with an explicit length.
std::optional<AudioStream> fail(std::string_view source, const char* why) {
    log_warning(format("%.*s: not a readable WAVE file (%s)", static_cast<int>(source.size()), source.data(), why));
    return std::nullopt;
}

// The sample at `p` (little-endian, `bits` wide) as a float in [-1, 1].
float decode_sample(const unsigned char* p, uint16_t code, int bits) {
    if (code == FORMAT_FLOAT) {
        if (bits == 32) {
            float f;
            // Copied rather than cast, since a sample may sit at an unaligned address. NaN and
            // infinities become silence.
            std::memcpy(&f, p, 4);
            return std::isfinite(f) ? f : 0.0f;
        }
        double d;
        std::memcpy(&d, p, 8);
        return std::isfinite(d) ? static_cast<float>(d) : 0.0f;
    }
    if (bits == 24) {
        int32_t v = static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16);
        // Extends the sign of bit 23: bytes 00 00 80 give 8388608, minus 16777216 is -8388608,
        // which scales to -1.0.
        if (v & 0x800000) v -= 0x1000000;
        return static_cast<float>(v) / 8388608.0f;
    }
    // 32-bit integer.
    const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<float>(static_cast<double>(static_cast<int32_t>(u)) / 2147483648.0);
}

}  // namespace

bool looks_like_wav(std::string_view bytes) {
    // The size test must come first, because substr(8, 4) throws when fewer than 8 bytes exist.
    // Bytes 4 to 7, the RIFF size, are not looked at.
    return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
}

std::optional<AudioStream> read_wav(std::string_view bytes, std::string_view source) {
    if (!looks_like_wav(bytes)) return fail(source, "no RIFF/WAVE header");
    Format fmt;
    bool have_fmt = false;
    std::string_view data;
    bool have_data = false;
    size_t at = 12;
    // Each chunk needs a whole 8-byte header; fewer trailing bytes end the walk.
    while (at + 8 <= bytes.size()) {
        const std::string_view id = bytes.substr(at, 4);
        const uint32_t size = u32_at(bytes, at + 4);
        const size_t body = at + 8;
        // Writers that stream often leave a too-large size on the last chunk;
        // take what is there.
        const size_t avail = std::min<size_t>(size, bytes.size() - body);
        if (id == "fmt ") {
            // Tests the bytes present, not the declared size; 16 covers the last read, at body +
            // 14.
            if (avail < 16) return fail(source, "short fmt chunk");
            fmt.code = u16_at(bytes, body);
            fmt.channels = u16_at(bytes, body + 2);
            fmt.rate = static_cast<int>(u32_at(bytes, body + 4));
            fmt.block_align = u16_at(bytes, body + 12);
            fmt.bits = u16_at(bytes, body + 14);
            if (fmt.code == FORMAT_EXTENSIBLE) {
                if (avail < 26) return fail(source, "short extensible fmt chunk");
                // The sub-format GUID starts with the plain format code.
                fmt.code = u16_at(bytes, body + 24);
            }
            have_fmt = true;
        } else if (id == "data") {
            data = bytes.substr(body, avail);
            have_data = true;
            // The walk ends here, so a fmt chunk placed after the data is never seen and the input
            // is rejected.
            break;
        }
        // Chunks are padded to an even length.
        at = body + static_cast<size_t>(size) + (size & 1u);
    }
    if (!have_fmt) return fail(source, "no fmt chunk");
    if (!have_data) return fail(source, "no data chunk");
    if (fmt.code != FORMAT_PCM && fmt.code != FORMAT_FLOAT) return fail(source, "compressed sample format");
    if (fmt.channels < 1 || fmt.channels > AudioStream::MAX_CHANNELS) return fail(source, "unsupported channel count");
    if (fmt.rate <= 0) return fail(source, "no sample rate");
    const bool pcm_ok = fmt.code == FORMAT_PCM && (fmt.bits == 8 || fmt.bits == 16 || fmt.bits == 24 || fmt.bits == 32);
    const bool float_ok = fmt.code == FORMAT_FLOAT && (fmt.bits == 32 || fmt.bits == 64);
    if (!pcm_ok && !float_ok) return fail(source, "unsupported sample size");

    const int bytes_per_sample = fmt.bits / 8;
    // The checks above leave at least one channel and one byte per sample, so the stride is never
    // zero in the division below.
    const size_t frame_bytes = static_cast<size_t>(bytes_per_sample) * fmt.channels;
    // The block alignment is the real frame stride; some writers pad it.
    const size_t stride = static_cast<size_t>(fmt.block_align) >= frame_bytes ? fmt.block_align : frame_bytes;
    // Rounds down, dropping a partial last frame: 10 bytes at a stride of 4 give 2 frames.
    const size_t frames = data.size() / stride;
    const auto* base = reinterpret_cast<const unsigned char*>(data.data());
    const size_t count = frames * fmt.channels;

    AudioStream out;
    // 8-bit samples are widened to the 16-bit range: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    if (fmt.code == FORMAT_PCM && fmt.bits <= 16) {
        std::vector<int16_t> s(count);
        for (size_t f = 0; f < frames; ++f) {
            for (int c = 0; c < fmt.channels; ++c) {
                const unsigned char* p = base + f * stride + static_cast<size_t>(c) * bytes_per_sample;
                // 8-bit WAVE data is unsigned around 128.
                s[f * fmt.channels + c] =
                    fmt.bits == 8 ? static_cast<int16_t>((p[0] - 128) * 256) : static_cast<int16_t>(p[0] | p[1] << 8);
            }
        }
        out = AudioStream::from_s16(fmt.rate, fmt.channels, std::move(s));
    } else {
        std::vector<float> s(count);
        // Input advances by stride and output by channel count, which leaves any padding between
        // frames behind.
        for (size_t f = 0; f < frames; ++f)
            for (int c = 0; c < fmt.channels; ++c)
                s[f * fmt.channels + c] =
                    decode_sample(base + f * stride + static_cast<size_t>(c) * bytes_per_sample, fmt.code, fmt.bits);
        out = AudioStream::from_f32(fmt.rate, fmt.channels, std::move(s));
    }
    out.set_path(std::string(source));
    return out;
}

std::string write_wav(const AudioStream& stream) {
    // These fallbacks keep the header fields nonzero for a stream without a layout.
    const int channels = stream.channels() > 0 ? stream.channels() : 1;
    const int rate = stream.sample_rate() > 0 ? stream.sample_rate() : 44100;
    const size_t samples = stream.frame_count() * static_cast<size_t>(channels);
    const uint32_t data_bytes = static_cast<uint32_t>(samples * 2);

    std::string out;
    out.reserve(44 + data_bytes);
    out += "RIFF";
    // Counts what follows this field: 4 bytes of "WAVE", 24 of fmt chunk and 8 of data header,
    // plus the samples.
    put_u32(out, 36 + data_bytes);
    out += "WAVE";
    out += "fmt ";
    put_u32(out, 16);
    put_u16(out, FORMAT_PCM);
    put_u16(out, static_cast<uint16_t>(channels));
    put_u32(out, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: 44100 Hz mono gives 88200 and 2.
    put_u32(out, static_cast<uint32_t>(rate * channels * 2));
    put_u16(out, static_cast<uint16_t>(channels * 2));
    put_u16(out, 16);
    out += "data";
    put_u32(out, data_bytes);
    if (stream.format() == SampleFormat::S16) {
        for (int16_t v : stream.s16()) put_u16(out, static_cast<uint16_t>(v));
    } else {
        for (float v : stream.f32()) {
            // Clipping before scaling keeps the result within int16_t: -1.0 becomes -32767, and
            // 2.0 is written as 32767.
            const float c = std::clamp(v, -1.0f, 1.0f);
            put_u16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(c * 32767.0f))));
        }
    }
    return out;
}

}  // namespace fw
