// PaperDollPreview and LobbyCapture: reference pictures of the hero's look
// for the art folder, drawn by the game's real heroes, paper doll and home
// screen on a scratch user folder.
//
//   fernwhisk --headless --tool=PaperDollPreview [-- out=PATH]
//   fernwhisk --headless --tool=LobbyCapture [-- out=PATH]
//
// Without out= the pictures go to docs/art/paperdoll_preview.png and
// docs/art/lobby_hero_fix.png of the project. Each prints
// "PAPERDOLL saved <path> <w>x<h>" or "LOBBY saved <path> <w>x<h>" and exits
// 1 when the picture was not written.

#include "tools/paperdoll_tools.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "core/save.hpp"
#include "core/stats.hpp"
#include "cosmetics/paper_doll.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/sdl/sdl_renderer.hpp"
#include "player/player.hpp"
#include "tools/scratch_user.hpp"
#include "tools/tool.hpp"
#include "ui/router.hpp"
#include "weapons/weapon_behavior.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr double DT = 1.0 / 60.0;
constexpr int PREVIEW_W = 800;
constexpr int PREVIEW_H = 450;

// The preview's flat green ground.
class Backdrop : public CanvasItem {
public:
    Backdrop() : CanvasItem("Backdrop") {}

protected:
    void _draw(DrawList& list) override { list.rect(Rect2({0, 0}, {PREVIEW_W, PREVIEW_H}), Color(0.36, 0.55, 0.32)); }
};

// One hero and what it wears. Each entry of `weapons` is one add_weapon() call, so a repeated id
// is added again; the other three items go to the doll's slots of the same names.
struct PreviewRow {
    const char* hero;
    std::vector<const char*> weapons;
    const char* head;
    const char* back;
    const char* orbit;
};

const PreviewRow ROWS[] = {
    {"fox", {"twinclaw"}, "golden_bell", "back_cape", "honey_jar"},
    {"bunny", {"dewbow"}, "hat_witch", "feather_quiver", "pet_drop_star"},
    {"mouse", {"leafblade", "leafblade", "leafblade"}, "clover_luck", "seed_pouch", "star_lens"},
};
// Facing by column: down, up, left, right, right.
const Vec2 FACINGS[5] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {1, 0}};

// Hides every canvas layer of the tree but `keep` (the run HUD and the like).
void hide_other_layers(Node* n, const Node* keep) {
    // Stops at `keep` without going into it, so layers inside the kept node stay as they are.
    if (!n || n == keep) return;
    if (auto* layer = dynamic_cast<CanvasLayer*>(n)) layer->set_visible(false);
    for (size_t i = 0; i < n->get_child_count(); ++i) hide_other_layers(n->get_child(i), keep);
}

// Draws the tree once, as it stands after the last loop step, and reads the pixels back from the
// same renderer.
std::optional<Image> draw_window(App& app, Display& display) {
    Canvas canvas(Vec2(display.logical_size().width, display.logical_size().height));
    canvas.draw(*app.tree().root(), display.renderer());
    app.tree().notify_frame_drawn();
    return display.renderer().read_pixels();
}

fs::path out_path(App& app, const ToolArgs& args, const char* name) {
    std::error_code ec;
    const std::string out = args.text("out");
    // A relative out= is taken from the working directory. Errors in making the parent folder are
    // not reported here; the callers report a picture that could not be saved.
    const fs::path p = out.empty() ? app.files().root() / "docs/art" / name : fs::absolute(out, ec);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    return p;
}

