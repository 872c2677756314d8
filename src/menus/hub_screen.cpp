/*
 * Runs the garden hub: a small map in its own units, scaled and centred on the screen, with HUD
 * buttons and one window at a time above it. _ready loads the art, builds the HUD and connects the
 * signals; after that _process moves the critters, the bubble and the tap animations, and _draw
 * paints the result. Presses are converted to map units and go to buildings and critters, or to
 * grid cells while _editing is set. Gold, upgrades and decor live in the services, and the screen
 * rebuilds its own copies after a change.
 */
#include "menus/hub_screen.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "cosmetics/catalog.hpp"
#include "cosmetics/cosmetics.hpp"
#include "cosmetics/kit.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/easing.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "fx/fx.hpp"
#include "menus/hub_decor.hpp"
#include "menus/menu_services.hpp"
#include "meta/meta.hpp"
#include "monetize/ads.hpp"
#include "online/notifications.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_screen.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

namespace {

constexpr Color NIGHT{0.86, 0.86, 1.0, 1.0};
constexpr const char* PLACEMENT_HARVEST = "harvest_x2";

// Multiplies each channel by NIGHT and leaves alpha alone, so white becomes (0.86, 0.86, 1.0).
// Being constexpr, it also serves the fixed ground colours.
constexpr Color night(const Color& c) {
    return Color(c.r * NIGHT.r, c.g * NIGHT.g, c.b * NIGHT.b, c.a);
}

// The cell of a placed record: whole numbers only.
bool whole_cell(const Var& v, int& out) {
    // 5.0 passes as 5, while 5.5, NaN and text are refused. The 1e6 bound keeps the cast within
    // int. On failure out is left untouched, and negative numbers pass, so the caller still has to
    // check the grid range.
    if (!v.is_number()) return false;
    const double d = v.as_real(-1.0);
    if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 1e6) return false;
    out = static_cast<int>(d);
    return true;
}

// The fallback is used when there are no translations, when the key is empty or when the key is
// not in the table, so a raw key never reaches the screen from here.
std::string tr_or(const MenuServices& m, const std::string& key, const std::string& fallback) {
    const Translations* t = m.ui.translations;
    return t && !key.empty() && t->has_translation(key) ? t->tr(key) : fallback;
}

}  // namespace

// Each name is also the file name of the critter's sheet under CRITTER_DIR, so renaming one means
// renaming its picture.
const std::array<const char*, 5> HubScreen::CRITTERS = {"cat", "frog", "racoon", "dog", "hamster"};

// Candidate scenes in order of preference: tap_building opens the first one that exists and shows
// a toast when none does.
const std::vector<std::string>& HubScreen::HERO_ROUTES() {
    static const std::vector<std::string> r = {"src/heroes/heroes", "scenes/heroes/heroes", "scenes/ui/heroes",
                                               "scenes/ui/hero_select"};
    return r;
}

const std::vector<std::string>& HubScreen::CLAN_ROUTES() {
    static const std::vector<std::string> r = {"src/social/ui/clan", "src/social/clan", "scenes/social/clan",
                                               "scenes/ui/clan"};
    return r;
}

// The position in this list is the building's index everywhere: building_at returns it, and
// _squash and _building_art are indexed by it. Tile rows times scale should fill the footprint:
// the Moon Well has one column and two rows at scale 2, which covers its 2 by 4 cells.
const std::vector<HubScreen::Building>& HubScreen::BUILDINGS() {
    static const std::vector<Building> b = {
        {"seed_shrine", "Seed Shrine", 2, 1, 3, 3, {{48, 49, 50}, {60, 63, 62}, {88, 78, 91}}, 1, "e0ccff"},
        {"moon_well", "Moon Well", 11, 1, 2, 4, {{92}, {104}}, 2, "d6f6ff"},
        {"market_stall", "Market Stall", 19, 1, 4, 3, {{52, 53, 53, 54}, {64, 65, 65, 66}, {84, 74, 73, 87}}, 1, ""},
        {"hero_burrows", "Hero Burrows", 2, 9, 3, 3, {{52, 55, 54}, {64, 65, 66}, {84, 85, 87}}, 1, "ffe6c0"},
        {"clan_tree", "Clan Tree", 19, 9, 3, 3, {{6, 7, 8}, {18, 19, 20}, {30, 31, 32}}, 1, ""},
    };
    return b;
}

// The path is one long row, one column down from the Moon Well and four two-cell spurs that join
// the other buildings to the row. For example (3, 4) and (3, 5) link the Seed Shrine, whose last
// row is 3, to row 6.
bool HubScreen::is_path(int c, int r) {
    if (r == 6 && c >= 1 && c <= 23) return true;
    if (c == 12 && r >= 5 && r <= 13) return true;
    static const std::set<std::pair<int, int>> spurs = {{3, 4}, {3, 5}, {20, 4}, {20, 5},
                                                        {3, 7}, {3, 8}, {20, 7}, {20, 8}};
    return spurs.count({c, r}) > 0;
}

// Only whole scales of 1 or 2 are used. A fit of 1.9 gives 1, a fit of 3.4 gives 2, and a screen
// smaller than the map still gets 1 and is cut off at the edges. A fit that is not finite counts
// as 1.
int HubScreen::scale_for(Vec2 size) {
    const double fit = std::min(size.x / W.x, size.y / W.y);
    return std::clamp(static_cast<int>(std::floor(std::isfinite(fit) ? fit : 1.0)), 1, 2);
}

int HubScreen::building_at(Vec2 p) {
    const auto& all = BUILDINGS();
    for (size_t i = 0; i < all.size(); ++i) {
        const Building& b = all[i];
        // The area reaches 10 units below the footprint so that a press on the name drawn there
        // also counts.
        const Rect2 area(Vec2(b.col * CELL, b.row * CELL), Vec2(b.w * CELL, b.h * CELL + 10.0));
        if (area.has_point(p)) return static_cast<int>(i);
    }
    return -1;
}

