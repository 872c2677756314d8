/*
 * Builds and runs the world map screen: islands to pick a map, a column of special modes, and a
 * bottom bar with the heat stepper and play button. _ready creates the controls once, relayout
 * positions them for the window, and refresh rewrites their text and state from Modes. Clicks
 * change the selection in Modes, and the mode_selected event then leads back to refresh, so the
 * screen keeps no choice of its own. The map itself is painted under the controls in the same base
 * units, from the centres and outlines that _ready prepared.
 */
#include "menus/world_map.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "art/art_lib.hpp"
#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "menus/menu_keys.hpp"
#include "meta/meta.hpp"
#include "modes/modes.hpp"
#include "monetize/ads.hpp"
#include "ui/router.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

// A mode button's two lines (name, then state), as labels inside it: a
// button draws one line of text only.
void set_two_lines(Button& b, const UiKit& kit, const std::string& first, const std::string& second) {
    // Looks the labels up by name so that repeated calls from refresh reuse the first pair instead
    // of stacking new columns in the button.
    auto* top = dynamic_cast<Label*>(b.find_child("Line1", true));
    auto* bottom = dynamic_cast<Label*>(b.find_child("Line2", true));
    if (!top || !bottom) {
        auto column = kit.vbox(0);
        // The column and its labels ignore the mouse so that clicks on the text still reach the
        // button beneath.
        column->set_mouse_filter(MouseFilter::IGNORE);
        column->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT, PresetResize::MINSIZE, 4.0);
        auto l1 = kit.label("", 14, UiTheme::TEXT, HAlign::CENTER);
        auto l2 = kit.label("", 10, UiTheme::DIM, HAlign::CENTER);
        for (Label* l : {l1.get(), l2.get()}) {
            l->set_mouse_filter(MouseFilter::IGNORE);
            l->set_text_overrun_behavior(OverrunBehavior::TRIM_ELLIPSIS);
        }
        l1->set_name("Line1");
        l2->set_name("Line2");
        top = column->add_child(std::move(l1));
        bottom = column->add_child(std::move(l2));
        b.add_child(std::move(column));
    }
    // The button's own text is cleared, or it would be drawn in the same place as the two labels.
    b.set_text("");
    top->set_text(first);
    bottom->set_text(second);
}

// The column ends at 620 + 172 = 792, which leaves 8 units to the right edge of the base layout;
// the play button ends at the same x.
constexpr double RIGHT_X = 620.0;
constexpr double RIGHT_W = 172.0;
// Equal to the y from which shifted moves things down, so the bar and the controls on it keep
// together in a tall window.
constexpr double BAR_Y = 390.0;
const Color GOLD_TINT{1.0, 0.9, 0.55};
const Color CREAM = Color::from_hex("f6e6b4");
const Color RING = Color::from_hex("fff3c7");

// The map view: the base layout at its scale, drawing the map under the controls.
class MapView : public Control {
public:
    explicit MapView(const ModesWorldMap& owner) : Control("MapView"), _owner(owner) {
        set_mouse_filter(MouseFilter::IGNORE);
    }

protected:
    // The owner is this view's parent, so the reference holds for as long as the view is drawn.
    // Painting here rather than in the owner puts the map under the view's scale.
    void _draw(DrawList& list) override { _owner.paint(list); }

private:
    const ModesWorldMap& _owner;
};

// Turns a colour into a darker grey for locked islands: three quarters of its luminance, with blue
// raised by 8 percent and capped at 1. A luminance of 0.4 gives 0.3, 0.3, 0.324, and alpha is
// kept.
Color grey_of(const Color& c) {
    const double l = 0.75 * c.luminance();
    return Color(l, l, std::min(1.0, l * 1.08), c.a);
}

// Reads a field that may be absent or of another type; what is not a string counts as empty text.
std::string text_of(const Var& v) {
    return v.is_string() ? v.as_string() : std::string();
}

// A packaged relative path for the map's art, never an absolute, parent or
// scheme path; empty when it is none.
std::string safe_art_path(const Var& v) {
    const std::string p = text_of(v);
    return Main::is_safe_scene_path(p) ? p : std::string();
}

}  // namespace

const std::vector<Vec2>& ModesWorldMap::CENTRES() {
    // Left of the mode buttons (x 620 on), clear of the title and above the
    // bar, each label below its island clear of the next one, in the 800 x 450
    // layout that 640 x 360 draws at 0.8.
    static const std::vector<Vec2> c = {{105, 320}, {255, 196}, {400, 322}, {520, 192}, {410, 66}};
    return c;
}

ModesWorldMap::ModesWorldMap(MenuServices& services)
    : Control("ModesWorldMap"), _s(services), _modes(services.ui.modes) {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    add_to_group(Modes::WORLD_MAP_GROUP);
}

