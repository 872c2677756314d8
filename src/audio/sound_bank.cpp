/*
 * Builds sound effects and music loops by synthesis instead of from recordings. A recipe is a
 * function that returns a list of SynthLayer values, put together with tone(), noise() and arp();
 * the make_ functions look a name up, run its recipe and hand the layers to synthesize() with a
 * fixed sample rate and a seed. Music takes one step more: render_track() expands a Track, a small
 * score of bass, chord and lead notes, into the same kind of layers. Effects and spectacle sounds
 * live in separate tables, so a name found in both, such as "coin", sounds different depending on
 * the function asked.
 */
#include "audio/sound_bank.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>

#include "engine/audio/synth.hpp"
#include "engine/rng/hash.hpp"

namespace fw {

namespace {

using Layers = std::vector<SynthLayer>;
using W = Waveform;

// Equal temperament: 12 semitones double the frequency and note 69 is 440 Hz, so 81 gives 880 Hz
// and 57 gives 220 Hz. Note 0 would come out at about 8 Hz, not as silence, which is why
// render_track tests for rests before it calls this.
double hz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// One layer with a plucky envelope: quick attack, decay to `sustain`, short release.
SynthLayer tone(W wave, double f, double start, double secs, double vol, double f_end = 0.0, double sustain = 0.6,
                double release = 0.04) {
    SynthLayer l;
    l.wave = wave;
    l.freq = f;
    // Callers pass 0 here for a note with no second frequency, often just to reach the sustain and
    // release arguments behind it.
    l.freq_end = f_end;
    l.start = start;
    l.seconds = secs;
    l.volume = vol;
    l.envelope.attack = 0.004;
    // The decay scales with the note: a 0.05 s blip falls to its sustain level in 0.02 s, a 0.6 s
    // note in 0.24 s.
    l.envelope.decay = secs * 0.4;
    l.envelope.sustain = sustain;
    // Half the note at most, or a very short sound would have a release longer than itself. The
    // 0.015 s spin tick gets 0.0075 s instead of the default 0.04 s.
    l.envelope.release = std::min(release, secs * 0.5);
    return l;
}

// Takes the layer by value and returns the changed copy, so this and with_duty() can be nested
// around a tone() call.
SynthLayer with_vibrato(SynthLayer l, double rate, double depth) {
    l.vibrato_hz = rate;
    l.vibrato_depth = depth;
    return l;
}

SynthLayer with_duty(SynthLayer l, double duty) {
    l.duty = duty;
    return l;
}

// Notes one after another, each `step` seconds apart.
void arp(Layers& out, W wave, std::initializer_list<double> midis, double start, double step, double len, double vol,
         double duty = 0.5) {
    // Notes overlap when len is greater than step. With a step of 0.06 and a len of 0.16, four
    // notes start at 0, 0.06, 0.12 and 0.18 s, up to three sound together, and the run ends at
    // 0.34 s. A 0 in the list is not a rest here: it would become a very low note.
    double t = start;
    for (double m : midis) {
        out.push_back(with_duty(tone(wave, hz(m), t, len, vol), duty));
        t += step;
    }
}

// A noise burst: `rate` is how often a new level is drawn (lower is darker).
SynthLayer noise(double rate, double start, double secs, double vol, double rate_end = 0.0) {
    // The release asked for is 60 % of the burst, which tone() then cuts to half: a burst of 0.16
    // s gets a release of 0.08 s.
    return tone(W::NOISE, rate, start, secs, vol, rate_end, 0.3, secs * 0.6);
}

using Recipe = std::function<Layers()>;

// A recipe runs when its sound is asked for, so the table holds functions and no layers.
// std::less<> lets find() take a string_view without building a string, and the sorted map also
// fixes the order of sound_effect_names().
const std::map<std::string, Recipe, std::less<>>& recipes() {
    static const std::map<std::string, Recipe, std::less<>> table = {
        // Combat
        {"hit",
         [] {
             return Layers{noise(9000, 0, 0.05, 0.5, 2000), tone(W::SQUARE, 190, 0, 0.07, 0.3, 90)};
         }},
        {"crit",
         [] {
             // The square drops an octave while the triangle climbs from 1320 to 1760 Hz, which
             // sets a crit apart from the purely falling "hit".
             return Layers{noise(11000, 0, 0.05, 0.45), tone(W::SQUARE, 880, 0, 0.08, 0.3, 440),
                           tone(W::TRIANGLE, 1320, 0.02, 0.12, 0.35, 1760)};
         }},
        {"enemy_die",
         [] {
             return Layers{noise(4000, 0, 0.16, 0.45, 800), tone(W::SQUARE, 420, 0, 0.18, 0.25, 70)};
         }},
        {"enemy_pop",
         [] {
             return Layers{tone(W::SINE, 600, 0, 0.06, 0.5, 1300), noise(7000, 0, 0.03, 0.25)};
         }},
        {"elite_die",
         [] {
             return Layers{noise(2500, 0, 0.35, 0.5, 400), tone(W::SAW, 320, 0, 0.38, 0.3, 55),
                           tone(W::SQUARE, 640, 0.03, 0.2, 0.2, 160)};
         }},
        {"boss_die",
         [] {
             Layers l{noise(1800, 0, 0.9, 0.55, 200), tone(W::SAW, 220, 0, 0.9, 0.35, 35, 0.7, 0.3)};
             // Four bursts start at 0.12, 0.28, 0.44 and 0.60 s. At 0.2 s long they overlap by
             // 0.04 s, and the last ends at 0.80 s, inside the 0.9 s rumble under them.
             for (int i = 0; i < 4; ++i) l.push_back(noise(3000, 0.12 + i * 0.16, 0.2, 0.35, 600));
             return l;
         }},
        {"player_hurt",
         [] {
             return Layers{with_vibrato(tone(W::SQUARE, 330, 0, 0.16, 0.35, 150), 30, 0.06), noise(5000, 0, 0.05, 0.3)};
         }},
        {"player_die",
         [] {
             Layers l;
             arp(l, W::SQUARE, {69, 66, 63, 57}, 0, 0.13, 0.14, 0.3, 0.25);
             // Enters at 0.5 s, just before the last arpeggio note ends at 0.53 s, and slides an
             // octave down from 110 to 55 Hz.
             l.push_back(tone(W::TRIANGLE, hz(45), 0.5, 0.6, 0.5, hz(33), 0.7, 0.3));
             return l;
         }},
        {"heal",
         [] {
             Layers l;
             arp(l, W::TRIANGLE, {72, 76, 79, 84}, 0, 0.06, 0.16, 0.4);
             // Same pitch as the top arpeggio note, which starts at 0.18 s and ends at 0.34 s;
             // this layer carries it on to 0.45 s.
             l.push_back(with_vibrato(tone(W::SINE, hz(84), 0.2, 0.25, 0.2), 8, 0.01));
             return l;
         }},
        {"revive",
         [] {
             Layers l{with_vibrato(tone(W::SINE, 200, 0, 0.5, 0.4, 1200, 0.8, 0.1), 6, 0.02)};
             // Starts while the sweep is still rising, and its last note ends at 0.65 s, 0.15 s
             // after the sweep.
             arp(l, W::TRIANGLE, {84, 88, 91, 96}, 0.35, 0.05, 0.15, 0.25);
             return l;
         }},
        {"skill",
         [] {
             return Layers{tone(W::SAW, 380, 0, 0.2, 0.3, 950), noise(6000, 0, 0.1, 0.15, 12000)};
         }},
        {"ultimate",
         [] {
             // The saw climbs three octaves, 110 to 880 Hz, in 0.8 s. The arpeggio joins halfway
             // and ends at 0.81 s, almost together with it.
             Layers l{tone(W::SAW, 110, 0, 0.8, 0.3, 880, 0.8, 0.2), noise(2000, 0, 0.8, 0.3, 12000)};
             arp(l, W::SQUARE, {72, 79, 84, 91}, 0.4, 0.07, 0.2, 0.2, 0.25);
             return l;
         }},
        {"critter",
         [] {
             return Layers{with_vibrato(tone(W::SINE, 2000, 0, 0.07, 0.35, 2600), 40, 0.03),
                           with_vibrato(tone(W::SINE, 2200, 0.09, 0.08, 0.35, 2900), 40, 0.03)};
         }},
        // Pickups and progress
        {"xp",
         [] {
             // The second note lies seven semitones above the first, a fifth. Both layers move
             // together when Audio raises the pitch along an xp streak, so the interval stays the
             // same.
             return Layers{tone(W::SINE, hz(86), 0, 0.08, 0.4), tone(W::TRIANGLE, hz(93), 0.02, 0.07, 0.2)};
         }},
        {"seed", [] { return Layers{tone(W::SINE, 1200, 0, 0.09, 0.45, 1650)}; }},
        {"pickup", [] { return Layers{tone(W::TRIANGLE, 880, 0, 0.08, 0.45, 1320)}; }},
        {"pickup_gem",
         [] {
             return Layers{tone(W::SINE, hz(91), 0, 0.14, 0.35), tone(W::SINE, hz(96), 0.04, 0.14, 0.3)};
         }},
        {"coin",
         [] {
             // The second note starts at 0.06 s, exactly where the first ends. The first holds a
             // sustain of 1.0, so its level does not sink before the step up.
             return Layers{with_duty(tone(W::SQUARE, hz(83), 0, 0.06, 0.25, 0, 1.0), 0.25),
                           with_duty(tone(W::SQUARE, hz(88), 0.06, 0.22, 0.25, 0, 0.5, 0.12), 0.25)};
         }},
        {"levelup",
         [] {
             Layers l;
             arp(l, W::SQUARE, {72, 76, 79, 84}, 0, 0.07, 0.09, 0.25, 0.25);
             l.push_back(
                 with_vibrato(with_duty(tone(W::SQUARE, hz(84), 0.28, 0.3, 0.22, 0, 0.7, 0.15), 0.25), 7, 0.01));
             l.push_back(tone(W::TRIANGLE, hz(60), 0, 0.5, 0.3));
             return l;
         }},
        {"evolve",
         [] {
             Layers l;
             arp(l, W::SAW, {60, 64, 67, 72, 76, 79, 84}, 0, 0.06, 0.12, 0.18);
             // The seventh arpeggio note runs from 0.36 to 0.48 s. This layer and the noise both
             // enter at 0.42 s, under its tail.
             l.push_back(with_vibrato(tone(W::SINE, hz(84), 0.42, 0.45, 0.35, 0, 0.7, 0.25), 6, 0.015));
             l.push_back(noise(12000, 0.42, 0.3, 0.1));
             return l;
         }},
        {"container_open",
         [] {
             Layers l{noise(1500, 0, 0.12, 0.3, 600), tone(W::SQUARE, 140, 0, 0.1, 0.2, 260)};
             arp(l, W::TRIANGLE, {79, 83, 86, 91}, 0.1, 0.05, 0.14, 0.35);
             return l;
         }},
        {"container_fail",
         [] {
             // Two low buzzes with 0.03 s of silence between them, the second about a whole tone
             // lower (110 to 98 Hz).
             return Layers{with_duty(tone(W::SQUARE, 110, 0, 0.12, 0.3, 0, 0.9), 0.3),
                           with_duty(tone(W::SQUARE, 98, 0.15, 0.16, 0.3, 0, 0.9), 0.3)};
         }},
        {"stage_clear",
         [] {
             Layers l;
             arp(l, W::SQUARE, {72, 76, 79}, 0, 0.1, 0.12, 0.22, 0.25);
             // The chord enters at 0.32 s, the moment the third arpeggio note ends. Four notes at
             // 0.2 add up to 0.8 when their peaks meet, so a louder or larger chord needs a lower
             // volume per note.
             for (double m : {72.0, 76.0, 79.0, 84.0})
                 l.push_back(tone(W::TRIANGLE, hz(m), 0.32, 0.4, 0.2, 0, 0.7, 0.2));
             return l;
         }},
        {"victory",
         [] {
             Layers l;
             arp(l, W::SQUARE, {67, 72, 76, 79}, 0, 0.1, 0.11, 0.22, 0.25);
             l.push_back(
                 with_vibrato(with_duty(tone(W::SQUARE, hz(84), 0.4, 0.55, 0.25, 0, 0.8, 0.25), 0.25), 6, 0.012));
             // Lower chord notes under the held top note, with the same start and length, so the
             // four end together at 0.95 s.
             for (double m : {60.0, 64.0, 67.0}) l.push_back(tone(W::TRIANGLE, hz(m), 0.4, 0.55, 0.18, 0, 0.8, 0.25));
             return l;
         }},
        {"gameover",
         [] {
             Layers l;
             arp(l, W::TRIANGLE, {67, 63, 60}, 0, 0.22, 0.24, 0.4);
             // Begins at 0.66 s, 0.02 s before the last arpeggio note ends, and sinks three
             // semitones from note 55 to note 52.
             l.push_back(with_vibrato(tone(W::SQUARE, hz(55), 0.66, 0.5, 0.2, hz(52), 0.8, 0.25), 5, 0.02));
             return l;
         }},
        {"achievement",
         [] {
             return Layers{tone(W::SINE, hz(88), 0, 0.6, 0.35, 0, 0.3, 0.3),
                           tone(W::SINE, hz(95), 0.08, 0.55, 0.25, 0, 0.3, 0.3),
                           tone(W::TRIANGLE, hz(76), 0, 0.3, 0.2)};
         }},
        {"boss_intro",
         [] {
             Layers l{with_vibrato(tone(W::SAW, 55, 0, 1.2, 0.35, 0, 0.9, 0.3), 5, 0.03), noise(400, 0, 1.2, 0.25)};
             // The two square notes lie about a semitone apart, 110 and 104 Hz. The second ends at
             // 1.15 s, still inside the 1.2 s drone.
             l.push_back(with_duty(tone(W::SQUARE, 110, 0.1, 0.5, 0.2, 0, 0.9, 0.1), 0.3));
             l.push_back(with_duty(tone(W::SQUARE, 104, 0.65, 0.5, 0.2, 0, 0.9, 0.2), 0.3));
             return l;
         }},
        // Interface
        {"ui_click", [] { return Layers{with_duty(tone(W::SQUARE, 1200, 0, 0.035, 0.25, 900), 0.25)}; }},
        {"ui_tap", [] { return Layers{tone(W::TRIANGLE, 900, 0, 0.045, 0.4, 700)}; }},
        {"ui_hover", [] { return Layers{tone(W::SINE, 1500, 0, 0.025, 0.2)}; }},
        {"ui_back",
         [] {
             return Layers{tone(W::TRIANGLE, 800, 0, 0.05, 0.35), tone(W::TRIANGLE, 600, 0.05, 0.07, 0.35)};
         }},
        {"ui_confirm",
         [] {
             Layers l;
             arp(l, W::SQUARE, {79, 86}, 0, 0.06, 0.08, 0.22, 0.25);
             return l;
         }},
        {"ui_accept",
         [] {
             Layers l;
             arp(l, W::SQUARE, {76, 83, 88}, 0, 0.05, 0.08, 0.22, 0.25);
             return l;
         }},
        {"upgrade",
         [] {
             Layers l;
             arp(l, W::TRIANGLE, {67, 71, 74, 79}, 0, 0.06, 0.12, 0.4);
             l.push_back(noise(12000, 0.18, 0.12, 0.08));
             return l;
         }},
        {"reroll",
         [] {
             return Layers{tone(W::TRIANGLE, 300, 0, 0.18, 0.4, 1200), noise(8000, 0, 0.15, 0.12, 16000)};
         }},
        {"purchase",
         [] {
             Layers l{with_duty(tone(W::SQUARE, hz(83), 0, 0.05, 0.2, 0, 1.0), 0.25)};
             // The run starts at 0.05 s, where the opening note stops; that note has the pitch of
             // the first "coin" note.
             arp(l, W::TRIANGLE, {88, 91, 96}, 0.05, 0.05, 0.14, 0.3);
             return l;
         }},
        {"error",
         [] {
             // The same 150 Hz twice with a 0.03 s gap. The gap is what makes it two buzzes, so a
             // longer first note would join them.
             return Layers{with_duty(tone(W::SQUARE, 150, 0, 0.09, 0.3, 0, 1.0), 0.4),
                           with_duty(tone(W::SQUARE, 150, 0.12, 0.12, 0.3, 0, 1.0), 0.4)};
         }},
        {"win",
         [] {
             Layers l;
             arp(l, W::SQUARE, {72, 76, 79, 84}, 0, 0.08, 0.1, 0.22, 0.25);
             // Overlaps the last arpeggio note, which ends at 0.34 s, by 0.02 s.
             l.push_back(tone(W::TRIANGLE, hz(88), 0.32, 0.3, 0.3, 0, 0.6, 0.15));
             return l;
         }},
        {"jackpot",
         [] {
             Layers l;
             // Three groups of four, starting on 72, 76 and 79, so the same figure climbs by one
             // chord note at a time. Twelve notes at 0.055 s apart end at 0.675 s, just after the
             // held note and the noise come in at 0.66 s.
             arp(l, W::SQUARE, {72, 76, 79, 84, 76, 79, 84, 88, 79, 84, 88, 91}, 0, 0.055, 0.07, 0.2, 0.25);
             l.push_back(with_vibrato(tone(W::SINE, hz(96), 0.66, 0.5, 0.3, 0, 0.6, 0.3), 7, 0.015));
             l.push_back(noise(14000, 0.66, 0.4, 0.1));
             return l;
         }},
        {"spin_tick", [] { return Layers{with_duty(tone(W::SQUARE, 2000, 0, 0.015, 0.2), 0.2)}; }},
        {"place",
         [] {
             return Layers{noise(900, 0, 0.08, 0.4, 300), tone(W::TRIANGLE, 220, 0, 0.09, 0.4, 140)};
         }},
        // Environment objects
        {"env_boom",
         [] {
             return Layers{noise(700, 0, 0.55, 0.45, 120), tone(W::SINE, 90, 0, 0.45, 0.5, 30, 0.5, 0.2)};
         }},
        {"env_break",
         [] {
             return Layers{noise(10000, 0, 0.2, 0.45, 3000), tone(W::SQUARE, 320, 0, 0.06, 0.25, 180)};
         }},
        {"env_fire",
         [] {
             return Layers{with_vibrato(noise(2500, 0, 0.45, 0.45, 1200), 12, 0.5),
                           tone(W::SAW, 90, 0, 0.3, 0.15, 140)};
         }},
        {"env_ice",
         [] {
             return Layers{tone(W::SINE, 2600, 0, 0.25, 0.3, 0, 0.3, 0.15),
                           tone(W::SINE, 3100, 0.05, 0.25, 0.25, 0, 0.3, 0.15), noise(14000, 0, 0.06, 0.15)};
         }},
        {"env_speed",
         [] {
             return Layers{tone(W::TRIANGLE, 520, 0, 0.16, 0.4, 1560), noise(9000, 0, 0.08, 0.15, 14000)};
         }},
        {"env_bounce",
         [] {
             return Layers{tone(W::SINE, 180, 0, 0.2, 0.5, 720, 0.5, 0.08),
                           tone(W::TRIANGLE, 360, 0.04, 0.12, 0.2, 900)};
         }},
        {"env_teleport",
         [] {
             return Layers{with_vibrato(tone(W::SINE, 700, 0, 0.32, 0.35, 1800), 18, 0.06),
                           with_vibrato(tone(W::TRIANGLE, 1400, 0.05, 0.25, 0.18, 350), 11, 0.05)};
         }},
        {"env_spring",
         [] {
             Layers l;
             arp(l, W::SINE, {76, 79, 84, 88}, 0, 0.06, 0.14, 0.3);
             l.push_back(noise(4000, 0, 0.2, 0.08, 9000));
             return l;
         }},
        {"env_shrine",
         [] {
             Layers l;
             // Notes of 0.3 s only 0.07 s apart: from 0.21 to 0.30 s all four sound as one chord.
             arp(l, W::TRIANGLE, {72, 76, 79, 84}, 0, 0.07, 0.3, 0.28);
             l.push_back(with_vibrato(tone(W::SINE, hz(96), 0.1, 0.35, 0.12), 6, 0.01));
             return l;
         }},
        {"env_altar",
         [] {
             // The saw sinks from 110 to 82 Hz over a steady 55 Hz square, so it starts exactly an
             // octave above it and drifts out of tune with it.
             return Layers{with_vibrato(tone(W::SAW, 110, 0, 0.6, 0.25, 82, 0.7, 0.2), 5, 0.04),
                           tone(W::SQUARE, 55, 0, 0.6, 0.15, 0, 0.7, 0.2), noise(600, 0.1, 0.4, 0.12)};
         }},
        {"env_magnet",
         [] {
             return Layers{with_vibrato(with_duty(tone(W::SQUARE, 240, 0, 0.4, 0.2, 480, 0.8), 0.3), 30, 0.08),
                           tone(W::SINE, 960, 0.1, 0.25, 0.2, 1200)};
         }},
        {"env_clock",
         [] {
             Layers l;
             // Even ticks are at 2400 Hz and odd ones at 1800 Hz, at 0, 0.12, 0.24 and 0.36 s. The
             // last is over at 0.39 s, before the falling tone starts at 0.45 s.
             for (int i = 0; i < 4; ++i)
                 l.push_back(with_duty(tone(W::SQUARE, i % 2 ? 1800 : 2400, i * 0.12, 0.03, 0.25), 0.2));
             l.push_back(tone(W::SINE, 660, 0.45, 0.35, 0.3, 330));
             return l;
         }},
        {"env_shield",
         [] {
             return Layers{tone(W::TRIANGLE, 440, 0, 0.3, 0.35, 880, 0.7, 0.12),
                           with_vibrato(tone(W::SINE, 1320, 0.03, 0.3, 0.18), 9, 0.02)};
         }},
        {"env_rage",
         [] {
             return Layers{tone(W::SAW, 130, 0, 0.35, 0.3, 65, 0.6, 0.1), noise(2200, 0, 0.3, 0.25, 700),
                           with_duty(tone(W::SQUARE, 260, 0, 0.2, 0.15, 200), 0.4)};
         }},
        {"env_revive",
         [] {
             Layers l;
             arp(l, W::TRIANGLE, {67, 71, 74, 79, 83}, 0, 0.07, 0.22, 0.3);
             l.push_back(noise(1800, 0, 0.25, 0.1, 600));
             return l;
         }},
        {"env_cage",
         [] {
             return Layers{noise(12000, 0, 0.06, 0.35, 4000), with_duty(tone(W::SQUARE, 300, 0, 0.1, 0.3, 150), 0.3),
                           tone(W::TRIANGLE, 1100, 0.06, 0.12, 0.2, 900)};
         }},
        {"env_spikes",
         [] {
             return Layers{noise(13000, 0, 0.08, 0.4, 6000), tone(W::SAW, 700, 0, 0.08, 0.2, 1400)};
         }},
        {"env_geyser",
         [] {
             return Layers{noise(3000, 0, 0.6, 0.4, 9000), tone(W::SINE, 120, 0, 0.4, 0.25, 240, 0.5, 0.15)};
         }},
        {"env_lightning",
         [] {
             // A short bright crack over a dark rumble that starts 0.05 s in and lasts until 0.65
             // s.
             return Layers{noise(16000, 0, 0.12, 0.5, 2000), noise(800, 0.05, 0.6, 0.3, 150),
                           tone(W::SQUARE, 1600, 0, 0.05, 0.15, 200)};
         }},
        {"env_rockfall",
         [] {
             return Layers{noise(1200, 0, 0.35, 0.45, 300), tone(W::SINE, 70, 0, 0.3, 0.45, 40, 0.4, 0.12)};
         }},
        // Weapons (the catalogue's sound names)
        {"beam",
         [] {
             return Layers{with_vibrato(tone(W::SAW, 220, 0, 0.25, 0.25, 0, 0.8), 24, 0.04),
                           with_duty(tone(W::SQUARE, 440, 0, 0.25, 0.12, 0, 0.8), 0.2)};
         }},
        {"lob",
         [] {
             return Layers{tone(W::TRIANGLE, 260, 0, 0.14, 0.45, 520), noise(3000, 0, 0.05, 0.12)};
         }},
        {"pop", [] { return Layers{tone(W::SINE, 380, 0, 0.05, 0.5, 950)}; }},
        {"shoot_quill",
         [] {
             return Layers{noise(12000, 0, 0.03, 0.25), with_duty(tone(W::SQUARE, 950, 0, 0.06, 0.2, 480), 0.3)};
         }},
        {"swing",
         [] {
             return Layers{noise(6000, 0, 0.13, 0.4, 1200), tone(W::SINE, 500, 0, 0.1, 0.12, 250)};
         }},
        {"throw",
         [] {
             return Layers{noise(5000, 0, 0.1, 0.35, 2000), tone(W::TRIANGLE, 400, 0, 0.09, 0.25, 700)};
         }},
        {"zap",
         [] { return Layers{with_vibrato(with_duty(tone(W::SQUARE, 1500, 0, 0.11, 0.25, 300), 0.3), 45, 0.2)}; }},
    };
    return table;
}

// --- Music ---------------------------------------------------------------------

struct Track {
    // A track lasts beats * 60 / bpm seconds: 5 s for 8 beats at 96, 4.8 s for 12 beats at 150.
    double bpm;
    int beats;
    // The note lists are read modulo their length, so a shorter list repeats, but none may be
    // empty: the remainder by zero would be undefined.
    std::vector<double> bass;   // one note a beat (MIDI, 0 = rest)
    std::vector<double> chord;  // three notes, arpeggiated in eighths over the loop
    std::vector<double> lead;   // one note an eighth (0 = rest)
    W lead_wave;
    bool drums;
};

// The keys are the names that make_music_track accepts, and music_track_names() repeats them by
// hand, so a new track has to be entered in both. A table of 8 beats holds 8 bass and 16 lead
// notes, and "boss" with 12 beats holds 12 and 24.
const std::map<std::string, Track, std::less<>>& tracks() {
    static const std::map<std::string, Track, std::less<>> table = {
        {"menu",
         {96,
          8,
          {48, 48, 45, 45, 41, 41, 43, 43},
          {60, 64, 67},
          {72, 0, 76, 74, 72, 0, 69, 0, 65, 67, 69, 0, 67, 0, 0, 0},
          W::TRIANGLE,
          false}},
        {"meadow",
         {112,
          8,
          {48, 55, 53, 55, 48, 55, 50, 55},
          {60, 64, 67},
          {72, 74, 76, 79, 76, 74, 72, 0, 74, 76, 77, 76, 74, 72, 74, 0},
          W::SQUARE,
          true}},
        {"hollow",
         {92,
          8,
          {45, 0, 52, 0, 41, 0, 43, 0},
          {57, 60, 64},
          {69, 0, 72, 71, 69, 0, 64, 0, 65, 0, 67, 65, 64, 0, 0, 0},
          W::TRIANGLE,
          false}},
        {"shore",
         {104,
          8,
          {50, 57, 50, 57, 55, 62, 57, 64},
          {62, 66, 69},
          {74, 0, 73, 74, 76, 0, 78, 0, 79, 78, 76, 0, 74, 0, 73, 0},
          W::SQUARE,
          true}},
        {"hills",
         {88,
          8,
          {43, 0, 50, 0, 48, 0, 47, 0},
          {55, 59, 62},
          {79, 0, 0, 78, 76, 0, 74, 0, 72, 0, 0, 74, 71, 0, 0, 0},
          W::SINE,
          false}},
        {"clouds",
         {120,
          8,
          {53, 60, 57, 60, 55, 62, 60, 62},
          {65, 69, 72},
          {77, 81, 84, 81, 79, 0, 77, 79, 81, 0, 84, 86, 84, 0, 81, 0},
          W::SQUARE,
          true}},
        {"boss",
         {150,
          12,
          {40, 40, 52, 40, 40, 50, 40, 40, 48, 40, 47, 46},
          {52, 55, 59},
          {64, 0, 64, 67, 0, 64, 70, 0, 69, 0, 67, 0, 64, 0, 64, 67, 0, 64, 71, 0, 70, 69, 67, 0},
          W::SAW,
          true}},
    };
    return table;
}

AudioStream render_track(const Track& tr) {
    const double beat = 60.0 / tr.bpm;
    const double eighth = beat / 2.0;
    const double length = beat * tr.beats;
    Layers l;
    for (int b = 0; b < tr.beats; ++b) {
        const double t = b * beat;
        // The note fills 90 % of its beat, which leaves a small gap, so that repeated notes are
        // heard as separate ones.
        if (double m = tr.bass[static_cast<size_t>(b) % tr.bass.size()]; m > 0)
            l.push_back(with_duty(tone(W::SQUARE, hz(m), t, beat * 0.9, 0.16, 0, 0.7, 0.05), 0.35));
        if (tr.drums) {
            // Even beats get a sine that drops from 150 to 45 Hz, odd beats a noise burst, counted
            // from 0.
            if (b % 2 == 0) l.push_back(tone(W::SINE, 150, t, 0.12, 0.45, 45, 0.2, 0.05));
            if (b % 2 == 1) l.push_back(noise(7000, t, 0.1, 0.2));
        }
    }
    const int eighths = tr.beats * 2;
    for (int e = 0; e < eighths; ++e) {
        const double t = e * eighth;
        // Three notes against an even number of eighths: with 16 eighths the last one falls on the
        // first chord note, which is also what the loop starts with. With 24 the pattern comes out
        // even.
        const double m = tr.chord[static_cast<size_t>(e) % tr.chord.size()];
        l.push_back(tone(W::TRIANGLE, hz(m), t, eighth * 0.9, 0.1, 0, 0.5, 0.03));
        if (tr.drums) l.push_back(noise(16000, t, 0.03, 0.06));
        if (double lead = tr.lead[static_cast<size_t>(e) % tr.lead.size()]; lead > 0) {
            // A lead note lasts 1.6 eighths, so it rings on under the one after it.
            SynthLayer n = with_vibrato(tone(tr.lead_wave, hz(lead), t, eighth * 1.6, 0.14, 0, 0.7, 0.06), 5.5, 0.008);
            // The last notes must end inside the loop, or its seam clicks.
            n.seconds = std::min(n.seconds, length - t - 0.005);
            n.duty = 0.25;
            l.push_back(n);
        }
    }
    // A silent layer pins the loop to exactly its bars.
    SynthLayer pad = tone(W::SINE, 1, 0, length, 0.0);
    l.push_back(pad);
    // The tracks share one seed, so the drum noise does not depend on the track's name.
    return synthesize(l, SOUND_BANK_RATE, string_hash("music"));
}

}  // namespace

const std::vector<std::string>& sound_effect_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        // Read from the table itself, so a new recipe shows up here without a second entry, in
        // alphabetical order.
        for (const auto& [name, recipe] : recipes()) out.push_back(name);
        return out;
    }();
    return names;
}

