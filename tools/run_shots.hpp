#pragma once
// The pieces of the run_shots tool that its tests drive: what each picture
// must show, and how the tool gets a run back into play before the HUD
// picture.

#include <string>

namespace fw {

class App;

enum class ShotView { TITLE, WARDROBE, HUD, ELITES, COSMETICS, ULTIMATE, LEVELUP, RESULTS };

const char* shot_name(ShotView view);

// Empty when the App shows what the picture of `view` is meant to show (the
// start screen with no dialog over it, also under the wardrobe; the run in
// play with no chooser or modal, for the HUD, the elites and the cosmetics;
// the run with the ultimate's cut-in; the open level-up chooser; the results
// screen); else what it shows instead.
std::string shot_mismatch(App& app, ShotView view);

// While a level-up is open, picks its first offer and plays 2 frames, at most
// `max_picks` times (a pick can leave further level-ups pending). True when
// the run is in play at the end.
bool play_through_levelups(App& app, int max_picks = 8);

}  // namespace fw
