#pragma once
// The game's own sounds: every effect the audio service plays and the seven
// music loops, synthesised from layered tones so that the game ships its sound
// as code. The sound tool writes them as WAVE files into the packaged audio
// folders; the audio service then finds them like any other packaged sound.
//
// Everything is deterministic (fixed noise seeds), so regenerating the files
// gives the same bytes.

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_stream.hpp"

namespace fw {

// Rate of the generated files: small, and plenty for chiptune sounds.
constexpr int SOUND_BANK_RATE = 22050;

// The effect names the game asks for, in a fixed order.
const std::vector<std::string>& sound_effect_names();
// The music tracks: menu, boss and one per map.
const std::vector<std::string>& music_track_names();

// An effect by name. Names without a recipe of their own (a weapon added to
// the catalogue later) get a short blip pitched from the name.
AudioStream make_sound_effect(std::string_view name);
// The run spectacle's and spin wheel's sounds ("bloom1" ... "win"); the rain
// loops. An empty stream for a name not among them.
const std::vector<std::string>& spectacle_sound_names();
AudioStream make_spectacle_sound(std::string_view name);
// A seamless loop of a track; an empty stream for an unknown name.
AudioStream make_music_track(std::string_view name);

}  // namespace fw