// Shrinks but does not enlarge: 640 x 360 gives 0.8, while 1600 x 900 gives 1 and more room
// instead. The smaller ratio wins, so the whole base layout fits in both directions.
double ModesWorldMap::scale_for(Vec2 window) {
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes;
    // the scale must not become 0, because relayout divides by it.
    if (!(window.x > 0.0) || !(window.y > 0.0)) return 1.0;
    return std::min({1.0, window.x / BASE_W, window.y / BASE_H});
}

// The axes are tested separately. For a base of 1000 x 500 the play button at (640, 398) goes to
// (840, 448), the daily button at (620, 80) goes to (820, 80), and the info line at (12, 396) only
// moves down to y 446. The max keeps a small base from pulling anything inwards.
Vec2 ModesWorldMap::shifted(Vec2 p, Vec2 base) {
    Vec2 out = p;
    if (p.x >= 470.0) out.x += std::max(0.0, base.x - BASE_W);
    if (p.y >= 390.0) out.y += std::max(0.0, base.y - BASE_H);
    return out;
}

// Without translations the key itself is shown, and it is also the fallback handed to tr_or for a
// key that has no text.
std::string ModesWorldMap::tr(std::string_view key) const {
    if (!_s.ui.translations) return std::string(key);
    return UiText(*_s.ui.translations).tr_or(key, key);
}

// An index past the end, or a call before _ready has filled the centres, gives the zero vector.
Vec2 ModesWorldMap::island_centre(size_t i) const {
    return i < _centres.size() ? _centres[i] : Vec2();
}

// Hands the control to the view and remembers its base rectangle, which relayout applies again on
// each resize. Needs _view to exist. Pass shifts as false for whatever belongs to the painted map:
// the island at (520, 192) lies beyond x 470 and its button would otherwise slide away from its
// drawing in a wide window.
Control* ModesWorldMap::place(std::unique_ptr<Control> c, Vec2 base_pos, Vec2 size, bool shifts) {
    Control* raw = _view->add_child(std::move(c));
    raw->set_rect(Rect2(base_pos, size));
    (shifts ? _placed : _fixed).push_back({raw, base_pos, size});
    return raw;
}

// Tries to replace the night map with a painted one. Each early return before _art is set leaves
// the night map in place, with the default centres. It must run before the islands and labels are
// placed, because it can move the centres.
void ModesWorldMap::load_art() {
    const Files* files = _s.ui.art_lib ? &_s.ui.art_lib->files() : nullptr;
    if (!files || !_s.textures) return;
    const std::optional<std::string> text = files->read(ART_FILE);
    if (!text) return;
    std::optional<Var> parsed = Var::parse(*text);
    if (!parsed || !parsed->is_dict()) {
        log_warning(format("World map: %s is not a JSON object; drawing the night map", ART_FILE));
        return;
    }
    const std::string tex = safe_art_path(parsed->get("texture"));
    if (tex.empty()) {
        // A missing or empty texture entry is passed over in silence; only a path that was given
        // and then rejected is logged.
        if (!text_of(parsed->get("texture")).empty())
            log_warning(format("World map: texture in %s is not a packaged path; drawing the night map", ART_FILE));
        return;
    }
    TextureRef art = _s.textures->get(tex);
    if (!art) return;
    // From here on paint uses the picture, even if the regions below are missing or incomplete.
    _art = std::move(art);
    const Var& regions = parsed->get("regions");
    if (!_modes) return;
    const Var maps = _modes->map_list();
    // One slot per centre, in map_list order; a null slot means that the map has no grey overlay.
    _grey.assign(_centres.size(), nullptr);
    for (size_t i = 0; i < _centres.size() && i < maps.size(); ++i) {
        const Var& r = regions.get(text_of(maps.at(i).get("id")));
        const Var& pos = r.get("pos");
        // A position counts only as two finite numbers; otherwise the island keeps its default
        // centre. The values are base units, the same as in CENTRES.
        if (pos.is_array() && pos.size() >= 2 && pos.at(0).is_number() && pos.at(1).is_number()) {
            const double x = pos.at(0).as_real(), y = pos.at(1).as_real();
            if (std::isfinite(x) && std::isfinite(y)) _centres[i] = Vec2(x, y);
        }
        const std::string grey = safe_art_path(r.get("grey"));
        if (!grey.empty()) _grey[i] = _s.textures->get(grey);
    }
}

