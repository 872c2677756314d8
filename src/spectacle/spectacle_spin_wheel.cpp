/*
 * Shows a prize wheel, turns it to a slot that the meta service has already chosen, and celebrates
 * the prize. spin() fetches the reward and stores a plan; _process() follows that plan frame by
 * frame and then calls _landed, which starts the celebration and frees the buttons. _spinning
 * blocks a second spin meanwhile, and _mode (0 idle, 1 turning, 2 celebrating) picks the lights.
 * The face is painted upright into a target and turned when shown, while the rays and the turned
 * copy are child items fed from _process(). Timers below zero are not running.
 */
#include "spectacle/spectacle_spin_wheel.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "contracts/events.hpp"
#include "engine/input/input_router.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/image.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/scene/easing.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "engine/ui/widgets.hpp"
#include "fx/fx.hpp"
#include "meta/meta.hpp"
#include "monetize/ads.hpp"
#include "perf/perf.hpp"
#include "spectacle/spectacle.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

// The jackpot's light rays behind the wheel, with the soft disc of light
// around it, added to what lies beneath. They are flat colours, so they are
// drawn as one-pixel rows of added colour, cut where the wheel's opaque face
// covers them: the software renderer fills a triangle through its whole
// bounding box and adds a stretched picture at several times the cost of a
// filled row, and fourteen long rays over the whole screen cost many frames'
// worth of time either way.
class JackpotRays final : public CanvasItem {
public:
    static constexpr int RAYS = 14;
    static constexpr double LENGTH = 460.0;
    // Fourteen rays stand about 0.45 radians apart and are 0.2 wide, which leaves gaps of about
    // 0.25 between them at the same radius.
    static constexpr double HALF_WIDTH = 0.1;  // radians either side of a ray's middle
    static constexpr Color RAY{1.0, 0.82, 0.3}, DISC{1.0, 0.85, 0.4};
    static constexpr double RAY_ALPHA = 0.28, DISC_ALPHA = 0.15;

    // `area`: the part of the wheel's own pixels the rays may cover;
    // `origin`: where the wheel's pixels lie on the screen, so that the rows
    // fall on whole screen pixels; `covered`: the radius about the centre
    // that the wheel's face hides.
    void show(const Rect2& area, Vec2 origin, Vec2 centre, double angle, double disc_radius, double covered,
              double strength) {
        _area = area;
        _origin = origin;
        _centre = centre;
        _angle = angle;
        // The area handed in reaches LENGTH from the centre, so a larger disc would be cut square.
        _disc = std::min(disc_radius, LENGTH);
        _covered = covered;
        _strength = strength;
        set_visible(true);
        queue_redraw();
    }

protected:
    void _draw(DrawList& list) override {
        const double k = _strength;
        // Strength and alpha are multiplied into the colour itself, so the light that is added
        // fades in with k.
        const Color disc(DISC.r * DISC_ALPHA * k, DISC.g * DISC_ALPHA * k, DISC.b * DISC_ALPHA * k);
        const Color ray(RAY.r * RAY_ALPHA * k, RAY.g * RAY_ALPHA * k, RAY.b * RAY_ALPHA * k);
        list.set_blend(SpectacleTex::additive());
        // A polygon of 24 corners stands in for the disc, so that rows() can fill it just like a
        // ray.
        std::array<Vec2, 24> ring;
        for (size_t i = 0; i < ring.size(); ++i) {
            const double a = i * 2.0 * std::numbers::pi / ring.size();
            ring[i] = _centre + Vec2(std::cos(a), std::sin(a)) * _disc;
        }
        rows(list, ring, disc);
        for (int i = 0; i < RAYS; ++i) {
            const double a = _angle + i * 2.0 * std::numbers::pi / RAYS;
            const std::array<Vec2, 3> wedge = {
                _centre, _centre + Vec2(std::cos(a - HALF_WIDTH), std::sin(a - HALF_WIDTH)) * LENGTH,
                _centre + Vec2(std::cos(a + HALF_WIDTH), std::sin(a + HALF_WIDTH)) * LENGTH};
            rows(list, wedge, ray);
        }
        // The blend mode is put back so that later drawing in this list is not added as light.
        list.set_blend(BlendMode::NORMAL);
    }

private:
    // Fills the pixels whose centres lie inside the convex `shape`, row by
    // row, leaving out the covered disc and whatever is outside the area.
    void rows(DrawList& list, std::span<const Vec2> shape, const Color& colour) const {
        double top = shape[0].y, bottom = shape[0].y;
        for (const Vec2& p : shape) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        const Vec2 lo = _area.position + _origin, hi = _area.end() + _origin;
        // Pixel row y has its centre at y + 0.5, hence the half. A shape from 10.2 to 12.4 gives
        // rows 10 and 11, whose centres 10.5 and 11.5 lie inside it.
        const int y0 = static_cast<int>(std::ceil(std::max(top + _origin.y, lo.y) - 0.5));
        const int y1 = static_cast<int>(std::floor(std::min(bottom + _origin.y, hi.y) - 0.5));
        for (int y = y0; y <= y1; ++y) {
            const double row = y + 0.5 - _origin.y;
            // Starting with from above to marks a row that no edge has touched; it is skipped
            // after the loop.
            double from = 1e300, to = -1e300;
            for (size_t i = 0; i < shape.size(); ++i) {
                const Vec2 a = shape[i], b = shape[(i + 1) % shape.size()];
                if (row < std::min(a.y, b.y) || row > std::max(a.y, b.y)) continue;
                // A level edge adds both its ends and avoids a division by zero; a sloping one
                // adds the point where it crosses the row.
                const double x = a.y == b.y ? a.x : a.x + (row - a.y) * (b.x - a.x) / (b.y - a.y);
                const double x2 = a.y == b.y ? b.x : x;
                from = std::min({from, x, x2});
                to = std::max({to, x, x2});
            }
            if (from > to) continue;
            const double dy = row - _centre.y;
            // On rows that cross the covered disc the chord is left out and the rest is drawn as
            // two pieces. With a radius of 100 and dy = 60, half is 80, so nothing is drawn within
            // 80 pixels of the centre on that row. A piece that ends up reversed is dropped by
            // span().
            if (std::abs(dy) < _covered) {
                const double half = std::sqrt(_covered * _covered - dy * dy);
                span(list, y, from, std::min(to, _centre.x - half), colour, lo.x, hi.x);
                span(list, y, std::max(from, _centre.x + half), to, colour, lo.x, hi.x);
            } else {
                span(list, y, from, to, colour, lo.x, hi.x);
            }
        }
    }
    // One row of screen pixels y whose centres lie in [from, to] (the wheel's
    // own x) and in [lo, hi] (the screen's).
    void span(DrawList& list, int y, double from, double to, const Color& colour, double lo, double hi) const {
        // a is the first pixel and b is one past the last. With no origin offset, 3.2 to 6.7 gives
        // a = 3 and b = 7, the four pixels 3 to 6. The origin is taken off again because the list
        // draws in the wheel's own coordinates.
        const double a = std::ceil(std::max(from + _origin.x, lo) - 0.5);
        const double b = std::floor(std::min(to + _origin.x, hi) - 0.5) + 1.0;
        if (b > a) list.rect(Rect2(a - _origin.x, y - _origin.y, b - a, 1.0), colour);
    }