// The run spectacle's and the spin wheel's own sounds, played from their
// packaged folder by name: tier chimes, rain, a bell, whooshes, ticks and
// prize jingles.
const std::map<std::string, Recipe, std::less<>>& spectacle_recipes() {
    static const std::map<std::string, Recipe, std::less<>> table = {
        {"bloom1",
         [] {
             Layers l;
             arp(l, W::TRIANGLE, {72, 76, 79}, 0, 0.06, 0.18, 0.3);
             return l;
         }},
        {"bloom2",
         [] {
             Layers l;
             // The figure of "bloom1" moved up two semitones, with an extra note on top. The sine
             // then holds that top note until 0.52 s.
             arp(l, W::TRIANGLE, {74, 78, 81, 86}, 0, 0.055, 0.2, 0.3);
             l.push_back(with_vibrato(tone(W::SINE, hz(86), 0.22, 0.3, 0.2), 6, 0.01));
             return l;
         }},
        {"bloom3",
         [] {
             Layers l;
             arp(l, W::SQUARE, {72, 76, 79, 84, 88, 91}, 0, 0.05, 0.22, 0.2, 0.25);
             // Comes in over the last arpeggio note, which sounds from 0.25 to 0.47 s, and rings
             // on to 0.9 s.
             l.push_back(with_vibrato(tone(W::TRIANGLE, hz(96), 0.3, 0.6, 0.25, 0, 0.7, 0.25), 7, 0.012));
             l.push_back(noise(12000, 0.3, 0.5, 0.08));
             return l;
         }},
        // A steady hiss: the file loops, so it has no fade of its own.
        {"rain",
         [] {
             // Full sustain with attack, decay and release at zero keeps the level flat from the
             // first sample to the last. Both layers last exactly 2.0 s, so neither drops out
             // before the seam. The attack and decay need clearing by hand because tone() sets
             // them.
             SynthLayer hiss = tone(W::NOISE, 6000, 0, 2.0, 0.2, 0, 1.0, 0.0);
             hiss.envelope.attack = 0.0;
             hiss.envelope.decay = 0.0;
             SynthLayer low = tone(W::NOISE, 1500, 0, 2.0, 0.12, 0, 1.0, 0.0);
             low.envelope.attack = 0.0;
             low.envelope.decay = 0.0;
             return Layers{hiss, low};
         }},
        {"bell",
         [] {
             // The 330 and 660 Hz layers are an octave apart, while 1660 Hz is about 2.5 times 660
             // and fits neither as a whole multiple, which gives the metallic edge. It is gone
             // after 0.6 s, and the low layers ring on.
             return Layers{tone(W::SINE, 660, 0, 1.2, 0.4, 0, 0.3, 0.6), tone(W::SINE, 1660, 0, 0.6, 0.15, 0, 0.2, 0.3),
                           tone(W::TRIANGLE, 330, 0, 1.0, 0.2, 0, 0.3, 0.5)};
         }},
        {"whoosh",
         [] {
             return Layers{noise(1500, 0, 0.35, 0.35, 7000), noise(600, 0.05, 0.3, 0.2, 2500)};
         }},
        {"launch",
         [] {
             return Layers{noise(3000, 0, 0.3, 0.3, 9000), tone(W::SAW, 180, 0, 0.3, 0.25, 720)};
         }},
        {"tick", [] { return Layers{with_duty(tone(W::SQUARE, 1800, 0, 0.025, 0.25, 1400, 0.2), 0.3)}; }},
        {"coin",
         [] {
             return Layers{with_duty(tone(W::SQUARE, hz(83), 0, 0.05, 0.22, 0, 1.0), 0.25),
                           with_duty(tone(W::SQUARE, hz(88), 0.05, 0.15, 0.22, 0, 0.5, 0.1), 0.25)};
         }},
        {"jackpot",
         [] {
             Layers l;
             arp(l, W::SQUARE, {72, 76, 79, 84, 79, 84, 88}, 0, 0.08, 0.16, 0.22, 0.25);
             // Starts 0.04 s before the seventh arpeggio note ends at 0.64 s and holds until 1.3
             // s.
             l.push_back(with_vibrato(tone(W::TRIANGLE, hz(91), 0.6, 0.7, 0.3, 0, 0.7, 0.3), 6, 0.012));
             return l;
         }},
        {"rays", [] { return Layers{with_vibrato(tone(W::SINE, 880, 0, 1.2, 0.2, 1320, 0.8, 0.4), 5, 0.02)}; }},
        {"win",
         [] {
             Layers l;
             arp(l, W::TRIANGLE, {67, 72, 76, 79}, 0, 0.07, 0.2, 0.3);
             return l;
         }},
    };
    return table;
}

