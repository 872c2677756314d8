/*
 * Assembles the title screen: backdrop, animated hero, badge, currency, two menu columns, party
 * slots and PLAY. _ready builds it once and then subscribes to events, whose handlers refresh just
 * the piece concerned. Positions are set in relayout, which runs after building, on a resize and
 * when the currency text changes. Buttons leave the screen by emitting navigation events, and
 * those whose target cannot be reached are disabled. Most services may be null, and each piece
 * then shows a fallback. HeroStage runs on its own clock and knows nothing of the rest; taps on it
 * are judged by the screen.
 */
#include "menus/home_screen.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "art/art_lib.hpp"
#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "cosmetics/cosmetics.hpp"
#include "cosmetics/kit.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/font.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "menus/lobby_backdrop.hpp"
#include "menus/menu_keys.hpp"
#include "meta/meta.hpp"
#include "modes/modes.hpp"
#include "monetize/offer_event.hpp"
#include "online/online.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_mock.hpp"
#include "ui/ui_screen.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

// Sizes shared by building and layout. RIGHT_W, MARGIN and SLOT_SIZE also enter the sum in
// relayout that decides how far apart the party stands, so changing one shifts the slots.
constexpr double MARGIN = 8.0;
constexpr double BUTTON_H = 28.0;
constexpr double LEFT_W = 112.0;
constexpr double RIGHT_W = 104.0;
constexpr Vec2 PLAY_SIZE{210.0, 64.0};
constexpr Vec2 SLOT_SIZE{64.0, 84.0};
constexpr int SLOT_FONT_SIZE = 28;
constexpr int SLOT_MIN_FONT_SIZE = 11;
const Color NIGHT_TINT{0.72, 0.74, 0.95};
const Color XP_GREEN = Color::from_hex("8fe36b");

// ASCII letters only: a translation in another script stays as written.
std::string upper(std::string s) {
    // Bytes of multi-byte UTF-8 characters lie outside a to z, so they pass through untouched.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Moves each channel the share p of its way to 1 and keeps the alpha: 0.5 with p = 0.6 becomes
// 0.8.
Color toward_white(const Color& c, double p) {
    return Color(c.r + (1.0 - c.r) * p, c.g + (1.0 - c.g) * p, c.b + (1.0 - c.b) * p, c.a);
}

}  // namespace

// --- HeroStage -------------------------------------------------------------------

HeroStage::HeroStage() : Control("HeroStage") {
    // The stage takes no input itself; HomeScreen::tap tests the distance to the hero.
    set_mouse_filter(MouseFilter::IGNORE);
    set_process(true);
}

// A whole-number factor keeps the art's pixels equally large. The negated test also catches NaN. A
// frame taller than ART_HEIGHT would give 0, so the result is held at 1 or more.
int HeroStage::art_scale(double frame_h) {
    if (!(frame_h > 0.0)) return 1;
    return std::max(1, static_cast<int>(std::floor(ART_HEIGHT / frame_h)));
}

// Two kinds of animation share this: without regions each texture is a frame, with regions each
// region is a cell of the first texture. The scale is taken from the first frame alone, so the
// frames of one set should be equally tall.
void HeroStage::set_frames(std::vector<TextureRef> frames, double fps, Color tint, std::vector<Rect2> regions) {
    _frames = std::move(frames);
    _regions = std::move(regions);
    _fps = fps;
    _tint = tint;
    double h = 0.0;
    if (!_regions.empty()) {
        h = _regions.front().size.y;
    } else if (!_frames.empty() && _frames.front()) {
        // If there is no usable first frame the height stays 0, which art_scale answers with 1.
        h = _frames.front()->height();
    }
    _scale = art_scale(h);
    queue_redraw();
}

// A negative _hop_t means that no hop is running. A second call during a hop is refused, and the
// result tells the caller whether to play the sound.
bool HeroStage::hop() {
    if (_hop_t >= 0.0) return false;
    _hop_t = 0.0;
    return true;
}

// The height of the sprite's centre above the feet. It rises quickly and slows: halfway through
// the rise, at 0.075 s, it has covered three quarters of the way. The peak is at 0.15 s, and at
// 0.35 s it is back at LIFT.
double HeroStage::lift() const {
    if (_hop_t < 0.0) return LIFT;
    constexpr double UP = 0.15;
    constexpr double DOWN = 0.2;
    if (_hop_t < UP) {
        const double x = _hop_t / UP;
        return LIFT + (HOP_LIFT - LIFT) * (1.0 - (1.0 - x) * (1.0 - x));
    }
    const double x = std::min(1.0, (_hop_t - UP) / DOWN);
    // Falls back with a small bounce at the end.
    const double fall = x * x;
    // Acts on the last fifth of the fall. At x = 0.9 the fall of 0.81 is reduced by 0.08 to 0.73;
    // at x = 1 the sine is zero again, so the hop ends at rest height without a jump.
    const double bounce = x > 0.8 ? std::sin((x - 0.8) / 0.2 * std::numbers::pi) * 0.08 : 0.0;
    return HOP_LIFT - (HOP_LIFT - LIFT) * (fall - bounce);
}

