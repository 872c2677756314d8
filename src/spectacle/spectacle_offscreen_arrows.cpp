// Tracking dangerous enemies and drawing their edge arrows.

#include "spectacle/spectacle_offscreen_arrows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "engine/render/font.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "spectacle/spectacle.hpp"
#include "spectacle/spectacle_tiers.hpp"

namespace fw {

const Color SpectacleOffscreenArrows::OUTLINE{0.12, 0.04, 0.2, 0.8};

namespace {
// An enemy counts as on screen when its point lies more than 4 pixels inside all four edges; at 4
// pixels or less it already gets an arrow.
constexpr double INSIDE_MARGIN = 4.0;
constexpr double PIXELS_PER_METRE = 16.0;
}  // namespace

// A tier not listed here, such as "normal", falls through to white rather than failing.
Color SpectacleOffscreenArrows::tier_colour(std::string_view tier) {
    if (tier == "elite") return Color::from_hex("ffd54a");
    if (tier == "miniboss") return Color::from_hex("ff8a3d");
    if (tier == "boss") return Color::from_hex("ff4d8d");
    if (tier == "champion") return Color::from_hex("c77dff");
    return Color::WHITE;
}

// Paints what _layout() left in _arrows and works out nothing about enemies itself. It keeps a
// reference to the owner, which holds it as a descendant in the tree.
class SpectacleArrowsView : public CanvasItem {
public:
    explicit SpectacleArrowsView(SpectacleOffscreenArrows& a) : CanvasItem("Arrows"), _a(a) {}

protected:
    void _draw(DrawList& list) override {
        for (const SpectacleOffscreenArrows::Arrow& ar : _a._arrows) {
            const Vec2 u = ar.dir, v{-u.y, u.x};
            const double s = ar.size;
            const Vec2 P = ar.anchor;
            // Tip, one rear corner, the notch between them, the other rear corner. With s = 10 the
            // tip is 10 ahead of P, the corners 6 behind and 8 to the side, and the notch 2
            // behind.
            const std::array<Vec2, 4> shape = {P + u * s, P - u * (0.6 * s) + v * (0.8 * s), P - u * (0.2 * s),
                                               P - u * (0.6 * s) - v * (0.8 * s)};
            list.polygon(shape, SpectacleOffscreenArrows::OUTLINE);
            std::array<Vec2, 4> inner;
            // Shrinking about P to three quarters leaves the dark shape showing as an outline.
            for (size_t i = 0; i < 4; ++i) inner[i] = P + (shape[i] - P) * 0.75;
            list.polygon(inner, ar.colour);
            if (ar.tier == "boss") list.circle(P - u * (1.4 * s), 3.0, ar.colour);
            if (!ar.label.empty()) {
                TextDrawStyle st;
                st.size = 8;
                st.color = ar.colour;
                st.align = TextAlign::CENTER;
                st.width = 24.0;
                draw_text(list, _text, _font, ar.label_pos + Vec2{0.0, 4.0}, ar.label, st);
            }
        }
    }

private:
    SpectacleOffscreenArrows& _a;
    Font _font;
    TextCache _text{32};
};

SpectacleOffscreenArrows::SpectacleOffscreenArrows(Spectacle& host) : Node("SpectacleOffscreenArrows"), _host(host) {
    set_process_mode(ProcessMode::PAUSABLE);
    // After the camera rig has moved the view this frame.
    set_process_priority(200);
    set_process(true);
    const SpectacleServices& s = _host.services();
    s.events.enemy_spawned.connect(this, [this](int64_t id, const std::string& def_id, Vec2) {
        const std::string tier = spectacle_tier_of(_host.services().data, def_id);
        if (tier != "normal") track(id, tier);
    });
    // A definition whose tier is not "miniboss" is tracked as "boss" here, even if its data says
    // "normal".
    s.events.boss_spawned.connect(this, [this](const std::string& def_id, int64_t id) {
        track(id, spectacle_tier_of(_host.services().data, def_id) == "miniboss" ? "miniboss" : "boss");
    });
    s.events.elite_spawned.connect(this, [this](int64_t id, const std::string&, const std::string&, bool champion) {
        track(id, champion ? "champion" : "elite");
    });
    s.events.enemy_killed.connect(this,
                                  [this](int64_t id, const std::string&, Vec2, const std::string&) { untrack(id); });
    auto layer = std::make_unique<CanvasLayer>(LAYER, "ArrowsLayer");
    CanvasLayer* l = layer.get();
    add_child(std::move(layer));
    _view = l->add_child(std::make_unique<SpectacleArrowsView>(*this));
}

SpectacleOffscreenArrows::~SpectacleOffscreenArrows() = default;

void SpectacleOffscreenArrows::track(int64_t id, const std::string& tier) {
    // An id already present is updated in place, so an enemy reported by two events has one entry
    // and one arrow.
    for (Tracked& t : _tracked)
        if (t.id == id) {
            t.tier = tier;
            return;
        }
    _tracked.push_back({id, tier});
}

void SpectacleOffscreenArrows::untrack(int64_t id) {
    std::erase_if(_tracked, [id](const Tracked& t) { return t.id == id; });
}

// Stretches d until it meets the inset rectangle, taking the nearer of the two edges. On 640x360
// the half sizes are 302 and 162; d = (604, 162) gives kx = 0.5 and ky = 1, so the anchor is (622,
// 261).
Vec2 SpectacleOffscreenArrows::anchor_for(Vec2 size, Vec2 d) {
    const Vec2 c = size * 0.5;
    const double hw = size.x / 2.0 - MARGIN, hh = size.y / 2.0 - MARGIN;
    constexpr double INF = std::numeric_limits<double>::infinity();
    // A zero component never reaches its edge, so infinity leaves the choice to the other axis. If
    // both are zero, k stays infinite and the centre is returned.
    const double kx = d.x == 0.0 ? INF : std::abs(hw / d.x);
    const double ky = d.y == 0.0 ? INF : std::abs(hh / d.y);
    const double k = std::min(kx, ky);
    return std::isfinite(k) ? c + d * k : c;
}

void SpectacleOffscreenArrows::_process(double dt) {
    step(dt);
}

void SpectacleOffscreenArrows::step(double dt) {
    _clock += dt;
    // Dead enemies go before _layout() asks the world for positions, whether or not a kill event
    // came. Without a world the list is kept.
    if (const WorldAPI* world = _host.services().game.world())
        std::erase_if(_tracked, [world](const Tracked& t) { return !world->is_alive(static_cast<int32_t>(t.id)); });
    _layout();
    _view->queue_redraw();
}

void SpectacleOffscreenArrows::_layout() {
    _arrows.clear();
    const WorldAPI* world = _host.services().game.world();
    SceneTree* tree = get_tree();
    if (!world || !tree || _tracked.empty()) return;
    const Camera2D* cam = Canvas::find_current_camera(*tree->root());
    if (!cam) return;
    const Vec2 screen = cam->viewport_size();
    const Vec2 c = screen * 0.5;
    const double diagonal = screen.length();
    const bool pulse = !_host.reduced_motion();
    for (const Tracked& t : _tracked) {
        // The limit counts arrows made, so tracked enemies that are in view use up no place.
        if (static_cast<int>(_arrows.size()) >= MAX_ARROWS) break;
        const Vec2 pos = cam->world_to_screen(world->entity_pos(static_cast<int32_t>(t.id)));
        if (pos.x > INSIDE_MARGIN && pos.y > INSIDE_MARGIN && pos.x < screen.x - INSIDE_MARGIN &&
            pos.y < screen.y - INSIDE_MARGIN)
            continue;
        const Vec2 d = pos - c;
        // An enemy exactly at the centre gives no direction to normalise.
        if (d.length_squared() <= 0.0) continue;
        Arrow a;
        a.id = t.id;
        a.tier = t.tier;
        a.anchor = anchor_for(screen, d);
        a.dir = d.normalized();
        a.size = t.tier == "boss" ? 11.0 : 7.0;
        // Swings the size between about 9 and 13 pixels, roughly once in 0.8 seconds.
        if (t.tier == "boss" && pulse) a.size *= 1.0 + 0.18 * std::sin(8.0 * _clock);
        a.colour = tier_colour(t.tier);
        // On 640x360 the diagonal is about 734, so labels start beyond about 661 pixels from the
        // centre. At 700 pixels the label is 700 / 16 cut to a whole number, "43m".
        if (d.length() > 0.9 * diagonal) {
            a.label = std::to_string(static_cast<int64_t>(d.length() / PIXELS_PER_METRE)) + "m";
            a.label_pos = a.anchor - a.dir * (2.2 * a.size) + Vec2{-8.0, 4.0};
        }
        _arrows.push_back(std::move(a));
    }
}

}  // namespace fw
