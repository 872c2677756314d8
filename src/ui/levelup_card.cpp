/*
 * Builds a card from a CardInfo and paints it in layers: frame, header band, border, focus ring,
 * icon disc, texts and level pips. The icon, name and effect text are child controls placed once
 * by the constructor; what depends on state is painted in _draw. The setters for focus and banish
 * mode only store the flag and ask for a redraw, while _process advances the clock that drives the
 * pulses. Pointer input ends in the two signals, so the card itself never changes the game or its
 * own focus.
 */
#include "ui/levelup_card.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/log/log.hpp"
#include "engine/ui/label.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/run_widgets.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

namespace {

constexpr Color GOLD_BASE = rgb_hex(0x3a2a12);
constexpr Color GOLD_BAND = rgb_hex(0x8a6418);
constexpr Color BANISH_TINT = rgb_hex(0x5a1a24);
constexpr Color PIP_EMPTY{0.25, 0.2, 0.35};
constexpr Color CROSS{1.0, 0.3, 0.35, 0.5};
// Centres the 40 px icon on the card, (150 - 40) / 2 = 55, and on the disc, whose centre lies at y
// 50 = 30 + 20.
constexpr Vec2 ICON_POS{55.0, 30.0};
constexpr Rect2 NAME_RECT{6.0, 76.0, 138.0, 18.0};
// Starts below the pips, which take y 99 to 106 with their outline.
constexpr Rect2 DELTA_RECT{6.0, 112.0, 138.0, 76.0};
constexpr int TEXT_SIZE = 16;
constexpr int SMALL_SIZE = 14;

// 0.5 + 0.5 sin(rate t): the pulses of the frame, the focus and the next pip.
double pulse(double clock, double rate) {
    return 0.5 + 0.5 * std::sin(rate * clock);
}

// Fixes a label to its rectangle. It ignores the pointer so that the card under it receives the
// input, and its text is shown as given, without a translation lookup.
void place(Control& c, const Rect2& r) {
    c.set_position(r.position);
    c.set_size(r.size);
    c.set_custom_minimum_size({0.0, 0.0});
    c.set_mouse_filter(MouseFilter::IGNORE);
    c.set_auto_translate(false);
}

}  // namespace

LevelUpCard::LevelUpCard(RunUiServices& services, CardInfo info, int idx)
    : Control("Card"), _services(services), _info(std::move(info)), _idx(idx) {
    set_custom_minimum_size({W, H});
    set_mouse_filter(MouseFilter::STOP);
    // Scaling works from the middle, so the chooser's flip-in unfolds a card evenly to both sides.
    set_pivot_offset({W / 2.0, H / 2.0});
    set_process(true);

    if (_services.icons && _info.tex) {
        std::unique_ptr<Control> icon = _services.icons->rect(_info.tex, ICON_SIZE);
        icon->set_position(ICON_POS);
        icon->set_size({ICON_SIZE, ICON_SIZE});
        icon->set_mouse_filter(MouseFilter::IGNORE);
        add_child(std::move(icon));
    }

    auto name = _services.kit.label(_info.name, TEXT_SIZE, UiTheme::TEXT, HAlign::CENTER);
    name->set_name("Name");
    name->set_text_overrun_behavior(OverrunBehavior::TRIM_ELLIPSIS);
    name->set_clip_text(true);
    place(*name, NAME_RECT);
    // The card owns the label as its child; the member only borrows it.
    _name = add_child(std::move(name));

    auto delta = _services.kit.wrap(_info.delta, TEXT_SIZE, UiTheme::TEXT, HAlign::CENTER);
    delta->set_name("Delta");
    delta->set_max_lines_visible(DELTA_LINES);
    delta->set_clip_text(true);
    place(*delta, DELTA_RECT);
    _delta = add_child(std::move(delta));
}

void LevelUpCard::set_focused(bool on) {
    if (_focused == on) return;
    _focused = on;
    queue_redraw();
}

void LevelUpCard::set_banish(bool on) {
    if (_banish == on) return;
    _banish = on;
    queue_redraw();
}

// The order decides: an evolution that is also new reads "EVOLUTION". tag_color tests the same
// cases in the same order, so a change here belongs there too.
std::string LevelUpCard::tag_text() const {
    if (_info.evolve || gold()) return "EVOLUTION";
    if (_info.kind == "fallback") return "BONUS";
    if (_info.is_new) return "NEW!";
    return format("Lv %lld > %lld", static_cast<long long>(_info.from), static_cast<long long>(_info.to));
}

Color LevelUpCard::tag_color() const {
    if (_info.evolve || gold()) return UiTokens::ACCENT;
    if (_info.kind == "fallback") return UiTheme::GOOD;
    if (_info.is_new) return UiTheme::GEM;
    return UiTheme::TEXT;
}

std::string_view LevelUpCard::kind_word() const {
    if (_info.type == "weapon") return "weapon";
    if (_info.type == "trinket") return "item";
    if (_info.type == "critter") return "pal";
    if (_info.type == "spell") return "spell";
    return {};
}

Color LevelUpCard::rarity_tint() const {
    return RunIcons::rarity_color(_info.rarity);
}

Color LevelUpCard::background() const {
    const Color base = gold() ? GOLD_BASE : UiTokens::BASE;
    // Banish mode moves the fill 60% of the way to the tint; on a gold card red goes from 58 to
    // about 77.
    return _banish ? base.lerp(BANISH_TINT, 0.6) : base;
}

