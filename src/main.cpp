// fernwhisk: the game, and its developer tools started by name.
//
// This is the one place that ties the game (which knows nothing of SDL) to the
// SDL display: it opens the window, or the headless surface, polls it at the
// start of every frame and draws the scene tree at the end.

#include <cstdio>
#include <memory>
#include <optional>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/input/input.hpp"
#include "engine/io/scratch_folder.hpp"
#include "engine/log/log.hpp"
#include "engine/render/on_demand_renderer.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/font_files.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/sdl/sdl_audio.hpp"
#include "engine/sdl/sdl_input.hpp"
#include "fx/fx.hpp"
#include "online/desktop_notifier.hpp"
#include "social/run_card.hpp"
#include "social/ui/social_ui.hpp"
#include "tools/tool.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_tokens.hpp"

namespace {

int run_game(fw::App& app, fw::SdlAudio& audio, uint64_t frames) {
    // Headless runs have no sound device at all; the mixer still takes the
    // requests so the game behaves the same. open() warns when it fails.
    if (!app.headless()) audio.open(app.audio_mixer());
    fw::DisplayOptions opts;
    opts.headless = app.headless();
    std::unique_ptr<fw::Display> display = fw::Display::open(opts);
    if (!display) {
        // No window to be had: the game still runs its simulation.
        fw::log_warning("No display could be opened; running without drawing");
        return app.run(frames);
    }
    const fw::Vec2 logical(display->logical_size().width, display->logical_size().height);
    fw::Canvas canvas(logical);
    app.set_display(
        [d = display.get()] {
            fw::DisplayFacts f;
            f.platform = fw::Display::platform_name();
            f.window_size = fw::Vec2(d->window_size().width, d->window_size().height);
            f.screen_size = fw::Vec2(d->screen_size().width, d->screen_size().height);
            const fw::PixelRect a = d->safe_area();
            f.safe_area = fw::Rect2(a.x, a.y, a.w, a.h);
            return f;
        },
        [d = display.get()] { return d->has_touchscreen(); }, logical);
    if (!display->is_headless()) {
        app.run_ui().open_url = [](const std::string& url) { return fw::Display::open_url(url); };
        app.social_ui().set_clipboard = [d = display.get()](const std::string& text) {
            return d->set_clipboard_text(text);
        };
    }
    display->close_requested.connect([&app] { app.request_quit(0); });
    display->went_background.connect([&app] { app.notify_background(); });
    display->came_foreground.connect([&app] { app.notify_foreground(); });
    fw::SdlInput sdl_input;
    sdl_input.set_touch_area(fw::Vec2(display->logical_size().width, display->logical_size().height));
    display->set_event_hook([&](const SDL_Event& e) { sdl_input.process(e, app.input()); });
    display->back_requested.connect([&app] { app.notify_back_request(); });
    // Keys held when the window loses focus would otherwise stay down.
    display->focus_lost.connect([&app] {
        app.input().release_all();
        app.notify_focus_lost();
    });
    fw::Connection poll = app.frame_started.connect([&display] { display->poll_events(); });
    // Headless, nobody looks at the frames: they are still built and counted,
    // but only one that something asks for becomes pixels.
    std::optional<fw::OnDemandRenderer> on_demand;
    if (display->is_headless()) on_demand.emplace(display->renderer());
    fw::Renderer& out = on_demand ? static_cast<fw::Renderer&>(*on_demand) : display->renderer();
    app.loop().set_draw([&] {
        app.apply_world_colour(canvas);
        canvas.draw(*app.tree().root(), out);
    });
    // The share card is drawn into a target of the same renderer.
    app.run_card().set_renderer(&out);
    int code = app.run(frames);
    app.run_card().set_renderer(nullptr);
    // What a headless run cost in pixels: nothing, unless something asked.
    if (on_demand)
        fw::log_info(fw::format("Headless run: %llu frames drawn, %llu rasterised",
                                static_cast<unsigned long long>(on_demand->stats().frames),
                                static_cast<unsigned long long>(on_demand->frames_rasterised())));
    // The window closes when this returns, the App lives on a little longer:
    // nothing of it may still reach the window.
    app.loop().set_draw(nullptr);
    poll.disconnect();
    app.set_display({}, {}, logical);
    app.run_ui().open_url = nullptr;
    app.social_ui().set_clipboard = nullptr;
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    fw::CommandLine cl = fw::parse_command_line(argc, argv);
    if (cl.help) {
        std::fputs(fw::usage_text().c_str(), stdout);
        std::fputs("\nTools (--tool=NAME -- key=value ...):\n", stdout);
        for (const fw::ToolInfo& t : fw::tool_list()) std::printf("  %-16s  %s\n", t.name, t.summary);
        return 0;
    }
    if (!cl.errors.empty()) {
        for (const auto& e : cl.errors) std::fprintf(stderr, "fernwhisk: %s\n", e.c_str());
        std::fputs("Try 'fernwhisk --help'.\n", stderr);
        return 2;
    }
    const fw::ToolInfo* tool = nullptr;
    if (!cl.tool.empty()) {
        tool = fw::find_tool(cl.tool);
        if (!tool) {
            std::fprintf(stderr, "fernwhisk: no tool named '%s' (see --help)\n", cl.tool.c_str());
            return 2;
        }
    }

    fw::AppOptions options;
    // Tools run without a window or sound device.
    options.headless = cl.headless || tool != nullptr;
    options.tool = tool != nullptr;
    options.launch_link = cl.launch_link;
    // The device decodes compressed sounds once it is open; WAVE files never need it.
    fw::SdlAudio audio;
    options.sound_loader = [&audio](const fw::Files& files, const std::string& rel) -> std::optional<fw::AudioStream> {
        auto bytes = files.read(rel);
        if (!bytes) return std::nullopt;
        return audio.load_bytes(*bytes, rel);
    };
    options.image_decoder = [](std::string_view bytes) { return fw::load_png_bytes(bytes); };
    options.png_writer = [](const fw::Image& image, const std::filesystem::path& path) {
        return fw::save_png(image, path);
    };
    // Reminders are for a player's own session, never for headless runs or tools.
    if (!options.headless) options.notification_plugin = [] { return fw::DesktopNotifier::find_installed(); };
    // The interface's fonts: packaged ones when shipped, else the system face.
    fw::TtfFontCache fonts;
    const fw::Files files = fw::Files::from_environment(argc > 0 ? argv[0] : nullptr);
    options.font_loader = [&files, &fonts](std::string_view packaged) {
        return fw::open_font_file(files, fonts, packaged, true, packaged == fw::UiTokens::FONT_DISPLAY);
    };
    if (tool) {
        // Tools play runs and write profiles of their own: they get a user
        // folder of their own, so nothing of the player's is ever touched.
        fw::ScratchFolder scratch("tool");
        if (!scratch.ok()) {
            std::fprintf(stderr, "fernwhisk: no scratch folder for the tool\n");
            return 1;
        }
        const fw::Files tool_files(files.root(), scratch.path());
        fw::App app(options, tool_files);
        return tool->run(app, fw::ToolArgs(cl.tool_args));
    }
    fw::App app(options, files);
    int code = run_game(app, audio, cl.frames);
    audio.close();
    return code;
}