void HeroStage::_process(double dt) {
    _t += dt;
    if (_hop_t >= 0.0) {
        _hop_t += dt;
        // 0.35 is the sum of UP and DOWN in lift and has to follow them; a shorter time would cut
        // the landing off.
        if (_hop_t > 0.35) _hop_t = -1.0;
    }
    // Breathing and frame choice depend on the clock, so the stage is drawn anew on each step, hop
    // or not.
    queue_redraw();
}

void HeroStage::_draw(DrawList& list) {
    // The spotlight: a soft warm ellipse under the feet, 128 x 48 drawn 2.2 x.
    constexpr int RINGS = 8;
    // The rings go from the largest to the smallest and overlap, so their alphas add up toward the
    // middle. The outermost has alpha 0 and the innermost about 0.17, which gives a soft edge.
    for (int i = RINGS; i >= 1; --i) {
        const double f = static_cast<double>(i) / RINGS;
        const double a = 0.55 * (1.0 - f) * 0.35;
        const Vec2 half(64.0 * 2.2 * f / 2.0, 24.0 * 2.2 * f / 2.0);
        std::vector<Vec2> pts;
        // 24 points around the ellipse, relative to the stage's origin at the feet.
        for (int k = 0; k < 24; ++k) {
            const double ang = 2.0 * std::numbers::pi * k / 24.0;
            pts.emplace_back(std::cos(ang) * half.x, std::sin(ang) * half.y);
        }
        list.polygon(pts, Color(1.0, 0.95, 0.7, a));
    }
    if (_frames.empty()) return;
    const size_t n = _regions.empty() ? _frames.size() : _regions.size();
    // At 2.5 frames a second and two frames, 0.5 s shows frame 1 and 1.0 s is back at frame 0. The
    // early return above keeps n from being zero.
    const size_t i = static_cast<size_t>(std::floor(_t * _fps)) % n;
    const TextureRef& tex = _regions.empty() ? _frames[i] : _frames.front();
    if (!tex) return;
    const Rect2 src = _regions.empty() ? Rect2() : _regions[i];
    // Without regions the empty source rectangle goes along with the full texture size.
    const Vec2 frame = _regions.empty() ? tex->size() : src.size;
    // Breathing: (1.03, 0.97) and back, 0.8 s each way on a sine curve.
    const double b = 0.5 - 0.5 * std::cos(_t * std::numbers::pi / 0.8);
    const Vec2 breath(1.0 + 0.03 * b, 1.0 - 0.03 * b);
    const Vec2 sz(frame.x * _scale * breath.x, frame.y * _scale * breath.y);
    // The sprite is centred `lift` above the pivot (the feet), scaled from it.
    const double centre_y = -lift() * breath.y;
    list.texture_rect(tex, Rect2(Vec2(-sz.x / 2.0, centre_y - sz.y / 2.0), sz), src, _tint);
}

// --- HomeScreen ------------------------------------------------------------------

const std::vector<double>& HomeScreen::PARTY_X() {
    // Offsets from the middle of the stage, one for each slot. relayout relies on the order: the
    // last must be the farthest out, and the gap between the last two sets how close the slots may
    // move.
    static const std::vector<double> x = {-150.0, 150.0, 250.0};
    return x;
}

// Scenes that may hold the heroes screen, tried in this order; the first one that exists is
// opened.
const std::vector<std::string>& HomeScreen::HERO_ROUTES() {
    static const std::vector<std::string> r = {"src/heroes/heroes", "scenes/heroes/heroes", "scenes/ui/heroes"};
    return r;
}

const std::vector<std::string>& HomeScreen::CLAN_ROUTES() {
    static const std::vector<std::string> r = {"scenes/ui/clan", "src/social/ui/clan"};
    return r;
}

// Maps heroes to critter sheets; an id that is not listed gets the cat. The transparent comparator
// allows a lookup by string_view without building a string.
std::string HomeScreen::fallback_sheet(std::string_view hero) {
    static const std::map<std::string, std::string, std::less<>> sheets = {
        {"frog", "frog"}, {"mouse", "hamster"}, {"fox", "dog"}, {"owl", "racoon"}, {"hedgehog", "racoon"}};
    auto it = sheets.find(hero);
    return it == sheets.end() ? "cat" : it->second;
}

// The map is sorted by peer id, so the same peers come out in the same order and names do not swap
// slots between refreshes.
std::vector<std::string> HomeScreen::party_names(const std::map<int64_t, std::pair<std::string, std::string>>& peers,
                                                 int64_t local_peer, const BlockedFn& blocked,
                                                 const std::string& unnamed) {
    std::vector<std::string> out;
    for (const auto& [id, who] : peers) {
        if (id == local_peer) continue;
        // Blocking goes by user id. A peer without one cannot be matched and stays in the list.
        if (blocked && !who.second.empty() && blocked(who.second)) continue;
        out.push_back(who.first.empty() ? unnamed : who.first);
    }
    return out;
}

