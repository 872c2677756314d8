/*
 * Turns numbers pushed in by an owner into animated bars, icon slots and outlined text. A setter
 * stores the new state and marks what has to move, frame() carries the shown state towards it by
 * elapsed seconds and requests a redraw, and _draw() only reads the result. Bar fractions go
 * through one clamp, so a ratio that is not finite draws as empty. Reduced motion is asked again
 * at each use and swaps slides and pulses for still end states. The boss bar owns a chip bar as
 * its child, which animates itself while the parent draws the title and phase pips.
 */
#include "ui/run_widgets.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "contracts/data.hpp"
#include "contracts/world_api.hpp"
#include "engine/render/font.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/ui_context.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

// Text drawn outside any interface tree (a tool, a bare test) still needs a
// face and a cache to keep its rasters in.
struct FallbackText {
    Font font;
    TextCache cache{64};
};

// One instance per thread, made on first use, so drawing text on two threads needs no lock around
// the cache.
FallbackText& fallback_text() {
    thread_local FallbackText f;
    return f;
}

double finite_or_zero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// Returns `to` itself once it is within delta, so a slide ends exactly on its goal and never
// overshoots.
double move_toward(double from, double to, double delta) {
    if (std::abs(to - from) <= delta) return to;
    return from + (to > from ? delta : -delta);
}

}  // namespace

// --- Shared helpers ------------------------------------------------------------

void RunWidgets::text(DrawList& list, TextCache& cache, const Font& font, Vec2 pos, std::string_view s, int size,
                      const Color& color, bool centred, int outline) {
    if (s.empty()) return;
    TextDrawStyle st;
    st.size = size;
    st.color = color;
    st.outline_size = outline;
    st.outline_color = OUT;
    st.align = centred ? TextAlign::CENTER : TextAlign::LEFT;
    draw_text(list, cache, font, pos, s, st);
}

void RunWidgets::text(DrawList& list, Vec2 pos, std::string_view s, int size, const Color& color, bool centred,
                      const Control* ctx) {
    if (ctx) {
        FontRef font = ctx->get_theme_font("font");
        text(list, ctx->context()->text_cache(), *font, pos, s, size, color, centred);
        return;
    }
    FallbackText& f = fallback_text();
    text(list, f.cache, f.font, pos, s, size, color, centred);
}

// Measures without the outline, so the result is the advance of the letters alone.
int RunWidgets::measure(std::string_view s, int size, const Control* ctx) {
    TextStyle st;
    st.size = size;
    if (ctx) return measure_width(*ctx->get_theme_font("font"), s, st);
    return measure_width(fallback_text().font, s, st);
}

