/*
 * Plays a short banner whose whole look follows from the time elapsed since it was made ready.
 * Each process step adds to that time, asks the pure timeline function for a frame and applies it:
 * the root takes the overall alpha, the title label is moved, and the stage control is asked to
 * redraw. The stage keeps no state of its own and reads the frame and the inputs back from the
 * cut-in while drawing. Once the duration is reached the layer queues itself for deletion, so its
 * creator need not remove it.
 */
#include "heroes/ult_cutin.hpp"

#include <algorithm>
#include <utility>

#include "engine/render/draw_list.hpp"
#include "engine/scene/easing.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

namespace {

const Color BAND{0.06, 0.04, 0.14, 0.88};
const Color TITLE{1.0, 0.95, 0.7};
const Color TITLE_OUTLINE{0.1, 0.05, 0.2};
constexpr double BAR_H = 6.0;
constexpr double BAR_Y = 114.0;
// With a portrait 112 wide the right edge starts at -28, so it is fully off screen while the band
// grows.
constexpr double PORTRAIT_START = -140.0;
constexpr double TITLE_GAP = 130.0;
constexpr double TITLE_Y = 38.0;
constexpr double TITLE_START_PAST = 20.0;
constexpr double FLASH_PEAK = 0.85;
constexpr int TITLE_SIZE = 30;
constexpr int TITLE_OUTLINE_SIZE = 6;

double portrait_x(double w) {
    return 0.16 * w;
}

// Progress of one phase, held at 0 before it starts and at 1 after it ends, so phases can be
// combined without range checks. The length must not be zero.
double part(double t, double start, double length) {
    return std::clamp((t - start) / length, 0.0, 1.0);
}

// Draws the band, its bar, the portrait and the flash for the cut-in's
// current frame; the title is a label above it.
class CutinStage : public Control {
public:
    explicit CutinStage(const UltCutin& owner) : Control("Stage"), _owner(owner) {
        set_mouse_filter(MouseFilter::IGNORE);
    }

protected:
    void _draw(DrawList& list) override {
        const UltCutin::Frame& f = _owner.frame();
        const Vec2 view = size();
        const double y0 = view.y / 2.0 - UltCutin::BAND_H / 2.0;
        const double h = UltCutin::BAND_H * f.band_scale;
        // Keeps the band centred while it grows: in a 360 high view y0 is 120, and at half scale
        // the band is 60 high and starts at 150. The bar then runs from 207 to 210, exactly the
        // band's lower edge, because BAR_Y + BAR_H equals BAND_H.
        const double top = y0 + (UltCutin::BAND_H - h) / 2.0;
        list.rect(Rect2(0.0, top, view.x, h), BAND);
        const UltCutin::Inputs& in = _owner.inputs();
        const Color bar = in.hero ? Color::from_hex(in.hero->color, Color::WHITE) : Color::WHITE;
        // The bar sits on the band's bottom edge, scaled with the band.
        const double bar_top = top + BAR_Y * f.band_scale;
        list.rect(Rect2(0.0, bar_top, view.x, BAR_H * f.band_scale), bar);
        if (in.portrait && in.portrait->width() > 0 && in.portrait->height() > 0) {
            const Vec2 ts = in.portrait->size();
            // Fits the longer side to 112 and keeps the proportions; the shorter side is centred
            // in the square. A 64 by 32 texture is scaled by 1.75 to 112 by 56 and moved down by
            // 28. The size check above prevents a division by zero.
            const double k = std::min(UltCutin::PORTRAIT / ts.x, UltCutin::PORTRAIT / ts.y);
            const Vec2 sz = ts * k;
            const double x = f.portrait_x + (UltCutin::PORTRAIT - sz.x) / 2.0;
            const double y = y0 + 4.0 + (UltCutin::PORTRAIT - sz.y) / 2.0;
            list.set_material(in.mat);
            list.texture_rect(in.portrait, Rect2(x, y, sz.x, sz.y));
            // Resets the material so that the flash is not drawn through the skin's palette.
            list.set_material(nullptr);
        }
        if (f.flash > 0.0) list.rect(Rect2(0.0, 0.0, view.x, view.y), Color(1.0, 1.0, 1.0, f.flash));
    }

private:
    const UltCutin& _owner;
};

}  // namespace