std::string HomeScreen::slot_text(const std::vector<std::string>& names, size_t i) {
    // Names come from other players: cut at characters, never inside one.
    return i < names.size() ? cut_chars(names[i], PARTY_NAME_CHARS) : std::string("+");
}

// Progress 3 of 10 ends the line with 3/10. The weekly word is put directly in front of the stat
// with no space added, so any gap has to come with the word.
std::string HomeScreen::quest_line(const Var& quest, const std::string& weekly_word) {
    const bool weekly = quest.get("kind").as_string() == "weekly";
    const std::string stat = capitalized_words(quest.get("stat").as_string());
    const int64_t progress = quest.get("progress").as_int(0);
    const int64_t target = quest.get("target").as_int(0);
    return (weekly ? weekly_word : std::string()) + stat + "  " + std::to_string(progress) + "/" +
           std::to_string(target);
}

std::string HomeScreen::quest_reward_text(const Var& reward) {
    std::string out;
    // The order is fixed here and not taken from the quest. Amounts of zero or less are left out,
    // as are reward kinds outside these three.
    for (const char* kind : {"gold", "gems", "bp_xp"}) {
        const int64_t n = reward.get(kind).as_int(0);
        if (n <= 0) continue;
        if (!out.empty()) out += ", ";
        out += fw::reward_text(Var::dict({{"type", kind}, {"amount", n}}));
    }
    return out;
}

HomeScreen::HomeScreen(MenuServices& services) : Control("HomeScreen"), _s(services) {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
}

// The key is its own fallback, so a missing translation shows up as the key and not as a blank.
std::string HomeScreen::tr(std::string_view key) const {
    if (!_s.ui.translations) return std::string(key);
    return UiText(*_s.ui.translations).tr_or(key, key);
}

void HomeScreen::_ready() {
    // Building twice would double the children and the subscriptions, so later calls return at
    // once.
    if (_built) return;
    // Set before anything is built: refresh_currency, called inside build_hud, then already
    // triggers a relayout on a half-built screen. That is why relayout tests its pointers.
    _built = true;
    // The shared theme of the widget kit.
    if (_s.hub) {
        _s.hub->apply_theme(*this);
    } else {
        set_theme(_s.ui.kit.theme());
    }
    _s.ui.events.music_request.emit("title");

    // Added first so that it lies behind everything else.
    auto backdrop_node = std::make_unique<LobbyBackdrop>(_s.textures);
    backdrop = add_child(std::move(backdrop_node));
    // The world layer: twice the pixel size, a bluish night tint, fireflies.
    auto world = std::make_unique<Control>("World");
    world->set_mouse_filter(MouseFilter::IGNORE);
    world->set_scale({2.0, 2.0});
    world->set_modulate(NIGHT_TINT);
    // The area is centred on the layer's origin, which relayout puts in the middle of the window;
    // at scale 2 it covers 520 x 300.
    if (_s.hub) world->add_child(Kit::fireflies(Rect2(Vec2(-130.0, -75.0), Vec2(260.0, 150.0))));
    _world = add_child(std::move(world));

    hero_stage = add_child(std::make_unique<HeroStage>());
    hero_name_label = add_child(_s.ui.kit.label("", 16, UiTheme::GOLD, HAlign::CENTER, true));
    hero_name_label->set_mouse_filter(MouseFilter::IGNORE);
    // Has to come before build_hud, because the badge built there reads the _hero chosen here. It
    // also needs the stage and the name label to exist.
    reload_hero();
    build_hud();
    if (_s.ui.offer_card)
        if (auto card = _s.ui.offer_card(OfferEvent::CONTEXT_MENU))
            offer_card = WeakRef<Control>(add_child(std::move(card)));

    WeakRef<HomeScreen> self(this);
    Events& ev = _s.ui.events;
    ev.currency_changed.connect(this, [this](const std::string&, int64_t) { refresh_currency(); });
    // The hero is reloaded first, since the badge shows the level and experience of _hero.
    ev.hero_selected.connect(this, [this](const std::string&) {
        reload_hero();
        rebuild_badge();
    });
    ev.mode_selected.connect(this, [this](const Var&) { refresh_play_label(); });
    if (_s.cosmetics) _s.cosmetics->changed.connect(this, [this](const std::string&) { rebuild_badge(); });
    ev.room_joined.connect(this, [this](const std::string&, const std::string&, bool) { fill_party(); });
    ev.peer_joined.connect(this, [this](int64_t, const std::string&) { fill_party(); });
    ev.peer_left.connect(this, [this](int64_t) { fill_party(); });
    ev.room_left.connect(this, [this] { fill_party(); });
    // A press counts as handled only when it hits the hero; other presses stay open to whoever
    // comes next.
    gui_input.connect(this, [this](InputEvent& e) {
        if (const auto* m = e.get<MouseMotionInput>()) backdrop->set_pointer(m->position);
        if (const auto* b = e.get<MouseButtonInput>(); b && b->pressed && tap(b->position)) e.set_handled();
        if (const auto* t = e.get<TouchInput>(); t && t->pressed && tap(t->position)) e.set_handled();
    });
    if (play_button) bind_main_button(*this, *play_button, _s.ui);
    set_process(true);
    // By now all parts exist, so this pass gives the final positions.
    relayout();
    // Shows peers who are already in the room when the screen opens; the events above cover later
    // changes.
    fill_party();
}