// The order matters: the view must exist before place is used, the centres must be final before
// the buttons and labels are positioned, and every control that refresh writes to must exist
// before refresh is called.
void ModesWorldMap::_ready() {
    // A second call would add all the controls and connections again.
    if (_built) return;
    _built = true;
    set_theme(_s.ui.kit.theme());
    _view = add_child(std::make_unique<MapView>(*this));
    _centres = CENTRES();
    // Arguments from the caller are applied before the first refresh, so the screen comes up
    // showing the requested choice. A heat that is not a number is passed as -1; without a mode
    // argument the selection in Modes stays as it was.
    if (_modes && !args.get("mode").is_null()) {
        const Var& heat = args.get("heat");
        _modes->select(text_of(args.get("mode")), text_of(args.get("map")), heat.is_number() ? heat.as_int(-1) : -1);
    }
    load_art();
    // Limited by both the centres and the map list, so each index below is valid in the two of
    // them. With five centres and three maps, three islands are built; without Modes there are
    // none.
    const size_t shown = _modes ? std::min(_centres.size(), _modes->map_list().size()) : 0;
    for (size_t i = 0; i < shown; ++i) _outlines.push_back(outline(i));
    // Star speeds are drawn once, so the twinkle is steady from frame to frame.
    Rng stars(42);
    for (int s = 0; s < 70; ++s) {
        _stars.emplace_back(stars.randf() * BASE_W, stars.randf() * BASE_H);
        _star_speed.push_back(1.0 + 2.0 * stars.randf());
    }

    const UiKit& kit = _s.ui.kit;
    // The callbacks hold a weak reference and test it on each call, so one that fires after the
    // screen is gone does nothing.
    WeakRef<ModesWorldMap> self(this);
    title = static_cast<Label*>(
        place(kit.label(tr("WM_TITLE"), 22, UiTheme::GOLD, HAlign::LEFT, true), {16, 10}, {300, 28}, false));
    back_button = static_cast<Button*>(place(kit.button(tr("MODE_BACK"),
                                                        [self] {
                                                            if (auto* m = self.get())
                                                                m->_s.ui.events.navigate.emit("title", Var::dict());
                                                        }),
                                             {16, 44}, {96, 30}, false));
    for (size_t i = 0; i < shown; ++i) {
        auto b = kit.button("", [self, i] {
            if (auto* m = self.get()) m->pick_map(i);
        });
        // Flat and without a caption, the button serves as a click area over the painted island,
        // 136.4 x 93 units around its centre.
        b->set_flat(true);
        b->set_focus_mode(FocusMode::NONE);
        const Vec2 sz(2.2 * R, 1.5 * R);
        islands.push_back(static_cast<Button*>(place(std::move(b), _centres[i] - sz * 0.5, sz, false)));
    }
    for (size_t i = 0; i < shown; ++i) {
        auto l = kit.label("", 12, UiTheme::TEXT, HAlign::CENTER);
        l->set_mouse_filter(MouseFilter::IGNORE);
        // Half of the width of 180 to the left centres the label, and R * 0.55 puts it 34.1 below
        // the island's centre. For the first default island at (105, 320) it spans y 354.1 to
        // 384.1, just above the bar at 390.
        map_labels.push_back(
            static_cast<Label*>(place(std::move(l), _centres[i] + Vec2(-90.0, R * 0.55), {180, 30}, false)));
    }
    // Everything from here on follows the window's right and bottom edges.
    daily_button = static_cast<Button*>(place(kit.button("",
                                                         [self] {
                                                             if (auto* m = self.get(); m && m->_modes)
                                                                 m->_modes->select("daily");
                                                         }),
                                              {RIGHT_X, 80}, {RIGHT_W, 46}, true));
    ad_button = static_cast<Button*>(place(kit.button(
                                               tr("MODE_DAILY_AD"),
                                               [self] {
                                                   auto* m = self.get();
                                                   if (!m || !m->_modes) return;
                                                   // Disabled before the task starts so that a second
                                                   // click cannot ask for another ad while one is
                                                   // pending; watch_ad enables it again.
                                                   m->ad_button->set_disabled(true);
                                                   watch_ad(self, *m->_modes).detach();
                                               },
                                               "YellowButton"),
                                           {RIGHT_X, 130}, {RIGHT_W, 30}, true));
    weekly_button = static_cast<Button*>(place(kit.button("",
                                                          [self] {
                                                              if (auto* m = self.get(); m && m->_modes)
                                                                  m->_modes->select("weekly");
                                                          }),
                                               {RIGHT_X, 166}, {RIGHT_W, 46}, true));
    rush_button = static_cast<Button*>(place(kit.button("",
                                                        [self] {
                                                            if (auto* m = self.get(); m && m->_modes)
                                                                m->_modes->select("rush");
                                                        }),
                                             {RIGHT_X, 218}, {RIGHT_W, 46}, true));
    for (Button* b : {daily_button, weekly_button, rush_button})
        b->set_text_overrun_behavior(OverrunBehavior::TRIM_ELLIPSIS);
    // Added before the info line and the bottom buttons so that it is drawn behind them. It does
    // not go through place because its size, not only its position, depends on the window;
    // relayout sets both.
    auto bar = std::make_unique<ColorRect>();
    bar->set_color(Color(0.0, 0.0, 0.0, 0.45));
    bar->set_mouse_filter(MouseFilter::IGNORE);
    _bar = _view->add_child(std::move(bar));
    auto info_l = kit.label("", INFO_FONT, UiTheme::TEXT);
    info_l->set_autowrap_mode(AutowrapMode::WORD_SMART);
    info = static_cast<Label*>(place(std::move(info_l), {12, 396}, {440, 48}, true));
    minus_button = static_cast<Button*>(place(kit.button("-",
                                                         [self] {
                                                             if (auto* m = self.get()) m->step_heat(-1);
                                                         }),
                                              {470, 404}, {32, 32}, true));
    heat_label =
        static_cast<Label*>(place(kit.label("", 14, UiTheme::TEXT, HAlign::CENTER), {504, 410}, {80, 20}, true));
    plus_button = static_cast<Button*>(place(kit.button("+",
                                                        [self] {
                                                            if (auto* m = self.get()) m->step_heat(1);
                                                        }),
                                             {586, 404}, {32, 32}, true));
    play_button = static_cast<Button*>(place(kit.button(
                                                 tr("MODE_PLAY"),
                                                 [self] {
                                                     if (auto* m = self.get()) m->start();
                                                 },
                                                 "GreenButton"),
                                             {640, 398}, {152, 44}, true));

    if (_modes) {
        // The daily state can change without a click on this screen, for example while it is open,
        // so it has its own route to refresh.
        _modes->daily_changed.connect(this, [self](const Var&) {
            if (auto* m = self.get()) m->refresh();
        });
    }
    _s.ui.events.mode_selected.connect(this, [self](const Var&) {
        if (auto* m = self.get()) m->refresh();
    });
    bind_main_button(*this, *play_button, _s.ui);
    set_process(true);
    // Safe to call ahead of relayout as far as fit_info is concerned: place has already given the
    // info label its 440 x 48 box, and relayout keeps that size.
    refresh();
    relayout();
}