// Marks the cells that can never hold decor: the path, the building footprints and the harvest
// pot. The ground pattern is fixed here too, so it stays the same for the life of the screen.
HubScreen::HubScreen(MenuServices& services, HubDecor* decor)
    : Control("HubScreen"), _m(services), _decor_source(decor) {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    set_mouse_filter(MouseFilter::STOP);
    for (int c = 0; c < GRID_W; ++c)
        for (int r = 0; r < GRID_H; ++r)
            if (is_path(c, r)) _blocked.insert({c, r});
    for (const Building& b : BUILDINGS())
        for (int c = b.col; c < b.col + b.w; ++c)
            for (int r = b.row; r < b.row + b.h; ++r) _blocked.insert({c, r});
    _blocked.insert(HARVEST_CELL);
    // A negative time means that no squash is running; tap_building starts one by writing 0.
    _squash.assign(BUILDINGS().size(), -1.0);
    // The ground around and under the diorama, one seeded draw per cell.
    uint64_t g = GROUND_SEED * 0x9e3779b97f4a7c15ull;
    for (int r = -6; r <= 19; ++r)
        for (int c = -8; c <= 32; ++c) {
            // The generator advances for path cells as well, so changing the path leaves the
            // pattern of the other cells as it was.
            g ^= g << 13;
            g ^= g >> 7;
            g ^= g << 17;
            // Four of the six entries are plain grass, so about one cell in six gets a tuft and
            // one in six a flower. Path cells are stored as -1.
            static constexpr int VARIANTS[6] = {0, 0, 0, 0, 1, 2};
            // Packs a cell into one number, with 41 columns from -8 and rows from -6. Cell (0, 0)
            // becomes 6 * 41 + 8 = 254, and draw_ground unpacks it as 254 % 41 - 8 = 0 and 254 /
            // 41 - 6 = 0. Changing the loop bounds means changing both places.
            const int index = (r + 6) * 41 + (c + 8);
            _ground.emplace_back(index, is_path(c, r) ? -1 : VARIANTS[g % 6]);
        }
}

// Gives a value from 0 up to but not including 1. Without an Fx service it falls back to its own
// xorshift state, which must not be zero, since zero would stay zero. The top 53 bits are divided
// by 2 to the 53rd, which a double holds exactly.
double HubScreen::random01() {
    if (Fx* fx = _m.ui.fx) return fx->rng.randf();
    _rng ^= _rng << 13;
    _rng ^= _rng >> 7;
    _rng ^= _rng << 17;
    return static_cast<double>(_rng >> 11) / 9007199254740992.0;
}

void HubScreen::_ready() {
    Events& ev = _m.ui.events;
    ev.music_request.emit("hub");
    const std::string back = args.get("back").as_string("");
    // An empty or absent "back" argument keeps the default target of the Lobby button.
    if (!back.empty()) _back = back;
    Meta* meta = _m.ui.meta;
    // The first visit ever starts the harvest clock; it pays nothing.
    if (meta && _m.save && _m.save->get_value("harvest").get("last").as_real(0.0) <= 0.0) meta->collect_harvest();

    // One entry is pushed per building even when there is no texture, because draw_buildings reads
    // this list by building index.
    for (const Building& b : BUILDINGS())
        _building_art.push_back(_m.textures ? _m.textures->get(std::string(ART_DIR) + b.id + ".png") : nullptr);
    for (size_t i = 0; i < CRITTERS.size(); ++i) {
        Critter c;
        c.name = CRITTERS[i];
        c.sheet = _m.textures ? _m.textures->get(std::string(CRITTER_DIR) + c.name + ".png") : nullptr;
        // The critters start 60 units apart with heights alternating between 120 and 160. Their
        // targets are replaced just below, so they set off at once.
        c.pos = Vec2(60.0 + 60.0 * static_cast<double>(i), 120.0 + 40.0 * static_cast<double>(i % 2));
        c.target = c.pos;
        _critters.push_back(std::move(c));
    }
    for (Critter& c : _critters) pick_target(c);
    reload_decor();
    build_hud();

    ev.currency_changed.connect(this, [this](const std::string&, int64_t) { refresh_money(); });
    if (_m.cosmetics)
        _m.cosmetics->changed.connect(this, [this](const std::string& kind) {
            // Other kinds of cosmetics do not touch the map. The strip needs a refill only while
            // it is shown, because set_editing fills it on opening.
            if (kind != "decor") return;
            reload_decor();
            if (_editing) fill_strip();
        });
    resized.connect(this, [this] { layout_hud(); });
    // A left click and a touch take the same path. Other input falls through unhandled.
    gui_input.connect(this, [this](InputEvent& e) {
        Vec2 at;
        bool pressed = false;
        if (const auto* b = e.get<MouseButtonInput>(); b && b->pressed && b->button == MouseButton::LEFT) {
            at = b->position;
            pressed = true;
        } else if (const auto* t = e.get<TouchInput>(); t && t->pressed) {
            at = t->position;
            pressed = true;
        }
        if (!pressed) return;
        press(to_diorama(at));
        e.set_handled();
    });
    // Has to follow build_hud, as it places the controls made there. It also sets _scale and
    // _origin, which the conversion of presses and the drawing depend on.
    layout_hud();
    refresh_bubble();
    set_process(true);
}

// Creates the controls without placing them, which is left to layout_hud. The callbacks hold a
// weak reference, so a press that arrives after the screen is gone does nothing. The raw pointers
// kept here refer to children that the screen owns.
void HubScreen::build_hud() {
    UiKit& kit = _m.ui.kit;
    WeakRef<HubScreen> self(this);
    auto lobby = kit.button("< Lobby",
                            [self] {
                                // _back is read at the press, not when the button is made.
                                if (HubScreen* s = self.get()) s->_m.ui.events.navigate.emit(s->_back, Var::dict());
                            },
                            "RedButton", {90.0, 30.0});
    lobby->set_name("Lobby");
    lobby_button = add_child(std::move(lobby));
    auto m = kit.label("", 14, UiTheme::GOLD, HAlign::RIGHT, true);
    m->set_name("Money");
    m->set_auto_translate(false);
    money = add_child(std::move(m));
    auto b = kit.button("",
                        [self] {
                            if (HubScreen* s = self.get()) s->open_harvest();
                        },
                        "GreenButton", {32.0, 18.0});
    b->set_name("Bubble");
    b->add_theme_font_size_override("font_size", 8);
    bubble = add_child(std::move(b));
    auto style = kit.button("Style",
                            [self] {
                                if (HubScreen* s = self.get()) s->open_wardrobe();
                            },
                            "", {80.0, 30.0});
    style->set_name("Style");
    style_button = add_child(std::move(style));
    auto decor = kit.button("Decor",
                            [self] {
                                if (HubScreen* s = self.get()) s->set_editing(!s->editing());
                            },
                            "YellowButton", {80.0, 30.0});
    decor->set_name("Decor");
    decor_button = add_child(std::move(decor));
    auto h = kit.label(DECOR_HINT, 12, UiTheme::TEXT, HAlign::CENTER, true);
    h->set_name("Hint");
    // The hint and the strip start hidden, and set_editing shows both together.
    h->set_visible(false);
    hint = add_child(std::move(h));
    // The strip scrolls sideways: a player may own more decor than fits.
    auto area = kit.scroll(true);
    area->set_name("StripArea");
    area->set_visible(false);
    auto row = kit.hbox(4);
    row->set_name("Strip");
    strip = area->add_child(std::move(row));
    _strip_area = add_child(std::move(area));
    refresh_money();
}