void HomeScreen::_process(double dt) {
    _pulse_t += dt;
    // PLAY breathes between 115 % and 100 % brightness, 0.7 s each way.
    if (play_button) {
        const double k = 1.0 + 0.15 * (0.5 + 0.5 * std::cos(_pulse_t * std::numbers::pi / 0.7));
        play_button->set_self_modulate(Color(k, k, k, 1.0));
    }
}

void HomeScreen::_resized() {
    // A resize can arrive before _ready has built anything.
    if (_built) relayout();
}

// Chooses the hero, then its picture in three steps: ready art, a tinted critter sheet, the
// library's placeholder. Each step that succeeds returns, so the order is the preference.
void HomeScreen::reload_hero() {
    const UiMock mock(_s.ui.data, _s.ui.save, _s.ui.translations);
    // The progression's choice falls back (with a warning) when the profile
    // names a hero this catalogue lacks.
    _hero = _s.ui.meta   ? _s.ui.meta->selected_hero()
            : _s.ui.save ? _s.ui.save->get_value("selected_hero").as_string()
                         : std::string();
    // With neither progression nor save to name a hero, the first of the catalogue is used, and
    // the built-in default when that is empty too.
    if (_hero.empty()) {
        const std::vector<std::string> ids = mock.hero_ids();
        _hero = ids.empty() ? std::string(Save::DEFAULT_HERO) : ids.front();
    }
    if (hero_name_label) hero_name_label->set_text(mock.hero_name(_hero));
    if (!hero_stage) return;

    auto record = _s.ui.data ? _s.ui.data->hero(_hero) : nullptr;
    // Ready art first: the record's sprite, the id itself, "hero_" + id; the
    // library's generated placeholder is no art.
    if (ArtLib* art = _s.ui.art_lib) {
        std::vector<std::string> ids;
        if (record && !record->sprite.empty()) ids.push_back(record->sprite);
        ids.push_back(_hero);
        ids.push_back("hero_" + _hero);
        const TextureRef placeholder = art->placeholder();
        for (const std::string& id : ids) {
            AnimationSet set = art->frames(id);
            const std::vector<TextureRef>& idle = set.frames("idle");
            // An unknown id may yield the shared placeholder texture. Comparing with it makes the
            // search go on, so the critter sheet gets its turn.
            if (idle.empty() || !idle.front() || idle.front() == placeholder) continue;
            hero_stage->set_frames(idle, 2.5, Color::WHITE);
            return;
        }
    }
    // A two-frame critter sheet (left and right halves), in the hero's colour.
    const Color tint = toward_white(mock.hero_color(_hero), 0.6);
    TextureRef sheet =
        _s.textures ? _s.textures->get(std::string(SHEET_DIR) + fallback_sheet(_hero) + ".png") : nullptr;
    // A sheet narrower than two pixels cannot be halved. The half is rounded down: a width of 33
    // gives two cells of 16 and leaves the last column out.
    if (sheet && sheet->width() >= 2) {
        const double half = std::floor(sheet->width() / 2.0);
        hero_stage->set_frames(
            {sheet}, 2.5, tint,
            {Rect2(Vec2(0.0, 0.0), Vec2(half, sheet->height())), Rect2(Vec2(half, 0.0), Vec2(half, sheet->height()))});
        return;
    }
    // Not even the sheet: the library's square, so the spot is never empty.
    if (_s.ui.art_lib) hero_stage->set_frames({_s.ui.art_lib->placeholder()}, 2.5, tint);
}

// Has to agree with go: a screen counts as reachable if one of its routes exists, or else if the
// services know it by name.
bool HomeScreen::reachable(const std::string& screen, const std::vector<std::string>& routes) const {
    if (_s.ui.scenes)
        for (const std::string& r : routes)
            if (_s.ui.scenes->scene_exists(r)) return true;
    return _s.has_screen(screen);
}

// Passes the first existing route along as the scene to open; with none, just the screen's name
// goes out. "back" tells the opened screen to return to the title.
void HomeScreen::go(const std::string& screen, const std::vector<std::string>& routes) {
    const Var back = Var("title");
    if (_s.ui.scenes)
        for (const std::string& r : routes)
            if (_s.ui.scenes->scene_exists(r)) {
                _s.ui.events.navigate.emit(screen, Var::dict({{"scene", r}, {"back", back}}));
                return;
            }
    _s.ui.events.navigate.emit(screen, Var::dict({{"back", back}}));
}