const std::vector<std::string>& spectacle_sound_names() {
    // Written out by hand in the order of the table, not sorted. A name added here without a
    // recipe would get an empty stream from make_spectacle_sound.
    static const std::vector<std::string> names = {"bloom1", "bloom2", "bloom3", "rain",    "bell", "whoosh",
                                                   "launch", "tick",   "coin",   "jackpot", "rays", "win"};
    return names;
}

AudioStream make_spectacle_sound(std::string_view name) {
    auto it = spectacle_recipes().find(name);
    if (it == spectacle_recipes().end()) return {};
    Layers layers = it->second();
    // Setting the lowest bit keeps the seed from being zero whatever the hash is.
    AudioStream s = synthesize(layers, SOUND_BANK_RATE, string_hash(name) | 1u);
    if (name == "rain") s.set_loop(true);
    return s;
}

const std::vector<std::string>& music_track_names() {
    static const std::vector<std::string> names = {"menu", "boss", "meadow", "hollow", "shore", "hills", "clouds"};
    return names;
}

// Gives a sound for any name. One without a recipe gets a short blip whose pitch comes from its
// hash: a remainder of 100 means 400 Hz sliding to 600 Hz, and the start stays within 300 to 1199
// Hz.
AudioStream make_sound_effect(std::string_view name) {
    const uint64_t seed = string_hash(name) | 1u;
    if (auto it = recipes().find(name); it != recipes().end()) {
        Layers layers = it->second();
        return synthesize(layers, SOUND_BANK_RATE, seed);
    }
    const double f = 300.0 + static_cast<double>(string_hash(name) % 900u);
    Layers blip{with_duty(tone(W::SQUARE, f, 0, 0.07, 0.25, f * 1.5), 0.3), noise(8000, 0, 0.03, 0.1)};
    return synthesize(blip, SOUND_BANK_RATE, seed);
}

// Expects a track's own name: the lookup knows no aliases, so "title" gives an empty stream where
// "menu" gives the loop.
AudioStream make_music_track(std::string_view name) {
    auto it = tracks().find(name);
    if (it == tracks().end()) return {};
    return render_track(it->second);
}

}  // namespace fw