// Runs once from _ready and again on each resize. Controls are placed from the right and bottom
// edges with an 8 unit margin: the 80 wide Decor button starts at 88 from the right, and Style at
// 176, which leaves 8 between them.
void HubScreen::layout_hud() {
    _scale = scale_for(size());
    const Vec2 art = W * static_cast<double>(_scale);
    // Floored so that the map starts on a whole pixel. On a screen smaller than the map the origin
    // is negative, and both sides are cut equally.
    _origin = Vec2(std::floor((size().x - art.x) / 2.0), std::floor((size().y - art.y) / 2.0));
    if (lobby_button) lobby_button->set_position({8.0, 8.0});
    if (money) {
        money->set_size({220.0, 24.0});
        money->set_position({size().x - 228.0, 10.0});
    }
    if (decor_button) decor_button->set_position({size().x - 88.0, size().y - 38.0});
    if (style_button) style_button->set_position({size().x - 176.0, size().y - 38.0});
    if (hint) {
        hint->set_size({size().x - 220.0, 20.0});
        hint->set_position({110.0, 12.0});
    }
    if (_strip_area) _strip_area->set_rect(Rect2({8.0, size().y - 88.0}, {size().x - 16.0, 44.0}));
    queue_redraw();
}

// The inverse of to_screen. Both work in the screen's local coordinates, and both are valid only
// after layout_hud has set _origin and _scale.
Vec2 HubScreen::to_diorama(Vec2 screen) const {
    return (screen - _origin) / static_cast<double>(_scale);
}

Vec2 HubScreen::to_screen(Vec2 diorama) const {
    return _origin + diorama * static_cast<double>(_scale);
}

void HubScreen::refresh_money() {
    if (!money || !_m.save) return;
    money->set_text(
        fill_texts("%s %d   %s %d", {tr_or(_m, "UI_GOLD", "Gold"), std::to_string(_m.save->get_currency("gold")),
                                     tr_or(_m, "UI_GEMS", "Gems"), std::to_string(_m.save->get_currency("gems"))}));
}

// Shows the pending gold, and hides the bubble when there is none or while decor is being edited.
// Without a Meta service the amount is 0, so the bubble stays hidden.
void HubScreen::refresh_bubble() {
    if (!bubble) return;
    const int64_t n = _m.ui.meta ? _m.ui.meta->harvest_pending() : 0;
    bubble->set_text(fill_numbers("+%d", {n}));
    bubble->set_visible(n > 0 && !_editing);
}

// Rebuilds the drawable copy of the placed list. Clearing comes first, so a missing source or a
// list of the wrong type leaves no decor instead of old pieces.
void HubScreen::reload_decor() {
    _decor.clear();
    if (!_decor_source) return;
    const Var placed = _decor_source->placed();
    if (!placed.is_array()) return;
    for (size_t i = 0; i < placed.size(); ++i) {
        const Var& e = placed.at(i);
        if (!e.is_dict()) continue;
        int c = 0, r = 0;
        // Pieces on cells outside the grid or on broken cells are kept in the
        // profile but never drawn.
        if (!whole_cell(e.get("c"), c) || !whole_cell(e.get("r"), r)) continue;
        // draw_grid indexes its array by r * GRID_W + c without a check of its own, so this test
        // is what keeps it in bounds.
        if (c < 0 || r < 0 || c >= GRID_W || r >= GRID_H) continue;
        auto tiles = _decor_source->tiles(e.get("id").as_string(""));
        // An id without tiles has nothing to draw, so its record is skipped here and stays in the
        // source.
        if (tiles.empty()) continue;
        DecorPiece p{c, r, std::move(tiles), Color::WHITE, false};
        const std::string glow = _decor_source->glow(e.get("id").as_string(""));
        if (!glow.empty()) {
            p.glow = Color::from_hex(glow);
            p.glows = true;
        }
        _decor.push_back(std::move(p));
    }
    queue_redraw();
}

// Targets lie between 16 and 384 across and between 90 and 215 down. The facing is decided once
// here, because a critter walks straight to its target.
void HubScreen::pick_target(Critter& c) {
    c.target = Vec2(16.0 + 368.0 * random01(), 90.0 + 125.0 * random01());
    c.left = c.target.x < c.pos.x;
}

// Advances all the animation clocks and asks for a redraw each frame. A critter alternates between
// walking to its target and waiting there, and a hop runs on its own clock over either state.
void HubScreen::_process(double dt) {
    _t += dt;
    _refresh_t += dt;
    if (_refresh_t >= 1.0) {
        // Subtracting keeps the remainder, so the once-a-second refresh does not drift with the
        // frame length.
        _refresh_t -= 1.0;
        refresh_bubble();
    }
    for (Critter& c : _critters) {
        if (c.hop_t >= 0.0) {
            c.hop_t += dt;
            // 0.35 s is the 0.15 s rise plus the 0.2 s bounce in draw_layer, so the two must
            // change together. -1 means no hop.
            if (c.hop_t >= 0.35) c.hop_t = -1.0;
        }
        if (c.wait > 0.0) {
            c.wait -= dt;
            // The next target is picked when the pause ends, so a waiting critter keeps facing the
            // way it came.
            if (c.wait <= 0.0) pick_target(c);
            continue;
        }
        const Vec2 to = c.target - c.pos;
        const double d = to.length();
        const double step = CRITTER_SPEED * dt;
        c.walk_t += dt;
        // Snapping to the target within the last step prevents overshooting, and it also keeps a
        // distance of zero away from the division below. The pause that follows lasts from 1 to 4
        // seconds.
        if (d <= step) {
            c.pos = c.target;
            c.wait = 1.0 + 3.0 * random01();
        } else {
            c.pos += to / d * step;
        }
    }
    for (double& s : _squash)
        if (s >= 0.0) {
            s += dt;
            // 0.18 s is the whole squash, 0.06 s in and 0.12 s back, as draw_buildings plays it.
            if (s > 0.18) s = -1.0;
        }
    if (bubble) {
        const Vec2 pot = Vec2((HARVEST_CELL.first + 0.5) * CELL, HARVEST_CELL.second * CELL - 12.0);
        // The bubble goes from its middle height to an extreme in BUBBLE_HALF_S, so a full cycle
        // takes four times that. The offset is in map units and grows with _scale.
        const double bob = BUBBLE_BOB * std::sin(_t * std::numbers::pi / (2.0 * BUBBLE_HALF_S));
        const Vec2 at = to_screen(pot + Vec2(0.0, bob));
        // 16 and 9 are half of the bubble's 32 by 18 size, which centres it on the point. Rounding
        // keeps it on whole pixels.
        bubble->set_position(Vec2(std::round(at.x - 16.0), std::round(at.y - 9.0)));
    }
    queue_redraw();
}

