// hud_shot: one screenshot of the run HUD with a small build (two weapons,
// two trinkets, a critter), the hero's spells, bloom at 70, HP 72 of 90 and
// a tutorial hint.
//
//   fernwhisk --headless --tool=hud_shot -- [PATH | out=PATH]
//
// Without a path the picture overwrites tools/runui_preview/after.png of the
// project folder. Prints "HUD shot saved (W, H) tut=N" with the picture's
// size and the tutorial layers found or made; exit status 1 when no frame
// was drawn or the file could not be written.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contracts/data.hpp"
#include "core/game.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/label.hpp"
#include "player/player.hpp"
#include "tools/runui_driver.hpp"
#include "tools/tool.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr const char* TUTORIAL_LAYER = "TutorialLayer";
constexpr const char* HINT_PANEL = "HintPanel";
constexpr const char* HINT_LABEL = "Hint";
constexpr int TUTORIAL_Z = 45;  // above the world and the HUD's screens, below the overlay host

// The output path: out=PATH, or a bare argument (which arrives as a flag).
std::string path_argument(const ToolArgs& args) {
    if (args.has("out")) return args.text("out");
    const Var& all = args.all();
    if (!all.is_dict()) return {};
    for (const std::string& key : all.as_dict().keys())
        if (all.get(key).as_string() == "true") return key;
    return {};
}

// The default lies in the project folder; a path given is taken from the
// current folder, as every other tool takes its out=.
fs::path resolve(const App& app, const std::string& arg) {
    if (arg.empty()) return app.files().root() / "tools/runui_preview/after.png";
    std::error_code ec;
    const fs::path p = fs::absolute(arg, ec);
    return ec ? fs::path(arg) : p;
}

// The modes service draws no hint layer of its own yet: a small one, a
// panel at the bottom centre with one label.
Node* make_tutorial_layer(App& app) {
    const UiKit& kit = app.ui_kit();
    auto layer = std::make_unique<CanvasLayer>(TUTORIAL_Z, TUTORIAL_LAYER);
    auto root = std::make_unique<Control>("Root");
    root->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    root->set_mouse_filter(MouseFilter::IGNORE);
    root->set_theme(kit.theme());
    auto panel = kit.panel();
    panel->set_name(HINT_PANEL);
    panel->set_anchors_and_offsets_preset(LayoutPreset::CENTER_BOTTOM);
    panel->set_offset(Side::TOP, -78.0);
    panel->set_offset(Side::BOTTOM, -50.0);
    panel->set_offset(Side::LEFT, -170.0);
    panel->set_offset(Side::RIGHT, 170.0);
    panel->hide();
    auto label = kit.label("", 16, UiTheme::TEXT, HAlign::CENTER);
    label->set_name(HINT_LABEL);
    label->set_auto_translate(false);
    panel->add_child(std::move(label));
    root->add_child(std::move(panel));
    layer->add_child(std::move(root));
    return app.tree().root()->add_child(std::move(layer));
}

}  // namespace

int tool_hud_shot(App& app, const ToolArgs& args) {
    const fs::path out = resolve(app, path_argument(args));
    tools::RunUiDriver d(app, "hud_shot");
    if (!d.ok()) {
        log_error("hud_shot: no display, not even a headless one");
        return 1;
    }
    App& a = d.app();
    Game& g = a.game();
    d.frames(10);
    d.start_run();
    d.frames(60);

    g.grant("weapon", "acornrang");
    g.grant("weapon", "bubble");
    g.grant("trinket", "clover_luck");
    g.grant("trinket", "dew_vial");
    if (const std::vector<std::string> critters = a.data().ids("critters"); !critters.empty())
        g.grant("critter", critters.front());

    if (std::optional<std::string> text = a.files().read("data/heroes/hedgehog.json")) {
        const std::optional<Var> hero = Var::parse(*text);
        Player* p = g.player();
        if (hero && hero->is_dict() && p) {
            const Var spells = hero->get("spells");
            const Var ult = hero->get("ultimate");
            p->set_spells(spells.is_array() ? spells : Var::array(), ult.is_dict() ? ult : Var::dict());
        }
    }
    g.bloom = 70.0;
    a.events().player_hp_changed.emit(72.0, 90.0);

    int tut = 0;
    Node* layer = a.tree().root()->find_child(TUTORIAL_LAYER);
    if (!layer) {
        layer = make_tutorial_layer(a);
        d.frames(2);
    }
    if (layer) {
        ++tut;
        if (auto* panel = dynamic_cast<Control*>(layer->find_child(HINT_PANEL))) panel->show();
        if (auto* hint = dynamic_cast<Label*>(layer->find_child(HINT_LABEL)))
            hint->set_text(a.translations().tr("TUT_MOVE"));
    }

    d.frames(40);
    const std::optional<Image> image = d.shot();
    std::error_code ec;
    if (!out.parent_path().empty()) fs::create_directories(out.parent_path(), ec);
    if (!image || !save_png(*image, out)) {
        log_error("hud_shot: could not write " + out.string());
        return 1;
    }
    std::printf("HUD shot saved (%d, %d) tut=%d\n", image->width(), image->height(), tut);
    return 0;
}

}  // namespace fw
