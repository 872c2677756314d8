/*
 * Builds the two layers in code: a notice panel that ignores the pointer, and a blocking screen
 * whose controls come from a packaged JSON list, with a built-in list as substitute. The blocking
 * screen is filled once, in its constructor, and keeps raw pointers to the controls named Update
 * and Ver for later calls. Its address is read when a button is pressed, so it can be set after
 * construction. Entering the tree takes a named pause hold and leaving gives it back, so the pause
 * lasts as long as the layer is in the tree.
 */
#include "remote/remote_layers.hpp"

#include <algorithm>
#include <memory>

#include "engine/data/var.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/widgets.hpp"
#include "ui/blocking_frame.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

namespace {
// Both limits are inclusive: 16384 bytes or 16 controls still pass, one more brings the built-in
// list.
constexpr size_t LAYOUT_MAX_BYTES = 16 * 1024;
constexpr size_t LAYOUT_MAX_CONTROLS = 16;

// The packaged layout's controls, or the built-in ones when the file is
// missing, malformed or lacks one of the two controls the screen needs.
Var layout_controls(const Files& files) {
    // Ver has no text because set_version() fills it. Body names no size and so gets the default
    // of 16 in _build().
    const Var fallback = Var::array({
        Var::dict({{"kind", "label"}, {"name", "Title"}, {"text", "UPDATE_TITLE"}, {"size", 26}}),
        Var::dict({{"kind", "wrap"}, {"name", "Body"}, {"text", "UPDATE_BODY"}}),
        Var::dict({{"kind", "button"}, {"name", "Update"}, {"text", "UPDATE_BUTTON"}}),
        Var::dict({{"kind", "label"}, {"name", "Ver"}, {"text", ""}, {"size", 12}}),
    });
    std::optional<std::string> text = files.read(ForceUpdate::LAYOUT_FILE);
    if (!text) return fallback;
    // The size is checked before parsing. An oversized text ends like a malformed one, with null
    // controls and the warning below, while a missing file has already returned without a warning.
    std::optional<Var> doc = text->size() <= LAYOUT_MAX_BYTES ? Var::parse(*text) : std::nullopt;
    const Var controls = doc && doc->is_dict() ? doc->get("controls") : Var();
    bool has_update = false, has_ver = false;
    if (controls.is_array() && controls.size() <= LAYOUT_MAX_CONTROLS) {
        for (size_t i = 0; i < controls.size(); ++i) {
            const Var& c = controls.at(i);
            const std::string kind = c.get("kind").as_string();
            const std::string name = c.get("name").as_string();
            // The kind counts as well as the name: _build() sets _update just for a button, so a
            // label named Update would leave the screen without its way out.
            has_update = has_update || (kind == "button" && name == "Update");
            has_ver = has_ver || ((kind == "label" || kind == "wrap") && name == "Ver");
        }
    }
    // The list is taken whole or not at all: one with Update but no Ver is dropped, not completed
    // from the built-in one.
    if (!has_update || !has_ver) {
        log_warning(format("Data: bad entry in %s/%s", ForceUpdate::LAYOUT_FILE, "controls"));
        return fallback;
    }
    return controls;
}
}  // namespace