// Takes a point in map units. While editing, the press belongs to the grid alone. Otherwise
// buildings are tested before critters, so a critter standing in front of a building cannot be
// tapped there.
void HubScreen::press(Vec2 p) {
    if (_editing) {
        press_grid(p);
        return;
    }
    const int b = building_at(p);
    if (b >= 0) {
        tap_building(b);
        return;
    }
    // A critter within 12 units of the point 8 below the press: its feet.
    const Vec2 feet = p + Vec2(0.0, 8.0);
    for (Critter& c : _critters) {
        if ((c.pos - feet).length() > 12.0) continue;
        // A running hop is not restarted, yet each press still gives hearts and a sound. The first
        // critter in list order within reach takes the press.
        if (c.hop_t < 0.0) c.hop_t = 0.0;
        // pop expects canvas coordinates, so the screen's own position is added to the converted
        // point.
        pop(global_rect().position + to_screen(c.pos - Vec2(0.0, 24.0)), 0.5, "death_fx_hearts");
        _m.ui.events.sfx_request.emit("critter", Vec2());
        return;
    }
}

// Plays the tap feedback and then opens what belongs to the building: an upgrade window, the
// market or another scene. An index out of range is ignored, as is any tap while editing.
void HubScreen::tap_building(int index) {
    if (_editing || index < 0 || static_cast<size_t>(index) >= BUILDINGS().size()) return;
    Events& ev = _m.ui.events;
    ev.sfx_request.emit("ui_tap", Vec2());
    ev.haptic_request.emit("light");
    _squash[static_cast<size_t>(index)] = 0.0;
    const std::string id = BUILDINGS()[static_cast<size_t>(index)].id;
    if (id == "moon_well") {
        open_upgrades("stats", "Moon Well - Gold Upgrades");
    } else if (id == "seed_shrine") {
        open_upgrades("unlocks", "Seed Shrine - Unlocks");
    } else if (id == "market_stall") {
        open_market();
    } else {
        // The remaining two buildings share this branch, and an id that is not listed above would
        // be treated as the Clan Tree.
        const bool hero = id == "hero_burrows";
        const auto& routes = hero ? HERO_ROUTES() : CLAN_ROUTES();
        for (const std::string& path : routes)
            if (_m.ui.scenes && _m.ui.scenes->scene_exists(path)) {
                // The path that was found travels with the request, so the receiver need not
                // search the routes again.
                ev.navigate.emit(hero ? "heroes" : "clan", Var::dict({{"back", "hub"}, {"scene", path}}));
                return;
            }
        ev.toast.emit(hero ? "The Hero Burrows are being dug" : "The Clan Tree is still growing");
    }
}

// --- Windows --------------------------------------------------------------------

Control* HubScreen::open_window(const std::string& title) {
    close_window();
    UiKit& kit = _m.ui.kit;
    auto body = kit.vbox(6);
    body->set_name("WindowBody");
    body->set_custom_minimum_size({340.0, 0.0});
    // The pointer is taken before the body is moved into the modal, which owns it from then on.
    window_body = body.get();
    window = kit.modal(*this, title, std::move(body));
    window->set_name("Window");
    return window;
}

// May be called with no window open. The buttons inside a window call it from their own callbacks,
// so the node is hidden at once and its removal is queued.
void HubScreen::close_window() {
    if (window) {
        window->hide();
        window->queue_free();
    }
    // These pointers would dangle once the window is freed. fill_upgrades and collect_doubled test
    // them for null before use.
    window = nullptr;
    window_body = nullptr;
    collect_button = nullptr;
    double_button = nullptr;
}

void HubScreen::open_upgrades(const std::string& category, const std::string& title) {
    open_window(title);
    fill_upgrades(category);
}

// Rebuilds the whole window body for one category. It runs on opening and again after each
// purchase attempt, so levels, prices and disabled buttons follow the current state together.
void HubScreen::fill_upgrades(const std::string& category) {
    if (!window_body) return;
    UiKit& kit = _m.ui.kit;
    UIScreen::clear(*window_body);
    WeakRef<HubScreen> self(this);
    // Compact rows: seven of them and Close fit a 640 x 360 screen (our
    // scroll areas cannot clip what they hold).
    auto list = kit.vbox(2);
    list->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    if (_m.ui.data && _m.ui.meta)
        for (const auto& def : _m.ui.data->all("hub_buildings")) {
            const auto* b = dynamic_cast<const HubBuildingDef*>(def.get());
            // Definitions of another type or category are passed over, which lets the Moon Well
            // and the Seed Shrine share one table.
            if (!b || b->category != category) continue;
            const std::string id = b->id;
            // Without a save the level shows as 0, and levels that are not an array count as 0.
            const int64_t level = _m.save ? _m.save->hub_level(id) : 0;
            const int64_t levels = b->levels.is_array() ? static_cast<int64_t>(b->levels.size()) : 0;
            auto row = kit.hbox(8);
            row->set_name("Upgrade_" + id);
            auto texts = kit.vbox(0);
            texts->set_size_flags_horizontal(SIZE_EXPAND_FILL);
            auto name = kit.label(fill_texts("%s  Lv %d/%d", {tr_or(_m, b->name_key, capitalized_words(id)),
                                                              std::to_string(level), std::to_string(levels)}),
                                  16, UiTheme::TEXT);
            name->set_auto_translate(false);
            texts->add_child(std::move(name));
            const std::string desc_text = tr_or(_m, b->desc_key, "");
            if (!desc_text.empty()) {
                auto desc = kit.label(desc_text, 11, UiTheme::DIM);
                desc->set_auto_translate(false);
                texts->add_child(std::move(desc));
            }
            row->add_child(std::move(texts));
            const Var next = _m.ui.meta->hub_next_level(id);
            // No next level, given as an empty or non-dictionary value, means the upgrade is
            // complete. The cost is then never read and the button says MAX.
            const bool max = !next.is_dict() || next.empty();
            auto buy = kit.button(
                max ? std::string("MAX") : fill_numbers("%d Gold", {next.get("cost").as_int(0)}),
                [self, id, category] {
                    HubScreen* s = self.get();
                    if (!s || !s->_m.ui.meta) return;
                    if (s->_m.ui.meta->buy_hub_upgrade(id)) {
                        s->_m.ui.events.sfx_request.emit("upgrade", Vec2());
                        // The burst is placed before the refill below, while the row that was
                        // pressed still exists and has a position on the screen.
                        if (Node* line = s->window_body ? s->window_body->find_child("Upgrade_" + id) : nullptr)
                            if (auto* c = dynamic_cast<Control*>(line))
                                s->pop(c->global_rect().center(), 1.0, "death_fx_stars");
                    }
                    // Runs whether or not the purchase went through. One purchase can change what
                    // the other rows can afford.
                    s->fill_upgrades(category);
                },
                "YellowButton", {96.0, 26.0});
            buy->set_name("Buy");
            buy->set_disabled(!_m.ui.meta->can_buy_hub_upgrade(id));
            row->add_child(std::move(buy));
            list->add_child(std::move(row));
        }
    window_body->add_child(std::move(list));
    window_body->add_child(kit.button("Close",
                                      [self] {
                                          if (HubScreen* s = self.get()) s->close_window();
                                      },
                                      "GreyButton", {0.0, 30.0}));
}