// Adds one menu button and files it in menu_buttons under the screen's name. Quests and wardrobe
// open on top of this screen and do not navigate, so they skip the reachability test.
Button* HomeScreen::add_menu(Control& column, const std::string& key, const std::string& screen,
                             const std::vector<std::string>& routes, const std::string& style, bool badge_on) {
    std::string caption = tr(key);
    if (badge_on) caption += " !";
    WeakRef<HomeScreen> self(this);
    auto b = _s.ui.kit.button(caption,
                              [self, screen, routes] {
                                  if (HomeScreen* h = self.get()) {
                                      if (screen == "quests") {
                                          h->open_quests();
                                      } else if (screen == "wardrobe") {
                                          if (h->_s.ui.cosmetics) h->_s.ui.cosmetics->open_wardrobe(*h);
                                      } else {
                                          h->go(screen, routes);
                                      }
                                  }
                              },
                              style, {0.0, BUTTON_H});
    if (screen != "quests" && screen != "wardrobe") b->set_disabled(!reachable(screen, routes));
    b->set_text_overrun_behavior(OverrunBehavior::TRIM_ELLIPSIS);
    Button* raw = column.add_child(std::move(b));
    menu_buttons[screen] = raw;
    return raw;
}

void HomeScreen::build_hud() {
    const UiKit& kit = _s.ui.kit;
    Meta* meta = _s.ui.meta;
    // These flags put an exclamation mark on the captions below; without the progression all three
    // stay off.
    bool quests_ready = false;
    bool daily_ready = false;
    bool spin_ready = false;
    if (meta) {
        const Var qs = meta->quests();
        // A reward is waiting when a quest is done but not yet claimed; one such quest is enough.
        for (size_t i = 0; i < qs.size(); ++i)
            if (qs.at(i).get("done").as_bool(false) && !qs.at(i).get("claimed").as_bool(false)) quests_ready = true;
        daily_ready = meta->daily_can_claim();
        spin_ready = meta->spin_available(false);
    }

    // The holder stays for good while its contents are replaced, so a rebuilt badge keeps its
    // place among the children.
    _badge_holder = add_child(std::make_unique<Control>("BadgeHolder"));
    rebuild_badge();

    auto currency_row = kit.hbox(6);
    currency_label = currency_row->add_child(kit.label("", 14, UiTheme::TEXT));
    WeakRef<HomeScreen> self(this);
    auto plus = kit.button("+",
                           [self] {
                               if (HomeScreen* h = self.get()) h->go("shop", {});
                           },
                           "GreenButton", {28.0, 24.0});
    plus->set_disabled(!reachable("shop", {}));
    // Filed under a name of its own, so that it does not replace the shop button of the left
    // column.
    menu_buttons["shop_plus"] = currency_row->add_child(std::move(plus));
    _currency_row = add_child(std::move(currency_row));
    refresh_currency();

    auto left = kit.vbox(4);
    add_menu(*left, "HUB_HEROES", "hero_select", HERO_ROUTES(), "YellowButton", false);
    add_menu(*left, "UI_SHOP", "shop", {}, "", false);
    add_menu(*left, "HUB_BATTLE_PASS", "battle_pass", {}, "", false);
    add_menu(*left, "HUB_QUESTS", "quests", {}, "", quests_ready);
    add_menu(*left, "HUB_CLAN", "clan", CLAN_ROUTES(), "", false);
    add_menu(*left, "HUB_FRIENDS", "friends", {}, "", false);
    add_menu(*left, "UI_SETTINGS", "settings", {}, "GreyButton", false);
    _left = add_child(std::move(left));

    auto right = kit.vbox(4);
    Button* garden = add_menu(*right, "HUB_GARDEN", "hub", {}, "GreenButton", false);
    garden->set_custom_minimum_size({0.0, BUTTON_H + 8.0});
    // Without cosmetics the button is left out entirely, so the column's height varies; relayout
    // measures it and does not assume a height.
    if (_s.ui.cosmetics) add_menu(*right, "HUB_STYLE", "wardrobe", {}, "", false);
    add_menu(*right, "HUB_DAILY", "daily_login", {}, "RedButton", daily_ready);
    add_menu(*right, "UI_SPIN", "spin_wheel", {}, "RedButton", spin_ready);
    add_menu(*right, "HUB_RANKS", "leaderboards", {}, "", false);
    add_menu(*right, "HUB_COLLECTION", "collection", {}, "", false);
    _right = add_child(std::move(right));

    play_label = add_child(kit.label("", 14, Color::WHITE, HAlign::RIGHT));
    play_label->add_theme_color_override("font_outline_color", Color::BLACK);
    play_label->add_theme_constant_override("outline_size", 2);
    refresh_play_label();
    auto play_b = kit.button(
        upper(tr("UI_PLAY")),
        [self] {
            if (HomeScreen* h = self.get()) h->play();
        },
        "GreenButton", PLAY_SIZE);
    play_b->add_theme_font_size_override("font_size", 32);
    play_button = add_child(std::move(play_b));

    // Each slot leads to the lobby, whether it shows a plus or a name. Positions come later from
    // relayout, captions from fill_party.
    for (int i = 0; i < PARTY_SLOTS; ++i) {
        auto slot = kit.button(
            "+",
            [self] {
                if (HomeScreen* h = self.get()) h->go("lobby", {});
            },
            "GreyButton", SLOT_SIZE);
        slot->add_theme_font_size_override("font_size", SLOT_FONT_SIZE);
        slot->set_modulate(Color(1.0, 1.0, 1.0, 0.75));
        slot->set_tooltip_text(tr("HUB_INVITE_PARTY"));
        slot->set_disabled(!reachable("lobby", {}));
        slot->set_text_overrun_behavior(OverrunBehavior::TRIM_ELLIPSIS);
        party_slots.push_back(add_child(std::move(slot)));
    }
}