// Static and given a weak reference, because the screen may be freed while the ad is running. The
// reference is resolved only after the wait, and a screen that is gone is left alone. Modes is
// passed by reference and must outlast the call it is used for.
Task<void> ModesWorldMap::watch_ad(WeakRef<ModesWorldMap> self, Modes& modes) {
    co_await modes.watch_ad_for_daily();
    if (ModesWorldMap* m = self.get()) {
        if (m->ad_button) m->ad_button->set_disabled(false);
        m->refresh();
    }
}

void ModesWorldMap::_resized() {
    // A resize can arrive before _ready has built the view; the relayout at the end of _ready then
    // covers it.
    if (_built) relayout();
}

void ModesWorldMap::relayout() {
    if (!_view) return;
    const Vec2 window = size();
    _scale = scale_for(window);
    // The window measured in base units. A window of 640 x 450 has scale 0.8 and a base of 800 x
    // 562.5, so the bar moves down by 112.5 while the right column stays where it is.
    _base = window.x > 0.0 && window.y > 0.0 ? window / _scale : Vec2(BASE_W, BASE_H);
    _view->set_scale({_scale, _scale});
    _view->set_rect(Rect2(Vec2(), _base));
    for (const Placed& p : _placed) p.control->set_rect(Rect2(shifted(p.base_pos, _base), p.size));
    for (const Placed& p : _fixed) p.control->set_rect(Rect2(p.base_pos, p.size));
    if (_bar) _bar->set_rect(Rect2(Vec2(0.0, shifted({0.0, BAR_Y}, _base).y), Vec2(_base.x, _base.y - BAR_Y)));
}

