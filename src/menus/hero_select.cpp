/*
 * Builds two hero menus out of catalogue records, the save and the progression services, many of
 * which may be null, so lookups carry defaults. On the hero screen _sel and _tab decide what is
 * shown: an action changes one of them or calls a service, then the details pane or just the tab
 * body is cleared and built again. The tree screen redraws its columns in the same way after a
 * purchase. Widgets belong to their parents and the screens keep borrowed pointers, which go stale
 * at each rebuild and must be reset with it. Button callbacks hold a weak reference to the screen
 * plus copies of the ids they need.
 */
#include "menus/hero_select.hpp"

#include <algorithm>
#include <cmath>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/rng/hash.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "heroes/heroes.hpp"
#include "meta/meta.hpp"
#include "ui/router.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_mock.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

// Part of a texture drawn into the control's rectangle.
class RegionRect : public Control {
public:
    RegionRect(TextureRef tex, Rect2 src, Vec2 size) : Control("Picture"), _tex(std::move(tex)), _src(src) {
        // A custom minimum size is needed because the control has no content that would claim room
        // in a box layout.
        set_custom_minimum_size(size);
        // A picture takes no input, so presses pass it by.
        set_mouse_filter(MouseFilter::IGNORE);
    }

protected:
    // The destination is in local coordinates, hence the zero origin; the source cell is stretched
    // to whatever size the layout gives.
    void _draw(DrawList& list) override { list.texture_rect(_tex, Rect2(Vec2(), size()), _src); }

private:
    TextureRef _tex;
    Rect2 _src;
};

// Turns a missing or mistyped field into an empty string, so callers need just one test, for
// empty, before they use a value from the data.
std::string text_of(const Var& v) {
    return v.is_string() ? v.as_string() : std::string();
}

// Cuts by characters and not by bytes, so a name that starts with a multi-byte letter keeps that
// letter whole.
std::string first_letter(const std::string& name) {
    return name.empty() ? std::string() : cut_chars(name, 1);
}

// Hero ids are pasted into these paths, so the path is checked before the cache is asked. A
// rejected path and a missing cache both give null, which callers answer with a colour swatch.
TextureRef packaged(const MenuServices& s, const std::string& path) {
    return s.textures && Main::is_safe_scene_path(path) ? s.textures->get(path) : nullptr;
}

}  // namespace

// --- HeroSelectScreen ------------------------------------------------------------

HeroSelectScreen::HeroSelectScreen(MenuServices& services)
    : UIScreen(services.ui.events, run_screen_services(services.ui), "HeroSelectScreen"), _s(services) {}

// Without a translation table the caller's fallback is the text, so each caller passes something
// that can be shown, often the key or id itself.
std::string HeroSelectScreen::tr_or(std::string_view key, std::string_view fallback) const {
    if (!_s.ui.translations) return std::string(fallback);
    return UiText(*_s.ui.translations).tr_or(key, fallback);
}

// The hue is derived from the id, so a paid skin needs no colour in the data and looks the same
// each time. A hash ending in 37 gives hue 0.37; the result is that hue mixed 55 % into the hero's
// colour. A free skin returns the hero's colour unchanged.
Color HeroSelectScreen::skin_color(const Color& hero, const std::string& skin_id, bool paid) {
    if (!paid) return hero;
    const double hue = static_cast<double>(text_seed_hash(skin_id) % 100) / 100.0;
    return hero.lerp(Color::from_hsv(hue, 0.6, 0.9), 0.55);
}

void HeroSelectScreen::_setup() {
    title_text = "Choose Hero";
    const Var& back = args.get("back");
    back_to = back.is_string() ? back.as_string() : std::string("title");
    const UiMock mock(_s.ui.data, _s.ui.save, _s.ui.translations);
    const std::vector<std::string> ids = mock.hero_ids();
    // The choice runs from the caller's argument to the saved hero to the first of the list. The
    // last check also catches an id that the list no longer holds; with an empty list the
    // selection stays empty.
    _sel = text_of(args.get("hero"));
    if (_sel.empty() && _s.ui.save) _sel = _s.ui.save->get_value("selected_hero").as_string();
    if (std::find(ids.begin(), ids.end(), _sel) == ids.end()) _sel = ids.empty() ? std::string() : ids.front();
}