    Rect2 _area;
    Vec2 _origin, _centre;
    double _angle = 0.0, _disc = 0.0, _covered = 0.0, _strength = 0.0;
};

// The face as shown: the wheel's upright face turned and sized into a
// picture of the screen's orientation and scale, which the wheel then draws
// as a plain one-to-one copy. The software renderer walks a turned or
// stretched picture pixel by pixel at many times the cost of a straight
// copy, and for a wheel at rest (a jackpot's celebration) that walk was most
// of the frame; the copy is painted again only when the turn, the size or
// the face changes.
class TurnedFace final : public CanvasItem {
public:
    // `scale`: the face's size on the screen over its own.
    void show(const TextureRef& face, double turn, double scale) {
        const int size = std::max(1, static_cast<int>(std::lround(face ? face->width() * scale : 1.0)));
        // A target has a fixed size, so a change of even one pixel needs a new one, painted from
        // scratch.
        if (!target() || target()->width() != size) {
            set_target(Texture::create_target(size, size));
            queue_target_redraw();
        }
        // This must compare before the fields below are overwritten. A hidden copy is repainted
        // even at the same turn, because the face's picture may have been redrawn while it was out
        // of use.
        if (!visible() || turn != _turn || face != _face) queue_target_redraw();
        set_visible(true);
        _face = face;
        _turn = turn;
    }
    int size() const { return target() ? target()->width() : 0; }

protected:
    void _draw_target(DrawList& list) override {
        if (!_face) return;
        const double half = target()->width() / 2.0;
        // Taken from the rounded target size, not from the scale passed to show(), so the face
        // fills the picture exactly.
        const double k = target()->width() / static_cast<double>(_face->width());
        // Puts the origin in the middle of the target, so the face, drawn centred on zero, turns
        // about its own centre.
        list.push_transform(Transform2D::make({half, half}, _turn, {k, k}));
        list.texture_rect(
            _face, Rect2(Vec2(-_face->width() / 2.0, -_face->height() / 2.0), Vec2(_face->width(), _face->height())));
        list.pop_transform();
    }

private:
    TextureRef _face;
    double _turn = 0.0;
};

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TAU = 2.0 * PI;
constexpr Color DARK = rgb_hex(0x3a1d4e);
constexpr Color GOLD = rgb_hex(0xffd54a);
constexpr Color CREAM = rgb_hex(0xfff8d0);
constexpr Color PRIZE = rgb_hex(0xfff3a8);
constexpr Color UNLIT(0.4, 0.33, 0.45);

// std::fmod keeps the sign of a, so a negative remainder is moved up by m: -0.25 with m = 1 gives
// 0.75.
double mod_pos(double a, double m) {
    const double r = std::fmod(a, m);
    return r < 0.0 ? r + m : r;
}

// The mark may sit on the slot or on the reward inside it; either one is enough.
bool flagged(const Var& slot) {
    return slot.get("jackpot").as_bool(false) || slot.get("reward").get("jackpot").as_bool(false);
}

}  // namespace

const std::array<Color, 6> SpectacleSpinWheel::SLOT_COLOURS = {rgb_hex(0xffb3d9), rgb_hex(0xb8e6ff), rgb_hex(0xfff0a8),
                                                               rgb_hex(0xc9f7c4), rgb_hex(0xe0c8ff), rgb_hex(0xffd3b0)};

SpectacleSpinWheel::SpectacleSpinWheel(SpinWheelServices services)
    : Control("SpectacleSpinWheel"), _s(std::move(services)) {
    // A spin under way finishes while the game is paused.
    set_process_mode(ProcessMode::ALWAYS);
}

SpectacleSpinWheel::~SpectacleSpinWheel() = default;

// --- Rules ----------------------------------------------------------------------

int SpectacleSpinWheel::slot_under(double angle, int n) {
    if (n <= 0) return 0;
    const double seg = TAU / n;
    // The angle is negated because turning the wheel forward brings lower slot numbers under the
    // pointer, and the half centres slot 0 on it. With 8 slots, angle 0 gives 0, while a turn of
    // one segment gives floor(-0.5) = -1, which the next line wraps to 7.
    const auto i = static_cast<int64_t>(std::floor(-angle / seg + 0.5));
    return static_cast<int>(((i % n) + n) % n);
}

// Gives the index of the last marked slot, or -1 if there is none or the data is not an array.
int SpectacleSpinWheel::jackpot_slot(const Var& slots) {
    int j = -1;
    if (!slots.is_array()) return j;
    for (size_t i = 0; i < slots.size(); ++i)
        if (flagged(slots.at(i))) j = static_cast<int>(i);
    return j;
}

