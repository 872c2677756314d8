/*
 * Opens a display without a visible window and checks its reported sizes, the scaling from logical
 * to full pixels, the platform names and the handling of SDL events. Both tests that need a
 * display get it from one helper, which gives the same sizes each time. Events are first queued
 * through SDL and then turned into signals or hook calls by a single poll.
 */
#include "engine/sdl/display.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace fw {
namespace {

std::unique_ptr<Display> open_headless() {
    // Must come before the display is opened, since SDL picks its video driver at start-up. The
    // final 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    DisplayOptions o;
    o.headless = true;
    o.width = 64;
    o.height = 48;
    // Half the window size each way, so one logical pixel covers two by two real ones.
    o.logical_width = 32;
    o.logical_height = 24;
    return Display::open(o);
}

TEST(DrawDisplayTest, HeadlessDisplayReportsItsSizesAndScalesTheCanvas) {
    auto d = open_headless();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->is_headless());
    EXPECT_EQ(d->window_size(), (PixelSize{64, 48}));
    EXPECT_EQ(d->screen_size(), (PixelSize{64, 48}));
    EXPECT_EQ(d->safe_area(), (PixelRect{0, 0, 64, 48}));
    EXPECT_FALSE(d->set_vsync(true));
    EXPECT_TRUE(d->set_clipboard_text("seed 42"));
    EXPECT_EQ(d->clipboard_text(), "seed 42");
    // The canvas draws in logical pixels; the frame is read back at full size.
    EXPECT_EQ(d->renderer().output_width(), 32);
    DrawList list;
    // 16 by 12 logical pixels fill 32 by 24 real ones, so (30, 22) below is just inside and (34,
    // 26) just outside.
    list.rect({0, 0, 16, 12}, {1, 0, 0});
    d->renderer().begin_frame(Color::BLACK);
    d->renderer().draw_list(list, {});
    d->renderer().end_frame();
    auto img = d->renderer().read_pixels();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), 64);
    EXPECT_EQ(img->get_rgba8(30, 22), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(img->get_rgba8(34, 26), (Rgba8{0, 0, 0, 255}));
}

TEST(DrawDisplayTest, PlatformNamesAreOurs) {
    // Only some names are translated; FreeBSD stands for those passed through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Windows", "Windows"}, {"Mac OS X", "macOS"}, {"Linux", "Linux"},     {"Emscripten", "Web"},
        {"Android", "Android"}, {"iOS", "iOS"},        {"FreeBSD", "FreeBSD"},
    };
    for (auto [sdl, ours] : cases) EXPECT_EQ(Display::map_platform_name(sdl), ours);
    // Holds only when the tests run on Linux.
    EXPECT_EQ(Display::platform_name(), "Linux");
}

TEST(DrawDisplayTest, LifeEventsBecomeSignalsAndOthersGoToTheHook) {
    auto d = open_headless();
    ASSERT_NE(d, nullptr);
    std::vector<std::string> heard;
    d->close_requested.connect([&] { heard.push_back("close"); });
    d->focus_lost.connect([&] { heard.push_back("focus_lost"); });
    d->focus_gained.connect([&] { heard.push_back("focus_gained"); });
    d->went_background.connect([&] { heard.push_back("background"); });
    d->came_foreground.connect([&] { heard.push_back("foreground"); });
    d->back_requested.connect([&] { heard.push_back("back"); });
    int hooked = 0;
    d->set_event_hook([&](const SDL_Event&) { ++hooked; });

    // SDL copies the event into its queue, so the same variable can be refilled for the next push.
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    push(e);
    // SDL_Event is a union, so it is cleared before another kind of event is built, or old bytes
    // would be read as new fields.
    e = {};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    push(e);
    e.type = SDL_APP_DIDENTERBACKGROUND;  // the pair announces once
    push(e);
    e.type = SDL_APP_DIDENTERFOREGROUND;
    push(e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    push(e);
    e.key.keysym.scancode = SDL_SCANCODE_A;  // ordinary input
    push(e);
    e = {};
    e.type = SDL_QUIT;
    push(e);
    // Signals fire here, in queue order, not at the time of the push.
    d->poll_events();
    EXPECT_EQ(heard,
              (std::vector<std::string>{"focus_lost", "focus_gained", "background", "foreground", "back", "close"}));
    // The ordinary key accounts for one call; a lower bound leaves room for events SDL queues by
    // itself.
    EXPECT_GE(hooked, 1);
}

}  // namespace
}  // namespace fw