// The strip of heroes is built once here, while the pane below it is filled by draw_details on
// each pick. That call comes last because it needs _details to exist.
void HeroSelectScreen::_build() {
    const UiKit& kit = _s.ui.kit;
    const UiMock mock(_s.ui.data, _s.ui.save, _s.ui.translations);
    auto strip = kit.scroll(true);
    strip->set_custom_minimum_size({0.0, 74.0});
    strip->set_size_flags_vertical(SIZE_FILL);
    auto row = kit.hbox(6);
    // The buttons may outlive a direct pointer's validity, so their callbacks go through a weak
    // reference and do nothing once the screen is gone.
    WeakRef<HeroSelectScreen> self(this);
    for (const std::string& id : mock.hero_ids()) {
        // The button has no caption of its own: a column with picture and name is laid over it.
        // Locked heroes can be pressed too, as the details pane shows how to unlock them.
        auto b = kit.button("",
                            [self, id] {
                                if (auto* s = self.get()) s->pick(id);
                            },
                            "GreyButton", {70.0, 66.0});
        auto col = kit.vbox(2);
        // The column covers the button, so it and its children ignore the mouse; otherwise they
        // would take the press meant for the button.
        col->set_mouse_filter(MouseFilter::IGNORE);
        col->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT, PresetResize::MINSIZE, 4.0);
        if (TextureRef p = packaged(_s, "assets/heroes/critters/" + id + "_portrait.png")) {
            auto img = std::make_unique<TextureRect>(p);
            img->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
            img->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
            img->set_custom_minimum_size({32.0, 32.0});
            img->set_mouse_filter(MouseFilter::IGNORE);
            col->add_child(std::move(img));
        } else {
            // With no portrait file the hero's colour and first letter stand in, so the cell is
            // not blank.
            auto sw = kit.swatch(mock.hero_color(id), {28.0, 28.0}, first_letter(mock.hero_name(id)));
            sw->set_mouse_filter(MouseFilter::IGNORE);
            col->add_child(std::move(sw));
        }
        auto name = kit.label(mock.hero_unlocked(id) ? mock.hero_name(id) : std::string("Locked"), 12, UiTheme::TEXT,
                              HAlign::CENTER);
        name->set_mouse_filter(MouseFilter::IGNORE);
        col->add_child(std::move(name));
        b->add_child(std::move(col));
        // add_child hands ownership to the row and returns a borrowed pointer. The list keeps the
        // order of hero_ids.
        hero_buttons.push_back(row->add_child(std::move(b)));
    }
    strip->add_child(std::move(row));
    content->add_child(std::move(strip));
    auto details = kit.vbox(6);
    details->set_size_flags_vertical(SIZE_EXPAND_FILL);
    _details = content->add_child(std::move(details));
    draw_details();
}

// Going back to the first tab means a new hero starts on the information page. The id is taken as
// given, without a check against the catalogue.
void HeroSelectScreen::pick(const std::string& hero) {
    _sel = hero;
    _tab = 0;
    draw_details();
}

