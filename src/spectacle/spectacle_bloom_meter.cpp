// The bloom's flower box, tier celebrations and the banner.

#include "spectacle/spectacle_bloom_meter.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/scene/easing.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/control.hpp"
#include "fx/fx.hpp"
#include "perf/perf.hpp"
#include "spectacle/spectacle.hpp"
#include "spectacle/spectacle_flash.hpp"
#include "spectacle/spectacle_tex.hpp"

namespace fw {

// Each frame step() copies the bloom and its active flag from Game, derives the tier, eased gauge,
// opacity, flash and banner pose from them, and asks the box and banner items to redraw. Those two
// items keep no state of their own: they read the meter's private fields as friends, so whatever
// they show must be set in step() or announce(). Kill events only touch the chain fields between
// steps. Event texts and tier celebrations share one banner through announce(), so the later one
// replaces the earlier. All timing runs on the meter's own clock, which advances first in step().
const std::array<double, SpectacleBloomMeter::TIERS> SpectacleBloomMeter::THRESHOLD = {0.0, 33.0, 66.0, 100.0};
const std::array<const char*, SpectacleBloomMeter::TIERS> SpectacleBloomMeter::TIER_TEXT = {
    "", "Blooming!", "Full Bloom!", "FERNWHISK!"};
const std::array<Color, SpectacleBloomMeter::TIERS> SpectacleBloomMeter::TIER_COLOR = {
    Color::WHITE, Color::from_hex("ffb3e6"), Color::from_hex("ff7ad9"), Color::from_hex("fff3a8")};
const Color SpectacleBloomMeter::OUTLINE{0.12, 0.04, 0.2};
const Color SpectacleBloomMeter::ANNOUNCE_COL = Color::from_hex("c9f3ff");

namespace {

const Color DARK = Color::from_hex("2a1640");
const Color PETAL_EMPTY = Color::from_hex("4a3a6a");
const Color PETAL_FULL = Color::from_hex("ff9df5");
const Color DOT_ON = Color::from_hex("fff3a8");
const Color DOT_OFF = Color::from_hex("6a5a8a");
const Color BADGE = Color::from_hex("7df3ff");
constexpr Vec2 FLOWER{20.0, 20.0};
constexpr double BAR_W = 96.0;
constexpr double POP_IN = 0.14, SETTLE = 0.12, HOLD = 0.8, FADE = 0.35, FLASH_TIME = 0.35;
constexpr int SPARK_COUNT = 24;

// Uses floor rather than truncation, so the result stays in 0 to 1 for negative x too; hues wrap
// with it, 2.3 becoming 0.3.
double fract(double x) {
    return x - std::floor(x);
}

// Works byte by byte and fails only on a byte that toupper would change, so digits, spaces and
// punctuation count as upper case, and an empty string passes. The unsigned char matters: toupper
// is undefined for negative values.
bool all_upper(const std::string& s) {
    for (unsigned char c : s)
        if (std::toupper(c) != c) return false;
    return true;
}

// One layer of outlined text: with `outline` > 0 the silhouette of the text
// grown by that many pixels, else the plain text, in `colour`. Both are
// rasterised in white and tinted when drawn, so hues that cycle every frame
// and fading alphas reuse the cached glyphs instead of rasterising anew.
void text_layer(DrawList& list, TextCache& cache, const Font& font, Vec2 pos, std::string_view text, int size,
                int outline, const Color& colour) {
    TextDrawStyle st;
    st.size = size;
    st.outline_size = outline;
    st.outline_color = Color::WHITE;
    const CachedText t = cache.get(font, text, st);
    if (!t.texture) return;
    // Subtracting each texture's own origin and baseline puts the outline and the fill on the same
    // pen even where their textures differ in size.
    const Vec2 pen = aligned_pen(pos, t.metrics.width, st);
    list.texture_rect(t.texture,
                      {pen.x - t.origin_x, pen.y - t.baseline, static_cast<double>(t.texture->width()),
                       static_cast<double>(t.texture->height())},
                      {}, colour);
}

// Text with its outline under it.
void outlined(DrawList& list, TextCache& cache, const Font& font, Vec2 pos, std::string_view text, int size,
              int outline, const Color& fill, const Color& outline_colour) {
    text_layer(list, cache, font, pos, text, size, outline, outline_colour);
    text_layer(list, cache, font, pos, text, size, 0, fill);
}

// The glyphs of a text: a UTF-8 sequence stays whole.
std::vector<std::string> glyphs(const std::string& s) {
    std::vector<std::string> out;
    for (unsigned char c : s) {
        // Bytes of the form 10xxxxxx continue a sequence, so C3 A9 becomes one entry. A
        // continuation byte with nothing before it starts an entry of its own, which keeps back()
        // off an empty vector.
        if ((c & 0xC0) == 0x80 && !out.empty())
            out.back() += static_cast<char>(c);
        else
            out.emplace_back(1, static_cast<char>(c));
    }
    return out;
}

}  // namespace

// The 150 x 44 box: flower, labels, badge, bar and chain timer.
class SpectacleBloomBox : public CanvasItem {
public:
    explicit SpectacleBloomBox(SpectacleBloomMeter& m) : CanvasItem("BloomBox"), _m(m) {}

protected:
    void _draw(DrawList& list) override {
        const SpectacleBloomMeter& m = _m;
        // Each petal stands for 20 points of the gauge. With 50 shown, lit is 2.5: petals 0 and 1
        // are full, petal 2 is half filled and the last two are empty.
        const double lit = m._shown / 20.0;
        const double spin = m._active ? 2.0 * m._clock : 0.08 * std::sin(1.5 * m._clock);
        for (int i = 0; i < 5; ++i) {
            // The quarter turn back puts petal 0 at the top, as y grows downward; the others
            // follow 72 degrees apart.
            const double a = -std::numbers::pi / 2.0 + i * 2.0 * std::numbers::pi / 5.0 + spin;
            const Vec2 p = FLOWER + Vec2{std::cos(a), std::sin(a)} * 8.0;
            const double f = std::clamp(lit - i, 0.0, 1.0);
            const double pulse = m._active ? std::sin(8.0 * m._clock + i) : 0.0;
            // Only the dark disc pulses. It is one pixel wider than the fill on average, so the
            // rim swings between 0 and 2 pixels while the bloom is active.
            list.circle(p, 6.0 + 1.5 * f + pulse, DARK);
            const Color fill = m._active ? Color::from_hsv(fract(0.6 * m._clock + 0.2 * i), 0.5, 1.0)
                                         : PETAL_EMPTY.lerp(PETAL_FULL, f);
            list.circle(p, 5.0 + 1.5 * f, fill);
        }
        list.circle(FLOWER, 4.5, m._bloom > 0.0 ? DOT_ON : DOT_OFF);

        const Color& line = SpectacleBloomMeter::OUTLINE;
        if (const std::string chain = m.chain_label(); !chain.empty()) {
            const double k = m.chain_label_scale();
            // The scale pivots on this point, so the label grows right and down from its corner as
            // the punch swells it, up to 1.35 times.
            list.push_transform(Transform2D::make({46.0, 2.0}, 0.0, {k, k}));
            outlined(list, *m._text, *m._font, {0.0, 14.0}, chain, 16, 4, Color::WHITE, line);
            list.pop_transform();
        }
        if (const std::string tier = m.tier_label(); !tier.empty())
            outlined(list, *m._text, *m._font, {46.0, 31.0}, tier, 10, 4, m.tier_label_colour(), line);
        if (m._active) {
            const double k = 1.0 + 0.1 * std::sin(10.0 * m._clock);
            list.push_transform(Transform2D::make({104.0, 2.0}, 0.0, {k, k}));
            outlined(list, *m._text, *m._font, {0.0, 11.0}, m._tr("BLOOM_X2", "x2 SEEDS"), 12, 4, BADGE, line);
            list.pop_transform();
        }
        list.rect({{45.0, 35.0}, {BAR_W + 2.0, 7.0}}, DARK);
        // One hundred points fill the 96 pixels, so 50 gives 48. The clamp keeps the bar inside
        // its frame.
        const double fill = BAR_W * std::clamp(m._shown / 100.0, 0.0, 1.0);
        if (fill > 0.0)
            list.rect({{46.0, 36.0}, {fill, 5.0}},
                      m._active ? Color::from_hsv(fract(0.7 * m._clock), 0.5, 1.0) : PETAL_FULL);
        if (const double w = m.chain_timer_width(); w > 0.0)
            list.rect({{46.0, 42.0}, {w, 1.0}}, Color::WHITE.with_alpha(0.7));
    }

private:
    SpectacleBloomMeter& _m;
};

// The banner: a 48 pixel strip across the screen, drawn glyph by glyph for
// its wave and rainbow.
class SpectacleBanner : public CanvasItem {
public:
    explicit SpectacleBanner(SpectacleBloomMeter& m) : CanvasItem("BloomBanner"), _m(m) {}

protected:
    void _draw(DrawList& list) override {
        const SpectacleBloomMeter::Banner& b = _m._banner;
        if (!b.visible || b.text.empty()) return;
        TextDrawStyle st;
        st.size = 32;
        // Amplitudes are in tenths of a pixel: divided by 10 below, they make waves of 4 and 2.5
        // pixels.
        const double amp = b.rainbow ? 40.0 : 25.0, freq = b.rainbow ? 6.0 : 5.0;
        const std::vector<std::string> gs = glyphs(b.text);
        std::vector<int> widths;
        int total = 0;
        for (const std::string& g : gs) {
            // Each glyph is measured alone, since each is also drawn alone; the sum is the strip's
            // width.
            widths.push_back(measure_width(*_m._font, g, st));
            total += widths.back();
        }
        // Outlines first, then the fills over all of them: drawn glyph by
        // glyph in one pass, each glyph's wide outline would cover the right
        // edge of the glyph before it.
        const Color line = SpectacleBloomMeter::OUTLINE.with_alpha(b.alpha);
        for (int pass = 0; pass < 2; ++pass) {
            // Starting at minus half the width centres the strip on the item's origin, so the
            // rotation and scale set in _step_banner pivot about its middle.
            double x = -total / 2.0;
            for (size_t i = 0; i < gs.size(); ++i) {
                const double y = 11.0 + std::sin(freq * _m._clock + 0.6 * i) * amp / 10.0;
                const Color fill = b.rainbow ? Color::from_hsv(fract(_m._clock + 0.08 * i), 0.6, 1.0, b.alpha)
                                             : b.colour.with_alpha(b.alpha);
                text_layer(list, *_m._text, *_m._font, {x, y}, gs[i], 32, pass == 0 ? 8 : 0, pass == 0 ? line : fill);
                x += widths[i];
            }
        }
    }

private:
    SpectacleBloomMeter& _m;
};

// Builds the whole subtree and hooks up the events. Raw pointers are taken before or as ownership
// passes to the tree, and step() relies on the box, flash and banner item existing.
SpectacleBloomMeter::SpectacleBloomMeter(Spectacle& host) : Node("SpectacleBloomMeter"), _host(host) {
    set_process_mode(ProcessMode::PAUSABLE);
    set_process(true);
    _font = std::make_shared<Font>();
    _text = std::make_shared<TextCache>(64);
    Events& ev = _host.services().events;
    // Each kill restarts the chain's time window and sets the punch to full.
    ev.enemy_killed.connect(this, [this](int64_t, const std::string&, Vec2, const std::string&) {
        ++_chain;
        _idle = 0.0;
        _punch = 1.0;
    });
    // Texts wholly in capitals get the rainbow style; the rest use the plain announcement colour.
    ev.announce.connect(this, [this](const std::string& text) { announce(text, ANNOUNCE_COL, 0.8, all_upper(text)); });

    auto layer = std::make_unique<CanvasLayer>(LAYER, "BloomLayer");
    _layer = layer.get();
    add_child(std::move(layer));
    _flash = _layer->add_child(std::make_unique<SpectacleFlash>([this] { return _host.viewport(); }, "BloomFlash"));
    _box = _layer->add_child(std::make_unique<SpectacleBloomBox>(*this));
    _banner_item = _layer->add_child(std::make_unique<SpectacleBanner>(*this));
    _banner_item->hide();

    auto sparks = std::make_unique<Particles2D>("BloomSparks");
    const Perf* perf = _host.services().perf;
    // The cast truncates, so a particle scale of 0.3 gives 7 of 24; the floor of 1 keeps the
    // amount valid at very low scales. Without a Perf the full count is used.
    sparks->set_amount(std::max(1, static_cast<int>(SPARK_COUNT * (perf ? perf->particles : 1.0))));
    sparks->set_lifetime(0.9);
    sparks->set_emission_shape(Particles2D::EmissionShape::DISC);
    sparks->set_emission_radius(14.0);
    sparks->set_gravity({0.0, -30.0});
    sparks->set_initial_speed(5.0, 25.0);
    sparks->set_spread(std::numbers::pi);
    sparks->set_color_initial_ramp(SpectacleTex::rainbow());
    sparks->set_color_ramp(SpectacleTex::fade());
    sparks->set_texture(SpectacleTex::glow(6));
    sparks->set_blend_mode(SpectacleTex::additive());
    sparks->set_position(FLOWER);
    // Stays off until step() sees the bloom active.
    sparks->set_emitting(false);
    _sparks = _box->add_child(std::move(sparks));
    _box->set_position(_box_pos);
    _box->set_modulate(Color::WHITE.with_alpha(_opacity));
}

SpectacleBloomMeter::~SpectacleBloomMeter() = default;

// The HUD column can only be looked up once the node is in a tree, so the box is placed again
// here.
void SpectacleBloomMeter::_ready() {
    _place_box();
}

void SpectacleBloomMeter::_process(double dt) {
    step(dt);
}

// Uses the fallback without a translation table, and also when the lookup returns nothing or just
// echoes the key.
std::string SpectacleBloomMeter::_tr(const char* key, const char* fallback) const {
    const Translations* t = _host.services().translations;
    if (!t) return fallback;
    std::string s = t->tr(key);
    return s.empty() || s == key ? std::string(fallback) : s;
}

double SpectacleBloomMeter::opacity() const {
    return _opacity;
}

Vec2 SpectacleBloomMeter::box_position() const {
    return _box_pos;
}

// A single kill is no chain: the label starts at "x2".
std::string SpectacleBloomMeter::chain_label() const {
    return _chain > 1 ? "x" + std::to_string(_chain) : std::string();
}

std::string SpectacleBloomMeter::tier_label() const {
    if (_tier > 0) return TIER_TEXT[_tier];
    if (_bloom > 0.0) return _tr("BLOOM_LABEL", "Bloom");
    return {};
}

Color SpectacleBloomMeter::tier_label_colour() const {
    if (_active) return Color::from_hsv(fract(0.5 * _clock), 0.45, 1.0);
    return TIER_COLOR[_tier];
}

// Shrinks linearly as the window runs out: 0.5 s after a kill, 72 of the 96 pixels remain.
double SpectacleBloomMeter::chain_timer_width() const {
    if (_chain <= 1) return 0.0;
    return BAR_W * std::clamp(1.0 - _idle / CHAIN_RESET, 0.0, 1.0);
}

bool SpectacleBloomMeter::sparks_emitting() const {
    return _sparks && _sparks->emitting();
}

// Runs every step so the box follows changes in the margins and the HUD block. A block ending at y
// 80 puts the box at 86; one ending at 40 leaves it at the minimum of 64.
void SpectacleBloomMeter::_place_box() {
    const SafeMargins m = _host.services().safe_margins ? _host.services().safe_margins() : SafeMargins{};
    _box_pos.x = ORIGIN_X + m.left;
    if (SceneTree* tree = get_tree()) {
        // The HUD's health and experience block; without it the box stays put.
        if (const auto* left = dynamic_cast<const Control*>(tree->get_first_node_in_group("hud_left")))
            _box_pos.y = std::max(ORIGIN_Y, left->global_rect().end().y + 6.0);
    }
    _box->set_position(_box_pos);
}

void SpectacleBloomMeter::step(double dt) {
    _clock += dt;
    _idle += dt;
    if (_idle > CHAIN_RESET && _chain > 0) _chain = 0;
    _place_box();
    const Game& game = _host.services().game;
    _bloom = game.bloom;
    _active = game.bloom_active;
    // Tier 3 depends on the active flag, not on reaching 100. While active, the tier holds at 3
    // even as the gauge drains to 40; afterwards it drops to whatever the remaining bloom gives.
    const int tier = _active ? 3 : _bloom >= THRESHOLD[2] ? 2 : _bloom >= THRESHOLD[1] ? 1 : 0;
    // One celebration for the tier reached, however many were skipped; a
    // drop is silent.
    if (tier > _tier) _tier_up(tier);
    // Stored on drops too, so climbing back over a threshold celebrates again.
    _tier = tier;
    // The exponential form makes the easing independent of frame rate: a 60 Hz frame closes about
    // 15 percent of the gap.
    _shown += (_bloom - _shown) * (1.0 - std::exp(-10.0 * dt));
    _punch = std::max(0.0, _punch - 5.0 * dt);
    if (_sparks && _sparks->emitting() != _active) _sparks->set_emitting(_active);
    const double target = (_bloom > 0.0 || _chain > 1) ? 1.0 : 0.35;
    // The cap stops a frame longer than 0.25 s from overshooting the target.
    _opacity += (target - _opacity) * std::min(1.0, 4.0 * dt);
    _box->set_modulate(Color::WHITE.with_alpha(_opacity));
    _box->queue_redraw();

    // The timer starts at 1.0, past the flash time, so nothing flashes before the first
    // celebration. Alpha then falls linearly, to half after 0.175 s.
    if (_flash_t < FLASH_TIME) {
        _flash_t += dt;
        _flash_alpha = _flash_from * std::max(0.0, 1.0 - _flash_t / FLASH_TIME);
    } else {
        _flash_alpha = 0.0;
    }
    _flash->set_colour(_flash_colour.with_alpha(_flash_alpha));
    _step_banner(dt);
}

// Takes n from 1 to 3, as tier 0 is never reached by rising. Strength grows with n: banner size
// 1.25, 1.5, 1.75; shake 4, 6, 8 before the host's multiplier; flash alpha 0.26, 0.34, 0.42.
void SpectacleBloomMeter::_tier_up(int n) {
    const SpectacleServices& s = _host.services();
    announce(TIER_TEXT[n], TIER_COLOR[n], 1.0 + 0.25 * n, n == 3);
    SpectacleTex::play(s.sounds, this, "bloom" + std::to_string(n), 1.0, -4.0);
    s.events.haptic_request.emit(n == 3 ? "heavy" : "light");
    s.events.screen_shake.emit((2.0 + 2.0 * n) * _host.sent_shake_mult(), 0.25);
    if (!_host.reduced_flash()) {
        _flash_colour = TIER_COLOR[n];
        _flash_from = 0.18 + 0.08 * n;
        _flash_alpha = _flash_from;
        _flash_t = 0.0;
        _flash->set_colour(_flash_colour.with_alpha(_flash_alpha));
    }
    if (n == 3) {
        // Reduced motion drops the slow motion but not the sparks.
        if (!_host.reduced_motion() && s.fx) s.fx->slowmo(0.5, 0.35);
        if (_sparks) {
            // The seed is set before the restart so that the new burst can use it.
            if (s.fx) _sparks->set_seed(s.fx->rng.next_u64());
            _sparks->restart();
        }
    }
}

void SpectacleBloomMeter::announce(const std::string& text, const Color& colour, double size, bool rainbow) {
    if (text.empty()) return;
    // Only the last shown text is remembered, and a dropped repeat does not extend the window: the
    // same text at 0, 1 and 2 s shows, is dropped, then shows again.
    if (text == _last_text && _clock - _last_time < REPEAT_WINDOW) return;
    _last_text = text;
    _last_time = _clock;
    // Resets the timer and pose, so nothing of the replaced banner's animation carries over.
    _banner = Banner{};
    _banner.text = text;
    _banner.colour = colour;
    _banner.size = size;
    _banner.rainbow = rainbow;
    _banner.visible = true;
    _banner.pop = !_host.reduced_motion();
    // A zero step sets the starting pose at once, so the item is not drawn with the old one.
    _step_banner(0.0);
}

void SpectacleBloomMeter::_step_banner(double dt) {
    Banner& b = _banner;
    if (!b.visible) {
        _banner_item->hide();
        return;
    }
    b.t += dt;
    // With the pop a banner lasts 0.26 + 0.8 + 0.35 = 1.41 s; without it the hold starts at once
    // and it lasts 1.15 s.
    const double pop_end = b.pop ? POP_IN + SETTLE : 0.0;
    if (!b.pop) {
        b.scale = b.size;
        b.rotation = 0.0;
    } else if (b.t < POP_IN) {
        // BACK easing runs past 1 before it returns, so the scale briefly exceeds 1.35 times the
        // size.
        const double k = easing::ease(Trans::BACK, Ease::OUT, b.t / POP_IN);
        b.scale = 0.1 + (1.35 * b.size - 0.1) * k;
        b.rotation = -0.12 + 0.16 * k;
    } else {
        // Picks up exactly where the pop ends, at 1.35 times the size and 0.04 radians, and eases
        // both to rest.
        const double k = std::min(1.0, (b.t - POP_IN) / SETTLE);
        b.scale = 1.35 * b.size + (b.size - 1.35 * b.size) * k;
        b.rotation = 0.04 * (1.0 - k);
    }
    const double fade_t = b.t - pop_end - HOLD;
    b.rise = 0.0;
    b.alpha = 1.0;
    if (fade_t > 0.0) {
        const double k = std::min(1.0, fade_t / FADE);
        b.rise = 20.0 * k;
        b.alpha = 1.0 - k;
        if (fade_t >= FADE) b.visible = false;
    }
    const Vec2 screen = _host.viewport();
    _banner_item->set_visible(b.visible);
    // The viewport is read each step, so the banner stays centred when the screen is resized;
    // subtracting the rise moves it up as it fades.
    _banner_item->set_position({screen.x / 2.0, screen.y * 0.24 + 24.0 - b.rise});
    _banner_item->set_rotation(b.rotation);
    _banner_item->set_scale({b.scale, b.scale});
    _banner_item->queue_redraw();
}

}  // namespace fw