// Works out the whole motion beforehand: back to wind, forward to over, then settling at final,
// which lies inside slot idx. r from 0 to 1 picks the resting place within the slot. A jackpot of
// -1 leaves the default timing.
SpectacleSpinWheel::Plan SpectacleSpinWheel::plan(double angle, int idx, int n, int jackpot, double r) {
    n = std::max(n, 1);
    const double seg = TAU / n;
    Plan p;
    p.wind = angle - 0.3;
    // Maps r to between -0.3 and +0.3 of a segment. The slot's edges are at 0.5, so the wheel does
    // not stop on a border line.
    double offset = (r * 0.6 - 0.3) * seg;
    double overshoot = 0.06 * seg;
    if (jackpot >= 0) {
        if (idx == jackpot) {
            p.duration = 6.0;
            // The remainder wraps slot 0 back to n - 1. With two slots both neighbour tests match,
            // and this earlier one wins.
            p.power = 4.5;
        } else if (jackpot == ((idx - 1) % n + n) % n) {
            // The jackpot is the next slot the pointer would reach: creep into
            // it and slide back short of it.
            offset = 0.38 * seg;
            // Together with the offset this peaks at 0.62 of a segment, past the edge at 0.5 and
            // so into the jackpot, before the wheel settles back to 0.38 in its own slot.
            overshoot = 0.24 * seg;
            p.duration = 5.4;
        } else if (jackpot == (idx + 1) % n) {
            // The jackpot was just left: crawl out of it and stop past its edge.
            offset = -0.42 * seg;
            // The peak is then at -0.39 and the rest at -0.42, both inside the edge at -0.5, so
            // the pointer does not return to the jackpot.
            overshoot = 0.03 * seg;
            p.duration = 5.4;
            p.power = 4.5;
        }
    }
    const double base = -idx * seg + offset;
    // Adds the fewest whole turns that put the end at least seven turns past wind. With wind =
    // 0.7, 8 slots, idx 2 and no offset, base is -1.571 and the quotient 7.36 is rounded up to 8,
    // so final is about 48.69, or 7.6 turns after wind. Whole turns leave the slot under the
    // pointer unchanged.
    p.final = base + TAU * std::ceil((p.wind + 7.0 * TAU - base) / TAU);
    p.over = p.final + overshoot;
    // The limit is in radians, so it depends on the slot count. With 8 slots the creeping
    // overshoot is about 0.19 and gets the long wobble; the ordinary one is about 0.05 and gets
    // the short one.
    p.wobble = overshoot > 0.1 ? 1.5 : 0.7;
    return p;
}

// Gives the angle t seconds after the launch. The first part slows down into over, and the second
// swings about final in a fading cosine; both equal over at t = duration, so the join has no jump.
double SpectacleSpinWheel::angle_at(const Plan& p, double t) {
    if (t < p.duration) {
        const double u = std::clamp(t / p.duration, 0.0, 1.0);
        return p.wind + (p.over - p.wind) * (1.0 - std::pow(1.0 - u, p.power));
    }
    const double tau = t - p.duration;
    // After 0.7 seconds the swing has faded to under a tenth of the overshoot, and after 1.5
    // seconds to about half a percent, so the final snap is small.
    if (tau < p.wobble) return p.final + (p.over - p.final) * std::exp(-3.5 * tau) * std::cos(9.0 * tau);
    return p.final;
}

std::array<int64_t, 3> SpectacleSpinWheel::countdown(int64_t unix_seconds) {
    // Counts down to the next midnight of Unix time, which is UTC. The double remainder keeps
    // times before 1970 in range. One second before midnight gives 0, 0, 1, and midnight itself
    // gives 24, 0, 0.
    const int64_t left = 86400 - ((unix_seconds % 86400) + 86400) % 86400;
    return {left / 3600, (left / 60) % 60, left % 60};
}

// --- Services -------------------------------------------------------------------

double SpectacleSpinWheel::random01() {
    // An injected source comes first, then the effects' generator, then a small xorshift of its
    // own, whose state must not be zero because it would stay zero.
    if (_s.random) return _s.random();
    if (_s.fx) return _s.fx->rng.randf();
    _seq ^= _seq << 13;
    _seq ^= _seq >> 7;
    _seq ^= _seq << 17;
    // Keeps the top 53 bits and divides by 2 to the 53rd, which gives a value from 0 up to but not
    // including 1.
    return static_cast<double>(_seq >> 11) / 9007199254740992.0;
}

bool SpectacleSpinWheel::reduced_motion() const {
    return _s.spectacle && _s.spectacle->reduced_motion();
}

bool SpectacleSpinWheel::reduced_flash() const {
    return _s.spectacle && _s.spectacle->reduced_flash();
}

double SpectacleSpinWheel::particles() const {
    return _s.perf ? _s.perf->particles : 1.0;
}

std::string SpectacleSpinWheel::tr(const std::string& key, const std::string& fallback) const {
    return _s.translations && _s.translations->has_translation(key) ? _s.translations->tr(key) : fallback;
}

void SpectacleSpinWheel::play(std::string_view name, double pitch, double db) {
    if (_s.sounds) SpectacleTex::play(*_s.sounds, this, name, pitch, db);
}

// --- Opening --------------------------------------------------------------------

Vec2 SpectacleSpinWheel::_get_minimum_size() const {
    return {0.0, args.get("embedded").as_bool(false) ? 320.0 : 0.0};
}

