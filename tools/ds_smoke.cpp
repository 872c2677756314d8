// ds_smoke: the interface showcase. Builds one screen with every widget of
// the design-system skin, opens every feedback layer (loading panel, toasts,
// error dialog, confirm dialog), prints how many interface elements that
// made, and can save a screenshot.
//
//   fernwhisk --headless --tool=ds_smoke -- [save-theme] [shot=FILE.png] [feedback=N] [fonts=system]
//
// save-theme also writes a self-contained copy of the theme, every texture
// that comes from a file embedded once as its PNG bytes, to the packaged
// resource "assets/ui/fernwhisk_theme.json" (format: ui/theme_file.hpp).
//
// shot= saves the drawn window as a PNG after the layers have settled (any
// argument mentioning "shot" also hides the showcase's own dialog, so the
// widgets under it show). feedback=N leaves only layer N open: 0 the loading
// overlay, 1 the error overlay, 2 the toasts, 3 the confirm dialog; the
// count is taken before any layer is closed.
//
// Lines: "theme saved err=E" with save-theme (0 when it was written, else the
// system's error number), "DS_SMOKE OK nodes=N", then "shot saved" after the image was written.
// Exit status 0; 1 when no display can be had or the image cannot be written.

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/font_files.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/sdl/ttf_font.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/ui_context.hpp"
#include "tools/tool.hpp"
#include "ui/confirm_dialog.hpp"
#include "ui/error_overlay.hpp"
#include "ui/loading_overlay.hpp"
#include "ui/theme_file.hpp"
#include "ui/toast.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

namespace fs = std::filesystem;
using Tk = UiTokens;

constexpr int VIEW_W = 1280;
constexpr int VIEW_H = 720;
constexpr double DT = 1.0 / 60.0;
constexpr int SETTLE_FRAMES = 8;
constexpr std::string_view THEME_FILE = "assets/ui/fernwhisk_theme.json";

// The packaged faces when they are there. Without them the theme draws with
// the built-in pixel face, which suits the skin better than a machine's
// smooth sans; fonts=system asks for the machine's face instead (the display
// face in bold) to check how a real outline font lays out.
FontSourceLoader font_loader(const Files& files, TtfFontCache& cache, bool system) {
    return [&files, &cache, system](std::string_view packaged) -> std::shared_ptr<FontSource> {
        return open_font_file(files, cache, packaged, system, packaged == Tk::FONT_DISPLAY);
    };
}

int count_nodes(const Node* n) {
    if (!n) return 0;
    int total = 1;
    for (size_t i = 0; i < n->get_child_count(); ++i) total += count_nodes(n->get_child(i));
    return total;
}

std::string capitalised(std::string_view s) {
    return capitalized_first(s);
}

template <class T>
T* add(Node& parent, std::unique_ptr<T> child) {
    return parent.add_child(std::move(child));
}

void build_first_column(const UiKit& kit, Control& col) {
    UiTheme& ui = kit.ui();
    add(col, kit.heading("Fernwhisk UI", Tk::TYPE_TITLE, Tk::ACCENT));

    auto kinds = kit.hbox(Tk::SPACE_2);
    for (const char* kind : {"primary", "secondary", "ghost", "danger"})
        add(*kinds, kit.btn(
                        capitalised(kind), [] {}, kind));
    add(col, std::move(kinds));

    auto states = kit.hbox(Tk::SPACE_2);
    add(*states, kit.btn("Disabled", {}, "primary"))->set_disabled(true);
    add(*states, kit.icon_btn(
                     ui.ui_texture("icon_gold"), [] {}, "Gold"));
    add(*states, kit.btn(
                     "Play", [] {}, "success"));
    add(col, std::move(states));

    add(col, kit.tab_bar(
                 {"Heroes", "Shop", "Quests"}, [](int) {}, 1));

    auto switches = kit.hbox(Tk::SPACE_3);
    add(*switches, kit.toggle("Haptics", true, [](bool) {}));
    add(*switches, kit.slider(0.6, 0.0, 1.0, 0.05, [](double) {}));
    add(col, std::move(switches));

    add(col, kit.progress(62, 100, Tk::SUCCESS, {220, 16}));
    add(col, kit.progress(30, 100, Tk::INFO, {220, 16}, true));

    auto badges = kit.hbox(Tk::SPACE_2);
    add(*badges, kit.badge("NEW", Tk::PETAL));
    add(*badges, kit.badge("x2", Tk::SUCCESS));
    add(*badges, kit.currency_chip("gold", 12500));
    add(*badges, kit.currency_chip("gem", 340));
    add(col, std::move(badges));

    auto faces = kit.hbox(Tk::SPACE_2);
    for (const char* rarity : {"", "rare", "legendary"}) add(*faces, kit.avatar(ui.ui_texture("icon_gem"), rarity));
    add(col, std::move(faces));
}

