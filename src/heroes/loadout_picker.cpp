/*
 * Builds the hero preparation screen from the catalogue, the save and the hero service, and turns
 * presses into calls on that service. Setup settles which hero is shown and loads its spell choice
 * into the sel list; the build step and each later change then run one fill routine that creates
 * the whole content anew. Button handlers change the service first and rebuild afterwards, so what
 * is drawn is read back from the service instead of being patched in place. The public widget
 * pointers are borrowed from the current content and are replaced at each fill. Start stores the
 * choice and passes the screen's arguments on to the next screen.
 */
#include "heroes/loadout_picker.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "engine/ui/widgets.hpp"
#include "heroes/heroes.hpp"
#include "meta/meta.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

namespace {

const Color BACKGROUND{0.09, 0.07, 0.16};
const Color HEAD{1.0, 0.9, 0.6};
const Color PASSIVE{0.6, 1.0, 0.7};
const Color ULT{1.0, 0.8, 0.4};
const Color INFO{0.85, 0.85, 1.0};
const Vec2 SPELL_CELL{124.0, 46.0};
const Vec2 SWATCH{44.0, 28.0};
const Vec2 SKIN_BUTTON{44.0, 24.0};
constexpr double LEFT_MIN_W = 220.0;
constexpr double PORTRAIT = 96.0;
// Reserved even while the info line is empty, so the skins below it do not jump when a description
// appears.
constexpr double INFO_MIN_H = 34.0;
constexpr double MARGIN = 10.0;
constexpr double SPELL_CELL_MIN_W = 60.0;
constexpr int SPELL_NAME_SIZE = 12;
constexpr int SPELL_NOTE_SIZE = 10;

}  // namespace

LoadoutPicker::LoadoutPicker(RunUiServices& services, Heroes& heroes)
    : UIScreen(services.events, run_screen_services(services), "LoadoutPicker"), _s(services), _heroes(heroes) {}

// Without a translation table the key itself is shown, so the screen still works.
std::string LoadoutPicker::_tr(const std::string& key) const {
    return _s.translations ? _s.translations->tr(key) : key;
}

std::string LoadoutPicker::_tr_num(const std::string& key, int64_t n) const {
    return fill_numbers(_tr(key), {n});
}

// Runs before _build, which needs hero_id and sel. The hero falls back step by step: the argument,
// the selected hero, DEFAULT_HERO, then the first catalogue id if the catalogue does not know the
// result. With no data or an empty catalogue hero_id ends up empty, and _fill then leaves the
// content blank.
void LoadoutPicker::_setup() {
    title_text.clear();
    // The top row carries its own back button; the frame's header stays out.
    show_back = false;
    show_currency = false;
    std::string hero = args.get("hero").as_string();
    if (hero.empty() && _s.meta) hero = _s.meta->selected_hero();
    if (hero.empty()) hero = DEFAULT_HERO;
    if (!_s.data || !_s.data->hero(hero)) {
        const std::vector<std::string> ids = _s.data ? _s.data->ids("heroes") : std::vector<std::string>{};
        hero = ids.empty() ? std::string() : ids.front();
    }
    hero_id = hero;
    back_screen = args.get("back").as_string("hero_select");
    next_screen = args.get("next").as_string("stage_select");
    // The service answers with its filtered and filled-up list, so a hero without a saved choice
    // opens with its first unlocked spells already marked.
    if (!hero_id.empty()) sel = _heroes.loadout(hero_id);
}

void LoadoutPicker::_build() {
    auto bg = std::make_unique<ColorRect>(BACKGROUND, "Background");
    bg->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    bg->set_mouse_filter(MouseFilter::IGNORE);
    Node* under = add_child(std::move(bg));
    // Over the frame's gradient, under the body.
    move_child(under, 1);
    // The system back request and Escape lead back, as the top row's button does.
    show_back = true;
    _fill();
}

// Without a save no hero counts as unlocked, so Start stays disabled.
bool LoadoutPicker::hero_unlocked() const {
    return !hero_id.empty() && _s.save && _s.save->is_hero_unlocked(hero_id);
}

// A gold cost of 500 gives "500g" and a gem cost of 30 gives "30gem"; a level unlock fills its
// level, or 1 if missing, into a translated text. Other types, including a record without one,
// give "?". The casts match the %lld format whatever type int64_t is on the platform.
std::string LoadoutPicker::price_text(const Var& unlock) const {
    const std::string type = unlock.get("type").as_string("default");
    const int64_t cost = unlock.get("cost").as_int(0);
    if (type == "gold") return format("%lldg", static_cast<long long>(cost));
    if (type == "gems") return format("%lldgem", static_cast<long long>(cost));
    if (type == "level") return _tr_num("HEROES_LOCKED_LV", unlock.get("level").as_int(1));
    return "?";
}