// Rebuilds everything under the strip for _sel. Called from _build, pick and a successful unlock.
void HeroSelectScreen::draw_details() {
    if (!_details) return;
    UIScreen::clear(*_details);
    // These point into the pane just cleared. Those that the new hero has no widget for stay null:
    // a hero unlocked by progress, for example, gets an unlock_line and no action_button.
    tab_panel = nullptr;
    spells_heading = nullptr;
    action_button = nullptr;
    unlock_line = nullptr;
    const UiKit& kit = _s.ui.kit;
    const UiMock mock(_s.ui.data, _s.ui.save, _s.ui.translations);
    auto record = _s.ui.data ? _s.ui.data->hero(_sel) : nullptr;

    auto main = kit.hbox(8);
    main->set_size_flags_vertical(SIZE_EXPAND_FILL);
    auto left = kit.vbox(3);
    left->set_custom_minimum_size({190.0, 0.0});
    if (TextureRef dirs = packaged(_s, "assets/heroes/critters/" + _sel + "_dirs.png")) {
        // The first cell of the sheet (four directions across, five rows):
        // the hero facing down, drawn square at its own whole-pixel scale.
        const Vec2 cell(std::floor(dirs->width() / 4.0), std::floor(dirs->height() / 5.0));
        // A 64 x 80 sheet gives a 16 x 16 cell, shown here at four times its size. The division is
        // floored so that a sheet of uneven size still yields whole pixels.
        auto pic = std::make_unique<RegionRect>(dirs, Rect2(Vec2(), cell), Vec2(64.0, 64.0));
        pic->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
        left->add_child(std::move(pic));
    } else {
        left->add_child(kit.swatch(mock.hero_color(_sel), {64.0, 64.0}, first_letter(mock.hero_name(_sel))));
    }
    name_label = left->add_child(kit.label(mock.hero_name(_sel), 24, UiTheme::GOLD, HAlign::LEFT, true));
    // Tag and description exist only in a catalogue record; a hero without one goes straight on to
    // the level line.
    if (record) {
        const std::string tag = text_of(record->style.get("tag_key"));
        // The key is passed as its own fallback, so an untranslated tag shows its key instead of
        // vanishing.
        if (!tag.empty()) left->add_child(kit.label(tr_or(tag, tag), 14, UiTheme::GEM));
        left->add_child(kit.wrap(tr_or(record->desc_key, NO_DESC), 12));
    }
    const int64_t level = _s.ui.meta ? _s.ui.meta->hero_level(_sel) : 1;
    left->add_child(kit.label(fill_numbers("Hero Lv %d", {level}), 14, UiTheme::GEM));
    // Without the progression the pair 0 of 1 draws an empty bar.
    const auto [into, need] = _s.ui.meta ? _s.ui.meta->hero_xp_progress(_sel) : std::pair<int64_t, int64_t>{0, 1};
    // A need of 0 would leave the bar without a range, so its maximum is at least 1.
    left->add_child(kit.bar(static_cast<double>(into), static_cast<double>(std::max<int64_t>(1, need))));
    main->add_child(std::move(left));

    auto right = kit.vbox(4);
    right->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto panel = kit.panel("InnerPanel");
    panel->set_size_flags_vertical(SIZE_EXPAND_FILL);
    auto tab_body = kit.vbox(4);
    // Borrowed before the move passes ownership to the panel; the object itself stays where it is,
    // so the pointer remains good.
    tab_panel = tab_body.get();
    panel->add_child(std::move(tab_body));
    WeakRef<HeroSelectScreen> self(this);
    // The tabs call back at once, which fills the panel: it exists by then.
    right->add_child(tabs(
        {"Info", "Skins", "Spells"},
        [self](int t) {
            if (auto* s = self.get()) s->set_tab(t);
        },
        _tab));
    // Although filled first, the panel is added after the tab row so that it lies beneath it.
    right->add_child(std::move(panel));
    main->add_child(std::move(right));
    _details->add_child(std::move(main));

    auto actions = kit.hbox(8);
    // The tree button gets a copy of the id, so it opens the tree of the hero it was drawn for.
    const std::string sel = _sel;
    actions->add_child(kit.button("Upgrade Tree",
                                  [self, sel] {
                                      if (auto* s = self.get()) s->nav("hero_tree", Var::dict({{"hero", sel}}));
                                  },
                                  "YellowButton", {0.0, 34.0}));
    actions->add_child(kit.spacer());
    // The action row has one of four endings: Play for an unlocked hero, a price button, a plain
    // note, or a progress line for unlocks that are not bought.
    if (mock.hero_unlocked(_sel)) {
        action_button = actions->add_child(kit.button("Play",
                                                      [self] {
                                                          if (auto* s = self.get()) s->play();
                                                      },
                                                      "GreenButton", {110.0, 34.0}));
        default_button = action_button;
    } else {
        const Var p = _s.ui.meta ? _s.ui.meta->hero_unlock_progress(_sel) : Var::dict({{"type", "none"}});
        const std::string type = text_of(p.get("type"));
        if (type == "gold" || type == "gems") {
            auto b = kit.button(fill_texts("Unlock %s %s", {std::to_string(p.get("cost").as_int(0)), type}),
                                [self] {
                                    if (auto* s = self.get()) s->unlock();
                                },
                                "YellowButton", {0.0, 34.0});
            // The progression's own "done" flag decides whether the price can be paid; a missing
            // flag counts as not done.
            b->set_disabled(!p.get("done").as_bool(false));
            action_button = actions->add_child(std::move(b));
        } else if (type == "none") {
            // Listed only by the fallback list: nothing in the catalogue unlocks it.
            unlock_line = actions->add_child(kit.label("Not available yet", 12, UiTheme::DIM));
        } else {
            // An unlock by progress has no button, just its state: 3 of 10 ends the line with
            // (3/10).
            unlock_line = actions->add_child(
                kit.label(fill_texts("Unlock: %s %s (%s/%s)",
                                     {type, text_of(p.get("id")), p.get("have").to_text(), p.get("need").to_text()}),
                          12, UiTheme::DIM));
        }
    }
    _details->add_child(std::move(actions));
}