void SpectacleSpinWheel::_ready() {
    const bool embedded = args.get("embedded").as_bool(false);
    if (embedded) {
        set_size_flags_horizontal(SIZE_EXPAND_FILL);
        set_size_flags_vertical(SIZE_EXPAND_FILL);
        // Its empty areas let presses through to the screen around it.
        set_mouse_filter(MouseFilter::IGNORE);
    }
    _slots = _s.meta._wheel();
    if (!_slots.is_array()) _slots = Var::array();
    // At least one slot is assumed, so that dividing by _n stays defined when the wheel data is
    // empty.
    _n = std::max<int>(1, static_cast<int>(_slots.size()));
    _seg = TAU / _n;
    _jackpot = jackpot_slot(_slots);
    // The same texture is this control's target and the picture that _draw() and the turned copy
    // read; _draw_target() fills it.
    _face = Texture::create_target(FACE, FACE);
    set_target(_face);
    _stamps.reserve(BULBS);
    auto rays = std::make_unique<JackpotRays>();
    rays->set_name("Rays");
    rays->set_show_behind_parent(true);
    rays->set_visible(false);
    _ray_layer = add_child(std::move(rays));
    auto shown = std::make_unique<TurnedFace>();
    shown->set_name("Face");
    // It only paints its picture, which the wheel draws; being in front in
    // the tree, it is painted after the face it copies.
    shown->set_visible(false);
    _face_shown = add_child(std::move(shown));

    // The button callbacks hold a weak reference, so a press that arrives after the wheel is gone
    // does nothing.
    WeakRef<SpectacleSpinWheel> self(this);
    auto make_button = [&](const char* name, const char* variant, Vec2 size, int font, bool ad) {
        std::unique_ptr<Button> b;
        auto cb = [self, ad] {
            // Both calls return a task that nobody waits for here, so it is detached to run by
            // itself.
            if (SpectacleSpinWheel* w = self.get()) (ad ? w->ad_spin() : w->spin(false)).detach();
        };
        if (_s.kit)
            b = _s.kit->button("", cb, variant, size);
        else {
            b = std::make_unique<Button>();
            b->pressed.connect(b.get(), cb);
        }
        b->set_name(name);
        b->set_custom_minimum_size(size);
        b->set_size(size);
        b->add_theme_font_size_override("font_size", font);
        return add_child(std::move(b));
    };
    spin_button = make_button("Spin", "GreenButton", {200.0, 50.0}, 24, false);
    ad_button = make_button("SpinAd", "YellowButton", {200.0, 40.0}, 16, true);
    auto label = [&](const char* name, int size) {
        auto l = _s.kit ? _s.kit->label("", size, PRIZE, HAlign::CENTER, true) : std::make_unique<Label>();
        l->set_name(name);
        l->set_auto_translate(false);
        return add_child(std::move(l));
    };
    result = label("Result", 26);
    result->add_theme_constant_override("outline_size", 8);
    result->add_theme_color_override("font_outline_color", DARK);
    countdown_label = label("Countdown", 13);
    countdown_label->set_modulate(Color(1.0, 1.0, 1.0, 0.75));
    // Added after the buttons and labels so that it covers them. burst() moves it back to the end
    // whenever it adds a child.
    auto flash = std::make_unique<ColorRect>();
    flash->set_name("Flash");
    flash->set_color(Color(1.0, 1.0, 1.0, 0.0));
    flash->set_mouse_filter(MouseFilter::IGNORE);
    flash_rect = add_child(std::move(flash));
    flash_rect->set_visible(false);

    resized.connect(this, [this] { layout(); });
    if (_s.input_router)
        _s.input_router->add_handler(InputStage::UNHANDLED, *this, [this](InputEvent& e) {
            // Repeats from a held key are ignored, so holding cancel leaves the screen once.
            if (!e.is_pressed() || e.is_echo() || !context()) return;
            if (context()->input_map().event_is_action_pressed("ui_cancel", e)) {
                e.set_handled();
                cancel();
            }
        });
    layout();
    // _prev starts equal to _angle. Otherwise the first frame would see the random starting angle
    // as a huge speed and blur the face.
    _angle = _prev = random01() * TAU;
    update_buttons();
    if (!reduced_motion()) {
        _pop = 0.2;
        _tilt = -0.6;
        _open_t = 0.0;
    } else {
        _open_t = -1.0;
    }
    play("whoosh", 1.3, -10.0);
    set_process(true);
}

double SpectacleSpinWheel::fit() const {
    // Shrinks the wheel with the control's height, leaving 16 pixels free, but not below 0.6 and
    // not above its natural size.
    return std::clamp((size().y - 16.0) / (2.0 * R + 48.0), 0.6, 1.0);
}

Vec2 SpectacleSpinWheel::wheel_centre() const {
    return Vec2(size().x / 2.0 - 120.0, size().y / 2.0);
}

void SpectacleSpinWheel::layout() {
    const double x = size().x / 2.0 + 40.0;
    // The column right of the wheel is at most 260 wide and keeps 12 pixels free at the edge. A
    // control 600 wide has x = 340 and w = 248; when there is no room, w is 0 rather than
    // negative.
    const double w = std::max(0.0, std::min(260.0, size().x - x - 12.0));
    auto centre = [&](Control* c, double y) {
        if (!c) return;
        const Vec2 s = c->size();
        c->set_position(Vec2(std::round(x + (w - s.x) / 2.0), y));
    };
    if (result) {
        result->set_position({x, 60.0});
        result->set_size({w, 100.0});
    }
    centre(spin_button, 180.0);
    centre(ad_button, 240.0);
    if (countdown_label) {
        countdown_label->set_position({x, 290.0});
        countdown_label->set_size({w, 18.0});
    }
    if (flash_rect) {
        flash_rect->set_position({0.0, 0.0});
        flash_rect->set_size(size());
    }
}

// Sets texts and locks from the meta service, the ads and _spinning. It has to be called again
// after a change to _spinning, since _process() does not do it.
void SpectacleSpinWheel::update_buttons() {
    const bool free_left = _s.meta.spin_available(false);
    if (spin_button) {
        spin_button->set_text(free_left ? tr("SPIN_BTN", "SPIN!") : tr("SPIN_DONE", "Come back tomorrow"));
        // The long "done" text at 24 would run past the 200 px button.
        spin_button->add_theme_font_size_override("font_size", free_left ? 24 : 16);
        spin_button->set_disabled(_spinning || !free_left);
    }
    if (ad_button) {
        const bool ads = _s.ads && _s.ads->ads_available();
        ad_button->set_visible(ads);
        ad_button->set_text(free_left ? tr("SPIN_BONUS_AD", "Bonus spin (ad)")
                                      : tr("SPIN_AGAIN_AD", "Spin again (ad)"));
        ad_button->set_disabled(_spinning || !ads || !_s.meta.spin_available(true) ||
                                !_s.ads->is_rewarded_ready(PLACEMENT));
    }
}

void SpectacleSpinWheel::cancel() {
    _s.events.navigate.emit("hub", Var::dict());
}

// --- Spins ----------------------------------------------------------------------

Task<void> SpectacleSpinWheel::spin(bool via_ad) {
    if (_spinning) co_return;
    // The outcome is settled here, before the wheel moves; the turning only shows it. An empty or
    // non-dictionary answer means no spin, and the buttons are refreshed to match.
    const Var reward = _s.meta.spin(via_ad);
    if (!reward.is_dict() || reward.empty()) {
        update_buttons();
        co_return;
    }
    _spinning = true;
    _mode = 1;
    _rays = 0.0;
    _rays_t = -1.0;
    if (result) result->set_text("");
    update_buttons();
    // A missing index becomes 0 and one out of range is moved to the nearest slot, so the plan
    // aims at a slot that exists.
    const int idx = std::clamp(static_cast<int>(reward.get("index").as_int(0)), 0, _n - 1);
    _plan = plan(_angle, idx, _n, _jackpot, random01());
    // The slope of angle_at() at launch, which is its fastest point. A run of 48 radians with
    // power 4.5 over 6 seconds starts at 36 radians a second. tick() divides by this, hence the
    // lower bound.
    _peak = std::max((_plan.over - _plan.wind) * _plan.power / _plan.duration, 1e-6);
    _wind_from = _angle;
    _turn_t = 0.0;
    _launched = false;
    play("whoosh", 0.7, -6.0);
    const bool jackpot = idx == _jackpot || reward.get("jackpot").as_bool(false);
    WeakRef<SpectacleSpinWheel> self(this);
    // Called from _process() when the wheel stops, long after this function has returned, so the
    // reward and the flag are captured by value and the wheel weakly.
    _landed = [self, reward, jackpot] {
        SpectacleSpinWheel* w = self.get();
        if (!w) return;
        w->celebrate(reward, jackpot);
        w->_spinning = false;
        w->update_buttons();
    };
}