// Reads everything afresh from Modes and may be called as often as needed. Without Modes it leaves
// the controls as they are, so the pointers used below are only needed once _ready has run.
void ModesWorldMap::refresh() {
    if (!_modes) return;
    Modes& m = *_modes;
    const Var maps = m.map_list();
    for (size_t i = 0; i < map_labels.size() && i < maps.size(); ++i) {
        const Var& e = maps.at(i);
        std::string line = tr(text_of(e.get("name_key")));
        const bool unlocked = e.get("unlocked").as_bool(false);
        if (!unlocked) {
            line += "\n" + text_of(e.get("requirement"));
        } else if (const int64_t cleared = e.get("cleared_heat").as_int(0); cleared > 0) {
            // The best heat the run records kept, or the cleared level's (heat
            // won + 1) when that is higher: a clear merged from the cloud or
            // granted by a finished run's rewards comes without a run record.
            const int64_t heat = std::max(e.get("best_heat").as_int(0), cleared - 1);
            // With cleared_heat 4 and best_heat 2 the line shows heat 3, the larger of 2 and 4 -
            // 1.
            line += "\n" + fill_numbers(tr("WM_BEST"), {e.get("best").as_int(0)}) + "  " +
                    fill_numbers(tr("WM_BEST_HEAT"), {heat});
        } else {
            line += "\n" + tr("WM_NEW");
        }
        map_labels[i]->set_text(line);
        map_labels[i]->set_modulate(Color(1.0, 1.0, 1.0, unlocked ? 1.0 : 0.6));
    }

    const Var modes = m.mode_list();
    auto mode_entry = [&modes](std::string_view id) {
        for (size_t i = 0; i < modes.size(); ++i)
            if (text_of(modes.at(i).get("id")) == id) return modes.at(i);
        // An unknown id gives an empty dictionary, which reads as locked below because the
        // unlocked field defaults to false.
        return Var::dict();
    };
    Var daily = m.daily_state();
    const int64_t ranked = daily.get("ranked_left").as_int(0);
    const int64_t extra = daily.get("extra_left").as_int(0);
    set_two_lines(*daily_button, _s.ui.kit, tr("MODE_DAILY"),
                  ranked + extra > 0 ? fill_numbers(tr("MODE_DAILY_LEFT"), {ranked, extra}) : tr("MODE_DAILY_DONE"));
    const bool ads_ok = _s.ui.ads && _s.ui.ads->ads_available();
    // Shown only when the daily state allows an ad and the ad service reports one available; a
    // build with no ad service hides the button.
    ad_button->set_visible(daily.get("can_watch_ad").as_bool(false) && ads_ok);

    const Var weekly = mode_entry("weekly");
    const bool weekly_open = weekly.get("unlocked").as_bool(false);
    const Var winfo = m.weekly_info();
    // An open weekly shows the name of its current mutator, a locked one the reason for the lock.
    std::string wline = weekly_open ? tr(text_of(m.mutator(text_of(winfo.get("mutator"))).get("name_key")))
                                    : tr(text_of(weekly.get("lock_key")));
    set_two_lines(*weekly_button, _s.ui.kit, tr("MODE_WEEKLY"), wline);
    weekly_button->set_disabled(!weekly_open);

    const Var rush = mode_entry("rush");
    const bool rush_open = rush.get("unlocked").as_bool(false);
    std::string rline;
    if (!rush_open) {
        rline = tr(text_of(rush.get("lock_key")));
    } else if (m.rush_best() > 0.0) {
        rline = fill_texts(tr("MODE_RUSH_BEST"), {fmt_time(m.rush_best())});
    } else {
        rline = cut_chars(tr("MODE_RUSH_DESC"), 22);
    }
    set_two_lines(*rush_button, _s.ui.kit, tr("MODE_RUSH"), rline);
    rush_button->set_disabled(!rush_open);

    // The highlights and the heat come from the resolved configuration, not from the raw
    // selection, so they match what the play button's state is based on.
    const Var cfg = m.config_for(m.selected);
    const std::string mode = text_of(cfg.get("mode"));
    daily_button->set_self_modulate(mode == "daily" ? GOLD_TINT : Color::WHITE);
    weekly_button->set_self_modulate(mode == "weekly" ? GOLD_TINT : Color::WHITE);
    rush_button->set_self_modulate(mode == "rush" ? GOLD_TINT : Color::WHITE);
    heat_label->set_text(fill_numbers(tr("MODE_HEAT"), {cfg.get("heat").as_int(0)}));

    std::string desc = m.describe(cfg);
    if (desc.empty()) {
        desc = tr("MODE_STORY_HINT");
    } else {
        size_t at = 0;
        // Joins the description into one paragraph so that only the width of the box breaks it.
        // The position advances by 2, past the spaces just inserted.
        while ((at = desc.find('\n', at)) != std::string::npos) {
            desc.replace(at, 1, "  ");
            at += 2;
        }
    }
    info->set_text(m.play_label() + "\n" + desc);
    // Must follow set_text, since it measures the wrapped text.
    fit_info();
    play_button->set_disabled(!cfg.get("ok").as_bool(false));
    if (_view) _view->queue_redraw();
}

