/*
 * Lets the player choose a map, a mode and a heat level, then starts the run with them. `_setup`
 * settles the hero and the map list, which `_build` needs for its row of tiles; a tile press goes
 * to `pick`, which stores the index and rebuilds the details panel. The tabs and heat buttons in
 * that panel change `_mode` and `_heat`, and `start_run` passes the whole choice to Modes, the
 * game's run configuration and the next screen. Widgets in the panel live only until the next
 * pick, so their pointers are reset on each rebuild.
 */
#include "menus/stage_select.hpp"

#include <algorithm>
#include <cmath>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "modes/modes.hpp"
#include "ui/router.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_mock.hpp"
#include "ui/ui_text.hpp"

namespace fw {

// The order must match the tabs made in `rebuild_details`, as `set_mode` uses the tab number as an
// index here: tab 1, "Boss Rush", is "rush".
const std::vector<std::string>& StageSelectScreen::MODES() {
    static const std::vector<std::string> m = {"solo", "rush", "weekly"};
    return m;
}

StageSelectScreen::StageSelectScreen(MenuServices& services)
    : UIScreen(services.ui.events, run_screen_services(services.ui), "StageSelectScreen"), _s(services) {}

int64_t StageSelectScreen::remembered_index(const Var& last_map, size_t count) {
    if (count == 0) return 0;
    int64_t i = 0;
    if (last_map.is_number()) {
        const double d = last_map.as_real();
        if (std::isfinite(d) && d == std::floor(d)) i = last_map.as_int(0);
    }
    return std::clamp<int64_t>(i, 0, static_cast<int64_t>(count) - 1);
}

std::string StageSelectScreen::tr(std::string_view key) const {
    if (!_s.ui.translations) return std::string(key);
    return UiText(*_s.ui.translations).tr_or(key, key);
}

// Empty until a pick has succeeded, even though `_index` already has a value.
std::string StageSelectScreen::map_id() const {
    return _chosen && _index >= 0 && static_cast<size_t>(_index) < _maps.size() ? _maps[static_cast<size_t>(_index)]
                                                                                : std::string();
}

bool StageSelectScreen::map_cleared(const std::string& id) const {
    return _s.ui.save && _s.ui.save->get_value("cleared_maps").get(id).as_int(0) > 0;
}

void StageSelectScreen::_setup() {
    title_text = "Choose Map";
    const UiMock mock(_s.ui.data, _s.ui.save, _s.ui.translations);
    // The hero comes from the first source that has one: the screen's arguments, the saved
    // selection, the first known hero, then the default.
    _hero = args.get("hero").is_string() ? args.get("hero").as_string() : std::string();
    if (_hero.empty() && _s.ui.save) _hero = _s.ui.save->get_value("selected_hero").as_string();
    if (_hero.empty()) {
        const auto ids = mock.hero_ids();
        _hero = ids.empty() ? std::string(Save::DEFAULT_HERO) : ids.front();
    }
    _maps = mock.biome_ids();
}

void StageSelectScreen::go_back() {
    // Hands the hero back so that the choice survives the return.
    nav("hero_select", Var::dict({{"hero", _hero}}));
}

void StageSelectScreen::_build() {
    const UiKit& kit = _s.ui.kit;
    const UiMock mock(_s.ui.data, _s.ui.save, _s.ui.translations);
    auto strip = kit.scroll(true);
    strip->set_custom_minimum_size({0.0, 100.0});
    strip->set_size_flags_vertical(SIZE_FILL);
    auto row = kit.hbox(8);
    WeakRef<StageSelectScreen> self(this);
    for (size_t i = 0; i < _maps.size(); ++i) {
        const std::string& id = _maps[i];
        const bool unlocked = mock.biome_unlocked(static_cast<int64_t>(i));
        // A locked tile is greyed but can still be pressed; `pick` refuses it and tells the player
        // why.
        auto tile = kit.button("",
                               [self, i] {
                                   if (auto* s = self.get()) s->pick(static_cast<int64_t>(i));
                               },
                               unlocked ? "" : "GreyButton", {112.0, 96.0});
        auto col = kit.vbox(2);
        col->set_mouse_filter(MouseFilter::IGNORE);
        col->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT, PresetResize::MINSIZE, 5.0);
        const std::string pic = std::string("assets/ui/stages/") + id + ".png";
        // The path is built from the map id, so it is checked before loading. A failed check or a
        // missing texture falls through to a numbered colour swatch.
        TextureRef tex = (_s.textures && Main::is_safe_scene_path(pic)) ? _s.textures->get(pic) : nullptr;
        if (tex) {
            auto img = std::make_unique<TextureRect>(tex);
            img->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
            img->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
            img->set_custom_minimum_size({100.0, 48.0});
            if (!unlocked) img->set_modulate(Color(0.35, 0.35, 0.4));
            col->add_child(std::move(img));
        } else {
            col->add_child(kit.swatch(unlocked ? mock.biome_color(id) : Color::from_hex("555566"), {100.0, 48.0},
                                      std::to_string(i + 1)));
        }
        col->add_child(
            kit.label(unlocked ? mock.biome_name(id) : std::string("Locked"), 12, UiTheme::TEXT, HAlign::CENTER));
        col->add_child(kit.label(map_cleared(id) ? "Cleared" : "5 stages", 10, UiTheme::DIM, HAlign::CENTER));
        // The picture and labels cover the button, so each must let the mouse through or the tile
        // would not receive the press. This has to run after all of them are added.
        for (size_t c = 0; c < col->get_child_count(); ++c)
            if (auto* ctl = dynamic_cast<Control*>(col->get_child(c))) ctl->set_mouse_filter(MouseFilter::IGNORE);
        tile->add_child(std::move(col));
        // One tile per map in the same order, so a tile's position is also its map index.
        tiles.push_back(row->add_child(std::move(tile)));
    }
    strip->add_child(std::move(row));
    content->add_child(std::move(strip));
    auto panel = kit.panel("InnerPanel");
    panel->set_size_flags_vertical(SIZE_EXPAND_FILL);
    auto inner = kit.vbox(4);
    // Borrowed before ownership moves to the panel. It must be set before the first `pick` below,
    // because `rebuild_details` does nothing without it.
    details = inner.get();
    panel->add_child(std::move(inner));
    content->add_child(std::move(panel));