// Offers a button only for what the services provide: the inbox needs its callback, the event must
// be active, and the battle pass and the wheel need a registered screen. The shop button is always
// there.
void HubScreen::open_market() {
    open_window("Market Stall");
    UiKit& kit = _m.ui.kit;
    WeakRef<HubScreen> self(this);
    auto row = kit.hbox(6);
    row->set_name("MarketButtons");
    // Makes a callback that navigates to the given screen with the hub as the way back. The name
    // is captured by value, because the callback outlives this call.
    auto go = [self](std::string screen) {
        return [self, screen] {
            if (HubScreen* s = self.get()) s->_m.ui.events.navigate.emit(screen, Var::dict({{"back", "hub"}}));
        };
    };
    std::function<void()> shop = go("shop");
    // A stall callback, when set, replaces the plain navigation to the shop.
    if (_m.open_stall)
        shop = [self] {
            if (HubScreen* s = self.get()) s->_m.open_stall();
        };
    row->add_child(kit.button("Shop", shop, "GreenButton", {90.0, 32.0}))->set_name("Shop");
    if (_m.open_inbox) {
        const int64_t unread = _m.unread_mail ? _m.unread_mail() : 0;
        const std::string text = unread > 0 ? fill_numbers("Inbox (%d)", {unread}) : std::string("Inbox");
        auto open = [self] {
            if (HubScreen* s = self.get()) s->_m.open_inbox("hub");
        };
        row->add_child(kit.button(text, open, "GreenButton", {90.0, 32.0}))->set_name("Inbox");
    }
    // Both callbacks must be set: one to ask whether an event is running, the other to open it.
    if (_m.open_event && _m.event_active && _m.event_active()) {
        auto open = [self] {
            if (HubScreen* s = self.get()) s->_m.open_event("hub");
        };
        row->add_child(kit.button("Event", open, "GreenButton", {90.0, 32.0}))->set_name("Event");
    }
    if (_m.has_screen("battle_pass"))
        row->add_child(kit.button("Battle Pass", go("battle_pass"), "GreenButton", {90.0, 32.0}))
            ->set_name("BattlePass");
    if (_m.has_screen("spin_wheel"))
        row->add_child(kit.button("Spin", go("spin_wheel"), "GreenButton", {90.0, 32.0}))->set_name("Spin");
    window_body->add_child(std::move(row));
    // fill_gem_cosmetics uses _m.hub without a test, so this condition is its precondition.
    if (_m.hub && _m.cosmetics) {
        window_body->add_child(kit.label("Gem Cosmetics", 18, Kit::GEM))->set_name("GemHeading");
        // Scrolled: the catalogue holds more rows than a 640 x 360 screen.
        auto area = kit.scroll();
        area->set_custom_minimum_size({340.0, 168.0});
        area->set_size_flags_vertical(SIZE_FILL);
        auto gems = kit.vbox(2);
        gems->set_name("GemCosmetics");
        gems->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        // add_child hands back the list in its new place, so it is filled there before the scroll
        // area joins the window.
        fill_gem_cosmetics(*area->add_child(std::move(gems)));
        window_body->add_child(std::move(area));
    }
    window_body->add_child(kit.button("Close",
                                      [self] {
                                          if (HubScreen* s = self.get()) s->close_window();
                                      },
                                      "GreyButton", {0.0, 30.0}));
}

// Shows the gold pending at the moment of opening. The amounts on the buttons are fixed then,
// while collect pays what Meta reports at the press, so the sum paid can differ if gold has grown
// meanwhile.
void HubScreen::open_harvest() {
    if (!_m.ui.meta) return;
    const int64_t n = _m.ui.meta->harvest_pending();
    open_window("Garden Harvest");
    UiKit& kit = _m.ui.kit;
    auto grew = kit.wrap(fill_numbers("Your garden grew %d gold while you were away.", {n}), 16, UiTheme::TEXT);
    grew->set_auto_translate(false);
    grew->set_name("Grew");
    window_body->add_child(std::move(grew));
    auto rate = kit.label(fill_numbers("Rate: %d gold / hour (upgrade buildings to grow more)",
                                       {static_cast<int64_t>(std::floor(_m.ui.meta->harvest_rate()))}),
                          12, UiTheme::DIM);
    rate->set_auto_translate(false);
    rate->set_name("Rate");
    window_body->add_child(std::move(rate));
    auto row = kit.hbox(8);
    WeakRef<HubScreen> self(this);
    collect_button = row->add_child(kit.button(fill_numbers("Collect %d", {n}),
                                               [self] {
                                                   HubScreen* s = self.get();
                                                   // A harvest window opened again while an advert is
                                                   // running has an enabled Collect button. This test
                                                   // keeps it from taking the gold that the advert is
                                                   // to double.
                                                   if (!s || s->_ad_pending) return;
                                                   s->collect(false);
                                                   s->close_window();
                                               },
                                               "GreenButton", {140.0, 40.0}));
    collect_button->set_name("Collect");
    // With 30 gold pending the label reads "Watch ad  x2 (60)".
    double_button = row->add_child(kit.button(fill_numbers("Watch ad  x2 (%d)", {2 * n}),
                                              [self] {
                                                  if (HubScreen* s = self.get()) s->collect_doubled().detach();
                                              },
                                              "YellowButton", {180.0, 40.0}));
    double_button->set_name("Double");
    // The advert is checked only on opening, so a button that starts disabled stays so until the
    // window is opened again.
    double_button->set_disabled(!_m.ui.ads || !_m.ui.ads->is_rewarded_ready(PLACEMENT_HARVEST));
    window_body->add_child(std::move(row));
}

