/*
 * Runs a picture tool's callback against a throwaway App and turns that App's scene tree into an
 * image. The display is opened first and outlives the App, and the callback borrows both by
 * reference, so it must keep neither.
 */
#include "tools/view_capture.hpp"

#include <memory>
#include <string>

#include "app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/sdl_renderer.hpp"
#include "tools/scratch_user.hpp"

namespace fw {

Vec2 display_size(const Display& display) {
    return Vec2(display.logical_size().width, display.logical_size().height);
}

DisplayFacts desktop_facts(const Display& display) {
    DisplayFacts f;
    f.platform = "Linux";
    f.window_size = Vec2(display.window_size().width, display.window_size().height);
    f.screen_size = f.window_size;
    return f;
}

// The world colour goes onto the canvas before the tree is drawn, and the pixels are read back
// from the same renderer straight after.
std::optional<Image> capture_view(App& app, Display& display) {
    Canvas canvas(display_size(display));
    app.apply_world_colour(canvas);
    canvas.draw(*app.tree().root(), display.renderer());
    return display.renderer().read_pixels();
}

int play_on_scratch_app(App& app, std::string_view tool, const std::filesystem::path& out,
                        const std::function<int(App&, Display&)>& play) {
    namespace fs = std::filesystem;
    // A string_view need not end in a null, which the %s below requires.
    const std::string name(tool);
    std::error_code ec;
    fs::create_directories(out, ec);
    DisplayOptions opts;
    opts.headless = true;
    opts.vsync = false;
    opts.width = 640;
    opts.height = 360;
    std::unique_ptr<Display> display = Display::open(opts);
    if (!display) {
        log_error(format("%s: no display, not even a headless one", name.c_str()));
        return 1;
    }
    const fs::path scratch = scratch_user_folder(app.files(), name, false);
    int code = 0;
    {
        // Shares the caller's options and file root; only the user folder differs. The inner block
        // destroys this App before its folder is deleted.
        App scratch_app(app.options(), Files(app.files().root(), scratch));
        code = play(scratch_app, *display);
    }
    fs::remove_all(scratch, ec);
    return code;
}

}  // namespace fw