    // The remembered map may have been locked since (a reset profile): the
    // first map then, which is always open, and no toast.
    const Var last = _s.ui.save ? _s.ui.save->get_value("last_map") : Var();
    const int64_t remembered = remembered_index(last, _maps.size());
    if (mock.biome_unlocked(remembered)) {
        pick(remembered);
    } else {
        pick(0);
    }
}

bool StageSelectScreen::pick(int64_t i) {
    const UiMock mock(_s.ui.data, _s.ui.save, _s.ui.translations);
    if (!mock.biome_unlocked(i)) {
        toast("Clear the previous map first");
        return false;
    }
    // Index and flag are set before the rebuild, which reads them through `map_id`. A refused pick
    // returns earlier and leaves the former choice untouched.
    _index = i;
    _chosen = true;
    rebuild_details();
    return true;
}

void StageSelectScreen::set_mode(int m) {
    // A tab number without a mode is ignored and the current mode stays.
    if (m < 0 || static_cast<size_t>(m) >= MODES().size()) return;
    _mode = MODES()[static_cast<size_t>(m)];
    if (best_label && _s.ui.save)
        best_label->set_text("Best: " + fmt_num(static_cast<double>(_s.ui.save->best_score(map_id() + ":" + _mode))));
}

void StageSelectScreen::step_heat(int d) {
    // An uncleared map allows heat 1 only. A step of 0 just applies the limit again: heat 3 chosen
    // on a cleared map drops to 1 when an uncleared one is picked, and stays 1 on the way back.
    const int64_t top = map_cleared(map_id()) ? MAX_HEAT : 1;
    _heat = std::clamp<int64_t>(_heat + d, 1, top);
    if (heat_label) heat_label->set_text(fill_numbers(tr("STAGE_DREAM_LV"), {_heat}));
}