// Throws the old badge away and builds a new one, on a change of hero or cosmetics. It sets the
// pointers to the new widgets as it goes.
void HomeScreen::rebuild_badge() {
    if (!_badge_holder) return;
    UIScreen::clear(*_badge_holder);
    const UiKit& kit = _s.ui.kit;
    const UiMock mock(_s.ui.data, _s.ui.save, _s.ui.translations);
    std::string name = _s.ui.online ? _s.ui.online->display_name : std::string();
    if (name.empty()) name = tr("HUB_GUARDIAN");

    auto column = kit.vbox(2);
    if (_s.cosmetics) {
        auto b = _s.cosmetics->make_badge(name);
        b->set_custom_minimum_size({170.0, 0.0});
        // The badge is made elsewhere, so its labels are looked up by name; one that is missing or
        // of another type is passed over.
        if (auto* n = dynamic_cast<Label*>(b->find_child("Name"))) n->add_theme_font_size_override("font_size", 16);
        if (auto* t = dynamic_cast<Label*>(b->find_child("Title"))) t->add_theme_font_size_override("font_size", 12);
        column->add_child(std::move(b));
    } else {
        // Without the cosmetics a plain panel holds the name.
        auto p = kit.panel("InnerPanel");
        p->set_custom_minimum_size({170.0, 0.0});
        p->add_child(kit.label(name, 16, UiTheme::TEXT))->set_name("Name");
        column->add_child(std::move(p));
    }
    const int64_t level = _s.ui.meta ? _s.ui.meta->hero_level(_hero) : 1;
    badge_hero_line = column->add_child(
        kit.label(mock.hero_name(_hero) + "  " + fill_numbers(tr("UI_LV"), {level}), 12, UiTheme::GOLD));
    const auto [into, need] = _s.ui.meta ? _s.ui.meta->hero_xp_progress(_hero) : std::pair<int64_t, int64_t>{0, 1};
    column->add_child(
        kit.bar(static_cast<double>(into), static_cast<double>(std::max<int64_t>(1, need)), XP_GREEN, {150.0, 8.0}));
    // A tap on the badge opens the profile card once there is one.
    WeakRef<HomeScreen> self(this);
    // An empty flat button laid over the finished badge, so a press anywhere on it counts.
    auto tap_area = kit.button("", [self] {
        if (HomeScreen* h = self.get()) h->go("profile", {});
    });
    tap_area->set_flat(true);
    tap_area->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    tap_area->set_disabled(!reachable("profile", {}));
    tap_area->set_focus_mode(FocusMode::NONE);
    // Borrowed before the move; relayout uses it to measure the badge's height.
    badge = column.get();
    Control* col = _badge_holder->add_child(std::move(column));
    col->set_position({MARGIN, MARGIN});
    // The holder is a plain control that arranges nothing, so the column's size is set by hand
    // from its minimum.
    col->set_size(col->combined_minimum_size());
    // Added after the column so that it lies on top and receives the press.
    Button* area = _badge_holder->add_child(std::move(tap_area));
    // The full-rectangle anchors set above would tie the button to the holder's size; they are
    // reset before it gets the exact area of the badge.
    area->set_anchors_preset(LayoutPreset::TOP_LEFT);
    area->set_rect(Rect2(col->position(), col->size()));
    // Overwrites the entry of the previous badge, whose button went with the clear.
    menu_buttons["profile"] = area;
    if (hero_name_label) hero_name_label->set_text(mock.hero_name(_hero));
}

void HomeScreen::refresh_currency() {
    if (!currency_label) return;
    const int64_t gold = _s.ui.save ? _s.ui.save->get_currency("gold") : 0;
    const int64_t gems = _s.ui.save ? _s.ui.save->get_currency("gems") : 0;
    currency_label->set_text(tr("UI_GOLD") + " " + fmt_num(static_cast<double>(gold)) + "   " + tr("UI_GEMS") + " " +
                             fmt_num(static_cast<double>(gems)));
    // The row is aligned to the right edge, so a longer number must move its left end.
    if (_built) relayout();
}

void HomeScreen::refresh_play_label() {
    if (!play_label) return;
    // The text comes from the modes service; without it the label is empty.
    play_label->set_text(_s.ui.modes ? _s.ui.modes->play_label() : std::string());
}

void HomeScreen::play() {
    _s.ui.events.sfx_request.emit("ui_click", Vec2());
    // The modes service opens the map itself; without it the screen sends the navigation event
    // directly.
    if (_s.ui.modes) {
        _s.ui.modes->open_world_map();
    } else {
        _s.ui.events.navigate.emit("world_map", Var::dict({{"back", "title"}}));
    }
}