// Builds a grid of three heroes by five facings, runs 25 frames so the dolls can settle, then
// takes a single picture.
int preview(App& app, Display& display, const fs::path& png) {
    auto layer = std::make_unique<CanvasLayer>(64, "PaperDollPreview");
    // Taken before the layer moves into the tree, which keeps it alive; the pointer later tells
    // hide_other_layers() what to spare.
    CanvasLayer* own = layer.get();
    layer->add_child(std::make_unique<Backdrop>());
    auto world = std::make_unique<CanvasItem>("World");
    world->set_scale({2.0, 2.0});
    CanvasItem* w = layer->add_child(std::move(world));
    app.tree().root()->add_child(std::move(layer));

    std::vector<std::pair<Player*, PaperDoll*>> fifth;
    bool ok = true;
    for (int row = 0; row < 3; ++row) {
        const PreviewRow& r = ROWS[row];
        auto def = app.data().hero(r.hero);
        if (!def) {
            log_error(format("PaperDollPreview: no hero %s", r.hero));
            // The loop goes on after a failure, so one run logs every missing hero, but `ok` keeps
            // the picture from being saved.
            ok = false;
            continue;
        }
        for (int col = 0; col < 5; ++col) {
            auto p = std::make_unique<Player>(app.player_services());
            // Set before add_child(), so the flag already holds when the hero enters the tree.
            p->is_local = false;
            Player* hero = w->add_child(std::move(p));
            hero->setup(def, StatBlock::create());
            hero->set_physics_process(false);
            // In units of the world node, which is scaled by 2: the last hero (column 4, row 2) is
            // at (338, 184), so at pixel (676, 368) of the 800 x 450 picture.
            hero->set_position({50.0 + 72.0 * col, 40.0 + 72.0 * row});
            hero->facing = FACINGS[col];
            for (const char* weapon : r.weapons) hero->add_weapon(weapon);
            // Only the doll's hand weapon shows.
            for (auto& [id, wb] : hero->weapons) {
                // The weapons are stopped and hidden but stay in the hero's map, where the shot
                // below looks one up by the doll's hand_id().
                wb->set_process(false);
                wb->set_physics_process(false);
                wb->hide();
            }
            auto* doll = dynamic_cast<PaperDoll*>(hero->find_child("PaperDoll", false));
            if (!doll) {
                log_error("PaperDollPreview: a hero has no paper doll");
                ok = false;
                continue;
            }
            doll->fixed = {{"head", r.head}, {"back", r.back}, {"orbit", r.orbit}};
            doll->refresh();
            // Column 4 faces right like column 3, so the two show the same pose with and without a
            // shot.
            if (col == 4) fifth.emplace_back(hero, doll);
        }
    }
    std::optional<Image> image;
    // The shot is counted after frame 20 has run, so five more steps, about 0.08 s, pass before
    // the picture and catch the doll's reaction under way. The other layers are hidden after frame
    // 23, which also covers those added while the frames ran.
    for (int frame = 1; frame <= 25; ++frame) {
        app.loop().iteration(DT);
        if (frame == 20)
            for (auto& [hero, doll] : fifth)
                if (auto it = hero->weapons.find(doll->hand_id()); it != hero->weapons.end()) it->second->shots += 1;
        if (frame == 23) hide_other_layers(app.tree().root(), own);
    }
    image = draw_window(app, display);
    // save_png() comes last in the chain, so a failed run leaves an earlier picture at that path
    // untouched.
    if (!ok || !image || image->width() != PREVIEW_W || image->height() != PREVIEW_H || !save_png(*image, png)) {
        std::printf("PAPERDOLL not saved %s\n", png.string().c_str());
        return 1;
    }
    std::printf("PAPERDOLL saved %s %dx%d\n", png.string().c_str(), image->width(), image->height());
    return 0;
}

}  // namespace