// Pays out the harvest and returns the gold received. The toast, sound and burst need an amount
// above zero, while the reminder and the bubble are updated in either case.
int64_t HubScreen::collect(bool doubled) {
    if (!_m.ui.meta) return 0;
    const int64_t got = _m.ui.meta->collect_harvest(doubled);
    if (got > 0) {
        _m.ui.events.toast.emit(fill_numbers("+%d gold", {got}));
        _m.ui.events.sfx_request.emit("coin", Vec2());
        if (bubble) pop(bubble->global_rect().center(), 1.5, "death_fx_stars");
    }
    schedule_harvest_reminder(_m.notifications, _m.ui.translations);
    refresh_bubble();
    return got;
}

// Collected or not, the clock restarts: the reminder is due when the
// garden's store is full again, replacing the one set before.
void HubScreen::schedule_harvest_reminder(Notifications* n, const Translations* tr) {
    if (!n) return;
    // Without translations the key itself becomes the text.
    const auto text = [tr](const char* key) { return tr ? tr->tr(key) : std::string(key); };
    n->schedule(HARVEST_REMINDER_ID, text("NOTIFY_HARVEST_TITLE"), text("NOTIFY_HARVEST_HUB_BODY"), HARVEST_REMINDER_S);
}

// Runs as a coroutine across the advert, during which the screen may be destroyed. Everything
// needed after the wait is therefore copied to locals first, and the members are reached only
// through the weak reference.
Task<void> HubScreen::collect_doubled() {
    if (_ad_pending || !_m.ui.ads || !_m.ui.meta) co_return;
    _ad_pending = true;
    // Both buttons stay off until the advert returns: a "Collect" meanwhile
    // would leave the advert nothing to double.
    if (collect_button) collect_button->set_disabled(true);
    if (double_button) double_button->set_disabled(true);
    WeakRef<HubScreen> self(this);
    // These services are used even when the screen is gone, so they must outlive the advert.
    Meta* meta = _m.ui.meta;
    Notifications* notifications = _m.notifications;
    const Translations* translations = _m.ui.translations;
    // After this line "this" may point to a destroyed screen. Only the locals and s may be used.
    const bool watched = co_await _m.ui.ads->show_rewarded(PLACEMENT_HARVEST);
    HubScreen* s = self.get();
    if (!s) {
        // Watched to the end: the doubled gold is the player's even when the
        // garden was left meanwhile.
        if (watched) {
            meta->collect_harvest(true);
            schedule_harvest_reminder(notifications, translations);
        }
        co_return;
    }
    s->_ad_pending = false;
    // An advert that was not watched to the end pays nothing. The window closes, and the harvest
    // stays pending for a later visit.
    if (watched) s->collect(true);
    s->close_window();
}

// --- Drawing --------------------------------------------------------------------

void HubScreen::draw_ground(DrawList& list) const {
    static constexpr Color GRASS = night(rgb_hex(0x3f7a3a));
    static constexpr Color SAND = night(rgb_hex(0xc9a878));
    static constexpr Color SAND_EDGE = night(rgb_hex(0xa88a5e));
    static constexpr Color TUFT = night(rgb_hex(0x6ac96a));
    static constexpr Color PETAL = night(rgb_hex(0xffb3d9));
    static constexpr Color STEM = night(rgb_hex(0x396f35));
    // One field of grass under everything, then only the cells that differ.
    list.rect(Rect2(Vec2(-8.0 * CELL, -6.0 * CELL), Vec2(41.0 * CELL, 26.0 * CELL)), GRASS);
    for (const auto& [index, variant] : _ground) {
        if (variant == 0) continue;
        // Undoes the packing done in the constructor.
        const Vec2 at((index % 41 - 8) * CELL, (index / 41 - 6) * CELL);
        if (variant < 0) {
            list.rect(Rect2(at, Vec2(CELL, CELL)), SAND);
            // A darker strip 2 units high along the bottom of each path cell.
            list.rect(Rect2(at + Vec2(0.0, CELL - 2.0), Vec2(CELL, 2.0)), SAND_EDGE);
        } else if (variant == 1) {
            // A tuft of taller grass.
            list.rect(Rect2(at + Vec2(5.0, 6.0), Vec2(1.0, 4.0)), TUFT);
            list.rect(Rect2(at + Vec2(8.0, 5.0), Vec2(1.0, 5.0)), TUFT);
            list.rect(Rect2(at + Vec2(11.0, 7.0), Vec2(1.0, 3.0)), TUFT);
        } else {
            // A small flower.
            list.rect(Rect2(at + Vec2(7.0, 7.0), Vec2(2.0, 2.0)), PETAL);
            list.rect(Rect2(at + Vec2(7.0, 9.0), Vec2(1.0, 3.0)), STEM);
        }
    }
}

// Each building is drawn from its own picture, or else from town tiles, or else as a plain brown
// block, so a missing file never leaves a gap.
void HubScreen::draw_buildings(DrawList& list) const {
    const auto& all = BUILDINGS();
    for (size_t i = 0; i < all.size(); ++i) {
        const Building& b = all[i];
        const Rect2 area(Vec2(b.col * CELL, b.row * CELL), Vec2(b.w * CELL, b.h * CELL));
        // The squash: (1.1, 0.9) in 0.06 s, back in 0.12 s with a slight overshoot.
        Vec2 k(1.0, 1.0);
        if (const double s = _squash[i]; s >= 0.0) {
            // f is the strength of the squash. At 0.03 s it is 0.5, which gives a scale of (1.05,
            // 0.95); at 0.06 s it is 1, and at 0.18 s it is back to 0. The overshoot takes f
            // slightly below 0, so the building briefly stands a little taller than normal.
            const double f = s < 0.06 ? s / 0.06 : 1.0 - easing::ease(Trans::BACK, Ease::OUT, (s - 0.06) / 0.12);
            k = Vec2(1.0 + 0.1 * f, 1.0 - 0.1 * f);
        }
        // The origin is the middle of the bottom edge, so a squashed building stays on the ground.
        // The rectangle below is relative to that point.
        const Vec2 foot(area.position.x + area.size.x / 2.0, area.end().y);
        list.push_transform(Transform2D::make(foot, 0.0, k));
        const Rect2 local(Vec2(-area.size.x / 2.0, -area.size.y), area.size);
        const Color tint = night(b.tint[0] ? Color::from_hex(b.tint) : Color::WHITE);
        if (const TextureRef& art = _building_art[i]) {
            list.texture_rect(art, local, {}, tint);
        } else {
            bool drawn = false;
            if (_decor_source) {
                const double side = CELL * b.scale;
                for (size_t row = 0; row < b.tiles.size(); ++row)
                    for (size_t col = 0; col < b.tiles[row].size(); ++col)
                        if (TextureRef t = _decor_source->tile(b.tiles[row][col])) {
                            list.texture_rect(t, Rect2(local.position + Vec2(col * side, row * side), {side, side}), {},
                                              tint);
                            drawn = true;
                        }
            }
            if (!drawn) list.rect(local, night(rgb_hex(0x7a5236)));
        }
        list.pop_transform();
    }
}