void build_second_column(const UiKit& kit, Control& col) {
    auto cards = kit.grid(3, Tk::SPACE_2);
    for (std::string_view rarity : UiTheme::RARITIES) {
        auto card = kit.rarity_card(rarity, capitalised(rarity), "+10% might");
        card->set_custom_minimum_size({96, 0});
        card->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        add(*cards, std::move(card));
    }
    add(col, std::move(cards));
    add(col, kit.tooltip("Petal Shot: fires 3 petals, +1 per level."));
    add(col, kit.list_row("Daily quest", "Defeat 200 slimes", kit.badge("3/5"), [] {}));
    add(col, kit.list_row("Friend: Bramble", "Online",
                          kit.btn(
                              "Invite", [] {}, "secondary"),
                          {}, true));
}

void build_third_column(const UiKit& kit, Control& col) {
    UiTheme& ui = kit.ui();
    auto tiles = kit.hbox(Tk::SPACE_2);
    add(*tiles, kit.store_tile(
                    "Moon Cape", ui.ui_texture("icon_gem"), 120, "gem", "epic", [] {}, "HOT"));
    add(*tiles, kit.store_tile("Gold sack", ui.ui_texture("icon_gold"), 900, "gold", "common", [] {}));
    add(col, std::move(tiles));
    auto plain = kit.card();
    add(*plain, kit.wrap("Plain card: surface_2 9-slice.", Tk::TYPE_BODY, Tk::INK));
    add(col, std::move(plain));
    auto panel = kit.ds_panel();
    add(*panel, kit.label("Panel", Tk::TYPE_BODY, Tk::INK));
    add(col, std::move(panel));
}

std::unique_ptr<Control> build_showcase(const UiKit& kit, UiContext& ctx) {
    auto root = std::make_unique<Control>("DsSmoke");
    root->set_context(&ctx);
    root->set_theme(kit.theme());
    root->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);

    auto base = std::make_unique<ColorRect>(Tk::BASE, "Base");
    base->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    base->set_mouse_filter(MouseFilter::IGNORE);
    add(*root, std::move(base));

    auto margin = std::make_unique<MarginContainer>("Margin");
    margin->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    for (const char* side : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        margin->add_theme_constant_override(side, Tk::SPACE_3);
    auto columns = kit.hbox(Tk::SPACE_3);
    void (*fill[])(const UiKit&, Control&) = {build_first_column, build_second_column, build_third_column};
    for (auto* f : fill) {
        auto col = kit.vbox(Tk::SPACE_2);
        col->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        f(kit, *col);
        add(*columns, std::move(col));
    }
    add(*margin, std::move(columns));
    add(*root, std::move(margin));
    return root;
}

}  // namespace

