/*
 * Builds the two columns of the panel once, in the constructor: owned items as tiles on the left,
 * stat values on the right. Items are copied out of the icon service first, and tiles refer to
 * them by index, so the item list must stay unchanged while the panel lives. Pressing, focusing or
 * hovering a tile goes through _show, which writes detail_text into the shared detail label. Stat
 * values pass from stat_value, which falls back to the stat's default, into fmt, which picks the
 * notation by stat key.
 */
#include "ui/pause_build.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

#include "core/game.hpp"
#include "core/stats.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_modal.hpp"

namespace fw {

namespace {

constexpr int HEADING = 20;
constexpr int BODY = 16;
constexpr double LEFT_MIN = 250.0;
constexpr Vec2 DETAIL_MIN{250.0, 64.0};
constexpr int ICON = 32;

// Linear search of the defaults table. An unknown key gives 0.0, which also keeps it out of the
// percent form that fmt uses for stats whose default is 1.
double default_of(std::string_view stat) {
    for (const StatDefault& d : Stat::DEFAULTS)
        if (stat == d.key) return d.value;
    return 0.0;
}

// Takes the label over and hands it back, so it can wrap a kit call inside add_child. Text is
// shown as given, not looked up for translation, and the label lets the mouse through.
std::unique_ptr<Label> plain(std::unique_ptr<Label> l) {
    l->set_auto_translate(false);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

}  // namespace

PauseBuild::PauseBuild(RunUiServices& services) : HBoxContainer("PauseBuild"), _services(services) {
    const UiKit& kit = _services.kit;
    add_theme_constant_override("separation", 14);
    set_alignment(BoxAlignment::CENTER);
    // Without an icon service the list stays empty and the column shows the "-" label.
    if (_services.icons) _items = _services.icons->owned();

    auto left_box = kit.vbox(6);
    left_box->set_name("Build");
    left_box->set_custom_minimum_size({LEFT_MIN, 0.0});
    VBoxContainer* left = add_child(std::move(left_box));
    left->add_child(plain(kit.label("Build", HEADING, UiTheme::GOLD, HAlign::LEFT, true)));
    if (_items.empty()) {
        auto none = plain(kit.label("-", BODY, UiTheme::DIM));
        none->set_name("None");
        _none = left->add_child(std::move(none));
    }
    auto grid_box = kit.grid(GRID_COLUMNS, 4);
    grid_box->set_name("Tiles");
    GridContainer* grid = left->add_child(std::move(grid_box));
    // Tiles are added in item order, so _tiles[i] belongs to _items[i]. The callbacks capture the
    // index by value.
    for (size_t i = 0; i < _items.size(); ++i) {
        const OwnedItem& item = _items[i];
        auto tile = kit.button("", [this, i] { _show(i); }, {}, {TILE, TILE});
        tile->set_name("Tile");
        // Unlike the menu buttons, a tile takes keyboard and pad focus.
        tile->set_focus_mode(FocusMode::ALL);
        tile->set_tooltip_text(detail_text(item));
        if (_services.icons) {
            auto icon = _services.icons->rect(item.tex, ICON);
            icon->set_anchors_and_offsets_preset(LayoutPreset::CENTER);
            tile->add_child(std::move(icon));
        }
        if (item.evo) tile->set_self_modulate(EVOLVE_TINT);
        // Focus and hover show the details too, so keyboard and pad players need not press the
        // tile.
        tile->focus_entered.connect(this, [this, i] { _show(i); });
        tile->mouse_entered.connect(this, [this, i] { _show(i); });
        _tiles.push_back(grid->add_child(std::move(tile)));
    }
    auto detail = plain(kit.wrap(DETAIL_HINT, BODY, UiTheme::DIM));
    detail->set_name("Detail");
    // Room is reserved up front, so replacing the short hint with an item's longer text moves the
    // layout less.
    detail->set_custom_minimum_size(DETAIL_MIN);
    _detail = left->add_child(std::move(detail));

    auto right_box = kit.vbox(2);
    right_box->set_name("Stats");
    VBoxContainer* right = add_child(std::move(right_box));
    right->add_child(plain(kit.label("Stats", HEADING, UiTheme::GOLD, HAlign::LEFT, true)));
    auto sheet_box = kit.grid(2, 2);
    sheet_box->add_theme_constant_override("h_separation", 14);
    sheet_box->add_theme_constant_override("v_separation", 2);
    GridContainer* sheet = right->add_child(std::move(sheet_box));
    for (const StatRow& row : STATS) {
        sheet->add_child(plain(kit.label(std::string(row.label), BODY, UiTheme::DIM)));
        auto value = plain(kit.label(fmt(row.key, stat_value(row.key)), BODY, UiTheme::TEXT));
        value->set_name(std::string(row.key));
        _values.push_back(sheet->add_child(std::move(value)));
    }
}

// The detail label is created after the tiles, hence the null check beside the bounds check.
void PauseBuild::_show(size_t i) {
    if (i < _items.size() && _detail) _detail->set_text(detail_text(_items[i]));
}

// Level 3 of 8 with the evolve flag gives the name, then "  Lv 3/8  - ready to evolve!". An item
// whose maximum is 1 shows no level.
std::string PauseBuild::detail_text(const OwnedItem& item) {
    std::string out = item.name;
    if (item.max > 1) out += "  " + fill_numbers("Lv %d/%d", {item.level, item.max});
    if (item.evo) out += "  - ready to evolve!";
    if (!item.desc.empty()) out += "\n" + item.desc;
    return out;
}

// The default serves twice: when the run has no stat block, and as the fallback handed to the
// block's own lookup.
double PauseBuild::stat_value(std::string_view stat) const {
    const double fallback = default_of(stat);
    const StatBlockRef& block = _services.game.stats;
    return block ? block->get_stat(stat, fallback) : fallback;
}

std::string PauseBuild::fmt(std::string_view stat, double v) {
    // NaN or infinity would print as text such as "nan", so it is shown as zero.
    if (!std::isfinite(v)) v = 0.0;
    char buf[48];
    if (stat == "crit_chance" || stat == "dodge") {
        // Stored as a fraction: 0.05 becomes "5%".
        std::snprintf(buf, sizeof buf, "%.0f%%", std::round(v * 100.0));
        return buf;
    }
    if (stat == "max_hp" || stat == "magnet" || stat == "armor") {
        std::snprintf(buf, sizeof buf, "%.0f", std::round(v));
        return buf;
    }
    if (Stat::is_stat(stat) && std::abs(default_of(stat) - 1.0) < 0.001) {
        // Multipliers are shown as the change from 1: 1.25 gives "+25%", 0.9 gives "-10%". Adding
        // 0.0 turns a negative zero into a positive one, so 0.999 reads "+0%" and not "-0%".
        std::snprintf(buf, sizeof buf, "%+.0f%%", std::round((v - 1.0) * 100.0) + 0.0);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100.0) / 100.0);
    std::string s = buf;
    // Shortest form, one decimal at least: 80.00 -> 80.0, 84.75 stays.
    while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    // A tiny negative such as -0.001 rounds to "-0.00" and is trimmed to "-0.0"; the sign is
    // dropped here.
    if (s == "-0.0") s = "0.0";
    return s;
}

// The factory keeps a pointer to the services, so they must outlive the registration as well as
// the panels it makes.
void register_pause_build_scene(ResourceLoader& scenes, RunUiServices& services) {
    RunUiServices* s = &services;
    scenes.register_scene(UiModal::PAUSE_BUILD_SCENE,
                          [s]() -> std::unique_ptr<Node> { return std::make_unique<PauseBuild>(*s); });
}

}  // namespace fw
