// menu_shots: opens every menu screen by its name, headless at 640 x 360, and
// saves one picture of each (the settings on each of its tabs, the codex on
// its runs and stats, the boot splash half-way, and a tutorial hint in a
// tutorial run, and the stand-in network's house adverts and consent form).
//
//   fernwhisk --headless --tool=menu_shots -- [out=DIR]
//
// The screens go through the App's own router and services on a scratch user
// folder, so the player's profile is untouched; the scratch profile gets a
// few defeated enemies, seen items and finished runs so the collection and
// the codex show entries. Prints "SHOT <name> <path>" per picture and exits 1
// when a picture is missing or a screen shows the router's placeholder.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/scroll_container.hpp"
#include "modes/modes.hpp"
#include "monetize/local_ads.hpp"
#include "tools/tool.hpp"
#include "tools/view_capture.hpp"
#include "ui/house_ad_layer.hpp"
#include "ui/modes_tutorial.hpp"
#include "ui/placeholder_screen.hpp"
#include "ui/router.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr double DT = 1.0 / 60.0;

struct MenuShot {
    const char* name;    // the picture's name
    const char* screen;  // the screen name navigated to
    int frames;          // frames played before the picture
    // Runs after the frames (a tab to pick); may be empty.
    std::function<void(App&)> then;
};

// Presses the screen's tab button `tab`, as the player would.
void press_tab(App& app, int tab) {
    Node* screen = app.router().current();
    Node* row = screen ? screen->find_child("Tabs") : nullptr;
    if (!row || static_cast<size_t>(tab) >= row->get_child_count()) {
        log_error(format("menu_shots: the shown screen has no tab %d", tab));
        return;
    }
    if (auto* b = dynamic_cast<Button*>(row->get_child(static_cast<size_t>(tab)))) b->activate();
}

// Scrolls the shown screen's tab content down by `px`.
void scroll_to(App& app, double px) {
    Node* screen = app.router().current();
    if (auto* scroll = dynamic_cast<ScrollContainer*>(screen ? screen->find_child("TabScroll") : nullptr))
        scroll->set_scroll(px);
}

const std::vector<MenuShot>& shots() {
    static const std::vector<MenuShot> list = {
        {"title", "title", 20, {}},
        {"world_map", "world_map", 20, {}},
        {"stage_select", "stage_select", 20, {}},
        {"hero_select", "hero_select", 20, {}},
        {"hero_tree", "hero_tree", 20, {}},
        {"heroes", "heroes", 20, {}},
        {"settings_audio", "settings", 20, {}},
        {"settings_display", "settings", 20, [](App& a) { press_tab(a, 1); }},
        {"settings_controls", "settings", 20, [](App& a) { press_tab(a, 2); }},
        {"settings_bindings", "settings", 20,
         [](App& a) {
             press_tab(a, 2);
             scroll_to(a, 230.0);
         }},
        {"settings_account", "settings", 20, [](App& a) { press_tab(a, 3); }},
        {"tutorial", "tutorial", 20, {}},
        {"collection", "collection", 20, {}},
        {"collection_awards", "collection", 20, [](App& a) { press_tab(a, 1); }},
        {"codex", "codex", 20, {}},
        {"codex_items", "codex", 20, [](App& a) { press_tab(a, 1); }},
        {"codex_runs", "codex", 20, [](App& a) { press_tab(a, 3); }},
        {"codex_stats", "codex", 20, [](App& a) { press_tab(a, 4); }},
        // Half-way through its fade and fill (it leaves after 1.1 s).
        {"boot", "boot", 36, {}},
        {"credits", "credits", 20, {}},
        // A run the credits ended can leave its achievement notice up.
        {"credits_notice", "credits", 20, [](App& a) { a.events().achievement_unlocked.emit("first_blood"); }},
    };
    return list;
}