int tool_ds_smoke(App& app, const ToolArgs& args) {
    // Arguments are key=value pairs: "shot" and "feedback" are keys here.
    bool mentions_shot = false;
    for (const auto& [key, value] : args.all().as_dict())
        if (key.find("shot") != std::string::npos || value.to_text().find("shot") != std::string::npos)
            mentions_shot = true;
    const std::string shot = args.text("shot");
    const int keep = args.has("feedback") ? static_cast<int>(args.integer("feedback", -1)) : -1;

    DisplayOptions opts;
    opts.title = "Fernwhisk interface showcase";
    opts.headless = app.headless();
    opts.vsync = false;
    opts.width = VIEW_W;
    opts.height = VIEW_H;
    opts.logical_width = VIEW_W;
    opts.logical_height = VIEW_H;
    std::unique_ptr<Display> display = Display::open(opts);
    if (!display) {
        log_error("ds_smoke: no display, not even a headless one");
        return 1;
    }

    TextureCache textures(app.files(), [](std::string_view bytes) { return load_png_bytes(bytes); });
    TtfFontCache fonts;
    UiTheme ui(textures, font_loader(app.files(), fonts, args.text("fonts") == "system"));
    Translations& translations = app.translations();
    UiTokens tokens(app.settings());
    UiKit kit(ui, app.events(), tokens, &translations);

    UiContext ctx(&translations, {VIEW_W, VIEW_H});
    ctx.set_default_theme(ui.theme());
    SceneTree tree;

    // --- The showcase ----------------------------------------------------------------
    Control* showcase = tree.root()->add_child(build_showcase(kit, ctx));
    std::vector<std::unique_ptr<Button>> buttons;
    buttons.push_back(kit.btn(
        "Cancel", [] {}, "ghost"));
    buttons.push_back(kit.btn(
        "Buy", [] {}, "primary"));
    Control* modal =
        kit.modal(*showcase, "Confirm", kit.wrap("Spend 120 gems?", Tk::TYPE_BODY, Tk::INK), std::move(buttons));
    kit.toast(*showcase, "Saved to cloud", "success");

    // --- Feedback layers -------------------------------------------------------------
    DialogEnv env;
    env.kit = &kit;
    env.translations = &translations;
    env.context = &ctx;

    ResourceLoader loader;
    LoadingOverlayOptions lo;
    lo.headless = false;
    lo.reduced_motion = [&tokens] { return tokens.reduced(); };
    lo.translations = &translations;
    auto* loading = tree.root()->add_child(std::make_unique<LoadingOverlay>(app.events(), loader, lo));
    if (loading->root()) {
        loading->root()->set_context(&ctx);
        loading->root()->set_theme(ui.theme());
    }
    loading->show("LOADING_RUN", 0.62);
    loading->set_progress(-1.0);
    loading->set_progress(0.62);

    auto* toasts = tree.root()->add_child(std::make_unique<Toast>(env));
    for (const char* kind : {"info", "success", "warn", "error"})
        toasts->show(std::string_view(kind) == "success" ? "UI_RETRY_OK" : "ERR_GENERIC", kind);

    ErrorOverlayOptions eo;
    eo.env = env;
    auto* errors = tree.root()->add_child(std::make_unique<ErrorOverlay>(app.events(), *toasts, nullptr, eo));
    Task<bool> error_answer = errors->show_error("ERR_SERVER_TITLE", "ERR_SERVER_MSG", "shop_get");

    std::shared_ptr<ConfirmDialog> confirm =
        ConfirmDialog::open(*tree.root(), env, "UI_CONFIRM", "ERR_GENERIC", "UI_CONFIRM", "UI_CANCEL", true);

    // One frame lets the queued toast reach its layer.
    tree.frame(DT, DT);

    assert(errors->is_open() && loading->is_shown());
    const int feedback = count_nodes(loading->root()) + count_nodes(errors->root()) +
                         count_nodes(confirm ? confirm->root() : nullptr) + static_cast<int>(toasts->get_child_count());

    if (keep >= 0) {
        if (keep != 0) loading->hide();
        if (keep != 1) errors->closed.emit(false);
        if (keep != 2) toasts->clear();
        if (keep != 3 && confirm && confirm->cancel_button()) confirm->cancel_button()->activate();
    }

    if (args.flag("save-theme")) {
        const Files& files = app.files();
        const std::optional<fs::path> out = Files::join(files.root(), THEME_FILE);
        errno = 0;
        const bool saved =
            out && save_theme_file(*ui.theme(), *out, [&files](const Texture& t) { return files.read(t.path()); });
        const int err = saved ? 0 : (errno != 0 ? errno : EIO);
        if (!saved) log_error(format("ds_smoke: could not save the theme (%d)", err));
        std::printf("theme saved err=%d\n", err);
    }

    std::printf("DS_SMOKE OK nodes=%d\n", count_nodes(showcase) + feedback);
    std::fflush(stdout);

    if (mentions_shot || !display->is_headless()) modal->hide();

    if (!shot.empty()) {
        Canvas canvas({VIEW_W, VIEW_H});
        SdlRenderer& renderer = display->renderer();
        for (int i = 0; i < SETTLE_FRAMES; ++i) {
            display->poll_events();
            tree.frame(DT, DT);
            canvas.draw(*tree.root(), renderer, Tk::BASE_DEEP);
            tree.notify_frame_drawn();
        }
        std::optional<Image> image = renderer.read_pixels();
        std::error_code ec;
        const fs::path png = fs::absolute(shot, ec);
        if (png.has_parent_path()) fs::create_directories(png.parent_path(), ec);
        if (!image || !save_png(*image, png)) {
            log_error(format("ds_smoke: could not write %s", png.string().c_str()));
            return 1;
        }
        std::printf("shot saved\n");
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace fw