// Values outside the three tabs are pulled to the nearest one: -1 becomes 0 and 5 becomes 2. The
// tab row calls this while draw_details is still running, so it relies on nothing but tab_panel.
void HeroSelectScreen::set_tab(int tab) {
    _tab = std::clamp(tab, 0, 2);
    fill_tab();
}

void HeroSelectScreen::fill_tab() {
    if (!tab_panel) return;
    UIScreen::clear(*tab_panel);
    // The heading lives inside the panel just cleared. It stays null unless the spells tab is
    // filled next.
    spells_heading = nullptr;
    if (_tab == 0) fill_info(*tab_panel);
    if (_tab == 1) fill_skins(*tab_panel);
    if (_tab == 2) fill_spells(*tab_panel);
}

// Goes from the record's tagline and class line to stats, starting weapon and skill. Without a
// record it still shows placeholder stats and a "Starter" weapon.
void HeroSelectScreen::fill_info(Control& into) {
    const UiKit& kit = _s.ui.kit;
    auto record = _s.ui.data ? _s.ui.data->hero(_sel) : nullptr;
    if (record) {
        const std::string tagline = text_of(record->style.get("tagline_key"));
        // The class line hangs on the tagline: a record without a tagline shows neither.
        if (!tagline.empty()) {
            into.add_child(kit.label(tr_or(tagline, tagline), 16, UiTheme::GOLD));
            const Var& mech = record->style.get("mech");
            const std::string n = text_of(mech.get("name_key")), d = text_of(mech.get("desc_key"));
            into.add_child(
                kit.wrap(fill_texts("%s: %s - %s", {tr_or("UI_CLASS_MECH", "Class"), tr_or(n, n), tr_or(d, d)}), 12,
                         UiTheme::TEXT));
        }
    }
    // A hero missing from the catalogue gets 100 max_hp and 80 move_speed, so the loop below has
    // something to list.
    const Var stats = record ? record->base_stats : Var::dict({{"max_hp", 100}, {"move_speed", 80}});
    for (const auto& [key, value] : stats.as_dict())
        into.add_child(kit.label(capitalized_words(key) + ": " + value.to_text(), 12, UiTheme::TEXT));
    std::string weapon = "Starter";
    if (record) {
        // No null check on the catalogue is needed here, because a record can only have come from
        // it. When the weapon or the translations are missing, the id is turned into words.
        auto w = _s.ui.data->weapon(record->start_weapon);
        weapon = w && _s.ui.translations ? UiText(*_s.ui.translations).def_name(w.get())
                                         : capitalized_words(record->start_weapon);
    }
    into.add_child(kit.label("Weapon: " + weapon, 12, UiTheme::GOLD));
    if (record && record->skill.is_dict() && !record->skill.empty()) {
        const std::string key = text_of(record->skill.get("name_key"));
        // The name falls back to the skill's id in both cases: no key at all, or a key without a
        // translation.
        const std::string name =
            key.empty() ? text_of(record->skill.get("id")) : tr_or(key, text_of(record->skill.get("id")));
        // Whole seconds are shown, rounded down: a cooldown of 7.5 reads (7s).
        const int64_t cd = static_cast<int64_t>(std::floor(record->skill.get("cooldown").as_real(0.0)));
        into.add_child(kit.label(fill_texts("Skill: %s (%ss)", {name, std::to_string(cd)}), 12, UiTheme::GEM));
    }
}