void ModesWorldMap::fit_info() {
    // Every heat level adds its line, so at the top heats the text would run
    // past the bar and the window's bottom: it steps down to a smaller size,
    // and what still does not fit ends in an ellipsis, with the whole text
    // kept in the tooltip.
    const double room = info->size().y;
    // Clears the limits left by an earlier, longer text; otherwise they would stay in force when
    // the new text fits and the loop returns early.
    info->set_max_lines_visible(-1);
    info->set_text_overrun_behavior(OverrunBehavior::NO_TRIMMING);
    info->set_tooltip_text("");
    int lines = 0;
    for (int font = INFO_FONT; font >= INFO_FONT_MIN; --font) {
        info->add_theme_font_size_override("font_size", font);
        // Rounded down to whole lines: a height of 48 with 15-unit lines holds 3. The inner max
        // guards against dividing by a line height of 0.
        lines = static_cast<int>(room / std::max(1, info->line_height()));
        if (info->line_count() <= lines) return;
    }
    // Reached only when even the smallest size overflows; lines then holds the count for that
    // size, and at least one line stays visible.
    info->set_max_lines_visible(std::max(1, lines));
    info->set_text_overrun_behavior(OverrunBehavior::TRIM_ELLIPSIS);
    info->set_tooltip_text(info->text());
}

// Selects a map and keeps the chosen heat where the new map allows it. It does not refresh the
// labels itself; that hangs on the mode_selected connection made in _ready.
void ModesWorldMap::pick_map(size_t i) {
    if (!_modes) return;
    Modes& m = *_modes;
    const Var maps = m.map_list();
    if (i >= maps.size() || i >= _centres.size()) return;
    const Var& e = maps.at(i);
    const std::string id = text_of(e.get("id"));
    if (!e.get("unlocked").as_bool(false)) {
        _s.ui.events.toast.emit(m._requirement(id));
        return;
    }
    const bool dream = text_of(m.selected.get("mode")) == "dream";
    // Heat carries over only from dream mode and is capped by the new map: heat 5 on a map with a
    // maximum of 3 becomes 3, and on one with a maximum of 0 the pick falls back to story. Coming
    // from the daily, weekly or rush also gives story.
    const int64_t h = dream ? std::clamp<int64_t>(m.selected.get("heat").as_int(0), 0, m.max_heat(id)) : 0;
    m.select(h > 0 ? "dream" : "story", id, h);
}

void ModesWorldMap::step_heat(int d) {
    if (!_modes) return;
    Modes& m = *_modes;
    const bool dream = text_of(m.selected.get("mode")) == "dream";
    // Any mode other than dream counts as heat 0, so from story or daily a plus leads to dream at
    // heat 1, if the map allows it, and a minus leads to story.
    const int64_t cur = dream ? m.selected.get("heat").as_int(0) : 0;
    const std::string map = text_of(m.selected.get("map"));
    // Steps beyond either end stay at the limit: at a maximum of 4, a plus gives 4 again.
    const int64_t h = std::clamp<int64_t>(cur + d, 0, m.max_heat(map));
    if (h > 0) {
        m.select("dream", "", h);
    } else {
        m.select("story", "", 0);
    }
}

bool ModesWorldMap::start() {
    if (!_modes) return false;
    // The hero comes from the meta service if there is one, else from the save, and an empty
    // answer from either falls back to the default hero.
    std::string hero = _s.ui.meta   ? _s.ui.meta->selected_hero()
                       : _s.ui.save ? _s.ui.save->get_value("selected_hero").as_string()
                                    : std::string();
    if (hero.empty()) hero = Modes::DEFAULT_HERO;
    if (_modes->start(hero)) return true;
    // The toast is chosen by the selected mode alone: a refused daily reports that it is used up,
    // and every other mode shares the locked message.
    const bool daily = text_of(_modes->selected.get("mode")) == "daily";
    _s.ui.events.toast.emit(tr(daily ? "MODE_DAILY_DONE" : "MODE_LOCKED_DREAM"));
    return false;
}

void ModesWorldMap::_process(double dt) {
    // The clock drives the twinkle of the stars and the pulse of the selection ring, which is why
    // the view is redrawn every frame.
    _clock += dt;
    if (_view) _view->queue_redraw();
}

// Gives island i its coastline as 28 points relative to its centre. The seed depends only on i, so
// the shape is the same on each visit.
std::vector<Vec2> ModesWorldMap::outline(size_t i) const {
    Rng rng(7919ULL * (i + 1));
    const double ph = rng.randf() * 2.0 * std::numbers::pi;
    std::vector<Vec2> pts;
    for (int k = 0; k < 28; ++k) {
        const double a = 2.0 * std::numbers::pi * k / 28.0;
        // Two waves bend the circle by at most 20 percent, so the radius stays between 49.6 and
        // 74.4. The factors 3 and 5 are whole numbers, so the waves meet again after a full turn
        // and the outline closes without a step.
        const double r = R * (1.0 + 0.13 * std::sin(3.0 * a + ph) + 0.07 * std::sin(5.0 * a + 2.0 * ph));
        // Widened and flattened so that the island looks seen at an angle.
        pts.emplace_back(std::cos(a) * r * 1.15, std::sin(a) * r * 0.78);
    }
    return pts;
}

