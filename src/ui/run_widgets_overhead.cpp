// The world-anchored widgets: bars over elites and co-op peers, the
// "choosing..." bubbles, and the ally list of the HUD's left column.

#include <algorithm>
#include <cmath>

#include "art/run_art.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "engine/render/utf8.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/run_widgets.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

constexpr Color ENEMY_BAR_BG{0.2, 0.1, 0.15};
constexpr Color ALLY_BAR_BG{0.16, 0.1, 0.22};
constexpr Color DOWN_FILL = rgb_hex(0x888888);

// Takes either an array or a single value. Array items are joined with ", ", and null gives an
// empty string, which _draw() reads as "no label".
std::string affix_text(const Var& v) {
    if (v.is_array()) {
        std::string out;
        for (const Var& item : v.as_array()) {
            if (!out.empty()) out += ", ";
            out += capitalized_words(item.is_string() ? item.as_string() : item.to_text());
        }
        return out;
    }
    if (v.is_null()) return {};
    return capitalized_words(v.is_string() ? v.as_string() : v.to_text());
}

// hp over a maximum, as a fill: NaN, infinities and out-of-range values
// must not draw a bar longer than its frame or a negative one.
double hp_ratio(double hp, double max_hp) {
    return RunWidgets::unit(hp / max_hp);
}

}  // namespace

// --- Overhead ------------------------------------------------------------------

Overhead::Overhead(RunUiServices& services, std::string name) : RunWidget(services, std::move(name)) {}

// A non-empty string under "tier" in the enemy's own data beats the tier of its definition. With
// neither, the tier keeps its default.
Overhead::Tier Overhead::tier(const EnemyState& st) {
    Tier t;
    const Var& own = st.data.get("tier");
    if (own.is_string() && !own.as_string().empty()) {
        t.tier = own.as_string();
    } else if (st.def) {
        t.tier = st.def->tier;
    }
    // The presence of the key decides, not its content: an empty "affixes" list still hides a
    // filled "affix".
    if (st.data.has("affixes")) {
        t.affixes = affix_text(st.data.get("affixes"));
    } else if (st.data.has("affix")) {
        t.affixes = affix_text(st.data.get("affix"));
    }
    return t;
}

// Cycles through one to three dots, three steps per second. A clock of 0.5 gives floor(1.5) = 1,
// so two dots; at 1.0 the step is 3 % 3 = 0 and one dot shows again. A negative or non-finite
// clock counts as 0, which keeps the integer cast defined for bad input.
std::string Overhead::bubble_text(double clock) {
    const double c = std::isfinite(clock) ? std::max(0.0, clock) : 0.0;
    const int dots = 1 + static_cast<int>(static_cast<int64_t>(std::floor(3.0 * c)) % 3);
    return "choosing" + std::string(static_cast<size_t>(dots), '.');
}

void Overhead::frame(double dt) {
    clock += dt;
    queue_redraw();
}

void Overhead::_draw(DrawList& list) {
    WorldAPI* world = services().game.world();
    if (!world) return;
    // World position to this layer's own pixels.
    const Transform2D world_to_screen = RunWidgets::world_view(*world);
    // Drawing happens in the widget's local space, so its own screen transform is undone after the
    // world has been mapped to the screen.
    const Transform2D view = screen_transform().affine_inverse() * world_to_screen;
    const double zoom = world_to_screen.get_scale().x;
    const Rect2 area{{}, size()};
    RunArt* art = services().run_art;

    const EnemyPool& enemies = world->enemies();
    for (int32_t id : enemies.ids()) {
        const EnemyState* st = enemies.find(id);
        if (!st) continue;
        const Tier t = tier(*st);
        const bool champion = t.tier == "champion" || st->is_champion();
        const bool elite = st->is_elite() || t.tier == "elite" || champion;
        // Written as !(max_hp > 0.0) so that NaN is skipped along with zero and negative maxima; a
        // plain <= 0.0 test would let NaN through.
        if (!elite || st->is_boss_or_miniboss() || st->is_dying() || !(st->max_hp > 0.0)) continue;
        TextureRef sheet;
        if (art && st->def) sheet = art->enemy_sheet(st->def->sprite.empty() ? st->def->id : st->def->sprite);
        const double body = RunArt::body_radius(st->radius, st->flags | RunArt::tier_flags(t.tier));
        const double px = RunArt::enemy_px(sheet.get(), body);
        // y grows downwards, so the subtraction lifts the anchor above the enemy: a drawn size of
        // 40 puts it 24 world units up.
        const Vec2 a = view.xform(st->pos - Vec2{0.0, 0.6 * px});
        // Tests the anchor point alone, so the bar and its label disappear together once that
        // point leaves the widget.
        if (!area.has_point(a)) continue;
        // The bar grows with the zoom but keeps a readable minimum: zoom 1 gives 26 pixels rather
        // than 20, zoom 2 gives 40.
        const double bw = std::max(26.0, 20.0 * zoom);
        const Color fill = champion ? UiTokens::RARITY_EPIC : UiTokens::WARN;
        RunWidgets::framed_bar(list, {a.x - bw / 2.0, a.y, bw, 4.0}, ENEMY_BAR_BG, fill, hp_ratio(st->hp, st->max_hp));
        if (!t.affixes.empty()) _text(list, {a.x, a.y - 3.0}, t.affixes, 14, fill, true);
    }

    for (const auto& [peer, rp] : world->remotes()) {
        const Vec2 a = view.xform(rp.pos - Vec2{0.0, 11.0});
        const double bw = std::max(24.0, 16.0 * zoom);
        // A peer's maximum is raised to at least 1, so a maximum of 0 does not divide by zero.
        RunWidgets::framed_bar(list, {a.x - bw / 2.0, a.y, bw, 4.0}, ENEMY_BAR_BG,
                               rp.down ? DOWN_FILL : UiTokens::SUCCESS, hp_ratio(rp.hp, std::max(rp.max_hp, 1.0)));
        // find() leaves the map unchanged for peers without an entry. The tail's tip lies 3 pixels
        // below the point given, so lifting that point by 4 ends the bubble 1 pixel above the bar.
        if (auto it = choosing.find(peer); it != choosing.end() && it->second) _bubble(list, a - Vec2{0.0, 4.0});
    }

    const Game& game = services().game;
    if (game.mode == "coop" && game.state() == Game::State::LEVELUP && game.player()) {
        _bubble(list, view.xform(world->player_pos() - Vec2{0.0, 12.0}));
    }
}

