#pragma once
// The lobby strip of the LobbyCapture tool, as its tests drive it: three
// heroes on the home screen, each cut out of a window of at least 760 x 560.

#include <filesystem>

namespace fw {

class App;
class Display;

// Shows the home screen with each of three heroes selected in turn, saves the
// 960 x 360 strip of their cut-outs to `png` and puts the profile's
// "selected_hero" back as it was, also when it fails. Prints the LOBBY line;
// 0 when the strip was written, 1 otherwise (no home screen, a window too
// small for the cut, an unwritable path).
int lobby_capture(App& app, Display& display, const std::filesystem::path& png);

}  // namespace fw