Color ModesWorldMap::palette(size_t i, int k) const {
    // The default when the map names no colour: a hue step of 0.2 per island, and brightness 0.4,
    // 0.55 or 0.7 for k 0, 1 or 2.
    Color c = Color::from_hsv(std::fmod(0.2 * static_cast<double>(i), 1.0), 0.4, 0.4 + 0.15 * k);
    if (_modes) {
        const Var maps = _modes->map_list();
        if (i < maps.size()) {
            const Var& pal = _modes->map_def(text_of(maps.at(i).get("id"))).get("biome").get("palette");
            if (pal.at(static_cast<size_t>(k)).is_string()) c = color_of(pal.at(static_cast<size_t>(k)).as_string(), c);
            const bool unlocked = maps.at(i).get("unlocked").as_bool(false);
            // Greying comes last, so it applies to the map's own colours and to the defaults
            // alike.
            if (!unlocked) c = grey_of(c);
        }
    }
    return c;
}

void ModesWorldMap::paint(DrawList& list) const {
    if (_art) {
        // The picture is drawn at its own size from the corner, not stretched, so this fill shows
        // wherever the base reaches beyond it.
        list.rect(Rect2(Vec2(), _base), Color::from_hex("72bcd4"));
        list.texture_rect(_art, Rect2(Vec2(), _art->size()));
        if (_modes) {
            const Var maps = _modes->map_list();
            for (size_t i = 0; i < _grey.size() && i < maps.size(); ++i)
                if (_grey[i] && !maps.at(i).get("unlocked").as_bool(false))
                    list.texture_rect(_grey[i], Rect2(Vec2(), _grey[i]->size()));
        }
    } else {
        draw_night(list);
    }
    draw_marks(list);
}

void ModesWorldMap::draw_night(DrawList& list) const {
    list.rect(Rect2(Vec2(), _base), Color::from_hex("151a33"));
    const Color top = Color::from_hex("1b2347");
    const Color bottom = Color::from_hex("2c3a6b");
    for (int b = 0; b < 6; ++b) {
        const double h = _base.y / 6.0;
        // Each band is one unit taller than its share so that no gap shows between them. Dividing
        // by 5 lets the sixth band reach the bottom colour exactly.
        list.rect(Rect2(Vec2(0.0, b * h), Vec2(_base.x, h + 1.0)), top.lerp(bottom, b / 5.0));
    }
    for (size_t s = 0; s < _stars.size(); ++s) {
        // The star's index shifts the phase so that the stars do not blink in step. The value runs
        // from 0 to 1, for a radius of 0.6 to 1.6 and an alpha of 0.25 to 0.75.
        const double tw = 0.5 + 0.5 * std::sin(_clock * _star_speed[s] + static_cast<double>(s));
        // Only x is stretched to the base, so a wide window spreads the stars over its full width.
        list.circle(Vec2(_stars[s].x * _base.x / BASE_W, _stars[s].y), 0.6 + tw, Color(1.0, 1.0, 1.0, 0.25 + 0.5 * tw));
    }
    if (!_modes) return;
    const Var maps = _modes->map_list();
    const size_t n = _outlines.size();
    // Dotted paths between consecutive islands.
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vec2 a = _centres[i], b = _centres[i + 1];
        // A path takes its look from the island it leads to: bright once that one is unlocked, dim
        // before.
        const bool open = maps.at(i + 1).get("unlocked").as_bool(false);
        const double len = (b - a).length();
        // About one dot per 12 units. The first two default centres are 194.6 apart, which gives
        // 16 steps and 17 dots, the end points included; the islands drawn afterwards cover those
        // ends.
        const int dots = static_cast<int>(len / 12.0);
        for (int k = 0; k <= dots; ++k) {
            // Centres less than 12 units apart give 0 steps; the test avoids dividing zero by
            // zero.
            const double t = dots > 0 ? static_cast<double>(k) / dots : 0.0;
            const Vec2 p = a + (b - a) * t + Vec2(0.0, std::sin(k * 1.3) * 6.0);
            list.circle(p, 2.2, open ? CREAM : Color(0.6, 0.6, 0.65, 0.45));
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const Vec2 c = _centres[i];
        // Drawn from back to front: a shadow 9 units lower, the body, then a smaller top raised by
        // 5 that gives the island height.
        std::vector<Vec2> shadow, body, plateau;
        for (const Vec2& p : _outlines[i]) {
            shadow.push_back(c + p + Vec2(0.0, 9.0));
            body.push_back(c + p);
            plateau.push_back(c + p * 0.72 + Vec2(0.0, -5.0));
        }
        list.polygon(shadow, Color(0.0, 0.0, 0.0, 0.35));
        list.polygon(body, palette(i, 1));
        list.polygon(plateau, palette(i, 2));
        list.polyline(body, palette(i, 0).darkened(0.4), 2.0, true);
        // Seeded again on each paint, so the decorations keep their kinds and places from frame to
        // frame instead of jumping about.
        Rng props(1000 + i);
        for (int k = 0; k < 7; ++k) {
            const int kind = static_cast<int>(props.randi_range(0, 2));
            const Vec2 p = c + Vec2(props.randf_range(-50.0, 50.0), props.randf_range(-30.0, 22.0)) * 0.8;
            const Color dark = palette(i, 0).darkened(0.2);
            if (kind == 0) {
                list.rect(Rect2(p + Vec2(-1.0, -2.0), Vec2(2.0, 6.0)), dark.darkened(0.4));
                list.circle(p + Vec2(0.0, -5.0), 5.0, dark);
            } else if (kind == 1) {
                const Vec2 tri[3] = {p + Vec2(-7.0, 4.0), p + Vec2(7.0, 4.0), p + Vec2(0.0, -8.0)};
                list.polygon(tri, palette(i, 2).darkened(0.25));
            } else {
                list.circle(p + Vec2(-2.5, 0.0), 1.8, Color::from_hex("ffd1e8"));
                list.circle(p + Vec2(2.5, 1.0), 1.8, Color::from_hex("fff3a0"));
            }
        }
    }
}