void Overhead::_bubble(DrawList& list, Vec2 p) {
    // Measured with all three dots, so the box keeps its width while the animated text inside
    // grows and shrinks from a fixed left edge.
    const double w = _measure("choosing...", 11) + 8.0;
    const Rect2 box{p.x - w / 2.0, p.y - 1.0 - 13.0, w, 13.0};
    list.rect(box.grown(1.0), RunWidgets::OUT);
    list.rect(box, UiTokens::INK);
    const Vec2 tri[3] = {{p.x - 3.0, p.y - 1.0}, {p.x + 3.0, p.y - 1.0}, {p.x, p.y + 3.0}};
    list.polygon(tri, UiTokens::INK);
    // Dark text on the light box: an outline would swallow it.
    _text(list, {box.position.x + 4.0, box.end().y - 3.0}, bubble_text(clock), 11, UiTokens::SURFACE, false, 0);
}

// --- AllyBars ------------------------------------------------------------------

AllyBars::AllyBars(RunUiServices& services, std::string name) : RunWidget(services, std::move(name)) {
    set_visible(false);
}

// Cuts to eight code points after decoding, not eight bytes, so a multi-byte character is never
// split.
std::string AllyBars::peer_name(std::string_view sprite) {
    if (sprite.starts_with("hero_")) sprite.remove_prefix(5);
    std::u32string cps = decode_utf8(capitalized_words(sprite));
    if (cps.size() > 8) cps.resize(8);
    return encode_utf8(cps);
}

void AllyBars::frame(double /*dt*/) {
    const WorldAPI* world = services().game.world();
    const size_t n = world ? world->remotes().size() : 0;
    // Each peer takes an 18 pixel row, the same step _draw() uses; three peers ask for 54 pixels.
    // Without a world the count is 0 and the list hides.
    set_custom_minimum_size({150.0, 18.0 * static_cast<double>(n)});
    set_visible(n > 0);
    if (n > 0) queue_redraw();
}

void AllyBars::_draw(DrawList& list) {
    const WorldAPI* world = services().game.world();
    if (!world) return;
    int i = 0;
    for (const auto& [peer, rp] : world->remotes()) {
        const double y = 18.0 * i + 4.0;
        _text(list, {0.0, y + 10.0}, peer_name(rp.sprite), 14, UiTokens::INK);
        // The bar ends at 58 + 92 = 150, the minimum width set in frame(). Change these numbers
        // together.
        const Rect2 bar{58.0, y + 2.0, 92.0, 9.0};
        RunWidgets::framed_bar(list, bar, ALLY_BAR_BG, rp.down ? DOWN_FILL : UiTokens::SUCCESS,
                               hp_ratio(rp.hp, std::max(rp.max_hp, 1.0)));
        if (rp.down) _text(list, {bar.center().x, bar.center().y + 4.0}, "DOWN", 11, Color{1.0, 1.0, 1.0}, true);
        ++i;
    }
}

}  // namespace fw
