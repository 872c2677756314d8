// runui_preview: stages four moments of the run interface and saves them as
// one 1600 x 900 contact sheet of 800 x 450 cells: the HUD with a boss bar,
// an elite and a champion bar and a co-op ally; the level-up chooser; a chest
// reveal of five landed slots; the pause modal with the build panel.
//
//   fernwhisk --headless --tool=runui_preview -- [out=PATH]
//
// Without out= the sheet refreshes docs/art/runui_preview.png of the project
// folder. Prints "RUNUI preview saved N shots" with the shots taken; exit
// status 1 when a shot failed or the sheet could not be written.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "engine/sdl/image_io.hpp"
#include "tools/runui_driver.hpp"
#include "tools/tool.hpp"
#include "ui/chest_reveal.hpp"
#include "ui/overlay.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr int CELL_W = 800;
constexpr int CELL_H = 450;
constexpr int MAX_LEVELUP_TRIES = 10;

void stage_build(Game& g) {
    for (const char* w : {"acornrang", "bubble", "dewbow"})
        for (int i = 0; i < 3; ++i) g.grant("weapon", w);
    for (const char* t : {"clover_luck", "dew_vial", "golden_bell"}) g.grant("trinket", t);
    g.add_seeds(37);
}

void stage_foes_and_ally(Game& g) {
    WorldAPI* world = g.world();
    if (!world) {
        log_warning("runui_preview: no run world, the foes and the ally are left out");
        return;
    }
    const Vec2 p = world->player_pos();
    const Var elite = Var::dict({{"flags", EnemyState::FLAG_ELITE}});
    world->spawn_enemy("bubblin", p + Vec2{70.0, -30.0}, elite);
    const int32_t second = world->spawn_enemy("berrybomb", p + Vec2{-80.0, 20.0}, elite);
    if (EnemyState* st = second >= 0 ? world->enemies().find(second) : nullptr) {
        st->data["tier"] = "champion";
        st->data["affixes"] = Var::array({"vampiric"});
        st->hp /= 2.0;
    }
    RemotePeer peer;
    peer.peer = 2;
    peer.pos = p + Vec2{30.0, 40.0};
    peer.net_pos = peer.pos;
    peer.hp = 61.0;
    peer.sprite = "hero_fox";
    world->remotes()[2] = peer;
}

// Picks the first offer until the level-up is over; a level-up without
// offers is skipped. Bounded, so a level-up that never ends stops the loop.
void finish_levelups(tools::RunUiDriver& d) {
    Game& g = d.app().game();
    for (int i = 0; i < MAX_LEVELUP_TRIES && g.state() == Game::State::LEVELUP; ++i) {
        if (g.choices.is_array() && !g.choices.empty()) {
            g.pick_levelup(g.choices.at(0));
        } else {
            g.skip_levelup();
        }
        d.frames(2);
    }
}

std::optional<Image> sheet_of(const std::vector<std::optional<Image>>& shots) {
    Image sheet = Image::create(CELL_W * 2, CELL_H * 2, Color::BLACK);
    bool any = false;
    for (size_t i = 0; i < shots.size(); ++i) {
        if (!shots[i]) continue;
        any = true;
        const Image& s = *shots[i];
        const Image cell =
            (s.width() == CELL_W && s.height() == CELL_H) ? s : s.resized(CELL_W, CELL_H, Interpolation::BILINEAR);
        sheet.blit_rect(cell, cell.rect(), static_cast<int>(i % 2) * CELL_W, static_cast<int>(i / 2) * CELL_H);
    }
    if (!any) return std::nullopt;
    return sheet;
}

}  // namespace

int tool_runui_preview(App& app, const ToolArgs& args) {
    const std::string out_arg = args.text("out");
    std::error_code ec;
    const fs::path out =
        out_arg.empty() ? app.files().root() / "docs/art/runui_preview.png" : fs::absolute(out_arg, ec);

    tools::RunUiDriver d(app, "runui_preview");
    if (!d.ok()) {
        log_error("runui_preview: no display, not even a headless one");
        return 1;
    }
    App& a = d.app();
    Game& g = a.game();
    Events& ev = a.events();
    std::vector<std::optional<Image>> shots;

    d.frames(10);
    d.start_run();
    d.frames(60);
    stage_build(g);
    d.frames(90);
    ev.boss_spawned.emit("brambleking", 1);
    ev.boss_hp_changed.emit(1, 640.0, 1000.0, 1);
    ev.player_hp_changed.emit(22.0, 100.0);
    stage_foes_and_ally(g);
    d.frames(20);
    shots.push_back(d.shot());

    if (WorldAPI* world = g.world()) world->remotes().erase(2);
    g.add_xp(g.xp_next - g.xp);
    d.frames(50);
    shots.push_back(d.shot());

    finish_levelups(d);
    const Var loot = Var::array({
        Var::dict({{"type", "weapon"}, {"id", "comet_bow"}, {"amount", 1}}),
        Var::dict({{"type", "trinket"}, {"id", "feather_quiver"}, {"amount", 1}}),
        Var::dict({{"type", "gold"}, {"amount", 25}}),
        Var::dict({{"type", "heal"}, {"amount", 30}}),
        Var::dict({{"type", "weapon"}, {"id", "acornrang"}, {"amount", 1}}),
    });
    ev.container_opened.emit("chest", 0, loot);
    d.frames(240);
    shots.push_back(d.shot());

    Overlay& overlay = a.overlay();
    for (size_t i = 0; i < overlay.get_child_count(); ++i) {
        if (auto* reveal = dynamic_cast<ChestReveal*>(overlay.get_child(i))) reveal->close();
    }
    d.frames(5);
    overlay.open("pause");
    d.frames(20);
    shots.push_back(d.shot());

    int taken = 0;
    for (const auto& s : shots) taken += s ? 1 : 0;
    bool written = false;
    if (std::optional<Image> sheet = sheet_of(shots)) {
        fs::create_directories(out.parent_path(), ec);
        written = save_png(*sheet, out);
    }
    if (!written) log_error("runui_preview: could not write " + out.string());
    std::printf("RUNUI preview saved %d shots\n", taken);
    return (written && taken == static_cast<int>(shots.size())) ? 0 : 1;
}

}  // namespace fw
