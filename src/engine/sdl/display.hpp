#pragma once
// Display: the window (or the headless surface), its renderer and the
// application's life as seen by SDL.
//
// Life events arrive as signals when poll_events() runs (once per frame,
// before the ticks): a close request (the game saves and then decides to
// quit; nothing closes by itself), focus lost and gained, background and
// foreground, and the system back request (the phone back button). Every
// other SDL event goes to the event hook, where input handling picks it up.

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/pixel_rect.hpp"
#include "engine/sdl/sdl_renderer.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

struct DisplayOptions {
    bool headless = false;
    std::string title = "Fernwhisk";
    int width = 1280;  // window (or headless surface) pixels
    int height = 720;
    int logical_width = 640;  // the canvas's pixels; 0 = no scaling
    int logical_height = 360;
    bool vsync = true;
    int max_fps = 0;  // 0 = uncapped
    bool resizable = true;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

class Display {
public:
    // Null (with a warning) when SDL has no video driver or renderer to offer.
    // Headless uses SDL's dummy video driver unless SDL_VIDEODRIVER says
    // otherwise, and draws with the software renderer into a surface.
    static std::unique_ptr<Display> open(const DisplayOptions& options);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    SdlRenderer& renderer() { return *_renderer; }
    bool is_headless() const { return _headless; }

    PixelSize window_size() const;
    // The desktop of the window's screen; headless, the surface size.
    PixelSize screen_size() const;
    // The part of the window free of notches and system bars, in window
    // pixels. SDL2 reports no insets, so this is the whole window.
    PixelRect safe_area() const;
    PixelSize logical_size() const { return {_logical_w, _logical_h}; }
    void set_logical_size(int width, int height);

    // "Windows", "macOS", "Linux", "Web", "Android", "iOS", or SDL's own name.
    static std::string platform_name();
    static std::string map_platform_name(std::string_view sdl_name);
    bool has_touchscreen() const;

    int max_fps() const { return _max_fps; }
    void set_max_fps(int fps) { _max_fps = fps > 0 ? fps : 0; }
    bool vsync() const { return _vsync; }
    // false when the renderer cannot change it (headless never syncs).
    bool set_vsync(bool on);

    // Drains SDL's queue; life events become signals, the rest go to the hook.
    void poll_events();
    // One event; true when it was a life event handled here.
    bool handle_event(const SDL_Event& event);
    void set_event_hook(std::function<void(const SDL_Event&)> hook) { _hook = std::move(hook); }

    // Opens a link in the system's browser; false when the system refused.
    static bool open_url(std::string_view url);
    std::string clipboard_text() const;
    bool set_clipboard_text(std::string_view text);

    Signal<> close_requested;
    Signal<> focus_lost;
    Signal<> focus_gained;
    Signal<> went_background;
    Signal<> came_foreground;
    Signal<> back_requested;
    Signal<int, int> resized;  // new window size in pixels

    // Only open() makes the key.
    class Key {
        friend class Display;
        Key() = default;
    };
    explicit Display(Key) {}

private:
    SDL_Window* _window = nullptr;
    std::unique_ptr<SdlRenderer> _renderer;
    bool _headless = false;
    bool _video = false;
    bool _vsync = false;
    int _max_fps = 0;
    int _logical_w = 0;
    int _logical_h = 0;
    std::function<void(const SDL_Event&)> _hook;
};

}  // namespace fw