// Shows the home screen once per hero and sets the three cuts side by side. The caller's window
// must be at least 760 x 560, which is the cut's corner (440, 200) plus its size of 320 x 360.
int lobby_capture(App& app, Display& display, const fs::path& png) {
    if (!app.scenes().scene_exists(Main::HOME_SCENE)) {
        std::printf("LOBBY no home screen\n");
        return 1;
    }
    Save& save = app.save();
    // Put back after the loop. Failures inside the loop use break rather than return, so they
    // reach that line too.
    const Var before = save.get_value("selected_hero", Var(Save::DEFAULT_HERO));
    Image strip = Image::create(960, 360);
    bool ok = true;
    const char* heroes[] = {"hedgehog", "fox", "bunny"};
    for (int i = 0; i < 3; ++i) {
        // Set before the scene is loaded, so the new home screen finds the hero already chosen.
        save.set_value("selected_hero", heroes[i]);
        std::unique_ptr<Node> home = app.scenes().load(Main::HOME_SCENE);
        if (!home) {
            ok = false;
            break;
        }
        Node* shown = app.tree().root()->add_child(std::move(home));
        // 93 steps, about 1.55 s, let the screen settle. Hiding is repeated after each of the last
        // three, so a layer added or shown again in between is caught before the picture.
        for (int frame = 0; frame <= 92; ++frame) {
            app.loop().iteration(DT);
            if (frame >= 90) hide_other_layers(app.tree().root(), shown);
        }
        std::optional<Image> image = draw_window(app, display);
        // Removed before the image is tested, so the next hero's screen does not share the tree
        // with this one, and a failure leaves none behind.
        app.tree().root()->remove_child(shown);
        // The cut at (440, 200) would read outside a smaller window.
        if (!image || image->width() < 760 || image->height() < 560) {
            ok = false;
            break;
        }
        // The cuts land at x = 0, 320 and 640, which fills the 960 wide strip.
        strip.blit_rect(*image, {440, 200, 320, 360}, 320 * i, 0);
    }
    save.set_value("selected_hero", before);
    if (!ok || !save_png(strip, png)) {
        std::printf("LOBBY not saved %s\n", png.string().c_str());
        return 1;
    }
    std::printf("LOBBY saved %s %dx%d\n", png.string().c_str(), strip.width(), strip.height());
    return 0;
}

namespace {

// Runs `body` in an App of its own on a scratch user folder holding a copy
// of the player's profile: the player's files are never written.
int on_scratch(App& app, const char* tag, int width, int height, const std::function<int(App&, Display&)>& body) {
    DisplayOptions opts;
    opts.headless = true;
    opts.vsync = false;
    opts.width = width;
    opts.height = height;
    // The logical size equals the window size, so one unit is one pixel and the positions and cuts
    // above can be given in pixels.
    opts.logical_width = width;
    opts.logical_height = height;
    std::unique_ptr<Display> display = Display::open(opts);
    if (!display) {
        log_error(format("%s: no display, not even a headless one", tag));
        return 1;
    }
    std::error_code ec;
    const fs::path scratch = scratch_user_folder(app.files(), tag, true);
    int code = 1;
    {
        // This block ends the App before its folder is deleted below; otherwise it could still be
        // using files there while closing. `body` gets this App and not the caller's.
        App tool(app.options(), Files(app.files().root(), scratch));
        tool.set_display([] { return DisplayFacts{}; }, [] { return false; }, Vec2(width, height));
        code = body(tool, *display);
    }
    // With an error code, a folder that cannot be deleted neither throws nor changes the result.
    fs::remove_all(scratch, ec);
    return code;
}

}  // namespace

int tool_paperdoll_preview(App& app, const ToolArgs& args) {
    const fs::path png = out_path(app, args, "paperdoll_preview.png");
    // `png` can be captured by reference because on_scratch() runs the body before it returns.
    return on_scratch(app, "paperdoll_preview", PREVIEW_W, PREVIEW_H,
                      [&png](App& a, Display& d) { return preview(a, d, png); });
}

int tool_lobby_capture(App& app, const ToolArgs& args) {
    const fs::path png = out_path(app, args, "lobby_hero_fix.png");
    // Its own 1280 x 720 window, large enough for the 320 x 360 cut at (440, 200).
    return on_scratch(app, "lobby_capture", 1280, 720, [&png](App& a, Display& d) { return lobby_capture(a, d, png); });
}

}  // namespace fw