Task<void> SpectacleSpinWheel::ad_spin() {
    if (_spinning || !_s.ads) co_return;
    // Set during the ad as well, which blocks both buttons and also holds the idle wheel still.
    _spinning = true;
    update_buttons();
    WeakRef<SpectacleSpinWheel> self(this);
    Ads* ads = _s.ads;
    const bool watched = co_await ads->show_rewarded(PLACEMENT);
    // The wheel may have been freed while the ad ran, so members are reached through the weak
    // reference from here on, not through this.
    SpectacleSpinWheel* w = self.get();
    if (!w) co_return;
    // Must be cleared before spin(true), which returns at once while it is set.
    w->_spinning = false;
    if (watched)
        w->spin(true).detach();
    else
        w->update_buttons();
}

void SpectacleSpinWheel::tick() {
    // The pointer is knocked against the direction of turning, and _process() lets it swing back.
    // This happens at every tick, even when the sound is held back.
    _flap = _velocity > 0.0 ? -0.5 : 0.5;
    if (_tick_cd > 0.0) return;
    _tick_cd = 0.035;
    // The pitch climbs as the wheel slows: 0.8 at full speed, 1.4 at half and close to 2.0 near
    // rest.
    play("tick", 0.8 + 1.2 * std::clamp(1.0 - std::abs(_velocity) / _peak, 0.0, 1.0), -4.0);
}

void SpectacleSpinWheel::celebrate(const Var& reward, bool jackpot) {
    // The mode stays at 2 until the next spin, so the wheel rests on the prize instead of going
    // back to its idle turning.
    _mode = 2;
    _flash_colour = jackpot ? Color(1.0, 0.95, 0.7) : Color::WHITE;
    _flash_peak = reduced_flash() ? 0.15 : jackpot ? 0.85 : 0.6;
    _flash_fade = jackpot ? 0.5 : 0.3;
    _flash_t = 0.0;
    _shake = (jackpot ? 16.0 : 9.0) * (_s.spectacle ? _s.spectacle->shake_mult() : 1.0);

    const Vec2 c = wheel_centre();
    const int k = jackpot ? 1 : 0;
    // The particle setting scales the count, but at least one particle remains because of the
    // lower bound.
    const auto amount = [this](int n) { return std::max(1, static_cast<int>(std::round(n * particles()))); };
    // One burst from each bottom corner, aimed upward and inward by the sign of side.
    for (double side : {1.0, -1.0}) {
        const Vec2 at(side > 0.0 ? 0.0 : size().x, size().y + 4.0);
        burst(at, Vec2(0.45 * side, -1.0), amount(k ? 140 : 70), true, SpectacleTex::square(), 2.6, 0.85, 22.0,
              {300.0, 520.0}, 300.0, false, Color::WHITE);
    }
    const std::string type = reward.get("type").as_string("");
    burst(c, {0.0, -1.0}, amount(k ? 72 : 26), false, type == "gems" ? SpectacleTex::gem() : SpectacleTex::coin(), 1.8,
          0.55, 38.0, {260.0, 440.0}, 650.0, false, Color::WHITE);
    burst(c, {0.0, -1.0}, amount(k ? 40 : 16), false, SpectacleTex::glow(8), 0.9, 1.0, 180.0, {80.0, 220.0}, 0.0, true,
          PRIZE);

    const std::string prize = "+" + reward_text(reward);
    if (result) {
        result->set_text(jackpot ? tr("SPIN_JACKPOT", "JACKPOT!") + "\n" + prize : prize);
        // The pop in _process() scales the label, and this makes it grow from its middle instead
        // of its corner.
        result->set_pivot_offset(result->size() / 2.0);
    }
    _text_t = reduced_motion() ? -1.0 : 0.0;
    // Queued for _process() to play. Twelve coins run to 0.77 seconds with the pitch rising to
    // 1.77; six end at 0.35 seconds and 1.35.
    for (int i = 0; i < (jackpot ? 12 : 6); ++i) _sounds.push_back({0.07 * i, "coin", 1.0 + 0.07 * i, -8.0});
    if (jackpot) {
        play("bell", 1.0, -2.0);
        play("jackpot", 1.0, 0.0);
        play("rays", 1.0, -6.0);
        _rays_t = 0.0;
        if (!reduced_motion() && _s.fx) _s.fx->slowmo(0.3, 1.0);
        _s.events.haptic_request.emit("heavy");
    } else {
        play("win", 1.0, -2.0);
        _s.events.haptic_request.emit("success");
    }
}

void SpectacleSpinWheel::burst(Vec2 at, Vec2 dir, int amount, bool confetti, TextureRef tex, double life,
                               double explosiveness, double spread_deg, Vec2 speed, double gravity, bool additive,
                               const Color& colour) {
    auto p = std::make_unique<Particles2D>("Burst");
    p->set_position(at);
    p->set_one_shot(true);
    p->set_amount(amount);
    p->set_lifetime(life);
    p->set_explosiveness(explosiveness);
    p->set_direction(dir);
    p->set_spread(spread_deg * PI / 180.0);
    p->set_initial_speed(speed.x, speed.y);
    p->set_gravity({0.0, gravity});
    p->set_texture(std::move(tex));
    p->set_seed(static_cast<uint64_t>(random01() * 1e9));
    // Three looks share this function: tumbling rainbow confetti, soft added glows born inside a
    // disc, and spinning solid pictures. The confetti flag takes precedence over additive.
    if (confetti) {
        p->set_damping(40.0, 90.0);
        p->set_spin(-2.0 * PI, 2.0 * PI);
        p->set_scale_range(2.0, 3.5);
        p->set_color_initial_ramp(SpectacleTex::rainbow());
        p->set_color_ramp(SpectacleTex::fade());
    } else if (additive) {
        p->set_emission_shape(Particles2D::EmissionShape::DISC);
        p->set_emission_radius(30.0);
        p->set_color(colour);
        p->set_color_ramp(SpectacleTex::fade(colour));
        p->set_blend_mode(SpectacleTex::additive());
    } else {
        p->set_spin(-200.0 * PI / 180.0, 200.0 * PI / 180.0);
        p->set_scale_range(1.6, 2.6);
        p->set_color_ramp(SpectacleTex::fade());
    }
    Particles2D* raw = add_child(std::move(p));
    // Under the flash, which stays on top of everything.
    if (flash_rect) move_child(flash_rect, get_child_count() - 1);
    // Kept weakly because the tree owns the node and the timer below frees it; _process() later
    // drops the dead entries.
    _bursts.emplace_back(raw);
    // Freed a second after its lifetime, on a clock that ignores slow motion and pauses.
    if (SceneTree* t = get_tree()) {
        WeakRef<Node> ref(raw);
        t->create_timer(life + 1.0, true, false, true)->timeout.connect(this, [ref] {
            if (Node* n = ref.get()) n->queue_free();
        });
    }
}