// A little history for the collection and the codex.
void seed_profile(App& app) {
    Save& save = app.save();
    save.set_value("bestiary", Var::dict({{"grumble", 14}, {"fluffbit", 3}}));
    save.set_value("seen_items", Var::dict({{"acorn_blaster", true}}));
    save.set_value("achievements", Var::dict({{"first_blood", true}}));
    save.stat_inc("runs", 3);
    save.stat_inc("kills", 412);
    save.stat_inc("play_time", 3725);
    Var history = Var::array();
    history.push_back(Var::dict({{"t", 1798675200},
                                 {"hero", "hedgehog"},
                                 {"mode", "story"},
                                 {"win", true},
                                 {"stage", 5},
                                 {"time", 812.0},
                                 {"kills", 1530},
                                 {"score", 48200},
                                 {"level", 24},
                                 {"heat", 0}}));
    history.push_back(Var::dict({{"t", 1798588800},
                                 {"hero", "fox"},
                                 {"mode", "dream"},
                                 {"win", false},
                                 {"stage", 3},
                                 {"time", 455.0},
                                 {"kills", 640},
                                 {"score", 12900},
                                 {"level", 15},
                                 {"heat", 2}}));
    save.set_value("run_history", history);
}

class MenuShooter {
public:
    MenuShooter(App& app, Display& display, fs::path out) : _app(app), _display(display), _out(std::move(out)) {
        _app.set_display([&d = _display] { return desktop_facts(d); }, [] { return false; }, display_size(display));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) _app.loop().iteration(DT);
    }

    // Saves the picture; false when it could not be written or shows the
    // router's placeholder (it is still saved, to be looked at).
    bool shot(const std::string& name) {
        std::optional<Image> image = capture_view(_app, _display);
        const fs::path png = _out / (name + ".png");
        if (!image || !save_png(*image, png)) {
            log_error(format("menu_shots: could not write %s", png.string().c_str()));
            return false;
        }
        std::printf("SHOT %s %s\n", name.c_str(), png.string().c_str());
        std::fflush(stdout);
        if (dynamic_cast<PlaceholderScreen*>(_app.router().current())) {
            log_error(format("menu_shots: the %s picture shows the placeholder screen", name.c_str()));
            return false;
        }
        return true;
    }

private:
    App& _app;
    Display& _display;
    fs::path _out;
};

// The stand-in network's house adverts and consent form over the home
// screen, on a network of its own (headless, the App's is off).
bool shoot_house_adverts(App& app, MenuShooter& s) {
    app.events().navigate.emit("title", Var::dict());
    s.frames(20);
    LocalAds::Options options;
    options.tree = &app.tree();
    LocalAds ads(options);
    ads.set_request_configuration(Var::dict({{"max_ad_content_rating", "G"}}));
    DialogEnv env;
    env.kit = &app.ui_kit();
    env.translations = &app.translations();
    env.context = &app.ui_context();
    HouseAdLayer* layer = app.tree().root()->add_child(std::make_unique<HouseAdLayer>(ads, env));
    bool ok = true;
    ads.show_rewarded();
    s.frames(200);  // a few seconds into the countdown
    ok = s.shot("house_ad") && ok;
    ads.close();
    ads.show_interstitial();
    s.frames(20);
    ok = s.shot("house_ad_interstitial") && ok;
    s.frames(120);
    ads.close();
    ads.set_child_directed(false);
    ads.load_consent_form();
    s.frames(20);
    ok = s.shot("ad_consent") && ok;
    layer->queue_free();
    s.frames(2);
    return ok;
}

int play(App& app, Display& display, const fs::path& out) {
    MenuShooter s(app, display, out);
    seed_profile(app);
    s.frames(10);
    bool ok = true;
    for (const MenuShot& m : shots()) {
        app.events().navigate.emit(m.screen, Var::dict());
        s.frames(m.frames);
        if (m.then) {
            m.then(app);
            s.frames(2);
        }
        ok = s.shot(m.name) && ok;
    }

    // The tutorial run: a fresh profile's first story run shows its hints.
    app.modes().select("story", "meadow");
    if (!app.modes().start("")) {
        log_error("menu_shots: the tutorial run did not start");
        return 1;
    }
    s.frames(40);
    auto* tut = dynamic_cast<ModesTutorial*>(app.modes().tutorial());
    if (!tut || !tut->step_shown()) {
        log_error("menu_shots: the tutorial run shows no hint");
        ok = false;
    }
    ok = s.shot("tutorial_hint") && ok;
    app.game().end_run("quit");
    s.frames(5);
    ok = shoot_house_adverts(app, s) && ok;
    return ok ? 0 : 1;
}

}  // namespace

int tool_menu_shots(App& app, const ToolArgs& args) {
    const fs::path out = fs::absolute(args.text("out", "menu_shots"));
    return play_on_scratch_app(app, "menu_shots", out,
                               [&out](App& shots_app, Display& display) { return play(shots_app, display, out); });
}

}  // namespace fw
