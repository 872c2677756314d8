/*
 * Brings up SDL video with either a real window or, headless, a software renderer drawing into a
 * surface, and turns SDL's event queue into signals. Display::open() builds the object step by
 * step and records what it has acquired, so returning null halfway lets the destructor undo just
 * those steps. Once open, poll_events() passes each queued event to handle_event(), and what that
 * declines goes to the hook. The size queries treat a null window as the headless case and answer
 * from the renderer instead.
 */
#include "engine/sdl/display.hpp"

#include <array>
#include <utility>

#include "engine/log/log.hpp"

namespace fw {

std::unique_ptr<Display> Display::open(const DisplayOptions& options) {
    // The constructor is public so that make_unique can reach it, but it takes a Key, which only
    // Display can create.
    auto d = std::make_unique<Display>(Key{});
    d->_headless = options.headless;
    // A negative cap is stored as 0, the value for uncapped.
    d->_max_fps = options.max_fps > 0 ? options.max_fps : 0;
    // The hint has to be in place before the video subsystem starts, since the driver is picked
    // there. A driver named in the environment is left alone.
    if (options.headless && !SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log_warning(format("Display: no video: %s", SDL_GetError()));
        return nullptr;
    }
    // From here on the destructor must balance the init call, including on the early returns
    // below.
    d->_video = true;
    if (options.headless) {
        d->_renderer = SdlRenderer::create_software(options.width, options.height);
        if (!d->_renderer) return nullptr;
    } else {
        // The Uint32 casts give both branches of the conditional the same type, as SDL's flags are
        // enum values.
        Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (options.resizable ? Uint32{SDL_WINDOW_RESIZABLE} : 0u);
        d->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      options.width, options.height, flags);
        if (!d->_window) {
            log_warning(format("Display: cannot open a window: %s", SDL_GetError()));
            return nullptr;
        }
        Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE |
                        (options.vsync ? Uint32{SDL_RENDERER_PRESENTVSYNC} : 0u);
        SDL_Renderer* r = SDL_CreateRenderer(d->_window, -1, rflags);
        // A failed accelerated renderer is not fatal: the same window gets a second try in
        // software, and only a second failure gives up.
        if (!r) {
            log_warning(format("Display: no accelerated renderer (%s), drawing in software", SDL_GetError()));
            r = SDL_CreateRenderer(d->_window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!r) {
            log_warning(format("Display: no renderer: %s", SDL_GetError()));
            return nullptr;
        }
        d->_renderer = std::make_unique<SdlRenderer>(r, nullptr);
        d->_vsync = options.vsync;
    }
    // This goes through the renderer, so it has to come after either branch has created one.
    d->set_logical_size(options.logical_width, options.logical_height);
    return d;
}

// The order matters: the renderer draws into the window, so it goes first. Left to automatic
// member destruction, it would outlive both the window and the video subsystem.
Display::~Display() {
    _renderer.reset();
    if (_window) SDL_DestroyWindow(_window);
    if (_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

PixelSize Display::window_size() const {
    if (!_window) return {_renderer->pixel_width(), _renderer->pixel_height()};
    PixelSize s;
    SDL_GetWindowSize(_window, &s.width, &s.height);
    return s;
}

PixelSize Display::screen_size() const {
    if (!_window) return window_size();
    SDL_DisplayMode mode;
    int index = SDL_GetWindowDisplayIndex(_window);
    // When SDL cannot tell the screen or its mode, the window's own size stands in, so callers
    // still get a usable answer.
    if (index < 0 || SDL_GetDesktopDisplayMode(index, &mode) != 0) return window_size();
    return {mode.w, mode.h};
}

PixelRect Display::safe_area() const {
    PixelSize s = window_size();
    return {0, 0, s.width, s.height};
}

// Negative sizes count as 0: (-5, 360) is stored and passed on as 0 by 360.
void Display::set_logical_size(int width, int height) {
    _logical_w = std::max(width, 0);
    _logical_h = std::max(height, 0);
    _renderer->set_logical_size(_logical_w, _logical_h);
}

std::string Display::map_platform_name(std::string_view sdl_name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> NAMES{{
        {"Windows", "Windows"},
        {"Mac OS X", "macOS"},
        {"Linux", "Linux"},
        {"Emscripten", "Web"},
        {"Android", "Android"},
        {"iOS", "iOS"},
    }};
    // Names outside the table pass through unchanged: "Mac OS X" becomes "macOS", while "FreeBSD"
    // stays "FreeBSD".
    for (const auto& [sdl, ours] : NAMES) {
        if (sdl == sdl_name) return std::string(ours);
    }
    return std::string(sdl_name);
}

std::string Display::platform_name() {
    return map_platform_name(SDL_GetPlatform());
}

bool Display::has_touchscreen() const {
    for (int i = 0; i < SDL_GetNumTouchDevices(); ++i) {
        // Only direct devices count, where the finger touches the picture itself. A trackpad is
        // also a touch device to SDL, but an indirect one.
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
    }
    return false;
}

bool Display::set_vsync(bool on) {
    if (_headless) return false;
    if (SDL_RenderSetVSync(_renderer->sdl(), on ? 1 : 0) != 0) return false;
    // Reached only after SDL accepted the change, so vsync() keeps its former value after a
    // refusal.
    _vsync = on;
    return true;
}

void Display::poll_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The hook sees just the events handle_event() did not claim. With no hook set, those are
        // dropped.
        if (!handle_event(e) && _hook) _hook(e);
    }
}

bool Display::handle_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            close_requested.emit();
            return true;
        case SDL_APP_WILLENTERBACKGROUND:
            went_background.emit();
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            came_foreground.emit();
            return true;
        case SDL_APP_DIDENTERBACKGROUND:
        case SDL_APP_WILLENTERFOREGROUND:
            return true;  // announced once, by the other half of the pair
        case SDL_KEYDOWN:
            if (e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
                // Holding the button sends repeats. They are swallowed without a signal, so one
                // press asks to go back once.
                if (!e.key.repeat) back_requested.emit();
                return true;
            }
            return false;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    close_requested.emit();
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focus_gained.emit();
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focus_lost.emit();
                    return true;
                // SDL sends this for size changes made by the program as well as by the user. The
                // narrower RESIZED event falls to the default below and goes to the hook.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    resized.emit(e.window.data1, e.window.data2);
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

bool Display::open_url(std::string_view url) {
    // The copy supplies the terminating NUL that SDL needs and a string_view does not promise.
    return SDL_OpenURL(std::string(url).c_str()) == 0;
}

std::string Display::clipboard_text() const {
    char* text = SDL_GetClipboardText();
    // SDL allocated this text, so it is copied out before being freed. A null result reads as
    // empty text.
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

bool Display::set_clipboard_text(std::string_view text) {
    return SDL_SetClipboardText(std::string(text).c_str()) == 0;
}

}  // namespace fw
