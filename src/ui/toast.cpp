/*
 * Shows short notices one at a time at the top of the screen. show puts a notice in the queue and
 * schedule_next defers start_next, which builds the panel and its fade. The end of the fade calls
 * finish, which releases the panel and schedules the next notice. The weak reference _panel is the
 * shared sign that a notice is up, so each path that ends one has to clear it.
 */
#include "ui/toast.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/scene/tween.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

namespace {

constexpr Vec2 DOT_SIZE{10.0, 10.0};

void set_alpha(Control& c, double a) {
    c.set_modulate(c.modulate().with_alpha(a));
}

}  // namespace

Color Toast::kind_color(std::string_view kind) {
    for (const KindColor& k : KINDS)
        if (k.kind == kind) return k.color;
    // An unlisted kind is shown in the information colour.
    return UiTokens::INFO;
}

Toast::Toast(DialogEnv env) : CanvasLayer(LAYER, "Toast"), _env(std::move(env)) {
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
}

Toast::~Toast() = default;

void Toast::_ready() {
    // Notices sent before the service joined the tree.
    if (!_queue.empty() && !_panel.alive()) schedule_next();
}

void Toast::show(std::string_view text, std::string_view kind) {
    // Translated before the comparisons, so two keys with the same wording and kind count as one
    // notice.
    Item item{_env.tr(text), std::string(kind)};
    if (_panel.alive() && _current == item) return;
    if (std::find(_queue.begin(), _queue.end(), item) != _queue.end()) return;
    _queue.push_back(std::move(item));
    // Trimmed after the push, so the oldest waiting notice gives way to the newest. The one on
    // screen has already left the queue and is not affected.
    if (_queue.size() > MAX_QUEUE) _queue.pop_front();
    if (!_panel.alive()) schedule_next();
}

void Toast::clear() {
    _queue.clear();
    // Killed first so that the fade's closing callback does not run for a notice that has been
    // cleared.
    if (_tween) _tween->kill();
    _tween.reset();
    if (PanelContainer* p = _panel.get()) {
        // queue_free releases the panel later, so it is hidden to disappear at once.
        p->hide();
        p->queue_free();
    }
    _panel = {};
}

double Toast::notice_top() const {
    const double title = _title_bottom ? _title_bottom() : 0.0;
    // No title, or a position that is negative, infinite or not a number, puts the notice at the
    // plain top margin.
    if (!std::isfinite(title) || title <= 0.0) return UiTokens::SPACE_4;
    return std::max<double>(UiTokens::SPACE_4, title + UiTokens::SPACE_2);
}

void Toast::_process(double /*dt*/) {
    PanelContainer* panel = _panel.get();
    if (!panel) return;
    // Both edges move by the same amount, which keeps the height. If the wanted top goes from 60
    // to 80, 20 is added to each offset.
    const double shift = notice_top() - panel->offset(Side::TOP);
    if (shift == 0.0) return;
    panel->set_offset(Side::TOP, panel->offset(Side::TOP) + shift);
    panel->set_offset(Side::BOTTOM, panel->offset(Side::BOTTOM) + shift);
}

void Toast::schedule_next() {
    if (_next_scheduled) return;
    WeakRef<Toast> self(this);
    // The flag allows one pending start, however many notices arrive meanwhile. It takes the
    // result of call_deferred, so a call that was not accepted leaves it clear and _ready can try
    // again.
    _next_scheduled = call_deferred([self] {
        if (Toast* t = self.get()) {
            t->_next_scheduled = false;
            t->start_next();
        }
    });
}

void Toast::start_next() {
    // Checked again because the queue may have been cleared between the scheduling and this call.
    if (_queue.empty() || _panel.alive()) return;
    _current = std::move(_queue.front());
    _queue.pop_front();
    const Color color = kind_color(_current.kind);

    const UiKit& kit = *_env.kit;
    auto panel = kit.ds_panel("ToastPanel");
    panel->set_name("Toast");
    panel->set_mouse_filter(MouseFilter::IGNORE);
    _env.dress(*panel);
    // Only the frame takes the tint.
    panel->set_self_modulate(color.lerp(Color::WHITE, 0.5));
    auto row = kit.hbox(UiTokens::SPACE_2);
    row->set_mouse_filter(MouseFilter::IGNORE);
    auto dot = kit.badge("", color);
    dot->set_custom_minimum_size(DOT_SIZE);
    dot->set_mouse_filter(MouseFilter::IGNORE);
    row->add_child(std::move(dot));
    auto label = kit.label(_current.text, UiTokens::TYPE_BODY, UiTokens::INK);
    label->set_name("Text");
    label->set_mouse_filter(MouseFilter::IGNORE);
    // Already translated: a text that happens to equal a key stays as sent.
    label->set_auto_translate(false);
    row->add_child(std::move(label));
    panel->add_child(std::move(row));

    // Top centre at its minimum size, growing sideways both ways, below the
    // screen's title when it has one.
    panel->set_grow_horizontal(GrowDirection::BOTH);
    panel->set_anchors_and_offsets_preset(LayoutPreset::CENTER_TOP, PresetResize::MINSIZE, notice_top());
    // Transparent before it joins the tree, so it cannot flash at full strength ahead of the first
    // fade step.
    set_alpha(*panel, 0.0);
    PanelContainer* p = add_child(std::move(panel));
    _panel = WeakRef<PanelContainer>(p);

    WeakRef<PanelContainer> ref(p);
    auto alpha = [ref](const double& a) {
        if (PanelContainer* pc = ref.get()) set_alpha(*pc, a);
    };
    _tween = p->create_tween();
    _tween->set_ignore_time_scale(true);
    _tween->tween_property<double>(alpha, 0.0, 1.0, _env.dur(UiTokens::MOTION_FAST));
    // The fades pass through _env.dur but the hold does not, so the reading time stays the same
    // whatever dur does to motion.
    _tween->tween_interval(UiTokens::MOTION_TOAST);
    _tween->tween_property<double>(alpha, 1.0, 0.0, _env.dur(UiTokens::MOTION_SLOW));
    WeakRef<Toast> self(this);
    _tween->tween_callback([self, ref] {
        if (Toast* t = self.get()) t->finish(ref.get());
    });
}

void Toast::finish(PanelContainer* panel) {
    // Ignores a late callback whose panel is gone or is no longer the current one.
    if (!panel || panel != _panel.get()) return;
    _tween.reset();
    panel->queue_free();
    // The panel lives on until the deferred release, so the reference is cleared now. Otherwise
    // start_next could still find it alive and return without showing the next notice.
    _panel = {};
    schedule_next();
}

}  // namespace fw
