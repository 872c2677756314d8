/*
 * Keeps the table that links a tool's command-line name to its help text and entry function, and
 * reads the arguments such a tool is given. A lookup walks the table and hands back a pointer to
 * the matching entry, whose function then takes the App and the parsed arguments. The typed
 * readers all fetch their value through ToolArgs::text and convert it afterwards, and a value they
 * cannot convert gives the caller's fallback instead of an error. A new tool needs both a
 * declaration and a table entry here.
 */
#include <charconv>
#include <cstdlib>

#include "tools/tool.hpp"

namespace fw {

// The entry functions are declared here by hand, so a tool needs no header of its own. Each
// definition must sit in namespace fw, outside any unnamed namespace, and take exactly these
// parameters; otherwise it counts as a different function and the program does not link.
int tool_parse_all(App& app, const ToolArgs& args);
int tool_gen_sounds(App& app, const ToolArgs& args);
int tool_art_build(App& app, const ToolArgs& args);
int tool_runart_preview(App& app, const ToolArgs& args);
int tool_render_bench_scene(App& app, const ToolArgs& args);
int tool_ui_skin_build(App& app, const ToolArgs& args);
int tool_ds_smoke(App& app, const ToolArgs& args);
int tool_balance_sim(App& app, const ToolArgs& args);
int tool_run_shots(App& app, const ToolArgs& args);
int tool_menu_shots(App& app, const ToolArgs& args);
int tool_envobj_demo(App& app, const ToolArgs& args);
int tool_elevation_preview(App& app, const ToolArgs& args);
int tool_draw_bench(App& app, const ToolArgs& args);
int tool_runui_preview(App& app, const ToolArgs& args);
int tool_hud_shot(App& app, const ToolArgs& args);
int tool_runui_test(App& app, const ToolArgs& args);
int tool_i18n_verify(App& app, const ToolArgs& args);
int tool_paperdoll_preview(App& app, const ToolArgs& args);
int tool_lobby_capture(App& app, const ToolArgs& args);
int tool_vfx_capture(App& app, const ToolArgs& args);
int tool_perf_bench(App& app, const ToolArgs& args);
int tool_classes_test(App& app, const ToolArgs& args);
int tool_classes_preview(App& app, const ToolArgs& args);
int tool_trailer_demo(App& app, const ToolArgs& args);
int tool_verify_profile(App& app, const ToolArgs& args);
int tool_profile_preview(App& app, const ToolArgs& args);
int tool_store_capture(App& app, const ToolArgs& args);
int tool_smoke_flow(App& app, const ToolArgs& args);
int tool_run_card(App& app, const ToolArgs& args);
int tool_online_smoke(App& app, const ToolArgs& args);
int tool_backend_smoke(App& app, const ToolArgs& args);
int tool_coop_e2e(App& app, const ToolArgs& args);

// The table is built on the first call and lives until the program exits, so references and
// pointers to its entries stay valid. Being local to the function, it is also ready for a caller
// that runs during static initialisation, when the order between source files is not fixed. Each
// entry holds the name, the help text and the function, in that order.
const std::vector<ToolInfo>& tool_list() {
    static const std::vector<ToolInfo> tools = {
        {"ParseAll", "parse every packaged JSON file once and report those that do not load", tool_parse_all},
        {"gen_sounds", "synthesise the game's sound effects and music loops as WAVE files", tool_gen_sounds},
        {"art_build", "turn the pixel-art text grids into PNG sheets and manifest entries", tool_art_build},
        {"RunArtPreview",
         "draw every run sprite, strip, pickup and effect into out=PATH (default docs/art/runart_preview.png)",
         tool_runart_preview},
        {"render_bench_scene", "draw a busy scene of sprites, particles and text for some frames and write a PNG",
         tool_render_bench_scene},
        {"ui_skin_build", "paint the nine-slice textures of both interface skins into assets/theme and assets/ui",
         tool_ui_skin_build},
        {"ds_smoke", "build the interface showcase with every feedback layer open; shot=FILE.png saves it",
         tool_ds_smoke},
        {"BalanceSim", "play whole runs on autopilot and print one SIM line of JSON per run", tool_balance_sim},
        {"run_shots",
         "play a run headless and save screenshots of the title, wardrobe, HUD, elites, cosmetics, ultimate, "
         "level-up chooser and results (out=DIR)",
         tool_run_shots},
        {"menu_shots", "open every menu screen by name and save one picture each (SHOT lines; exit 1 on a placeholder)",
         tool_menu_shots},
        {"EnvObjectsDemo", "lay out every environment object around a hero at night in a storm; shot=FILE.png saves it",
         tool_envobj_demo},
        {"ElevationPreview",
         "start a run on biome=ID (seed=N), test every ramp and plateau face; shot=1 saves "
         "docs/art/elevation_preview_<biome>.png",
         tool_elevation_preview},
        {"DrawBench",
         "play a crowded run on autopilot and print the mean frame time (frames=, warm=, enemies=, hero=, shot=)",
         tool_draw_bench},
        {"runui_preview",
         "stage the HUD, the level-up chooser, a chest reveal and the pause build panel into one contact sheet "
         "(out=PATH, default docs/art/runui_preview.png)",
         tool_runui_preview},
        {"hud_shot",
         "save the run HUD with a small build, bloom and a tutorial hint (PATH or out=PATH, default "
         "tools/runui_preview/after.png)",
         tool_hud_shot},
        {"runui_test", "check the level-up flow through the chooser; exit status = failed checks", tool_runui_test},
        {"I18nVerify",
         "visit the title screen and the run HUD in every packaged language and report raw keys and missing "
         "glyphs (I18N_LOCALE=xx, I18N_SHOT=FILE.png)",
         tool_i18n_verify},
        {"PaperDollPreview",
         "draw fox, bunny and mouse in their paper-doll gear into out=PATH (default docs/art/paperdoll_preview.png)",
         tool_paperdoll_preview},
        {"LobbyCapture",
         "cut the home screen's hero of hedgehog, fox and bunny into out=PATH (default docs/art/lobby_hero_fix.png)",
         tool_lobby_capture},
        {"vfx_capture",
         "play scripted effect scenes (heroes, combat, juice, boom, meta, spectacle) and save a contact sheet to "
         "out=PATH",
         tool_vfx_capture},
        {"ClassesTest",
         "check every hero's spells, skill, loadout and class mechanic in real runs, then the elites of a simulated "
         "run and the offers (sim=SECONDS); exit status = failed checks",
         tool_classes_test},
        {"ClassesPreview",
         "save the fox's loadout screen over the fox among six elites into out=PATH (default "
         "docs/art/classes_preview.png)",
         tool_classes_preview},
        {"verify_profile",
         "check the profile card and the key rebinding on a scratch user folder; VERIFY_PROFILE OK or FAIL with the "
         "failures",
         tool_verify_profile},
        {"profile_preview", "picture a profile card into docs/art/profile_preview.png (exit 1 while there is none)",
         tool_profile_preview},
        {"smoke_flow",
         "play from first launch through home, world map and a run to the results and back; SMOKE lines, exit "
         "status = failed checks",
         tool_smoke_flow},
        {"store_capture",
         "play the store-page tour headless and save its pictures 00_home.png to 18_results.png into out=DIR "
         "(default store_shots in the working folder; hero=, seed=)",
         tool_store_capture},
        {"perf_bench", "play a heavy late-stage run headless and print BENCH frame-time lines (frames, enemies, seed)",
         tool_perf_bench},
        {"trailer_demo",
         "play a run hands-free for a trailer and log its moments (seconds=, title=, hero=, seed=, events=PATH, boost, "
         "window)",
         tool_trailer_demo},
        {"run_card", "draw the share card of a sample won run into out=DIR/run_card.png and print CARD <path>",
         tool_run_card},
        {"OnlineSmoke",
         "drive the gateway against the server of FERNWHISK_SERVER (default localhost:8444:http): sign-in, scores, "
         "cloud copy, a room of two; [PASS]/[FAIL] lines, FAILS=N, exit status N (user=DIR, user2=DIR)",
         tool_online_smoke},
        {"BackendSmoke",
         "drive the raw backend protocol with a client of its own: device sign-ins, score checks, a board, the "
         "matchmaker and the relay; [PASS]/[FAIL] lines, SUMMARY fails=N, exit status N",
         tool_backend_smoke},
        {"CoopE2E",
         "one side of a whole co-op session (role=host|client|client2|client3, dir=FOLDER, seconds=N, players=N); "
         "E2E lines, hand-over files in dir, exit status = failed steps",
         tool_coop_e2e},
    };
    return tools;
}

// Compares the whole name, case included: "ParseAll" is found, "parseall" gives null. The scan
// stops at the first match, so a second entry with the same name could never be reached. The
// result points into the static table and must not be deleted.
const ToolInfo* find_tool(std::string_view name) {
    for (const ToolInfo& t : tool_list())
        if (name == t.name) return &t;
    return nullptr;
}

// The fallback replaces a null value alone. An argument that is present but empty is passed on as
// it is, whereas integer and real treat empty text like a missing argument. The result is a copy,
// so it does not depend on the lifetime of the fallback's characters.
std::string ToolArgs::text(std::string_view key, std::string_view fallback) const {
    const Var& v = _args.get(key);
    return v.is_null() ? std::string(fallback) : v.to_text();
}

// Reads the number as a double and drops the fraction, so "1e3" gives 1000 and "2.9" gives 2.
// Whole numbers are exact up to 9007199254740992 (2 to the power of 53); beyond that, neighbouring
// values can merge, which matters for very large seeds.
int64_t ToolArgs::integer(std::string_view key, int64_t fallback) const {
    // The text needs a named variable, because strtod leaves `end` pointing into its buffer.
    std::string s = text(key);
    if (s.empty()) return fallback;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // An `end` still at the start means that no number was found, as in "abc"; one short of the
    // terminator means that something follows the number. "12px" therefore gives the fallback and
    // not 12.
    if (end == s.c_str() || *end != '\0') return fallback;
    // A plain cast of a double outside the range of int64_t, such as 1e30, would be undefined
    // behaviour, hence the helper.
    return saturating_trunc(d);
}

// Accepts the same spellings as integer but keeps the fraction. strtod also understands "inf" and
// "nan" and turns an overflowing number such as "1e999" into infinity, so a tool that needs a
// finite value has to check the result itself.
double ToolArgs::real(std::string_view key, double fallback) const {
    std::string s = text(key);
    if (s.empty()) return fallback;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    return (end == s.c_str() || *end != '\0') ? fallback : d;
}

// Matches lower-case words exactly. "TRUE" or "2" is in neither list and gives the fallback, as
// does a missing argument.
bool ToolArgs::flag(std::string_view key, bool fallback) const {
    std::string s = text(key);
    if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
    // The words for off need a list of their own so that a flag whose fallback is true can still
    // be switched off; flag=0 then gives false and not the fallback.
    if (s == "0" || s == "false" || s == "no" || s == "off") return false;
    return fallback;
}

}  // namespace fw