// Keeps a reference to the kit, which must still exist when _ready builds the title.
UltCutin::UltCutin(const UiKit& kit, Inputs inputs)
    : CanvasLayer(LAYER, "UltCutin"), _kit(kit), _in(std::move(inputs)) {
    set_process_mode(ProcessMode::ALWAYS);
}

double UltCutin::duration(bool reduced) {
    return reduced ? CALM_IN + CALM_HOLD + CALM_OUT : GROW + SLIDE + HOLD + FLASH_UP + std::max(FLASH_DOWN, FADE_OUT);
}

UltCutin::Frame UltCutin::frame_at(double t, double w, bool reduced) {
    Frame f;
    const double px = portrait_x(w);
    const double lx = px + TITLE_GAP;
    f.portrait_x = px;
    f.title_x = lx;
    if (reduced) {
        // The lower of the fade-in and the fade-out wins: 0.5 at 0.075 s, 1 from 0.15 to 0.75 s,
        // 0.5 again at 0.85 s. Band scale and flash keep their defaults of 1 and 0.
        f.alpha = std::min(part(t, 0.0, CALM_IN), 1.0 - part(t, CALM_IN + CALM_HOLD, CALM_OUT));
        return f;
    }
    f.band_scale = easing::ease(Trans::QUAD, Ease::OUT, part(t, 0.0, GROW));
    // The back easing overshoots its target, so portrait and title run slightly past their resting
    // places and settle back. At a width of 640 the portrait goes from -140 to 102.4 and the title
    // from 660 to 232.4.
    const double slide = easing::ease(Trans::BACK, Ease::OUT, part(t, GROW, SLIDE));
    f.portrait_x = PORTRAIT_START + (px - PORTRAIT_START) * slide;
    const double title_start = w + TITLE_START_PAST;
    f.title_x = title_start + (lx - title_start) * slide;
    const double flash_at = GROW + SLIDE + HOLD;
    const double out_at = flash_at + FLASH_UP;
    // The flash climbs from 0.64 to 0.69 s and then falls for 0.2 s while the whole banner fades
    // over 0.25 s. At 0.79 s the flash is at 0.425 and the overall alpha at 0.6.
    f.flash = t < out_at ? FLASH_PEAK * part(t, flash_at, FLASH_UP) : FLASH_PEAK * (1.0 - part(t, out_at, FLASH_DOWN));
    f.alpha = 1.0 - part(t, out_at, FADE_OUT);
    return f;
}

// The guard keeps a second call from building the children twice. The title is added after the
// stage and so lies above it. The closing _apply places everything for time zero, so the default
// frame, with a full band and the title at 0, is not shown first.
void UltCutin::_ready() {
    if (_root) return;
    auto root = std::make_unique<Control>("Root");
    root->set_anchors_preset(LayoutPreset::FULL_RECT);
    root->set_mouse_filter(MouseFilter::IGNORE);
    _root = add_child(std::move(root));
    auto stage = std::make_unique<CutinStage>(*this);
    stage->set_anchors_preset(LayoutPreset::FULL_RECT);
    _stage = _root->add_child(std::move(stage));
    auto title = _kit.label(_in.title, TITLE_SIZE, TITLE, HAlign::LEFT, true);
    title->set_auto_translate(false);
    title->set_mouse_filter(MouseFilter::IGNORE);
    title->add_theme_constant_override("outline_size", TITLE_OUTLINE_SIZE);
    title->add_theme_color_override("font_outline_color", TITLE_OUTLINE);
    _title = _root->add_child(std::move(title));
    set_process(true);
    _apply();
}

void UltCutin::_process(double dt) {
    _t += dt;
    if (_t >= duration(_in.reduced_motion)) {
        queue_free();
        return;
    }
    _apply();
}

// Reads the view size at each step, so a resized window is followed in mid-animation; 640 by 360
// stands in while there is no context.
void UltCutin::_apply() {
    if (!_root) return;
    const UiContext* ctx = _root->context();
    const Vec2 view = ctx ? ctx->viewport_size() : Vec2{640.0, 360.0};
    _frame = frame_at(_t, view.x, _in.reduced_motion);
    _root->set_modulate(Color(1.0, 1.0, 1.0, _frame.alpha));
    _stage->set_position({0.0, 0.0});
    _stage->set_size(view);
    _stage->queue_redraw();
    _title->set_position({_frame.title_x, view.y / 2.0 - BAND_H / 2.0 + TITLE_Y});
    _title->set_size(_title->combined_minimum_size());
}

}  // namespace fw
