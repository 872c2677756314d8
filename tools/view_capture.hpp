#pragma once
// What the picture tools share: the App's whole tree drawn as one frame on
// a (headless) display, as the player would see it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/core/vec2.hpp"
#include "engine/render/image.hpp"
#include "ui/ui_text.hpp"

namespace fw {

class App;
class Display;

// The display's logical size.
Vec2 display_size(const Display& display);
// Desktop facts of the display for the App's interface.
DisplayFacts desktop_facts(const Display& display);
// One frame of the App's tree in the world's colour (night and sky); none when the pixels
// cannot be read.
std::optional<Image> capture_view(App& app, Display& display);

// Makes the folder `out`, opens a headless 640 x 360 display and runs `play`
// on a fresh App over a scratch user folder (removed afterwards), so the
// player's own profile and settings are never touched. Returns what `play`
// returns, 1 when no display opens (logged under the tool's name).
int play_on_scratch_app(App& app, std::string_view tool, const std::filesystem::path& out,
                        const std::function<int(App&, Display&)>& play);

}  // namespace fw