// Clearing and filling belong together: the borrowed pointers refer to the old widgets until _fill
// resets them. It does nothing before the frame has made its content.
void LoadoutPicker::_rebuild() {
    if (!content) return;
    clear(*content);
    _fill();
}

// Resets the borrowed pointers before anything can return early, so a missing hero record leaves
// null pointers and empty lists, not leftovers from an earlier fill. Each widget is configured
// while this function still owns it, then moved into its parent; add_child hands back the pointer
// that is kept.
void LoadoutPicker::_fill() {
    start_button = nullptr;
    header_label = pick_label = info_label = nullptr;
    spell_buttons.clear();
    skin_buttons.clear();
    const auto def = _s.data && !hero_id.empty() ? _s.data->hero(hero_id) : nullptr;
    if (!def) return;
    const UiKit& kit = _s.kit;
    WeakRef<LoadoutPicker> self(this);
    // Wraps an action so that it holds only a weak reference to the screen: a press that arrives
    // after the screen is gone does nothing.
    auto on = [self](auto fn) {
        return [self, fn] {
            if (LoadoutPicker* s = self.get()) fn(*s);
        };
    };

    // Top row: back, name and level, experience, start.
    auto top = kit.hbox(6);
    Button* back =
        top->add_child(kit.button("HEROES_BACK", on([](LoadoutPicker& s) { s.go_back(); }), {}, {80.0, 32.0}));
    const int64_t level = _heroes.level(hero_id);
    auto name =
        kit.label(format("%s  -  %s", hero_display_name(_s, hero_id).c_str(), _tr_num("HEROES_LEVEL", level).c_str()),
                  20, HEAD, HAlign::CENTER);
    // The text is already translated and put together, so it must not be looked up again as a key.
    // The same holds for the other composed labels below.
    name->set_auto_translate(false);
    name->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    header_label = top->add_child(std::move(name));
    // Without the meta service the bar stands at 0 of 1. The lower limit of 1 on the next line
    // also keeps the bar's maximum above zero when no more experience is needed.
    const auto [gained, needed] = _s.meta ? _s.meta->hero_xp_progress(hero_id) : std::pair<int64_t, int64_t>{0, 1};
    auto xp = kit.bar(static_cast<double>(gained), static_cast<double>(std::max<int64_t>(needed, 1)));
    xp->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    top->add_child(std::move(xp));
    const bool unlocked = hero_unlocked();
    // A locked hero shows what unlocks it where Start would be.
    auto start_btn = kit.button(unlocked ? "HEROES_START" : price_text(def->unlock),
                                on([](LoadoutPicker& s) { s.start(); }), "GreenButton", {100.0, 32.0});
    start_btn->set_disabled(!unlocked);
    start_button = top->add_child(std::move(start_btn));
    // The focus starts where a press does something.
    default_button = unlocked ? start_button : back;
    content->add_child(std::move(top));

    auto middle = kit.hbox(10);
    middle->set_size_flags_vertical(SIZE_EXPAND_FILL);

    // Left column: portrait, passive, ultimate.
    auto left = kit.vbox(6);
    left->set_custom_minimum_size({LEFT_MIN_W, 0.0});
    const std::string equipped = _heroes.equipped_skin(hero_id);
    // A skin without a texture of its own falls back to the hero's portrait; the skin's material
    // is set below in both cases, so a palette still shows.
    TextureRef face = _heroes.skin_texture(hero_id, equipped);
    if (!face) face = _heroes.portrait(def.get());
    auto portrait = std::make_unique<TextureRect>(face, "Portrait");
    portrait->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
    portrait->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
    portrait->set_filter(TextureRect::Filter::NEAREST);
    portrait->set_custom_minimum_size({PORTRAIT, PORTRAIT});
    portrait->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
    portrait->set_material(_heroes.skin_material(hero_id, equipped));
    left->add_child(std::move(portrait));
    const Var pas = _heroes.passive(hero_id);
    auto pas_label = kit.label(
        format("%s: %s", _tr("HEROES_PASSIVE").c_str(), _tr(pas.get("name_key").as_string()).c_str()), 14, PASSIVE);
    pas_label->set_auto_translate(false);
    left->add_child(std::move(pas_label));
    left->add_child(kit.wrap(_tr(pas.get("desc_key").as_string()), 12));
    const Var ult = def->ultimate;
    auto ult_label =
        kit.label(format("%s: %s (%lld kills)", _tr("HEROES_ULT").c_str(), _tr(ult.get("name_key").as_string()).c_str(),
                         static_cast<long long>(ult.get("charge_kills").as_int(100))),
                  14, ULT);
    ult_label->set_auto_translate(false);
    left->add_child(std::move(ult_label));
    left->add_child(kit.wrap(_tr(ult.get("desc_key").as_string()), 12));
    middle->add_child(std::move(left));

    // Right column: the spell grid, the info line, the skins.
    auto right = kit.vbox(6);
    right->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto pick = kit.label(format("%s (%d/3)", _tr("HEROES_PICK3").c_str(), static_cast<int>(sel.size())), 14, HEAD);
    pick->set_auto_translate(false);
    pick_label = right->add_child(std::move(pick));
    auto grid = kit.grid(COLUMNS, 6);
    // The cells are 124 wide where the window has room for four of them
    // beside the left column; on a narrower window they share what is left.
    const UiContext* ctx = context();
    const double view_w = ctx ? ctx->viewport_size().x : 640.0;
    // What remains for the cells after both margins, the left column, the gap between the columns
    // and the three gaps in the grid. A 640 wide view leaves 640 - 20 - 220 - 10 - 18 = 372, so 93
    // per cell. The full 124 is reached from a width of 764, and below 508 the cells stop
    // shrinking at 60. The 10 and the 6 repeat the spacing given to the middle row and the grid,
    // so they must change together.
    const double room = view_w - 2.0 * MARGIN - LEFT_MIN_W - 10.0 - 6.0 * (COLUMNS - 1);
    const double cell_w = std::clamp(room / COLUMNS, SPELL_CELL_MIN_W, SPELL_CELL.x);
    // Created before the spell cells because their hover handlers need it, but added after the
    // grid so that it sits below. Moving the owning pointer into the parent does not move the
    // label, so info_ptr stays valid.
    auto info = kit.label("", 12, INFO);
    info->set_auto_translate(false);
    info->set_custom_minimum_size({0.0, INFO_MIN_H});
    Label* info_ptr = info.get();
    const Var spells = _heroes.spells(hero_id);
    for (const Var& sp : spells.as_array()) {
        const std::string id = sp.get("id").as_string();
        const bool open = _heroes.is_spell_unlocked(hero_id, sp);
        // An open spell with a cooldown of 8 reads "8s", and one without a cooldown entry "10s"; a
        // locked one shows its unlock level instead.
        const std::string second = open ? format("%llds", static_cast<long long>(sp.get("cooldown").as_int(10)))
                                        : _tr_num("HEROES_LOCKED_LV", sp.get("unlock_level").as_int(1));
        // Two lines (the name, then the cooldown or the level it opens at),
        // as labels over a button without text of its own.
        auto b = kit.button("", on([id](LoadoutPicker& s) { s.toggle_spell(id); }), {}, {cell_w, SPELL_CELL.y});
        b->set_auto_translate(false);
        auto lines = kit.vbox(0);
        lines->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        lines->set_alignment(BoxAlignment::CENTER);
        // The column and its labels cover the whole button, so they must let the mouse through or
        // the button would never see the press.
        lines->set_mouse_filter(MouseFilter::IGNORE);
        for (const auto& [text, size] :
             {std::pair{_tr(sp.get("name_key").as_string()), SPELL_NAME_SIZE}, std::pair{second, SPELL_NOTE_SIZE}}) {
            auto l = kit.label(text, size, open ? UiTheme::TEXT : UiTheme::DIM, HAlign::CENTER);
            l->set_auto_translate(false);
            l->set_mouse_filter(MouseFilter::IGNORE);
            l->set_clip_text(true);
            lines->add_child(std::move(l));
        }
        b->add_child(std::move(lines));
        b->set_toggle_mode(true);
        // Restores the mark from sel without sending a toggle signal, since building the content
        // is not a choice by the player.
        b->set_pressed_no_signal(std::find(sel.begin(), sel.end(), id) != sel.end());
        b->set_disabled(!open);
        const std::string desc = _tr(sp.get("desc_key").as_string());
        // The handler refers to the label weakly because a rebuild replaces it, and carries its
        // own copy of the description. It is connected to focus as well as hover, so keyboard
        // navigation shows the text too.
        WeakRef<Label> info_ref(info_ptr);
        auto show = [info_ref, desc] {
            if (Label* l = info_ref.get()) l->set_text(desc);
        };
        b->mouse_entered.connect(b.get(), show);
        b->focus_entered.connect(b.get(), show);
        spell_buttons.push_back(grid->add_child(std::move(b)));
    }
    right->add_child(std::move(grid));
    info_label = right->add_child(std::move(info));
    right->add_child(kit.label("HEROES_SKINS", 14, HEAD));
    auto row = kit.hbox(6);
    const Var skins = _heroes.skins(hero_id);
    for (const Var& sk : skins.as_array()) {
        const std::string id = sk.get("id").as_string();
        const bool is_on = id == equipped;
        const bool owned = _heroes.skin_owned(hero_id, sk);
        const std::vector<Color> pal = Heroes::palette_colors(sk.get("palette").as_string());
        // The swatch takes the palette's third colour. A palette with fewer than three colours
        // falls back to the hero's own colour, and to white if that cannot be read.
        Color swatch = pal.size() > 2 ? pal[2] : Color::from_hex(def->color, Color::WHITE);
        if (is_on) swatch = swatch.lightened(0.3);
        auto cell = kit.vbox(2);
        cell->add_child(kit.swatch(swatch, SWATCH));
        const Var& unlock = sk.get("unlock");
        const std::string text = is_on ? "HEROES_EQUIPPED" : owned ? "HEROES_EQUIP" : price_text(unlock);
        auto b = kit.button(text, on([id](LoadoutPicker& s) { s.choose_skin(id); }), {}, SKIN_BUTTON);
        b->add_theme_font_size_override("font_size", 10);
        // The equipped skin has nothing to do, and an unowned level skin is not for sale. Other
        // unowned skins stay enabled even when the player cannot pay; choose_skin then answers
        // with the error sound.
        b->set_disabled(is_on || (!owned && unlock.get("type").as_string("default") == "level"));
        skin_buttons.push_back(cell->add_child(std::move(b)));
        row->add_child(std::move(cell));
    }
    right->add_child(std::move(row));
    middle->add_child(std::move(right));
    content->add_child(std::move(middle));
}