void HeroSelectScreen::fill_skins(Control& into) {
    const UiKit& kit = _s.ui.kit;
    const UiMock mock(_s.ui.data, _s.ui.save, _s.ui.translations);
    auto record = _s.ui.data ? _s.ui.data->hero(_sel) : nullptr;
    if (!record) return;
    std::string current = _s.ui.save ? _s.ui.save->get_value("equipped_skin").get(_sel).as_string() : std::string();
    // The save may hold no choice for this hero; the default skin's id is then formed as the
    // hero's id plus "_default", which the records must follow for the star to appear.
    if (current.empty()) current = _sel + "_default";
    auto grid = kit.grid(4, 6);
    WeakRef<HeroSelectScreen> self(this);
    for (size_t i = 0; i < record->skins.size(); ++i) {
        const Var& skin = record->skins.at(i);
        const std::string id = text_of(skin.get("id"));
        const Var& unlock = skin.get("unlock");
        const int64_t cost = unlock.get("cost").as_int(0);
        auto cell = kit.vbox(2);
        cell->add_child(
            kit.swatch(skin_color(mock.hero_color(_sel), id, cost > 0), {48.0, 48.0}, id == current ? "*" : ""));
        const std::string key = text_of(skin.get("name_key"));
        cell->add_child(kit.label(cut_chars(tr_or(key, id), 10), 10, UiTheme::TEXT));
        // Without the hero service nothing counts as owned, and use_skin does nothing.
        const bool owned = _s.heroes && _s.heroes->skin_owned(_sel, skin);
        const std::string word = text_of(unlock.get("type")) == "gems" ? "gems" : "gold";
        cell->add_child(kit.button(owned ? std::string("Use") : std::to_string(cost) + " " + word.substr(0, 1),
                                   [self, id] {
                                       if (auto* s = self.get()) s->use_skin(id);
                                   },
                                   owned ? "GreenButton" : "YellowButton", {0.0, 24.0}));
        grid->add_child(std::move(cell));
    }
    into.add_child(std::move(grid));
}

// One button serves both uses: it equips an owned skin, and for another it tries to buy first.
void HeroSelectScreen::use_skin(const std::string& skin_id) {
    if (!_s.heroes) return;
    auto record = _s.ui.data ? _s.ui.data->hero(_sel) : nullptr;
    const Var skin = _s.heroes->skin(_sel, skin_id);
    // The purchase is tried only when the skin is not owned yet. If it succeeds, control falls
    // through to equipping, so a single press buys and wears the skin; if it fails, what is worn
    // stays as it was.
    if (!_s.heroes->skin_owned(_sel, skin) && !_s.heroes->buy_skin(_sel, skin_id)) {
        const std::string word = text_of(skin.get("unlock").get("type")) == "gems" ? "gems" : "gold";
        toast("Not enough " + word);
        return;
    }
    _s.heroes->equip_skin(_sel, skin_id);
    // Redrawing the tab moves the star and turns a price into "Use".
    fill_tab();
}