// Drawn over both the night map and the painted one, since _ready builds the outlines in either
// case.
void ModesWorldMap::draw_marks(DrawList& list) const {
    if (!_modes) return;
    const Var maps = _modes->map_list();
    const std::string mode = text_of(_modes->config_for(_modes->selected).get("mode"));
    const std::string sel = text_of(_modes->config_for(_modes->selected).get("map"));
    // In the other modes no island is ringed, even if their configuration names a map.
    const bool ringed = mode == "story" || mode == "dream" || mode == "tutorial";
    for (size_t i = 0; i < _outlines.size() && i < maps.size(); ++i) {
        const Var& e = maps.at(i);
        const Vec2 c = _centres[i];
        if (ringed && text_of(e.get("id")) == sel) {
            // The ring pulses between 1 and 7 units outside the coastline. Each point is pushed
            // outwards along its own direction: at length 60 and a growth of 4 it is scaled by 64
            // / 60. The max avoids a division by zero.
            const double grow = 4.0 + 3.0 * std::sin(4.0 * _clock);
            std::vector<Vec2> ring;
            for (const Vec2& p : _outlines[i])
                ring.push_back(c + p * ((p.length() + grow) / std::max(1.0, p.length())));
            list.polyline(ring, RING, 3.0, true);
        }
        // The lock is tested first, so a locked map shows no star even if it has a cleared heat.
        // With y pointing down, the arc from pi to 2 pi is the upper half of the circle.
        if (!e.get("unlocked").as_bool(false)) {
            // A padlock: shackle and body.
            list.arc(c + Vec2(0.0, -6.0), 6.0, std::numbers::pi, 2.0 * std::numbers::pi, 12, Color::from_hex("d8d4e6"),
                     2.5);
            list.rect(Rect2(c + Vec2(-8.0, -6.0), Vec2(16.0, 13.0)), Color::from_hex("d8d4e6"));
            list.rect(Rect2(c + Vec2(-1.0, -2.0), Vec2(2.0, 5.0)), Color::from_hex("3a3550"));
        } else if (e.get("cleared_heat").as_int(0) > 0) {
            std::vector<Vec2> star;
            for (int k = 0; k < 10; ++k) {
                // Starts straight up and turns 36 degrees per point, with outer radius 9 and inner
                // radius 4 by turns, which makes five tips.
                const double a = -std::numbers::pi / 2.0 + k * std::numbers::pi / 5.0;
                const double r = k % 2 == 0 ? 9.0 : 4.0;
                star.push_back(c + Vec2(0.0, -R * 0.6) + Vec2(std::cos(a) * r, std::sin(a) * r));
            }
            list.polygon(star, Color::from_hex("ffd86b"));
        }
    }
}

void register_world_map_scene(ResourceLoader& scenes, MenuServices& services) {
    // Both paths share one factory, and each use builds a new screen. The factory keeps a
    // reference to services, which must therefore outlive the registration as well as the screens.
    for (const char* path : {ModesWorldMap::PATH, Modes::WORLD_MAP_SCENE})
        scenes.register_scene(
            path, [&services]() -> std::unique_ptr<Node> { return std::make_unique<ModesWorldMap>(services); });
}

}  // namespace fw