MaintenanceBanner::MaintenanceBanner(const UiKit& kit) : CanvasLayer(LAYER, "MaintenanceBanner") {
    set_process_mode(ProcessMode::ALWAYS);
    // The whole screen, of which only the panel at the top is drawn; none
    // of it takes the pointer, so the game stays playable under the notice.
    auto strip = std::make_unique<Control>("BannerStrip");
    strip->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    strip->set_mouse_filter(MouseFilter::IGNORE);
    strip->set_theme(kit.theme());
    // Stacked from the top edge down, so a notice of several lines grows
    // downwards and never off the screen.
    auto centre = std::make_unique<VBoxContainer>("BannerColumn");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    centre->set_mouse_filter(MouseFilter::IGNORE);
    auto panel = kit.panel("DarkPanel");
    panel->set_mouse_filter(MouseFilter::IGNORE);
    // Keeps the panel at its content's width in the middle of the column instead of stretching it
    // across the screen.
    panel->set_size_flags_horizontal(SIZE_SHRINK_CENTER);
    // Nearly opaque with a gold rim: it must read over any screen's header.
    auto style = std::make_shared<StyleBoxFlat>();
    style->set_bg_color(Color(UiTheme::BG.r, UiTheme::BG.g, UiTheme::BG.b, 0.94));
    style->set_border_width_all(1.0);
    style->set_border_color(UiTheme::GOLD);
    style->set_corner_radius_all(4.0);
    style->set_content_margin(Side::LEFT, 10.0);
    style->set_content_margin(Side::RIGHT, 10.0);
    style->set_content_margin(Side::TOP, 4.0);
    style->set_content_margin(Side::BOTTOM, 5.0);
    panel->add_theme_stylebox_override("panel", style);
    auto label = kit.wrap({}, 14, UiTheme::GOLD, HAlign::CENTER);
    // A shrunk panel offers no width of its own, so the wrapping label has to bring one.
    label->set_custom_minimum_size(Vec2(WIDTH, 0.0));
    label->set_mouse_filter(MouseFilter::IGNORE);
    // Each add_child() takes over ownership, so the tree is assembled from the inside out and
    // _label is just a borrowed pointer.
    _label = panel->add_child(std::move(label));
    centre->add_child(std::move(panel));
    strip->add_child(std::move(centre));
    add_child(std::move(strip));
}

void MaintenanceBanner::set_text(const std::string& text) {
    _text = text;
    if (_label) _label->set_text(text);
}

ForceUpdate::ForceUpdate(const UiKit& kit, const Files& files, std::function<void(const std::string&)> open)
    : CanvasLayer(LAYER, "ForceUpdate"), _open(std::move(open)) {
    // This layer pauses the tree itself in _enter_tree(), and its button has to work under that
    // pause.
    set_process_mode(ProcessMode::ALWAYS);
    _build(kit, files);
}

ForceUpdate::~ForceUpdate() = default;

void ForceUpdate::_build(const UiKit& kit, const Files& files) {
    BlockingFrame frame = blocking_frame(kit, "ForceUpdateRoot", 360.0, 14);
    VBoxContainer* column = frame.column;
    const Var controls = layout_controls(files);
    for (size_t i = 0; i < controls.size(); ++i) {
        const Var& c = controls.at(i);
        const std::string kind = c.get("kind").as_string();
        const std::string text = c.get("text").as_string();
        // Sizes are held between 8 and 64: 200 becomes 64 and 2 becomes 8. Buttons ignore the
        // value.
        const int size = static_cast<int>(std::clamp<int64_t>(c.get("size").as_int(16), 8, 64));
        std::unique_ptr<Control> made;
        if (kind == "button") {
            // Any button of the layout opens the same target, whatever its name. With an empty
            // `open` a press does nothing.
            auto b = kit.btn(text, [this] {
                if (_open) _open(_target);
            });
            // The pointer must be taken before the move below empties `b`. If a name occurs twice,
            // the later control is the one remembered.
            if (c.get("name").as_string_view() == "Update") _update = b.get();
            made = std::move(b);
        } else {
            // A kind other than "button" or "wrap" becomes a plain label, so an unknown kind is
            // not an error.
            auto l = kind == "wrap" ? kit.wrap(text, size, UiTheme::TEXT, HAlign::CENTER)
                                    : kit.label(text, size, UiTheme::TEXT, HAlign::CENTER);
            if (c.get("name").as_string_view() == "Ver") {
                l->set_modulate(Color(1.0, 1.0, 1.0, 0.6));
                _ver = l.get();
            }
            made = std::move(l);
        }
        made->set_name(c.get("name").as_string());
        column->add_child(std::move(made));
    }
    // `column` points into this root, which is handed to the layer once it is filled.
    add_child(std::move(frame.root));
}

// Version "0.1.0" with code 10000 reads "v0.1.0 (10000)". The cast gives %lld its exact type where
// int64_t is a plain long.
void ForceUpdate::set_version(const std::string& version, int64_t code) {
    if (_ver) _ver->set_text(format("v%s (%lld)", version.c_str(), static_cast<long long>(code)));
}

void ForceUpdate::_enter_tree() {
    if (SceneTree* t = get_tree()) t->hold_pause(PAUSE);
}

// Must release the same name that _enter_tree() held, or the tree would stay paused after the
// layer is gone.
void ForceUpdate::_exit_tree() {
    if (SceneTree* t = get_tree()) t->release_pause(PAUSE);
}

}  // namespace fw