bool HomeScreen::tap(Vec2 at) {
    if (!hero_stage) return false;
    // The circle is centred on the hero at rest, not on the height of a running hop.
    const Vec2 hero_at = hero_stage->position() + Vec2(0.0, -HeroStage::LIFT);
    if ((at - hero_at).length() > HeroStage::HOP_RADIUS) return false;
    // A tap during a hop is silent but still returns true, so it does not reach anything else.
    if (hero_stage->hop()) _s.ui.events.sfx_request.emit("critter", Vec2());
    return true;
}

void HomeScreen::fill_party() {
    std::map<int64_t, std::pair<std::string, std::string>> peers;
    // Stands in when there is no online service; the peer list is empty then and all slots show a
    // plus.
    int64_t local = 1;
    if (const Online* online = _s.ui.online) {
        local = online->local_peer_id();
        for (const auto& [id, p] : online->peers()) peers[id] = {p.name, p.user_id};
    }
    const std::vector<std::string> names = party_names(peers, local, is_blocked, tr("HUB_FRIEND"));
    for (size_t i = 0; i < party_slots.size(); ++i) {
        Button* slot = party_slots[i];
        const std::string text = slot_text(names, i);
        slot->set_text(text);
        // A name at the slot's size 28 would be cut to its first letter: it
        // gets the largest size at which it fits the slot (down to a floor;
        // past that the ellipsis shortens it).
        int size = SLOT_FONT_SIZE;
        if (FontRef font = slot->get_theme_font("font")) {
            // The widest padding of the four button states is used, so that the text also fits
            // when the state changes. With a padding of 8, the 64 wide slot leaves 56 for the
            // text.
            double frame = 0.0;
            for (const char* state : {"normal", "hover", "pressed", "disabled"})
                if (StyleBoxRef box = slot->get_theme_stylebox(state)) frame = std::max(frame, box->minimum_size().x);
            while (size > SLOT_MIN_FONT_SIZE && frame + font->measure(text, size).width > SLOT_SIZE.x) --size;
        }
        // Set on every refresh, so a slot that goes back to a plus gets its large size again.
        slot->add_theme_font_size_override("font_size", size);
    }
}

// Works from the window size and the minimum sizes of the parts, so it can be repeated at any
// time. Some steps use results from earlier ones: the left column needs the badge's height, the
// PLAY label the right column's rectangle.
void HomeScreen::relayout() {
    const Vec2 window = size();
    // Rounded to whole pixels, so that the pixel art does not sit between two of them.
    const Vec2 centre(std::round(window.x / 2.0), std::round(window.y / 2.0));
    if (_world) _world->set_position(centre);
    const Vec2 stage = centre + Vec2(0.0, STAGE_BELOW);
    // On a narrow window the party stands closer to the hero, so that the
    // slots keep clear of the button columns, but never so close that two
    // slots overlap.
    const double room = window.x / 2.0 - RIGHT_W - MARGIN - 2.0 - SLOT_SIZE.x / 2.0;
    // Two neighbours 100 apart may shrink to 64 + 6 = 70, which makes the lower limit 0.7.
    const double closest = (SLOT_SIZE.x + 6.0) / (PARTY_X()[2] - PARTY_X()[1]);
    // A window 720 wide leaves a room of 360 - 146 = 214, so the spread is 214 / 250 = 0.856. At
    // 640 the quotient 0.696 is raised to 0.7, and at 800 it is capped at 1.
    const double spread = std::clamp(room / PARTY_X().back(), closest, 1.0);
    if (hero_stage) hero_stage->set_position(stage + Vec2(HERO_X * spread, 0.0));
    if (hero_name_label) {
        // Just above the tallest art at rest; on a low window it stops at the upper edge.
        const double top = stage.y - HeroStage::LIFT - HeroStage::ART_HEIGHT / 2.0 - 22.0;
        hero_name_label->set_rect(Rect2(Vec2(stage.x + HERO_X * spread - 100.0, std::max(0.0, top)), {200.0, 20.0}));
    }
    for (size_t i = 0; i < party_slots.size() && i < PARTY_X().size(); ++i)
        party_slots[i]->set_rect(
            Rect2(stage + Vec2(PARTY_X()[i] * spread - SLOT_SIZE.x / 2.0, -60.0 - SLOT_SIZE.y / 2.0), SLOT_SIZE));

    double badge_bottom = MARGIN;
    if (badge) badge_bottom = MARGIN + badge->combined_minimum_size().y;
    if (_currency_row) {
        const Vec2 sz = _currency_row->combined_minimum_size();
        _currency_row->set_rect(Rect2(Vec2(window.x - MARGIN - sz.x, MARGIN), sz));
    }
    // Starts under the currency row, with a height of 24 assumed while that row does not exist.
    const double right_top = MARGIN + (_currency_row ? _currency_row->combined_minimum_size().y : 24.0) + 6.0;
    if (_right) {
        const Vec2 sz = _right->combined_minimum_size();
        _right->set_rect(Rect2(Vec2(window.x - MARGIN - RIGHT_W, right_top), Vec2(RIGHT_W, sz.y)));
    }
    if (_left) {
        // Vertically centred in the room under the badge.
        const Vec2 sz = _left->combined_minimum_size();
        const double top = badge_bottom + 8.0;
        // With top 100 and window height 360, a column of 200 starts at 126. One of 300 would
        // start at 76, inside the badge, and is held at 100.
        const double y = std::max(top, top + (window.y - top - MARGIN - sz.y) / 2.0);
        _left->set_rect(Rect2(Vec2(MARGIN, y), Vec2(LEFT_W, sz.y)));
    }
    if (play_button) play_button->set_rect(Rect2(window - PLAY_SIZE - Vec2(MARGIN, MARGIN), PLAY_SIZE));
    if (Control* card = offer_card.get()) {
        // Under the hero, clear of both button columns.
        const Vec2 sz = card->combined_minimum_size();
        card->set_rect(Rect2(Vec2(std::round(centre.x - sz.x / 2.0), window.y - MARGIN - sz.y), sz));
    }
    if (play_label) {
        // Above PLAY; on a low window, where the right column reaches down
        // to it, beside PLAY on its left instead.
        const double label_top = window.y - MARGIN - PLAY_SIZE.y - 22.0;
        // Reads the rectangle given to the right column above, so this block has to stay after it.
        const double right_bottom = _right ? _right->position().y + _right->size().y : 0.0;
        if (right_bottom + 2.0 <= label_top) {
            play_label->set_rect(Rect2(Vec2(window.x - MARGIN - 300.0, label_top), Vec2(300.0, 20.0)));
        } else {
            // The text is aligned right, so it ends 8 in front of PLAY whatever its length, level
            // with the button's middle.
            play_label->set_rect(
                Rect2(Vec2(window.x - MARGIN - PLAY_SIZE.x - 8.0 - 300.0, window.y - MARGIN - PLAY_SIZE.y / 2.0 - 10.0),
                      Vec2(300.0, 20.0)));
        }
    }
}

