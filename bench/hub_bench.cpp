// One frame of the garden hub with every free cell decorated (through a
// decor double), its five critters wandering and the fireflies, updated and
// drawn into a NullRenderer.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench_doubles.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/ui_context.hpp"
#include "menus/hub_decor.hpp"
#include "menus/hub_screen.hpp"
#include "menus/menu_services.hpp"
#include "meta/meta.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "ui/ui_tokens.hpp"

namespace {

namespace fs = std::filesystem;

// Two-row decor on every free cell; no tile sheet, so each piece draws as blocks.
class FullDecor final : public fw::HubDecor {
public:
    // The member initialiser of placed_list runs before this body, so the array already exists
    // when the loops append one lamp per cell, GRID_W * GRID_H in all.
    FullDecor() {
        for (int c = 0; c < fw::HubScreen::GRID_W; ++c)
            for (int r = 0; r < fw::HubScreen::GRID_H; ++r)
                placed_list.push_back(fw::Var::dict({{"id", "lamp"}, {"c", c}, {"r", r}}));
    }
    fw::Var placed() override { return placed_list; }
    std::vector<std::vector<int>> tiles(std::string_view) const override { return {{10}, {22}}; }
    std::string glow(std::string_view) const override { return "ffd86b"; }
    fw::TextureRef tile(int) override { return nullptr; }
    fw::Var placed_list = fw::Var::array();
};

// Members are built in the order they are declared, whatever the order of the initialiser list:
// events, tree and user come first because later members take references to them. Moving a field
// can hand a constructor something not yet built.
struct Garden {
    // The comma expression creates the scratch folder before its path reaches files.
    Garden()
        : user(fs::temp_directory_path() / "fw_bench_hub"),
          files(FW_SOURCE_ROOT, (fs::create_directories(user), user)),
          data(files),
          settings(events, files),
          save(events, files),
          meta(events, data, save),
          game(events, tree, progression, nullptr, &data),
          tokens(settings),
          textures(files, {}),
          theme(textures),
          kit(theme, events, tokens, &translations),
          ctx(&translations, {640, 360}),
          ui(events, game, kit),
          menus(ui) {
        // These pointers are filled in before the hub is built, since it reaches the services
        // through menus.
        ui.meta = &meta;
        ui.data = &data;
        menus.save = &save;
        menus.textures = &textures;
        auto hub = std::make_unique<fw::HubScreen>(menus, &decor);
        hub->set_context(&ctx);
        // The tree takes ownership here; screen stays a plain pointer for resizing, for reading
        // the counter and for removal.
        screen = tree.root()->add_child(std::move(hub));
        screen->set_size({640.0, 360.0});
    }
    // The tree is declared early and so dies late; a hub left in it would outlive decor, menus and
    // ui.
    ~Garden() {
        // The screen borrows the services below; the scratch folder goes last.
        tree.root()->remove_child(screen);
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        fs::remove_all(user, ignored);
    }

    fw::Events events;
    fw::SceneTree tree;
    fw_bench::Progression progression;
    fs::path user;
    fw::Files files;
    fw::Data data;
    fw::Settings settings;
    fw::Save save;
    fw::Meta meta;
    fw::Game game;
    fw::UiTokens tokens;
    fw::TextureCache textures;
    fw::UiTheme theme;
    fw::Translations translations;
    fw::UiKit kit;
    fw::UiContext ctx;
    fw::RunUiServices ui;
    fw::MenuServices menus;
    FullDecor decor;
    fw::HubScreen* screen = nullptr;
};

// The inner block destroys the garden before the log echo returns, so teardown stays as quiet as
// the frames.
void BM_HubFrame(benchmark::State& state) {
    fw::set_log_echo(false);
    {
        Garden g;
        fw::NullRenderer renderer;
        fw::Canvas canvas({640.0, 360.0});
        constexpr double DT = 1.0 / 60.0;
        // Sixty untimed frames, one simulated second, keep first-frame work out of the figures.
        for (int i = 0; i < 60; ++i) {
            g.tree.frame(DT, DT);
            canvas.draw(*g.tree.root(), renderer);
        }
        for (auto _ : state) {
            g.tree.frame(DT, DT);
            canvas.draw(*g.tree.root(), renderer);
        }
        state.counters["decor"] = static_cast<double>(g.screen->decor_drawn());
    }
    fw::set_log_echo(true);
}
BENCHMARK(BM_HubFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