size_t SpectacleSpinWheel::burst_count() const {
    size_t n = 0;
    for (const WeakRef<Node>& b : _bursts)
        if (b.get()) ++n;
    return n;
}

// --- Frame ----------------------------------------------------------------------

double SpectacleSpinWheel::flash_alpha() const {
    if (_flash_t < 0.0 || _flash_peak <= 0.0) return 0.0;
    // Fades in a straight line. A full jackpot flash of 0.85 over 0.5 seconds stands at 0.425
    // after a quarter of a second.
    return _flash_peak * std::max(0.0, 1.0 - _flash_t / _flash_fade);
}

bool SpectacleSpinWheel::lit(int k) const {
    switch (_mode) {
        case 0:
            // At idle one bulb in three is lit, and the pattern moves on five times a second.
            return (k + static_cast<int64_t>(std::floor(5.0 * _clock))) % 3 == 0;
        case 1:
            // While spinning, two neighbours out of four are lit, and the pattern's rate follows
            // the wheel: 10 radians a second gives 15 steps, within limits of 6 and 30.
            return (k + static_cast<int64_t>(std::floor(_clock * std::clamp(1.5 * std::abs(_velocity), 6.0, 30.0)))) %
                       4 <
                   2;
        default:
            // When celebrating, odd and even bulbs take turns, nine swaps a second or two with
            // reduced flashing.
            return k % 2 == static_cast<int64_t>(std::floor(_clock * (reduced_flash() ? 2.0 : 9.0))) % 2;
    }
}

void SpectacleSpinWheel::_process(double dt) {
    _clock += dt;
    _tick_cd -= dt;
    // Decay by the exponential of elapsed time looks the same at different frame rates; the knock
    // halves in about 0.05 seconds.
    _flap *= std::exp(-14.0 * dt);
    if (_open_t >= 0.0) {
        _open_t += dt;
        _pop = 0.2 + 0.8 * easing::ease(Trans::ELASTIC, Ease::OUT, _open_t / 0.7);
        _tilt = -0.6 * (1.0 - easing::ease(Trans::BACK, Ease::OUT, _open_t / 0.5));
        if (_open_t >= 0.7) {
            _open_t = -1.0;
            _pop = 1.0;
            _tilt = 0.0;
        }
    }
    if (_mode == 0 && !_spinning) _angle += 0.2 * dt;
    if (_turn_t >= 0.0) {
        _turn_t += dt;
        // The first half second eases back to the plan's wind angle. After that angle_at() takes
        // over with its own clock starting at zero.
        if (_turn_t < 0.5) {
            _angle = _wind_from + (_plan.wind - _wind_from) * easing::ease(Trans::SINE, Ease::OUT, _turn_t / 0.5);
        } else {
            if (!_launched) {
                _launched = true;
                play("launch", 1.0, -4.0);
            }
            const double t = _turn_t - 0.5;
            _angle = angle_at(_plan, t);
            if (t >= _plan.duration + _plan.wobble) {
                // Sets the exact end and stops the timer before the callback runs. The callback is
                // also moved out first, so one spin lands once.
                _angle = _plan.final;
                _turn_t = -1.0;
                if (auto landed = std::move(_landed)) landed();
            }
        }
    }
    // Measured from the angle itself, so idle turning, winding up and the spin are handled alike.
    // The lower bound on dt prevents a division by zero.
    _velocity = (_angle - _prev) / std::max(dt, 0.0001);
    _prev = _angle;
    _blur = std::clamp(std::abs(_velocity) * 0.0224, 0.0, 0.9);
    // The face is painted upright and turned as it is shown, so it is
    // painted again (and blurred) only when its blur changes.
    if (const int radius = static_cast<int>(std::round(_blur * 10.0)); radius != target_blur()) {
        set_target_blur(radius);
        queue_target_redraw();
    }
    const int under = slot_under(_angle, _n);
    if (under != _under) {
        // The first slot found after opening makes no tick. Several slots passed within one frame
        // make a single one.
        if (_spinning && _under >= 0) tick();
        _under = under;
    }
    _rays_angle += 0.5 * dt;
    if (_rays_t >= 0.0) {
        _rays_t += dt;
        _rays = std::min(1.0, _rays_t / 0.6);
    }
    update_rays();
    // A face that keeps its turn and picture from one frame to the next is
    // shown through its turned copy; a turning one is drawn turned directly,
    // as painting the copy every frame would only add a copy.
    const double turn = _tilt + _angle;
    // A pending repaint also rules out the copy, which would otherwise be taken from a face about
    // to change.
    const bool steady = turn == _last_turn && !target_redraw_pending();
    _last_turn = turn;
    if (steady)
        _face_shown->show(_face, turn, fit() * _pop);
    else
        _face_shown->set_visible(false);
    _shake *= std::exp(-7.0 * dt);
    // Below 0.3 pixels the shake is cut to nothing, so the wheel comes to rest. From 9 pixels that
    // takes about half a second.
    _shake_offset = _shake > 0.3 ? Vec2((random01() * 2.0 - 1.0) * _shake, (random01() * 2.0 - 1.0) * _shake) : Vec2();
    if (spin_button) {
        const double k = spin_button->disabled() || reduced_motion() ? 1.0 : 1.0 + 0.05 * std::sin(5.0 * _clock);
        spin_button->set_pivot_offset(spin_button->size() / 2.0);
        spin_button->set_scale({k, k});
    }
    if (_flash_t >= 0.0) {
        _flash_t += dt;
        if (flash_rect) {
            flash_rect->set_color(_flash_colour.with_alpha(flash_alpha()));
            // A spent flash is not drawn at all.
            flash_rect->set_visible(flash_alpha() > 0.0);
        }
    }
    if (_text_t >= 0.0 && result) {
        _text_t += dt;
        // The prize text grows from 0.2 to 1.3 in 0.18 seconds, then shrinks to its normal size by
        // 0.33.
        const double s = _text_t < 0.18 ? 0.2 + 1.1 * easing::ease(Trans::BACK, Ease::OUT, _text_t / 0.18)
                                        : 1.3 - 0.3 * std::min(1.0, (_text_t - 0.18) / 0.15);
        result->set_scale({s, s});
        if (_text_t >= 0.33) {
            _text_t = -1.0;
            result->set_scale({1.0, 1.0});
        }
    }
    // All waiting sounds are moved on first, then the due ones are played, then the same ones are
    // removed, so a queued sound plays once.
    for (Pending& p : _sounds) p.at -= dt;
    for (const Pending& p : _sounds)
        if (p.at <= 0.0) play(p.name, p.pitch, p.db);
    std::erase_if(_sounds, [](const Pending& p) { return p.at <= 0.0; });
    std::erase_if(_bursts, [](const WeakRef<Node>& b) { return !b.get(); });
    if (countdown_label) {
        if (_s.meta.spin_available(false)) {
            countdown_label->set_text("");
        } else {
            const auto left = countdown(_s.clock ? _s.clock() : Meta::system_now());
            countdown_label->set_text(
                fill_numbers(tr("SPIN_NEXT_FREE", "Next free spin in %d h %d min %d s"), {left[0], left[1], left[2]}));
        }
    }
    queue_redraw();
}

