/*
 * Checks fw::read_wav and fw::write_wav against each other and against WAV files built by hand.
 * Round trips start from an AudioStream, write it and read it back; the other tests describe a
 * file in a WavSpec, let make_wav turn it into bytes and see what the reader makes of them.
 * Building the bytes here, apart from write_wav, lets the tests cover sample formats, extra chunks
 * and broken headers without relying on the writer.
 */
#include "engine/audio/wav.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/synth.hpp"
#include "engine/log/log.hpp"

namespace {

using fw::AudioStream;

// WAV numbers are little-endian. Shifting the bytes out one at a time gives that order on any
// host: 40 becomes 28 00 00 00 in hex.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

// The defaults describe a readable 16-bit mono PCM file, so a test names just the fields it
// changes and a refusal can be traced to them.
struct WavSpec {
    uint16_t code = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    bool extensible = false;
    // Inserted as it stands, so it must hold complete chunks with their own headers and padding.
    std::string before_data{};  // extra chunks between fmt and data
    bool with_fmt = true;
    bool with_data = true;
};

std::string make_wav(const WavSpec& w, const std::string& data) {
    std::string body = "WAVE";
    if (w.with_fmt) {
        body += "fmt ";
        // The extensible form adds 24 bytes to the basic 16: a 2-byte size field and the 22 bytes
        // it announces, which are 2 + 4 + 2 + 14.
        put32(body, w.extensible ? 40 : 16);
        put16(body, w.extensible ? 0xFFFE : w.code);
        put16(body, w.channels);
        put32(body, w.rate);
        put32(body, w.rate * w.channels * w.bits / 8);
        put16(body, static_cast<uint16_t>(w.channels * w.bits / 8));
        put16(body, w.bits);
        if (w.extensible) {
            put16(body, 22);
            put16(body, w.bits);
            put32(body, 0);
            put16(body, w.code);  // first two bytes of the sub-format GUID
            body += std::string(14, '\x01');
        }
    }
    body += w.before_data;
    if (w.with_data) {
        body += "data";
        put32(body, static_cast<uint32_t>(data.size()));
        body += data;
    }
    std::string out = "RIFF";
    // The RIFF size covers what follows the size field, including the WAVE tag, but not the first
    // eight bytes.
    put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

TEST(AudioWav, RoundTripKeepsLayoutAndSamples) {
    const AudioStream mono = AudioStream::from_s16(22050, 1, {0, 1, -1, 32767, -32768, 1234});
    const AudioStream stereo = AudioStream::from_s16(48000, 2, {100, -100, 200, -200, 300, -300});
    for (const AudioStream* s : {&mono, &stereo}) {
        const std::string bytes = fw::write_wav(*s);
        // 44 bytes of header: 12 for RIFF and WAVE, 24 for the fmt chunk and 8 for the data chunk
        // header.
        EXPECT_EQ(bytes.size(), 44 + s->s16().size() * 2);
        const auto back = fw::read_wav(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->sample_rate(), s->sample_rate());
        EXPECT_EQ(back->channels(), s->channels());
        ASSERT_EQ(back->format(), fw::SampleFormat::S16);
        EXPECT_EQ(std::vector<int16_t>(back->s16().begin(), back->s16().end()),
                  std::vector<int16_t>(s->s16().begin(), s->s16().end()));
    }
}

TEST(AudioWav, GeneratedToneSurvivesAs16Bit) {
    const AudioStream tone = fw::generate_tone(440, 0.05, fw::Waveform::SAW, {}, 0.9);
    const auto back = fw::read_wav(fw::write_wav(tone));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->frame_count(), tone.frame_count());
    // The tolerance is about two 16-bit steps of 1/32768.
    for (size_t i = 0; i < tone.frame_count(); ++i)
        ASSERT_NEAR(back->sample(i, 0), tone.sample(i, 0), 1.0 / 16000) << i;
    // Out-of-range floats are clipped, not wrapped.
    const auto loud = fw::read_wav(fw::write_wav(AudioStream::from_f32(8000, 1, {1.5f, -2.0f})));
    ASSERT_TRUE(loud);
    EXPECT_EQ(loud->s16()[0], 32767);
    // Float input clips to -1 and lands on -32767, while the stored 16-bit value -32768 in the
    // round trip above comes back unchanged.
    EXPECT_EQ(loud->s16()[1], -32767);
}

TEST(AudioWav, ReadsOtherSampleFormats) {
    // 8-bit is unsigned around 128.
    const auto u8 = fw::read_wav(make_wav({.bits = 8}, std::string("\x80\xff\x00", 3)));
    ASSERT_TRUE(u8);
    EXPECT_FLOAT_EQ(u8->sample(0, 0), 0.0f);
    EXPECT_NEAR(u8->sample(1, 0), 127.0 / 128, 1e-6);
    EXPECT_FLOAT_EQ(u8->sample(2, 0), -1.0f);

    std::string s24;
    // Full scale is 0x800000, so 0x400000 reads as 0.5 and the lowest value as exactly -1, which
    // also checks sign extension from 24 bits.
    for (int32_t v : {0x400000, -0x800000}) {
        s24.push_back(static_cast<char>(v & 0xFF));
        s24.push_back(static_cast<char>((v >> 8) & 0xFF));
        s24.push_back(static_cast<char>((v >> 16) & 0xFF));
    }
    const auto i24 = fw::read_wav(make_wav({.bits = 24}, s24));
    ASSERT_TRUE(i24);
    EXPECT_FLOAT_EQ(i24->sample(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(i24->sample(1, 0), -1.0f);

    std::string f32(8, '\0');
    const float fv[2] = {0.25f, -0.75f};
    std::memcpy(f32.data(), fv, 8);
    for (bool ext : {false, true}) {
        const auto fl = fw::read_wav(make_wav({.code = 3, .channels = 2, .bits = 32, .extensible = ext}, f32));
        ASSERT_TRUE(fl) << ext;
        EXPECT_EQ(fl->channels(), 2);
        EXPECT_EQ(fl->frame_count(), 1u);
        EXPECT_FLOAT_EQ(fl->sample(0, 0), 0.25f);
        EXPECT_FLOAT_EQ(fl->sample(0, 1), -0.75f);
    }
}

TEST(AudioWav, SkipsUnknownChunksWithTheirPadding) {
    // An odd-sized chunk is followed by a pad byte.
    std::string list = "LIST";
    // The size counts the three letters without the pad byte. A reader that trusted it alone would
    // look for the next chunk one byte early and miss the data.
    put32(list, 3);
    list += std::string("abc\0", 4);
    const auto s = fw::read_wav(make_wav({.before_data = list}, std::string("\x10\x00\x20\x00", 4)));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->frame_count(), 2u);
    EXPECT_EQ(s->s16()[1], 0x20);
}

TEST(AudioWav, RefusesWhatItCannotRead) {
    fw::set_log_echo(false);
    // The explicit length is needed because a plain literal would end at its first zero byte.
    const std::string pcm("\0\0\0\0", 4);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Most cases break one thing in an otherwise readable file. The last keeps 24 bytes: 12 of
    // RIFF header, 8 of chunk header and 4 of the 16 fmt bytes.
    const Case cases[] = {
        {"empty", ""},
        {"not riff", "RIFX" + make_wav({}, pcm).substr(4)},
        {"no fmt", make_wav({.with_fmt = false}, pcm)},
        {"no data", make_wav({.with_data = false}, pcm)},
        {"adpcm", make_wav({.code = 2, .bits = 4}, pcm)},
        {"six channels", make_wav({.channels = 6}, pcm)},
        {"no rate", make_wav({.rate = 0}, pcm)},
        {"12-bit", make_wav({.bits = 12}, pcm)},
        {"cut in fmt", make_wav({}, pcm).substr(0, 24)},
    };
    for (const Case& c : cases) EXPECT_FALSE(fw::read_wav(c.bytes, c.what)) << c.what;
    fw::set_log_echo(true);
}

TEST(AudioWav, TruncatedDataKeepsWholeFrames) {
    // Streamed writers leave the data size too large; take the frames there.
    std::string bytes = make_wav({.channels = 2}, std::string(10, '\x01'));
    // The header still promises 10 bytes but 7 remain. A 16-bit stereo frame takes 4, so one whole
    // frame is kept and the 3 left over are dropped.
    bytes.resize(bytes.size() - 3);
    const auto s = fw::read_wav(bytes);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frame_count(), 1u);
}

}  // namespace
