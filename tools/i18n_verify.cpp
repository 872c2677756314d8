// I18nVerify: the translation check. Visits the title screen and the run HUD
// in every language with a packaged table in data/i18n and reports texts
// left as raw translation keys and characters the fonts cannot draw.
//
//   I18N_LOCALE=xx I18N_SHOT=FILE.png fernwhisk --headless --tool=I18nVerify
//
// I18N_LOCALE checks that language alone; I18N_SHOT saves the title screen of
// each language there (scaled to 800 x 450 when wider than 800, each language
// overwriting the last). Lines: "I18N FAIL <failure>" as each is found,
// "I18N locale <xx> scanned" per language, then "I18N OK|FAIL locales=N
// fails=M". Exit status 0 when nothing failed, else 1. The game runs on a
// scratch user folder.

#include "tools/i18n_verify.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/text/translations.hpp"
#include "tools/runui_driver.hpp"
#include "tools/tool.hpp"

namespace fw {

namespace {

constexpr int SHOT_MAX_W = 800;
constexpr int SHOT_W = 800;
constexpr int SHOT_H = 450;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool save_shot(tools::RunUiDriver& d, const std::string& path) {
    std::optional<Image> img = d.shot();
    if (!img) return false;
    if (img->width() > SHOT_MAX_W) img->resize(SHOT_W, SHOT_H, Interpolation::NEAREST);
    return save_png(*img, path);
}

}  // namespace

int tool_i18n_verify(App& app, const ToolArgs& /*args*/) {
    tools::RunUiDriver d(app, "i18n_verify");
    if (!d.ok()) {
        std::printf("I18N FAIL no display, not even a headless one\n");
        return 1;
    }
    App& a = d.app();
    Translations& tr = a.translations();
    const std::string only = env("I18N_LOCALE");
    const std::string shot = env("I18N_SHOT");
    const std::vector<std::string> locales = only.empty() ? tr.packaged_locales() : std::vector<std::string>{only};

    I18nScan scan([](const std::string& failure) {
        std::printf("I18N FAIL %s\n", failure.c_str());
        std::fflush(stdout);
    });
    int extra_fails = 0;
    d.frames(10);
    for (const std::string& locale : locales) {
        tr.set_locale(locale);
        scan.forget();
        a.events().navigate.emit("title", Var::dict());
        d.frames(40);
        scan.scan(*a.tree().root(), locale, "lobby");
        if (!shot.empty() && !save_shot(d, shot)) {
            std::printf("I18N FAIL %s/lobby screenshot not written to %s\n", locale.c_str(), shot.c_str());
            ++extra_fails;
        }
        scan.forget();
        d.start_run();
        d.frames(60);
        scan.scan(*a.tree().root(), locale, "run_hud");
        std::printf("I18N locale %s scanned\n", locale.c_str());
    }
    const int fails = scan.fails() + extra_fails;
    std::printf("I18N %s locales=%d fails=%d\n", fails == 0 ? "OK" : "FAIL", static_cast<int>(locales.size()), fails);
    return fails == 0 ? 0 : 1;
}

}  // namespace fw