void SpectacleSpinWheel::update_rays() {
    if (!_ray_layer) return;
    if (_rays <= 0.01) {
        _ray_layer->set_visible(false);
        return;
    }
    // The rays reach 460 px from the centre, but never past the screen.
    const Vec2 c = wheel_centre() + _shake_offset;
    Rect2 area(c - Vec2(JackpotRays::LENGTH, JackpotRays::LENGTH),
               Vec2(2.0 * JackpotRays::LENGTH, 2.0 * JackpotRays::LENGTH));
    Vec2 origin;
    if (const UiContext* ctx = context()) {
        origin = global_rect().position;
        // In the wheel's own coordinates the screen's top left corner is at -origin, so this trims
        // the square to what can be seen.
        area = area.intersection(Rect2(-origin, ctx->viewport_size()));
    }
    // The face is opaque out to its dark rim, less a pixel for its edge.
    const double s = fit() * _pop;
    _ray_layer->show(area, origin, c, _rays_angle, (R + 40.0) * s, std::max(0.0, (R + 6.0) * s - 1.5), _rays);
}

void SpectacleSpinWheel::_draw_target(DrawList& list) {
    const Vec2 c(FACE / 2.0, FACE / 2.0);
    // From here the origin is the centre of the face, and angles run clockwise with -PI / 2 at the
    // top.
    list.push_transform(Transform2D::make(c, 0.0, {1.0, 1.0}));
    list.circle({}, R + 6.0, DARK);
    UiContext* ctx = context();
    for (int i = 0; i < _n; ++i) {
        // Half a segment back centres slot 0 at the top, the same layout that slot_under() and
        // plan() count on. Changing one of them alone would make the pointer and the prize
        // disagree.
        const double from = -PI / 2.0 + (i - 0.5) * _seg;
        // The hub and 13 points on the rim, which split the arc into 12 short steps.
        std::array<Vec2, 14> pts;
        pts[0] = {};
        for (int k = 0; k < 13; ++k) {
            const double a = from + _seg * k / 12.0;
            pts[static_cast<size_t>(k) + 1] = Vec2(std::cos(a), std::sin(a)) * R;
        }
        list.polygon(pts, i == _jackpot ? GOLD : SLOT_COLOURS[static_cast<size_t>(i) % SLOT_COLOURS.size()]);
        if (i == _jackpot) list.arc({}, 0.92 * R, from, from + _seg, 13, CREAM, 2.0);
    }
    // A second pass, because a line drawn together with its own slot would be half covered by the
    // next slot's fill.
    for (int i = 0; i < _n; ++i) {
        const double a = -PI / 2.0 + (i - 0.5) * _seg;
        const Vec2 d(std::cos(a), std::sin(a));
        list.line({}, d * R, DARK, 2.0);
    }
    for (int i = 0; i < _n && ctx && ctx->fallback_font(); ++i) {
        const Var& slot = _slots.at(static_cast<size_t>(i));
        const Var& reward = slot.get("reward");
        std::string text = i == _jackpot ? std::string("JACKPOT") : reward_text(reward);
        const std::string key = slot.get("label_key").as_string("");
        // A translation equal to its key counts as missing, and the reward's own text is kept.
        if (i != _jackpot && !key.empty() && _s.translations && _s.translations->tr(key) != key)
            text = _s.translations->tr(key);
        TextDrawStyle st;
        // The starting size. The loop below lowers it until the text fits in 0.56 R, but not under
        // 7, so a very long text can still run over.
        st.size = 12;
        st.color = DARK;
        st.outline_size = 3;
        st.outline_color = Color(1.0, 1.0, 1.0, 0.9);
        while (st.size > 7 && measure_width(*ctx->fallback_font(), text, st) > 0.56 * R) --st.size;
        // Turns the x axis along the middle of the slot, so text written from 0.24 R reads outward
        // and the icon sits near the rim at 0.84 R.
        list.push_transform(Transform2D::make({}, -PI / 2.0 + i * _seg, {1.0, 1.0}));
        draw_text(list, ctx->text_cache(), *ctx->fallback_font(), {0.24 * R, 4.0}, text, st);
        const std::string type = reward.get("type").as_string("");
        TextureRef icon = type == "gems"                      ? SpectacleTex::gem()
                          : type == "gold" || type == "seeds" ? SpectacleTex::coin()
                                                              : nullptr;
        if (icon) list.texture_rect(icon, Rect2(Vec2(0.84 * R - 8.0, -8.0), {16.0, 16.0}));
        list.pop_transform();
    }
    list.arc({}, R, 0.0, TAU, 64, rgb_hex(0xffe08a), 4.0);
    for (int i = 0; i < _n; ++i) {
        const double a = -PI / 2.0 + (i - 0.5) * _seg;
        const Vec2 p = Vec2(std::cos(a), std::sin(a)) * (R - 5.0);
        list.circle(p, 3.5, DARK);
        list.circle(p, 2.2, Color::WHITE);
    }
    list.pop_transform();
}

