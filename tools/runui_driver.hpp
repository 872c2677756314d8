#pragma once
// The driver of the run-interface tools: an App of their own on a scratch
// user folder (the player's profile, settings and snapshot are never
// touched), a headless window, frames stepped at 1/60 s, the solo meadow run
// of the hedgehog, and shots of the window.
//
// Every wait for something to happen is bounded by MAX_WAIT_FRAMES (10 s of
// frames): a wait that runs out reports false and the caller counts it as a
// failure.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/sdl/display.hpp"
#include "tools/headless_run.hpp"

namespace fw::tools {

class RunUiDriver {
public:
    static constexpr double DT = 1.0 / 60.0;
    static constexpr int MAX_WAIT_FRAMES = 600;
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 720;

    RunUiDriver(App& outer, const std::string& name) : _scratch("fernwhisk_" + name) {
        _display = open_headless(WIDTH, HEIGHT);
        if (!_display) return;
        _app = std::make_unique<App>(outer.options(), Files(outer.files().root(), _scratch.path()));
        attach_display(*_app, *_display);
    }
    ~RunUiDriver() { _app.reset(); }
    RunUiDriver(const RunUiDriver&) = delete;
    RunUiDriver& operator=(const RunUiDriver&) = delete;

    bool ok() const { return _app && _display; }
    App& app() { return *_app; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) _app->loop().iteration(DT);
    }
    // Steps frames until `done` holds, at most MAX_WAIT_FRAMES of them.
    bool wait_until(const std::function<bool()>& done) {
        for (int i = 0; i < MAX_WAIT_FRAMES; ++i) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }
    void start_run() {
        _app->events().navigate.emit("run", Var::dict({{"hero", "hedgehog"}, {"mode", "solo"}, {"map", "meadow"}}));
    }
    // Two frames, then the window drawn and read; a window that gives no
    // picture is drawn again on the following frames, up to the bound.
    std::optional<Image> shot() {
        frames(2);
        for (int i = 0; i < MAX_WAIT_FRAMES; ++i) {
            if (std::optional<Image> img = window_picture(*_app, *_display); img && !img->is_empty()) return img;
            frames(1);
        }
        log_error("runui: no frame was drawn within 10 s");
        return std::nullopt;
    }

private:
    ScratchFolder _scratch;
    std::unique_ptr<Display> _display;
    std::unique_ptr<App> _app;
};

}  // namespace fw::tools