void HeroSelectScreen::fill_spells(Control& into) {
    const UiKit& kit = _s.ui.kit;
    auto record = _s.ui.data ? _s.ui.data->hero(_sel) : nullptr;
    const Var stored = _s.ui.save ? _s.ui.save->get_value("spell_loadout").get(_sel) : Var();
    std::vector<std::string> loadout;
    for (size_t i = 0; i < stored.size(); ++i) loadout.push_back(text_of(stored.at(i)));
    // The limit is written out in this text and in the toast as well as in MAX_SPELLS, so the
    // three have to change together.
    spells_heading = into.add_child(
        kit.label(fill_numbers("Pick 3 spells (%d/3)", {static_cast<int64_t>(loadout.size())}), 14, UiTheme::GOLD));
    if (!record) return;
    const int64_t level = _s.ui.meta ? _s.ui.meta->hero_level(_sel) : 1;
    WeakRef<HeroSelectScreen> self(this);
    for (size_t i = 0; i < record->spells.size(); ++i) {
        const Var& spell = record->spells.at(i);
        const std::string id = text_of(spell.get("id"));
        // A spell without an unlock level counts as level 1, open to a new hero.
        const int64_t need = spell.get("unlock_level").as_int(1);
        const bool in = std::find(loadout.begin(), loadout.end(), id) != loadout.end();
        const std::string name = tr_or(text_of(spell.get("name_key")), id);
        const bool open = level >= need;
        // With hero level 3 and a need of 5, the button reads "Hero Lv 5", is grey and cannot be
        // pressed. An open spell shows "ON" when it is in the loadout and nothing otherwise.
        const std::string state = open ? (in ? "ON" : "") : fill_numbers("Hero Lv %d", {need});
        auto b = kit.button(name + "  " + state,
                            [self, id] {
                                if (auto* s = self.get()) s->toggle_spell(id);
                            },
                            !open ? "GreyButton" : (in ? "GreenButton" : ""), {0.0, 28.0});
        b->set_disabled(!open);
        into.add_child(std::move(b));
    }
}

// Works on a fresh copy of the saved loadout, not on what the buttons show. Erasing keeps the
// order and adding appends: taking b out of a, b, c and putting it back gives a, c, b.
void HeroSelectScreen::toggle_spell(const std::string& spell_id) {
    const Var stored = _s.ui.save ? _s.ui.save->get_value("spell_loadout").get(_sel) : Var();
    std::vector<std::string> list;
    for (size_t i = 0; i < stored.size(); ++i) list.push_back(text_of(stored.at(i)));
    auto it = std::find(list.begin(), list.end(), spell_id);
    if (it != list.end()) {
        list.erase(it);
    } else if (list.size() < MAX_SPELLS) {
        list.push_back(spell_id);
    } else {
        toast("3 spells max");
    }
    // Also runs when the list was full; it then stores the same list again.
    if (_s.heroes) _s.heroes->set_loadout(_sel, list);
    fill_tab();
}

void HeroSelectScreen::unlock() {
    if (_s.ui.meta && _s.ui.meta->try_unlock_hero(_sel)) {
        // The whole pane is rebuilt, since the price button has to give way to Play.
        draw_details();
    } else {
        toast("Not enough gold");
    }
}

void HeroSelectScreen::play() {
    // The choice is recorded before leaving; the id also travels in the arguments, so the next
    // screen gets it even without the progression.
    if (_s.ui.meta) _s.ui.meta->select_hero(_sel);
    nav("stage_select", Var::dict({{"hero", _sel}}));
}

// --- HeroTreeScreen --------------------------------------------------------------

HeroTreeScreen::HeroTreeScreen(MenuServices& services)
    : UIScreen(services.ui.events, run_screen_services(services.ui), "HeroTreeScreen"), _s(services) {}

