// run_card: the share card of a sample result (a won 754.9 s run of 1234
// grumbles, 87 seeds, stage 5 and seven weapons), drawn headless and saved.
//
//   fernwhisk --tool=run_card -- [out=DIR]
//
// The card goes to out=DIR (default: fernwhisk_run_card in the temporary
// folder) as run_card.png; prints "CARD <path>", exit 1 when none was written.

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/image_io.hpp"
#include "social/run_card.hpp"
#include "tools/tool.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

// The result the card tool draws; the first seven weapons of the catalogue.
Var run_card_sample(const Data& data) {
    Var weapons = Var::array();
    for (const std::string& id : data.ids("weapons")) {
        if (weapons.size() >= 7) break;
        weapons.push_back(Var(id));
    }
    return Var::dict({{"hero", "hedgehog"},
                      {"win", true},
                      {"map", "frost_hills"},
                      {"score", 48210},
                      {"time_s", 754.9},
                      {"kills", 1234},
                      {"seeds", 87},
                      {"stage", 5},
                      {"weapons", weapons}});
}

int tool_run_card(App& app, const ToolArgs& args) {
    namespace fs = std::filesystem;
    const fs::path out =
        args.has("out") ? fs::path(args.text("out")) : fs::temp_directory_path() / "fernwhisk_run_card";
    std::error_code ec;
    fs::create_directories(out, ec);
    DisplayOptions opts;
    opts.headless = true;
    opts.vsync = false;
    std::unique_ptr<Display> display = Display::open(opts);
    if (!display) {
        log_error("run_card: no display, not even a headless one");
        std::printf("CARD FAIL no display\n");
        return 1;
    }
    // A card of its own over the output folder, so nothing else is written.
    RunCardServices s;
    s.data = &app.data();
    s.translations = &app.translations();
    s.art = &app.art_lib();
    s.icons = &app.run_icons();
    app.ui_kit().ui().theme();
    s.font = app.ui_kit().ui().font_hd();
    s.save_png = [](const Image& image, const fs::path& path) { return save_png(image, path); };
    const Files files(app.files().root(), out);
    RunCard card(app.events(), files, std::move(s));
    card.set_renderer(&display->renderer());
    const std::string path = card.share(card.render(run_card_sample(app.data())));
    if (path.empty()) {
        std::printf("CARD FAIL not rendered\n");
        return 1;
    }
    std::printf("CARD %s\n", path.c_str());
    return 0;
}

}  // namespace fw