// Both branches leave quests_body pointing at the container inside the dialog, so fill_quests need
// not know which one made it.
void HomeScreen::open_quests() {
    const std::string title = tr("HUB_QUESTS");
    if (_s.hub) {
        quests_body = _s.hub->modal(*this, title);
    } else {
        auto body = _s.ui.kit.vbox(6);
        // The pointer is taken before the body is moved into the dialog.
        quests_body = body.get();
        std::vector<std::unique_ptr<Button>> buttons;
        buttons.push_back(_s.ui.kit.button("X"));
        _s.ui.kit.modal(*this, title, std::move(body), std::move(buttons));
    }
    fill_quests();
}

// Run when the dialog opens and again after each claim; the rows are cleared first so that they do
// not pile up.
void HomeScreen::fill_quests() {
    if (!quests_body) return;
    UIScreen::clear(*quests_body);
    const UiKit& kit = _s.ui.kit;
    Meta* meta = _s.ui.meta;
    const Var qs = meta ? meta->quests() : Var::array();
    const std::string weekly = tr("HUB_WEEKLY");
    WeakRef<HomeScreen> self(this);
    for (size_t i = 0; i < qs.size(); ++i) {
        const Var& q = qs.at(i);
        auto row = kit.hbox(8);
        auto text = kit.vbox(2);
        text->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        text->add_child(kit.label(quest_line(q, weekly), 14, UiTheme::TEXT));
        // A target of zero or a missing one becomes 1, which keeps the bar's range valid.
        text->add_child(kit.bar(q.get("progress").as_real(0.0), std::max(1.0, q.get("target").as_real(1.0)),
                                UiTheme::GOOD, {220.0, 8.0}));
        text->add_child(kit.label(quest_reward_text(q.get("reward")), 12, UiTheme::DIM));
        row->add_child(std::move(text));
        if (q.get("claimed").as_bool(false)) {
            row->add_child(kit.label(tr("HUB_DONE"), 14, UiTheme::DIM));
        } else {
            // Copied, because q refers to an element of the local list, which is gone by the time
            // of a press.
            const std::string id = q.get("id").as_string();
            auto claim = kit.button(tr("UI_CLAIM"),
                                    [self, id] {
                                        HomeScreen* h = self.get();
                                        // A claim that is refused leaves the list as it is,
                                        // without a sound.
                                        if (!h || !h->_s.ui.meta || !h->_s.ui.meta->claim_quest(id)) return;
                                        h->_s.ui.events.sfx_request.emit("ui_click", Vec2());
                                        // Comes last because it clears the rows, including the one
                                        // with the button just pressed.
                                        h->fill_quests();
                                    },
                                    "GreenButton", {80.0, 32.0});
            // An unfinished quest shows its button greyed out; a claimed one has a note in its
            // place.
            claim->set_disabled(!q.get("done").as_bool(false));
            row->add_child(std::move(claim));
        }
        quests_body->add_child(std::move(row));
    }
}

// The factory holds the services by reference, so they must live as long as the scene can be
// created.
void register_home_scene(ResourceLoader& scenes, MenuServices& services) {
    scenes.register_scene(HomeScreen::PATH,
                          [&services]() -> std::unique_ptr<Node> { return std::make_unique<HomeScreen>(services); });
}

}  // namespace fw