// Each multiple of 3 starts a new chain, and the other nodes hang on the one before. Node 4, for
// example, has parent mock3, costs 250 and gives damage +10 %: STATS[4 % 3] with 0.05 * (4 / 3 +
// 1), in whole-number division.
Var HeroTreeScreen::demo_tree() {
    static const char* STATS[] = {"max_hp", "damage", "move_speed"};
    Var nodes = Var::array();
    for (int i = 0; i < 9; ++i) {
        Var n = Var::dict({{"id", "mock" + std::to_string(i)},
                           {"parent", i % 3 == 0 ? std::string() : "mock" + std::to_string(i - 1)},
                           {"cost", 50 * (i + 1)}});
        n["mods"] = Var::array({Var::dict({{"stat", STATS[i % 3]}, {"op", "pct"}, {"value", 0.05 * (i / 3 + 1)}})});
        nodes.push_back(n);
    }
    return nodes;
}

// In the demo tree mock5 has depth 2, by way of mock4 and mock3. The cap also ends a loop: two
// nodes that name each other as parent both come out at MAX_DEPTH.
int HeroTreeScreen::depth_of(const Var& nodes, size_t i) {
    // A linear search by id; the first match wins when an id occurs twice.
    auto find = [&nodes](const std::string& id) -> int {
        for (size_t k = 0; k < nodes.size(); ++k)
            if (text_of(nodes.at(k).get("id")) == id) return static_cast<int>(k);
        return -1;
    };
    int depth = 0;
    std::string parent = text_of(nodes.at(i).get("parent"));
    while (!parent.empty() && depth < MAX_DEPTH) {
        const int at = find(parent);
        if (at < 0) break;
        ++depth;
        parent = text_of(nodes.at(static_cast<size_t>(at)).get("parent"));
    }
    return depth;
}

std::string HeroTreeScreen::mods_text(const Var& mods) {
    std::string out;
    for (size_t i = 0; i < mods.size(); ++i) {
        const Var& m = mods.at(i);
        std::string stat = text_of(m.get("stat"));
        std::replace(stat.begin(), stat.end(), '_', ' ');
        const double v = m.get("value").as_real(0.0);
        // A negative number brings its own minus sign, so only the plus has to be added.
        const std::string sign = v >= 0.0 ? "+" : "";
        // Percentages are stored as fractions. Rounding matters: 0.29 * 100 is slightly below 29
        // in floating point and would be cut to 28.
        const std::string amount = text_of(m.get("op")) == "pct"
                                       ? std::to_string(static_cast<int64_t>(std::llround(v * 100.0))) + "%"
                                       : m.get("value").to_text();
        if (!out.empty()) out += ", ";
        out += stat + " " + sign + amount;
    }
    return out;
}

void HeroTreeScreen::_setup() {
    title_text = "Upgrade Tree";
    _hero = text_of(args.get("hero"));
    if (_hero.empty() && _s.ui.save) _hero = _s.ui.save->get_value("selected_hero").as_string();
    // Unlike the selection screen, the id is not checked against the catalogue: an unknown hero
    // has no record and gets the demo tree.
    if (_hero.empty()) _hero = Save::DEFAULT_HERO;
}

void HeroTreeScreen::go_back() {
    // Hands the hero back, so the selection screen opens on the one whose tree was shown.
    nav("hero_select", Var::dict({{"hero", _hero}}));
}

void HeroTreeScreen::_build() {
    const UiMock mock(_s.ui.data, _s.ui.save, _s.ui.translations);
    content->add_child(_s.ui.kit.label(mock.hero_name(_hero), 20, mock.hero_color(_hero), HAlign::LEFT, true));
    auto scroll = _s.ui.kit.scroll(true);
    auto cols = _s.ui.kit.hbox(10);
    _columns = cols.get();
    scroll->add_child(std::move(cols));
    content->add_child(std::move(scroll));
    // Listening to the event keeps the tree up to date for purchases that do not start from this
    // screen's buttons.
    _s.ui.events.tree_node_bought.connect(this, [this](const std::string&, const std::string&) { redraw(); });
    redraw();
}