void HubScreen::draw_layer(DrawList& list) const {
    // Decor and critters by height on the screen: lower ones cover higher ones.
    std::vector<LayerItem>& items = _layer;
    items.clear();
    // Both kinds are compared by where they touch the ground: the lower edge of a decor's cell and
    // a critter's feet. Decor in row 5 sorts at 6 * CELL. The sort is stable, so at equal height
    // the critter is drawn over the decor.
    for (size_t i = 0; i < _decor.size(); ++i) items.push_back({(_decor[i].r + 1) * CELL, 0, i});
    for (size_t i = 0; i < _critters.size(); ++i) items.push_back({_critters[i].pos.y, 1, i});
    std::stable_sort(items.begin(), items.end(), [](const LayerItem& a, const LayerItem& b) { return a.y < b.y; });
    for (const LayerItem& it : items) {
        if (it.kind == 0) {
            const DecorPiece& p = _decor[it.index];
            const size_t rows = p.tiles.size();
            for (size_t row = 0; row < rows; ++row) {
                // The last row stands in the cell; earlier rows rise above it.
                const double y = (p.r - static_cast<double>(rows - 1 - row)) * CELL;
                for (size_t col = 0; col < p.tiles[row].size(); ++col) {
                    const Rect2 dst(Vec2((p.c + static_cast<double>(col)) * CELL, y), Vec2(CELL, CELL));
                    TextureRef t = _decor_source ? _decor_source->tile(p.tiles[row][col]) : nullptr;
                    if (t)
                        list.texture_rect(t, dst, {}, night(Color::WHITE));
                    else
                        list.rect(dst.grown(-3.0), night(rgb_hex(0xb07848)));
                }
            }
            continue;
        }
        const Critter& c = _critters[it.index];
        // Height of the body's centre above the feet: 8 at rest, rising to 18 at 0.15 s and
        // bouncing back to 8 at 0.35 s.
        double lift = 8.0;
        if (c.hop_t >= 0.0) {
            lift = c.hop_t < 0.15 ? 8.0 + 10.0 * easing::ease(Trans::QUAD, Ease::OUT, c.hop_t / 0.15)
                                  : 18.0 - 10.0 * easing::bounce_out((c.hop_t - 0.15) / 0.2);
        }
        // The shadow ignores the lift and stays on the ground, which makes the hop visible.
        list.circle(c.pos + Vec2(0.0, 1.0), 5.0, Color(0.0, 0.0, 0.05, 0.35));
        if (!c.sheet) {
            list.circle(c.pos - Vec2(0.0, lift), 6.0, night(rgb_hex(0xf4ecd8)));
            continue;
        }
        const Vec2 sheet = c.sheet->size();
        // A sheet holds two frames side by side. A waiting critter shows the first, and a walking
        // one changes frame four times a second: at a walk_t of 0.3 the floor of 1.2 selects the
        // second.
        const Vec2 frame(sheet.x / 2.0, sheet.y);
        const int f = c.wait > 0.0 ? 0 : static_cast<int>(std::floor(c.walk_t * 4.0)) % 2;
        const Rect2 src(Vec2(frame.x * f, 0.0), frame);
        const Rect2 dst(c.pos - Vec2(std::round(frame.x / 2.0), std::round(lift + frame.y / 2.0)), frame);
        list.texture_rect(c.sheet, dst, src, night(Color::WHITE), c.left);
    }
}

void HubScreen::draw_fireflies(DrawList& list) const {
    // Slow drifting lights over the whole diorama, and four over each glowing decor.
    for (int i = 0; i < 14; ++i) {
        const double a = i * 2.399;
        // Positions follow from _t and the index alone, so no state is kept. The lights stay
        // between 20 and 380 across and between 12 and 212 down, and the differing factors keep
        // them from moving in step.
        const Vec2 p(200.0 + 180.0 * std::sin(a + _t * 0.11 * (1 + i % 3)),
                     112.0 + 100.0 * std::cos(a * 1.7 + _t * 0.07 * (1 + i % 2)));
        const double glow = 0.5 + 0.5 * std::sin(_t * 2.0 + a);
        list.circle(p, 2.5, Color(1.0, 0.95, 0.5, 0.18 * glow));
        list.rect(Rect2(p - Vec2(0.5, 0.5), {1.0, 1.0}), Color(1.0, 0.97, 0.66, 0.5 + 0.5 * glow));
    }
    for (const DecorPiece& d : _decor) {
        if (!d.glows) continue;
        for (int k = 0; k < 4; ++k) {
            // Spaces the four lights about a quarter turn apart around the upper part of the
            // piece's cell.
            const double a = k * 1.57 + _t;
            const Vec2 p((d.c + 0.5) * CELL + 6.0 * std::cos(a), (d.r + 0.2) * CELL + 5.0 * std::sin(a * 1.3));
            list.rect(Rect2(p - Vec2(0.5, 0.5), {1.0, 1.0}), d.glow.with_alpha(0.8));
        }
    }
}

// Between push and pop everything is in map units. The order is the stacking: ground, buildings,
// pot, decor and critters, names, fireflies and last the edit grid, so the names stay readable
// when a critter walks past.
void HubScreen::_draw(DrawList& list) {
    list.rect(Rect2(Vec2(), size()), rgb_hex(0x141b1b));
    list.push_transform(Transform2D::make(_origin, 0.0, Vec2(_scale, _scale)));
    draw_ground(list);
    draw_buildings(list);
    // The harvest pot, drawn: a clay pot with gold showing once it has grown.
    const Vec2 pot((HARVEST_CELL.first + 0.5) * CELL, (HARVEST_CELL.second + 1) * CELL);
    list.rect(Rect2(pot + Vec2(-6.0, -11.0), {12.0, 10.0}), night(rgb_hex(0xb8586a)));
    list.rect(Rect2(pot + Vec2(-7.0, -12.0), {14.0, 2.0}), night(rgb_hex(0xd47a6a)));
    list.rect(Rect2(pot + Vec2(-4.0, -2.0), {8.0, 2.0}), night(rgb_hex(0x8a3a48)));
    // Tied to the bubble, so the gold shows exactly when the bubble does and is gone while
    // editing.
    if (bubble && bubble->visible()) list.rect(Rect2(pot + Vec2(-4.0, -14.0), {8.0, 2.0}), UiTheme::GOLD);
    draw_layer(list);
    if (UiContext* ctx = context(); ctx && ctx->fallback_font()) {
        TextDrawStyle st;
        st.size = 8;
        st.color = UiTheme::GOLD;
        st.outline_size = 1;
        st.outline_color = Color(0.0, 0.0, 0.0, 0.8);
        st.align = TextAlign::CENTER;
        // The names are centred below the footprint, inside the extra strip that building_at
        // accepts.
        for (const Building& b : BUILDINGS())
            draw_text(list, ctx->text_cache(), *ctx->fallback_font(),
                      Vec2((b.col + b.w / 2.0) * CELL, (b.row + b.h) * CELL + 8.0), b.name, st);
    }
    draw_fireflies(list);
    if (_editing) draw_grid(list);
    list.pop_transform();
}