void StageSelectScreen::rebuild_details() {
    if (!details) return;
    // Clearing removes the widgets that the three pointers below refer to, so they are nulled at
    // once; `set_mode` and `step_heat` test them before writing.
    UIScreen::clear(*details);
    best_label = nullptr;
    heat_label = nullptr;
    start_button = nullptr;
    const UiKit& kit = _s.ui.kit;
    const UiMock mock(_s.ui.data, _s.ui.save, _s.ui.translations);
    const std::string id = map_id();
    details->add_child(kit.label(mock.biome_name(id), 20, UiTheme::GOLD, HAlign::LEFT, true));
    std::string desc;
    // An unknown map leaves the description empty; a known one without a translation gets the
    // default text.
    if (auto b = _s.ui.data ? _s.ui.data->biome(id) : nullptr) {
        desc = _s.ui.translations ? UiText(*_s.ui.translations).tr_or(b->desc_key, DEFAULT_DESC) : DEFAULT_DESC;
    }
    // The details sit on the light inlay panel, where the dim text colour of
    // the dark screens would barely show.
    const Color ink = Color::from_hex("2b1d12");
    details->add_child(kit.wrap(desc, 12, ink));
    // Must exist before the tabs are built, since their first press goes through `set_mode`, which
    // writes the best score into this label.
    best_label = details->add_child(kit.label("", 14, UiTheme::GEM));
    WeakRef<StageSelectScreen> self(this);
    // The tabs press Solo as they are built, so every pick returns to Solo.
    details->add_child(tabs({"Solo", "Boss Rush", "Weekly"}, [self](int m) {
        if (auto* s = self.get()) s->set_mode(m);
    }));
    auto heat_row = kit.hbox(6);
    heat_label = heat_row->add_child(kit.label("", 14, UiTheme::TEXT));
    heat_row->add_child(kit.button("-",
                                   [self] {
                                       if (auto* s = self.get()) s->step_heat(-1);
                                   },
                                   "", {32.0, 28.0}));
    heat_row->add_child(kit.button("+",
                                   [self] {
                                       if (auto* s = self.get()) s->step_heat(1);
                                   },
                                   "", {32.0, 28.0}));
    if (!map_cleared(id)) heat_row->add_child(kit.label("(clear map to unlock)", 12, ink));
    details->add_child(std::move(heat_row));
    // Fills the empty heat label and fits the kept heat to this map.
    step_heat(0);
    auto start = kit.button("Start Run",
                            [self] {
                                if (auto* s = self.get()) s->start_run();
                            },
                            "GreenButton", {0.0, 36.0});
    start->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    start_button = details->add_child(std::move(start));
    // Set again on every rebuild, because the former start button went with the old panel content.
    default_button = start_button;
}

void StageSelectScreen::start_run() {
    if (!_chosen) return;
    const std::string map = map_id();
    // Stored as an index, not an id; `remembered_index` reads it on the next visit.
    if (_s.save) _s.save->set_value("last_map", _index);
    const int64_t heat = std::min(_heat, MAX_HEAT);
    // The pick becomes the selection of Modes, which configures the run
    // that the run screen starts from these arguments.
    if (Modes* m = _s.ui.modes) {
        // Rush and weekly go through under their own names. Solo splits on progress: a cleared map
        // runs as "dream", any other as "story" with no heat passed. If heat is 5 and Modes allows
        // 3 on this map, "dream" is selected with 3.
        if (_mode == "rush" || _mode == "weekly") {
            m->select(_mode, map);
        } else if (map_cleared(map)) {
            m->select("dream", map, std::min(heat, m->max_heat(map)));
        } else {
            m->select("story", map);
        }
    }
    // Written before the navigation, so it is ready when the run screen opens. The mode here stays
    // "solo" even when Modes was given "dream" or "story".
    _s.ui.game.run_cfg = Var::dict({{"hero", _hero}, {"biome", map}, {"map", map}, {"mode", _mode}, {"heat", heat}});
    nav("run", Var::dict({{"hero", _hero}, {"map", map}, {"mode", _mode}, {"heat", heat}}));
}

void register_stage_select_scene(ResourceLoader& scenes, MenuServices& services) {
    // The factory keeps a reference to the services, so they must outlive the registration.
    scenes.register_scene(StageSelectScreen::PATH, [&services]() -> std::unique_ptr<Node> {
        return std::make_unique<StageSelectScreen>(services);
    });
}

}  // namespace fw