void HeroTreeScreen::redraw() {
    if (!_columns) return;
    ++_redraws;
    UIScreen::clear(*_columns);
    // Both lists borrow widgets of the columns just cleared, so they are emptied before being
    // filled again.
    node_buttons.clear();
    tier_headings.clear();
    const UiKit& kit = _s.ui.kit;
    auto record = _s.ui.data ? _s.ui.data->hero(_hero) : nullptr;
    const bool demo = !record || record->tree.empty();
    const Var nodes = demo ? demo_tree() : record->tree;
    // The map is ordered by depth, which puts the tiers from left to right; within a tier the
    // nodes keep their order in the data.
    std::map<int, std::vector<size_t>> by_depth;
    for (size_t i = 0; i < nodes.size(); ++i) by_depth[depth_of(nodes, i)].push_back(i);
    WeakRef<HeroTreeScreen> self(this);
    for (const auto& [depth, list] : by_depth) {
        auto col = kit.vbox(6);
        col->set_custom_minimum_size({150.0, 0.0});
        tier_headings.push_back(col->add_child(kit.label(fill_numbers("Tier %d", {depth + 1}), 14, UiTheme::GOLD)));
        for (size_t i : list) {
            const Var& n = nodes.at(i);
            const std::string id = text_of(n.get("id"));
            const std::string key = text_of(n.get("name_key"));
            // The empty fallback tells a missing translation apart from a real one; the modifiers
            // are then spelled out instead.
            const std::string shown =
                _s.ui.translations && !key.empty() ? UiText(*_s.ui.translations).tr_or(key, "") : std::string();
            col->add_child(kit.wrap(shown.empty() ? mods_text(n.get("mods")) : shown, 12, UiTheme::TEXT));
            const bool owned = !demo && _s.ui.save && _s.ui.save->has_tree_node(_hero, id);
            const std::string parent = text_of(n.get("parent"));
            // Roots are open from the start, other nodes once the parent is owned. In the demo
            // tree no node counts as owned, so everything below its roots stays grey.
            const bool available = parent.empty() || (!demo && _s.ui.save && _s.ui.save->has_tree_node(_hero, parent));
            // A missing cost, or one that is not a number, becomes 50.
            const int64_t cost = n.get("cost").is_number() ? n.get("cost").as_int(50) : 50;
            std::unique_ptr<Button> b;
            if (owned) {
                b = kit.button("Owned", {}, "GreenButton", {0.0, 26.0});
                b->set_disabled(true);
            } else {
                b = kit.button(fill_numbers("%d gold", {cost}),
                               [self, id, cost] {
                                   if (auto* s = self.get()) s->buy(id, cost);
                               },
                               available ? "YellowButton" : "GreyButton", {0.0, 26.0});
                b->set_disabled(!available);
            }
            node_buttons.emplace_back(id, col->add_child(std::move(b)));
        }
        _columns->add_child(std::move(col));
    }
}

// The progression decides on the purchase and its price. The cost passed here just picks the
// message after a refusal: with 80 gold a node of 100 says "Not enough gold", with 120 it says
// "Locked".
void HeroTreeScreen::buy(const std::string& node_id, int64_t cost) {
    if (_s.ui.meta && _s.ui.meta->buy_tree_node(_hero, node_id)) {
        redraw();
        return;
    }
    const int64_t gold = _s.ui.save ? _s.ui.save->get_currency("gold") : 0;
    toast(gold < cost ? "Not enough gold" : "Locked");
}

// The factories keep a reference to the services, which must therefore outlive any use of these
// scenes.
void register_hero_scenes(ResourceLoader& scenes, MenuServices& services) {
    scenes.register_scene(HeroSelectScreen::PATH, [&services]() -> std::unique_ptr<Node> {
        return std::make_unique<HeroSelectScreen>(services);
    });
    scenes.register_scene(HeroTreeScreen::PATH, [&services]() -> std::unique_ptr<Node> {
        return std::make_unique<HeroTreeScreen>(services);
    });
}

}  // namespace fw