// --- Decor mode, the wardrobe and the gem cosmetics ------------------------------

void HubScreen::set_editing(bool on) {
    _editing = on;
    if (hint) hint->set_visible(on);
    if (_strip_area) _strip_area->set_visible(on);
    if (on) fill_strip();
    refresh_bubble();
    queue_redraw();
}

void HubScreen::select_decor(const std::string& id) {
    _selected = id;
    // The highlight is part of each button as it is built, so moving it means refilling the strip.
    fill_strip();
}

// Rebuilds the strip from the owned decor. A piece that cannot be placed again stays listed but
// disabled, and a player without gem decor also gets a button to the market.
void HubScreen::fill_strip() {
    if (!strip) return;
    UIScreen::clear(*strip);
    if (!_decor_source) return;
    UiKit& kit = _m.ui.kit;
    WeakRef<HubScreen> self(this);
    for (const std::string& id : _decor_source->owned()) {
        const bool chosen = id == _selected;
        auto b = kit.button(_decor_source->name(id),
                            [self, id] {
                                if (HubScreen* s = self.get()) s->select_decor(id);
                            },
                            chosen ? "GreenButton" : "", {0.0, 40.0});
        b->set_name("Decor_" + id);
        b->set_auto_translate(false);
        b->set_toggle_mode(true);
        // The pressed look only reflects the selection. It is set without a signal, as the choice
        // has already been made.
        b->set_pressed_no_signal(chosen);
        b->set_disabled(!_decor_source->available(id));
        // The icon is the piece's ground tile: the first of its last row.
        const auto rows = _decor_source->tiles(id);
        if (!rows.empty() && !rows.back().empty())
            if (TextureRef icon = _decor_source->tile(rows.back().front())) b->set_icon(icon);
        strip->add_child(std::move(b));
    }
    if (!_decor_source->owns_premium()) {
        auto more = kit.button("More decor...",
                               [self] {
                                   if (HubScreen* s = self.get()) s->open_market();
                               },
                               "YellowButton", {0.0, 40.0});
        more->set_name("MoreDecor");
        strip->add_child(std::move(more));
    }
}

void HubScreen::press_grid(Vec2 p) {
    // Floor is needed because a press left of or above the map is negative: -0.3 becomes -1 and is
    // refused, while a plain cast would turn it into cell 0.
    const int c = static_cast<int>(std::floor(p.x / CELL)), r = static_cast<int>(std::floor(p.y / CELL));
    if (c < 0 || r < 0 || c >= GRID_W || r >= GRID_H || blocked(c, r) || !_decor_source) return;
    Events& ev = _m.ui.events;
    // An occupied cell is always cleared, even with a piece selected. Replacing a piece thus takes
    // two presses, one to remove and one to place.
    if (_decor_source->occupied(c, r)) {
        _decor_source->remove(c, r);
        ev.sfx_request.emit("ui_back", Vec2());
    } else if (!_selected.empty() && _decor_source->place(_selected, c, r)) {
        ev.sfx_request.emit("place", Vec2());
        ev.haptic_request.emit("light");
    }
    // Written at once, changed or not: a placement is never lost to a crash.
    if (_m.save) _m.save->save_profile();
    // Refreshed here directly, because the changed signal comes from Cosmetics and _decor_source
    // may be any other HubDecor.
    reload_decor();
    fill_strip();
}

void HubScreen::open_wardrobe() {
    if (!_m.hub) return;
    // The wardrobe opens over this screen, so the hub's own window is closed first.
    close_window();
    _m.hub->wardrobe(*this);
}

// Lists the catalogue items sold for gems. Each row gets a callback that refills this same list,
// so the rows show the new state after a change. Requires _m.hub to be set.
void HubScreen::fill_gem_cosmetics(Control& list) {
    UIScreen::clear(list);
    WeakRef<HubScreen> self(this);
    // The list goes away with its window, possibly before the screen does, so each is checked
    // separately.
    WeakRef<Control> where(&list);
    for (const CosmeticItem& item : cosmetic_catalog::items()) {
        if (item.src != CosmeticSource::GEMS) continue;
        list.add_child(_m.hub->item_row(item.id, [self, where] {
            HubScreen* s = self.get();
            Control* l = where.get();
            if (s && l) s->fill_gem_cosmetics(*l);
        }));
    }
}

// Takes a point in canvas coordinates, not map units, and does nothing without the cosmetics
// service.
void HubScreen::pop(Vec2 canvas_point, double strength, const char* style) {
    if (_m.cosmetics) _m.cosmetics->death_pop(canvas_point, strength, style);
}

void HubScreen::draw_grid(DrawList& list) const {
    std::array<bool, GRID_W * GRID_H> taken{};
    // Only the cell a piece stands in is marked, not the cells its taller or wider tiles cover,
    // which matches how pieces are placed and removed.
    for (const DecorPiece& d : _decor) taken[static_cast<size_t>(d.r * GRID_W + d.c)] = true;
    for (int c = 0; c < GRID_W; ++c)
        for (int r = 0; r < GRID_H; ++r) {
            if (blocked(c, r)) continue;
            // Occupied cells are drawn brighter than free ones, and blocked cells get no outline
            // at all.
            const bool on = taken[static_cast<size_t>(r * GRID_W + c)];
            list.rect(Rect2(Vec2(c * CELL + 1.0, r * CELL + 1.0), {14.0, 14.0}), Color(1.0, 1.0, 1.0, on ? 0.4 : 0.18),
                      false, 1.0);
        }
}

// The factory builds a new HubScreen for each request. It keeps a reference to services and the
// plain decor pointer, so both must live as long as the registration. decor may be null: the
// screen then shows no placed pieces and an empty strip.
void register_hub_scene(ResourceLoader& scenes, MenuServices& services, HubDecor* decor) {
    scenes.register_scene(HubScreen::PATH, [&services, decor]() -> std::unique_ptr<Node> {
        return std::make_unique<HubScreen>(services, decor);
    });
}

}  // namespace fw