// Whether motion is reduced. The icons' answer counts when there are icons, otherwise the kit's;
// the pulses are then held at their peak.
bool LevelUpCard::_still() const {
    return _services.icons ? _services.icons->reduced_motion() : _services.kit.reduced();
}

void LevelUpCard::_process(double dt) {
    _clock += dt;
    // The clock runs on for the other cards too, but they have nothing moving to repaint.
    if (gold() || _focused) queue_redraw();
}

void LevelUpCard::_gui_input(InputEvent& event) {
    if (const auto* mb = event.get<MouseButtonInput>()) {
        if (mb->button != MouseButton::LEFT) return;
        event.set_handled();
        // A release that has slid off the card picks nothing. The event is marked handled before
        // the signal goes out, as a listener may replace the cards.
        if (!mb->pressed && has_point(mb->position)) pressed.emit();
    } else if (const auto* touch = event.get<TouchInput>()) {
        event.set_handled();
        if (!touch->pressed && has_point(touch->position)) pressed.emit();
    } else if (event.is<MouseMotionInput>()) {
        // Silent over the focused card, so pointer motion there does not make the chooser refresh
        // again and again.
        if (!_focused) hovered.emit();
    }
}

void LevelUpCard::_draw(DrawList& list) {
    const bool still = _still();
    const bool is_gold = gold();
    const Color rc = rarity_tint();

    // Frame and fill.
    list.rect({0.0, 0.0, W, H}, RunWidgets::OUT);
    list.rect({2.0, 2.0, W - 4.0, H - 4.0}, background());
    // Header band.
    list.rect({2.0, 2.0, W - 4.0, 22.0}, is_gold ? GOLD_BAND : rc.darkened(0.55));
    // Border: the stroke lies 2 px inside the edge; a gold one is wider and shimmers.
    if (is_gold) {
        const double k = still ? 1.0 : pulse(_clock, 4.0);
        list.rect({3.5, 3.5, W - 7.0, H - 7.0}, UiTokens::ACCENT.lerp(Color::WHITE, 0.4 * k), false, 3.0);
    } else {
        list.rect({3.0, 3.0, W - 6.0, H - 6.0}, rc, false, 2.0);
    }
    // Focus ring, 2 px outside the card.
    if (_focused) {
        const double k2 = still ? 1.0 : pulse(_clock, 6.0);
        list.rect({-1.0, -1.0, W + 2.0, H + 2.0}, Color::WHITE.with_alpha(0.55 + 0.45 * k2), false, 2.0);
    }
    // Icon disc behind the icon.
    const Vec2 disc{W / 2.0, 50.0};
    list.circle(disc, 25.0, rc.darkened(0.65));
    list.arc(disc, 25.0, 0.0, 2.0 * M_PI, 33, rc.darkened(0.2), 1.5);

    RunWidgets::text(list, {W / 2.0, 18.0}, tag_text(), TEXT_SIZE, tag_color(), true, this);
    // Numbered from 1, to match the number key that picks the card.
    RunWidgets::text(list, {8.0, H - 6.0}, std::to_string(_idx + 1), SMALL_SIZE, UiTheme::DIM, false, this);
    if (const std::string_view word = kind_word(); !word.empty()) {
        const int w = RunWidgets::measure(word, SMALL_SIZE, this);
        RunWidgets::text(list, {W - 8.0 - w, H - 6.0}, word, SMALL_SIZE, rc, false, this);
    }
    if (_info.max > 1 && !is_gold) _draw_pips(list);
    if (_banish && !is_gold) list.line({12.0, 12.0}, {W - 12.0, H - 12.0}, CROSS, 3.0);
}

void LevelUpCard::_draw_pips(DrawList& list) const {
    const int64_t n = _info.max;
    // Pips are 10 px wide until the row would outgrow the card. With 5 levels the row is 5 * 10 +
    // 4 * 2 = 58 px from x 46; with 20 the width drops to 126 / 20 - 2 = 4.3 and the row is 124
    // px. From 63 levels on no width is left and nothing is drawn.
    const double pw = std::min(10.0, (W - 24.0) / static_cast<double>(n) - 2.0);
    if (pw <= 0.0) return;
    const double row = static_cast<double>(n) * pw + static_cast<double>(n - 1) * 2.0;
    const double x0 = (W - row) / 2.0;
    const double flash = _still() ? 1.0 : pulse(_clock, 8.0);
    for (int64_t p = 0; p < n; ++p) {
        const Rect2 r{x0 + static_cast<double>(p) * (pw + 2.0), 100.0, pw, 5.0};
        Color c = PIP_EMPTY;
        // Going from level 2 to 3 fills pips 0 and 1 and flashes pip 2; the rest stay empty.
        if (p < _info.from) {
            c = UiTokens::ACCENT;
        } else if (p == _info.to - 1) {
            c = UiTokens::ACCENT.lerp(Color::WHITE, flash);
        }
        // One pixel of outline on either side fills the 2 px gap, so neighbouring outlines meet
        // without covering a pip.
        list.rect({r.position - Vec2{1.0, 1.0}, r.size + Vec2{2.0, 2.0}}, RunWidgets::OUT);
        list.rect(r, c);
    }
}

}  // namespace fw
