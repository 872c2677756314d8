#pragma once
// Shared pieces of the tools that play a run headless: a scratch user folder
// (so the player's profile and settings are never touched), a headless
// window the App draws into, and the window's picture.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/display.hpp"
#include "fx/fx.hpp"

namespace fw::tools {

// A fresh folder under the system's temporary folder, removed when done.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : _path(std::filesystem::temp_directory_path() / format("%s_%d", name.c_str(), static_cast<int>(::getpid()))) {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
        std::filesystem::create_directories(_path, ec);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Calls `spawn` until `live` reaches `want`, at most `tries` times, and stops
// at its first refusal (a negative id: no such kind, the enemy cap), so a
// crowd that cannot grow never holds up the frame. Returns the spawns made.
inline int spawn_until(int want, int tries, const std::function<int()>& live, const std::function<int32_t()>& spawn) {
    int made = 0;
    for (int n = 0; n < tries && live() < want; ++n) {
        if (spawn() < 0) break;
        ++made;
    }
    return made;
}

inline std::unique_ptr<Display> open_headless(int width, int height) {
    DisplayOptions opts;
    opts.headless = true;
    opts.vsync = false;
    opts.width = width;
    opts.height = height;
    return Display::open(opts);
}

// Tells the App about the window, as the game's own start does.
inline void attach_display(App& app, Display& d) {
    const Vec2 logical(d.logical_size().width, d.logical_size().height);
    app.set_display(
        [&d] {
            DisplayFacts f;
            f.platform = "Linux";
            f.window_size = Vec2(d.window_size().width, d.window_size().height);
            f.screen_size = f.window_size;
            return f;
        },
        [] { return false; }, logical);
}

// Draws the tree into the window and reads the pixels back.
inline std::optional<Image> window_picture(App& app, Display& d) {
    Canvas canvas(Vec2(d.logical_size().width, d.logical_size().height));
    app.apply_world_colour(canvas);
    canvas.draw(*app.tree().root(), d.renderer());
    return d.renderer().read_pixels();
}

}  // namespace fw::tools