double RunWidgets::unit(double v) {
    // The finite test has to come first: std::clamp hands NaN back unchanged. Infinity gives 0
    // here, not a full bar.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

void RunWidgets::framed_bar(DrawList& list, const Rect2& r, const Color& bg, const Color& fill, double ratio) {
    // The larger dark rectangle goes down first; the background then covers all but its 1-px rim.
    list.rect(r.grown(1.0), OUT);
    list.rect(r, bg);
    const double w = r.size.x * unit(ratio);
    if (w > 0.0) list.rect({r.position, {w, r.size.y}}, fill);
}

// The product applies the world's own transform first and the camera's second. Without a tree, a
// root or a current camera the world's own transform is returned alone.
Transform2D RunWidgets::world_view(const WorldAPI& world) {
    const Transform2D own = world.global_transform();
    SceneTree* tree = world.get_tree();
    if (!tree || !tree->root()) return own;
    Camera2D* cam = Canvas::find_current_camera(*tree->root());
    return cam ? cam->canvas_transform() * own : own;
}

// --- RunWidget -----------------------------------------------------------------

RunWidget::RunWidget(RunUiServices& services, std::string name) : Control(std::move(name)), _services(services) {
    set_mouse_filter(MouseFilter::IGNORE);
    set_process(true);
}

bool RunWidget::reduced_motion() const {
    if (_services.icons) return _services.icons->reduced_motion();
    return _services.kit.reduced();
}

// Only the font has a fallback here. The cache is taken from the widget's context, so the widget
// must have one when this runs.
void RunWidget::_text(DrawList& list, Vec2 pos, std::string_view s, int size, const Color& color, bool centred,
                      int outline) const {
    const FontRef& font = _services.kit.ui().font();
    TextCache& cache = context()->text_cache();
    RunWidgets::text(list, cache, font ? *font : fallback_text().font, pos, s, size, color, centred, outline);
}

int RunWidget::_measure(std::string_view s, int size) const {
    const FontRef& font = _services.kit.ui().font();
    TextStyle st;
    st.size = size;
    return measure_width(font ? *font : fallback_text().font, s, st);
}

// --- ChipBar -------------------------------------------------------------------

ChipBar::ChipBar(RunUiServices& services, std::string name) : RunWidget(services, std::move(name)) {}

void ChipBar::set_value(double v, double mx) {
    // The floor keeps the division below defined when the maximum is zero, negative or not finite.
    max_value = std::max(finite_or_zero(mx), 0.001);
    const double r = RunWidgets::unit(v / max_value);
    // A loss leaves chip where it was and restarts the hold, so several quick hits merge into one
    // white stretch. Going from 100 to 60 of 100 gives shown 0.6 and chip 1.0; after 0.45 s the
    // chip shrinks at 0.9 per second and meets the fill about 0.44 s later.
    if (r < shown) {
        hold = HOLD;
        flash = 1.0;
    } else {
        // A gain may overtake the chip, which must never lie below the fill.
        chip = std::max(chip, r);
    }
    value = v;
    shown = r;
    if (reduced_motion()) chip = r;
    queue_redraw();
}

// Rounding up keeps a sliver of health visible: 0.2 of 100 reads "1/100", and "0/100" appears only
// at zero or less.
std::string ChipBar::value_text() const {
    // A killing blow takes the value below zero; nobody has less than none.
    const auto whole_up = [](double v) { return std::max(0LL, static_cast<long long>(std::ceil(finite_or_zero(v)))); };
    return std::to_string(whole_up(value)) + "/" + std::to_string(whole_up(max_value));
}

void ChipBar::frame(double dt) {
    clock += dt;
    // hold simply runs on below zero; the next loss sets it again.
    hold -= dt;
    flash = std::max(0.0, flash - FLASH_FADE * dt);
    if (hold <= 0.0 && chip > shown) chip = std::max(shown, chip - CHIP_SPEED * dt);
    queue_redraw();
}

// The result is used as radians per second inside a sine, so 9 is a beat of about 0.70 s and 6 one
// of about 1.05 s. A fraction of exactly 0.3 does not pulse, and neither does an empty bar.
double ChipBar::pulse_frequency() const {
    if (!low_pulse || shown <= 0.0 || shown >= LOW) return 0.0;
    return shown < VERY_LOW ? 9.0 : 6.0;
}

void ChipBar::_draw(DrawList& list) {
    const double w = size().x;
    const double h = size().y;
    const bool reduced = reduced_motion();
    const Rect2 whole{0.0, 0.0, w, h};
    list.rect(whole.grown(1.0), RunWidgets::OUT);
    list.rect(whole, Color{0.16, 0.1, 0.22});

    Color fill = col;
    if (const double f = pulse_frequency(); f > 0.0) {
        // Reduced motion keeps the warning colour but holds it still.
        const double k = reduced ? 0.5 : 0.5 + 0.5 * std::sin(clock * f);
        fill = col.lerp(Color::WHITE, reduced ? 0.25 : 0.45 * k);
        list.rect(whole.grown(2.0), Color{1.0, 0.2, 0.3, 0.35 * k}, false, 1.0);
    }
    // The chip is painted before the fill, so just the part beyond the fill stays white.
    const double c = RunWidgets::unit(chip);
    if (c > 0.0) list.rect({0.0, 0.0, w * c, h}, Color{1.0, 1.0, 1.0, 0.9});
    const double s = RunWidgets::unit(shown);
    if (s > 0.0) {
        list.rect({0.0, 0.0, w * s, h}, fill);
        list.rect({0.0, 0.0, w * s, std::max(1.0, 0.3 * h)}, fill.lightened(0.35));
    }
    // The flash lies over the fill and the chip but under the markers and the text, which stay
    // readable during a hit.
    if (flash > 0.0 && !reduced) {
        list.rect(whole, Color{1.0, 1.0, 1.0, 0.5 * flash});
        list.rect(whole.grown(2.0), Color{1.0, 0.3, 0.3, flash}, false, 2.0);
    }
    for (double m : markers) {
        // A marker is a fraction of the width. It is bright while the value is still above it and
        // dims once the value has reached or passed it.
        list.rect({w * m - 1.0, -2.0, 2.0, h + 4.0}, Color{1.0, 0.95, 0.8, shown > m ? 0.9 : 0.35});
    }
    // The baseline sits 0.3 of the font size below the middle, which centres the digits by eye.
    // Bars lower than 9 px drop the value text, but a label is still drawn.
    const int fs = h >= 14.0 ? 16 : 11;
    const double base = h / 2.0 + 0.3 * fs;
    if (show_text && h >= 9.0) _text(list, {w / 2.0, base}, value_text(), fs, Color::WHITE, true);
    if (!label.empty()) _text(list, {4.0, base}, label, fs, Color::WHITE);
}

// --- XpBar ---------------------------------------------------------------------

XpBar::XpBar(RunUiServices& services, std::string name) : RunWidget(services, std::move(name)) {}

void XpBar::set_xp(double total, double next) {
    // A NaN or infinity must become 0 before the cast, since converting it to an integer is
    // undefined.
    cur = static_cast<int64_t>(finite_or_zero(total));
    nxt = static_cast<int64_t>(finite_or_zero(next));
    target = RunWidgets::unit(total / std::max(finite_or_zero(next), 1.0));
    // The HUD gives the new fraction after the level-ups: without motion
    // the bar shows it at once.
    if (reduced_motion()) shown = target;
    queue_redraw();
}

// Call this once per level gained: a call adds at most one wrap, however far l lies above the old
// level. Repeating the current level only restarts the burst.
void XpBar::level_up(int l) {
    if (l > level) ++wraps;
    level = l;
    burst = 1.0;
    if (reduced_motion()) {
        wraps = 0;
        shown = target;
    }
    queue_redraw();
}

void XpBar::frame(double dt) {
    if (reduced_motion()) {
        wraps = 0;
        shown = target;
    } else {
        // While wraps are pending the bar heads for the full end, not for target, which already
        // belongs to the new level.
        const double goal = wraps > 0 ? 1.0 : target;
        // Speed is proportional to the distance, with a floor that takes over within 0.2 of the
        // goal (6 * 0.2 = 1.2). Without the floor the bar would creep and never quite arrive.
        const double speed = std::max(1.2, 6.0 * std::abs(goal - shown));
        shown = move_toward(shown, goal, speed * dt);
        // One wrap is used up per full bar. With wraps at 2 and target 0.3 the bar fills, restarts
        // at 0, fills again, restarts and settles at 0.3.
        if (wraps > 0 && shown >= 0.999) {
            --wraps;
            shown = 0.0;
        }
    }
    burst = std::max(0.0, burst - 1.4 * dt);
    queue_redraw();
}

void XpBar::_draw(DrawList& list) {
    const double w = size().x;
    const double h = size().y;
    const bool reduced = reduced_motion();
    // The 26 px on the left are kept for the badge, whose outline reaches x = 25 (centre 12,
    // radius 13).
    const Rect2 bar{26.0, h / 2.0 - 6.0, std::max(0.0, w - 26.0), 12.0};
    RunWidgets::framed_bar(list, bar, Color{0.12, 0.1, 0.25}, col, shown);
    const double fw = bar.size.x * RunWidgets::unit(shown);
    if (fw > 0.0) list.rect({bar.position, {fw, 2.0}}, col.lightened(0.5));
    const std::string t = std::to_string(cur) + "/" + std::to_string(nxt) + " XP";
    // The text is right-aligned by hand: its start is the bar's end less a 4-px margin and the
    // measured width.
    _text(list, {bar.end().x - 4.0 - _measure(t, 16), bar.position.y + 10.0}, t, 16, Color::WHITE);

    const Vec2 c{12.0, h / 2.0};
    if (burst > 0.0 && !reduced) {
        // t1 runs from 0 to 1 as burst fades, in about 0.71 s. The ring grows from radius 10 to
        // 36, while the sparks fly from 12 to 42 and turn slightly.
        const double t1 = 1.0 - burst;
        list.arc(c, 10.0 + 26.0 * t1, 0.0, 2.0 * std::numbers::pi, 32, Color{1.0, 0.85, 0.4, burst}, 2.0);
        for (int i = 0; i < 8; ++i) {
            const double a = i * std::numbers::pi / 4.0 + t1;
            const Vec2 p = c + Vec2{std::cos(a), std::sin(a)} * (12.0 + 30.0 * t1);
            list.rect({p.x - 1.5, p.y - 1.5, 3.0, 3.0}, Color{1.0, 0.95, 0.6, burst});
        }
    } else if (burst > 0.0) {
        list.rect(bar, Color{1.0, 1.0, 1.0, 0.4 * burst});
    }
    // Drawn after the burst so that the badge hides the ring's start and the level stays legible.
    list.circle(c, 13.0, RunWidgets::OUT);
    list.circle(c, 12.0, UiTokens::ACCENT.lerp(Color::WHITE, 0.6 * burst));
    list.circle(c, 9.5, UiTokens::SURFACE);
    _text(list, {c.x, c.y + 5.0}, std::to_string(level), level >= 100 ? 11 : 16, UiTokens::ACCENT, true);
}

// --- BuildRow ------------------------------------------------------------------

BuildRow::BuildRow(RunUiServices& services, std::string name) : RunWidget(services, std::move(name)) {}

// Divides 17 px among the pips and takes 1 px off each for its gap. Five levels give 17 / 5 - 1 =
// 2.4 px; four would give 3.25 and are capped at 3; from 17 levels on the width is 0.
double BuildRow::pip_width(int64_t max_level) {
    if (max_level <= 1) return 0.0;
    // A very long level track would give a negative width; it shows no pips.
    return std::max(0.0, std::min(3.0, (SLOT - 1.0) / static_cast<double>(max_level) - 1.0));
}

Color BuildRow::type_color(std::string_view type) {
    if (type == "weapon") return rgb_hex(0xffb36b);
    if (type == "spell") return rgb_hex(0xb38bff);
    if (type == "trinket") return UiTokens::SUCCESS;
    if (type == "critter") return UiTokens::INFO;
    return Color::WHITE;
}

// Must be called again whenever the build changes, as neither frame() nor _draw() fetches the
// items.
void BuildRow::refresh() {
    // The row draws icons and pips only: no names or descriptions.
    items = services().icons ? services().icons->owned(false) : std::vector<OwnedItem>{};
    _glow = std::any_of(items.begin(), items.end(), [](const OwnedItem& it) { return it.evo; });
    const int n = static_cast<int>(items.size());
    // Division rounded up: 11 items make 2 rows and a minimum size of 210 x 48, and no items make
    // 0 x 0.
    const int rows = (n + MAX_COLS - 1) / MAX_COLS;
    set_custom_minimum_size({static_cast<double>(std::min(n, MAX_COLS) * STEP_X), static_cast<double>(rows * STEP_Y)});
    queue_redraw();
}

void BuildRow::frame(double dt) {
    // Without a glowing item nothing moves, so the last drawing stands until the next refresh().
    if (!_glow) return;
    clock += dt;
    queue_redraw();
}

void BuildRow::_draw(DrawList& list) {
    const bool reduced = reduced_motion();
    const double k = reduced ? 1.0 : 0.5 + 0.5 * std::sin(5.0 * clock);
    for (size_t i = 0; i < items.size(); ++i) {
        const OwnedItem& it = items[i];
        const Rect2 slot{static_cast<double>((i % MAX_COLS) * STEP_X), static_cast<double>((i / MAX_COLS) * STEP_Y),
                         static_cast<double>(SLOT), static_cast<double>(SLOT)};
        list.rect(slot.grown(1.0), RunWidgets::OUT);
        list.rect(slot, Color{0.18, 0.13, 0.3, 0.85});
        // The glowing frame replaces the type colour and reaches further out than the normal
        // border. Under reduced motion k is 1, so it stays at full strength.
        if (it.evo) {
            list.rect(slot.grown(2.5), Color{1.0, 0.85, 0.3, 0.4 + 0.6 * k}, false, 2.0);
        } else {
            list.rect(slot, type_color(it.type).darkened(0.2), false, 1.0);
        }
        if (it.tex) list.texture_rect(it.tex, slot.grown(-1.0));
        const double pw = pip_width(it.max);
        if (pw <= 0.0) continue;
        for (int64_t p = 0; p < it.max; ++p) {
            const Color c = p < it.level ? UiTokens::ACCENT : Color{0.25, 0.2, 0.35};
            // The pips hang 1.5 px below the slot and end at 21.5 px, inside the 24-px row step.
            list.rect({slot.position.x + p * (pw + 1.0), slot.end().y + 1.5, pw, 2.0}, c);
        }
    }
}

// --- BossBar -------------------------------------------------------------------

BossBar::BossBar(RunUiServices& services, std::string name) : RunWidget(services, std::move(name)) {
    set_custom_minimum_size({300.0, 26.0});
    auto b = std::make_unique<ChipBar>(services, "Bar");
    b->col = rgb_hex(0xff5a6e);
    b->low_pulse = false;
    b->show_text = false;
    b->set_custom_minimum_size({300.0, 9.0});
    b->set_position({0.0, 15.0});
    b->set_size({300.0, 9.0});
    // The pointer is taken before the move; from then on the child list owns the chip bar and
    // `bar` only refers to it.
    bar = b.get();
    add_child(std::move(b));
}

void BossBar::setup(std::string_view boss_id) {
    std::string upper(boss_id);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    const Translations* tr = services().translations;
    // The title is refined in steps, each taking the previous one as its fallback: the capitalised
    // id, then the ENEMY_ translation, then the name from the boss record.
    title = capitalized_words(boss_id);
    if (tr) title = UiText(*tr).tr_or("ENEMY_" + upper, title);
    bar->markers.clear();
    const Data* data = services().data;
    if (auto rec = data ? data->boss(boss_id) : nullptr) {
        if (tr) title = UiText(*tr).def_name(rec.get(), title);
        if (rec->phases.is_array()) {
            for (const Var& ph : rec->phases.as_array()) {
                const double f = ph.is_dict() ? ph.get("hp_pct").as_real(1.0) : 1.0;
                // A phase that starts at full health, or has no hp_pct, gets no marker. Thresholds
                // 1.0, 0.6 and 0.3 leave the markers 0.6 and 0.3.
                if (f > 0.0 && f < 0.999) bar->markers.push_back(f);
            }
        }
    }
    phase = 0;
    // Written straight into the fractions, so a new boss starts with a full bar whatever the
    // previous one had left.
    bar->chip = 1.0;
    bar->shown = 1.0;
    _drawn_phase = phase;
    queue_redraw();
    bar->queue_redraw();
}

std::string BossBar::pips() const {
    std::string s;
    // The opening phase has no marker, hence the extra one. Two markers with phase at 1 give
    // "**.".
    const int n = static_cast<int>(bar->markers.size()) + 1;
    for (int i = 0; i < n; ++i) s += i <= phase ? '*' : '.';
    return s;
}

std::string BossBar::caption() const {
    if (bar->markers.empty()) return title;
    return title + "  " + pips();
}

void BossBar::frame(double /*dt*/) {
    // The caption changes only with the phase (or a new setup).
    if (phase != _drawn_phase) {
        _drawn_phase = phase;
        queue_redraw();
    }
}

void BossBar::_draw(DrawList& list) {
    _text(list, {size().x / 2.0, 12.0}, caption(), 14, rgb_hex(0xffb3b3), true);
}

}  // namespace fw