// Finds or makes a bulb picture for this colour, state and scale. The reference points into a
// vector that a later call may clear or grow, so it should be used before the next call.
const TextureRef& SpectacleSpinWheel::bulb_sprite(const Color& colour, bool lit, double scale) {
    const Rgba8 key = colour.to_rgba8();
    for (const BulbSprite& b : _bulb_sprites)
        if (b.colour == key && b.lit == lit && b.scale == scale) return b.texture;
    // The scale is part of the key and changes from frame to frame while the wheel pops open, so
    // old sizes would pile up without this limit.
    if (_bulb_sprites.size() >= 8) _bulb_sprites.clear();
    // The dark socket, the glow round a lit bulb and the bulb itself, as
    // pixels whose centres fall inside each circle at this size.
    const double glow = 8.0 * scale, socket = 5.5 * scale, bulb = 3.8 * scale;
    // Room for the glow on both sides plus a pixel of border: at scale 1 the glow is 8 and n is
    // 18.
    const int n = 2 * static_cast<int>(std::ceil(glow)) + 2;
    Image img = Image::create(n, n);
    // A quarter of the bulb's colour over the dark socket, matching the glow that _draw() lays
    // over the socket for bulbs it paints directly.
    const Color dark_lit =
        Color(DARK.r * 0.75 + colour.r * 0.25, DARK.g * 0.75 + colour.g * 0.25, DARK.b * 0.75 + colour.b * 0.25);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double d = Vec2(x + 0.5 - n / 2.0, y + 0.5 - n / 2.0).length();
            if (d <= bulb)
                img.set_pixel(x, y, colour.with_alpha(1.0));
            else if (d <= socket)
                img.set_pixel(x, y, lit ? dark_lit : DARK);
            else if (lit && d <= glow)
                img.set_pixel(x, y, colour.with_alpha(0.25));
        }
    _bulb_sprites.push_back({key, lit, scale, Texture::from_image(std::move(img))});
    return _bulb_sprites.back().texture;
}

void SpectacleSpinWheel::_draw(DrawList& list) {
    const Vec2 c = wheel_centre() + _shake_offset;
    const double s = fit() * _pop;
    _stamps.clear();
    if (_face_shown->visible()) {
        const double n = _face_shown->size();
        // This picture already contains the tilt, the turn and the size, so it is drawn before the
        // transform is pushed.
        list.texture_rect(_face_shown->target(), Rect2(c - Vec2(n, n) / 2.0, Vec2(n, n)));
        list.push_transform(Transform2D::make(c, _tilt, {s, s}));
    } else {
        list.push_transform(Transform2D::make(c, _tilt, {s, s}));
        list.push_transform(Transform2D::rotation(_angle));
        list.texture_rect(_face, Rect2(Vec2(-FACE / 2.0, -FACE / 2.0), {FACE * 1.0, FACE * 1.0}));
        list.pop_transform();
    }
    for (int k = 0; k < BULBS; ++k) {
        // The bulbs are 15 degrees apart. They lean with the tilt but do not turn with _angle,
        // being part of the fixed frame.
        const double a = k * PI / 12.0 - PI / 2.0;
        const Vec2 p = Vec2(std::cos(a), std::sin(a)) * (R + 15.0);
        const bool on = lit(k);
        Color col = on ? PRIZE : UNLIT;
        // The hue runs once round the ring of 24 and goes through its full circle in a second.
        if (on && _mode == 1) col = Color::from_hsv(mod_pos(k / 24.0 + _clock, 1.0), 0.55, 1.0);
        if (on && _mode == 2) col = _rays > 0.01 ? GOLD : rgb_hex(0xffb3d9);
        // Bulbs of the few steady colours are stamped from pictures made
        // once; the turning lights change colour every frame.
        if (_mode != 1) {
            const TextureRef& sprite = bulb_sprite(col, on, s);
            const Vec2 at = c + Transform2D::make({}, _tilt, {s, s}).xform(p);
            const double half = sprite->width() / 2.0;
            // Rounded to whole pixels so that the picture is copied without being resampled.
            _stamps.push_back({sprite, Rect2(Vec2(std::round(at.x - half), std::round(at.y - half)),
                                             Vec2(sprite->width(), sprite->height()))});
            continue;
        }
        list.circle(p, 5.5, DARK);
        if (!on) {
            list.circle(p, 3.8, col);
            continue;
        }
        list.circle(p, 8.0, col.with_alpha(0.25));
        list.circle(p, 3.8, col);
    }
    // The stamps' places are already in the control's coordinates, so the inverse cancels the tilt
    // and scale that are still pushed.
    if (!_stamps.empty()) {
        // Stamped straight, at the screen's own size, where the bulbs stand.
        list.push_transform(Transform2D::make(c, _tilt, {s, s}).affine_inverse());
        for (const BulbStamp& b : _stamps) list.texture_rect(b.texture, b.at);
        list.pop_transform();
    }
    list.circle({}, 22.0, DARK);
    list.circle({}, 18.0, GOLD);
    list.circle({-5.0, -5.0}, 6.0, CREAM);
    // The pointer hangs from a pivot 18 above the rim and swings by _flap. Its tip is 34 below the
    // pivot, which puts it 16 inside the rim. Being drawn late, it lies over the bulbs and the
    // face.
    list.push_transform(Transform2D::make({0.0, -R - 18.0}, _flap, {1.0, 1.0}));
    const std::array<Vec2, 3> outer = {Vec2(-14.0, -8.0), Vec2(14.0, -8.0), Vec2(0.0, 34.0)};
    const std::array<Vec2, 3> inner = {Vec2(-10.0, -5.0), Vec2(10.0, -5.0), Vec2(0.0, 28.0)};
    list.polygon(outer, DARK);
    list.polygon(inner, rgb_hex(0xff4d8d));
    list.circle({}, 5.0, CREAM);
    list.pop_transform();
    // Closes the tilt and scale pushed in whichever branch drew the face.
    list.pop_transform();
}

// make is called when the scene is built, not when it is registered, so the services can be set up
// in between.
void register_spin_wheel_scene(ResourceLoader& scenes, std::function<SpinWheelServices()> make) {
    scenes.register_scene(SpectacleSpinWheel::PATH, [make = std::move(make)]() -> std::unique_ptr<Node> {
        return std::make_unique<SpectacleSpinWheel>(make());
    });
}

}  // namespace fw