// Removes a chosen spell or appends a new one while there is room. With a, b, c chosen, pressing d
// changes nothing; pressing b leaves a, c, and pressing d then gives a, c, d. The rebuild runs
// even when nothing changed, because the toggle button has already flipped itself and must be set
// back to match sel.
void LoadoutPicker::toggle_spell(const std::string& spell_id) {
    auto it = std::find(sel.begin(), sel.end(), spell_id);
    if (it != sel.end()) {
        sel.erase(it);
    } else if (static_cast<int>(sel.size()) < Heroes::LOADOUT_SIZE) {
        sel.push_back(spell_id);
    }
    _heroes.set_loadout(hero_id, sel);
    _rebuild();
}

// One press both buys and equips. The purchase is tried only for a skin not yet owned; if it
// fails, nothing is equipped and the content stays as it was.
void LoadoutPicker::choose_skin(const std::string& skin_id) {
    const Var sk = _heroes.skin(hero_id, skin_id);
    if (!_heroes.skin_owned(hero_id, sk) && !_heroes.buy_skin(hero_id, skin_id)) {
        _events.sfx_request.emit("error", Vec2{});
        return;
    }
    _heroes.equip_skin(hero_id, skin_id);
    _rebuild();
}

// Checks the unlock itself, as it is public and can be called without the disabled button. An
// empty choice is replaced by the service's default loadout before saving. The loadout and the
// selected hero are stored before navigating, so the next screen finds both in place.
void LoadoutPicker::start() {
    if (!hero_unlocked()) return;
    if (sel.empty()) sel = _heroes.loadout(hero_id);
    _heroes.set_loadout(hero_id, sel);
    if (_s.meta) _s.meta->select_hero(hero_id);
    // A deep copy, so that the edits below leave this screen's own arguments alone.
    Var next = args.is_dict() ? args.deep_copy() : Var::dict();
    // "scene" named this screen's own layout (the home screen opens it so);
    // passed on, the router would open the loadout again instead of the next
    // screen.
    next.as_dict().erase("scene");
    // Overwrites the argument because setup may have replaced the requested hero by a fallback.
    next["hero"] = hero_id;
    nav(next_screen, next);
}

void LoadoutPicker::go_back() {
    nav(back_screen, Var::dict({{"hero", hero_id}}));
}

// The factory keeps references and makes a new screen for each load, so both services must live as
// long as the scene stays registered.
void register_loadout_picker(ResourceLoader& scenes, RunUiServices& services, Heroes& heroes) {
    scenes.register_scene(LoadoutPicker::SCENE, [&services, &heroes]() -> std::unique_ptr<Node> {
        return std::make_unique<LoadoutPicker>(services, heroes);
    });
}

}  // namespace fw
