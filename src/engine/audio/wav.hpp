#pragma once
// RIFF/WAVE files to and from AudioStream, without any platform library, so
// that tools can write generated effects and tests can read them back headless.
//
// Reading accepts uncompressed PCM (8, 16, 24 or 32-bit integers), 32 and
// 64-bit floats, plain or in the extensible header, mono or stereo; chunks
// other than "fmt " and "data" are skipped. 16-bit and 8-bit data stay 16-bit
// integers, the rest becomes floats.

#include <optional>
#include <string>
#include <string_view>

#include "engine/audio/audio_stream.hpp"

namespace fw {

// nullopt, with a warning naming `source`, when the bytes are not a WAVE file
// this reader understands.
std::optional<AudioStream> read_wav(std::string_view bytes, std::string_view source = "wav");

// True when the bytes begin like a WAVE file (the loader picks a decoder by
// content, not by the file name).
bool looks_like_wav(std::string_view bytes);

// A 16-bit PCM WAVE file of the stream; float samples are clipped to [-1, 1]
// and rounded. An empty stream gives a valid file with no frames (at 44100 Hz
// mono when it has no layout).
std::string write_wav(const AudioStream& stream);

}  // namespace fw
