/*
 * Builds a full-screen panel once, then fades it in and out as scene loads, jobs and the sign-in
 * state come and go. Opening goes through show and closing through hide, and both leave the
 * visible change to fade_to. Code that opens the panel by itself raises _auto first, and release
 * closes it only when _auto is positive and _busy is zero. While the panel is up, _process turns
 * the tips and moves the bar if progress is unknown. load_scene polls a background load once a
 * frame and can fall back to a foreground load.
 */
#include "ui/loading_overlay.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "contracts/events.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/widgets.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

namespace {

constexpr double PANEL_MIN_WIDTH = 320.0;
constexpr Vec2 BAR_SIZE{288.0, 16.0};
constexpr double TIP_MIN_WIDTH = 288.0;

// The panel's look stays in these few helpers so that the shared widget
// factories can take over without touching the overlay's logic.
std::unique_ptr<PanelContainer> make_panel() {
    auto panel = std::make_unique<PanelContainer>("Panel");
    panel->set_theme_type_variation("DsPanel");
    auto box = std::make_shared<StyleBoxFlat>();
    box->set_bg_color(UiTokens::SURFACE);
    box->set_border_width_all(UiTokens::BORDER_PIXEL);
    box->set_border_color(UiTokens::OUTLINE);
    box->set_corner_radius_all(UiTokens::RADIUS_ROUND);
    box->set_content_margin_all(UiTokens::SPACE_4);
    panel->add_theme_stylebox_override("panel", box);
    panel->set_custom_minimum_size({PANEL_MIN_WIDTH, 0.0});
    return panel;
}

std::unique_ptr<Label> make_text(std::string name, int size, const Color& color) {
    auto label = std::make_unique<Label>("", std::move(name));
    label->add_theme_font_size_override("font_size", size);
    label->add_theme_color_override("font_color", color);
    label->set_horizontal_alignment(HAlign::CENTER);
    return label;
}

std::unique_ptr<ProgressBar> make_bar() {
    auto bar = std::make_unique<ProgressBar>("Bar");
    bar->set_min(0.0);
    bar->set_max(100.0);
    bar->set_custom_minimum_size(BAR_SIZE);
    bar->set_size_flags_horizontal(SIZE_SHRINK_CENTER);
    auto fill = std::make_shared<StyleBoxFlat>();
    fill->set_bg_color(UiTokens::ACCENT);
    fill->set_corner_radius_all(UiTokens::RADIUS_NOTCH);
    bar->add_theme_stylebox_override("fill", fill);
    auto back = std::make_shared<StyleBoxFlat>();
    back->set_bg_color(UiTokens::BASE_DEEP);
    back->set_corner_radius_all(UiTokens::RADIUS_NOTCH);
    bar->add_theme_stylebox_override("background", back);
    bar->add_theme_color_override("font_color", UiTokens::INK);
    return bar;
}

// Counts from the first call, when START is set, so the value suits differences and the bar's
// sweep but is no date.
int64_t steady_ms() {
    static const auto START = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - START).count();
}

}  // namespace

LoadingOverlay::BusyScope::BusyScope(LoadingOverlay& overlay) : _overlay(&overlay) {
    ++overlay._busy;
}

LoadingOverlay::BusyScope::~BusyScope() {
    LoadingOverlay* o = _overlay.get();
    if (!o) return;
    // Lower the count before release, which hides nothing while _busy is above zero. With two jobs
    // running, the first to end leaves 1 and the panel stays; the second leaves 0 and closes a
    // panel that opened itself.
    o->_busy = std::max(0, o->_busy - 1);
    o->release();
}

// Does not touch _busy, since load_scene never raises it; a panel the load opened stays up while
// some job is still busy.
LoadingOverlay::ReleaseScope::~ReleaseScope() {
    if (LoadingOverlay* o = _overlay.get()) o->release();
}

// The panel is built before the signal is connected, because the sign-in handler can reach hide,
// which uses _root without a null check.
LoadingOverlay::LoadingOverlay(Events& events, ResourceLoader& scenes, LoadingOverlayOptions options)
    : CanvasLayer(LAYER, "LoadingOverlay"), _events(events), _scenes(scenes), _options(std::move(options)) {
    _rng.randomize();
    set_process_mode(ProcessMode::ALWAYS);
    build_panel();
    _events.online_state_changed.connect(this, [this](const std::string& state) { on_online_state(state); });
}

LoadingOverlay::~LoadingOverlay() = default;

void LoadingOverlay::build_panel() {
    auto root = std::make_unique<Control>("Root");
    root->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // The scrim swallows the pointer so the screen below cannot be used.
    root->set_mouse_filter(MouseFilter::STOP);
    auto scrim = std::make_unique<ColorRect>(UiTokens::SCRIM, "Scrim");
    scrim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    scrim->set_mouse_filter(MouseFilter::STOP);
    root->add_child(std::move(scrim));

    auto center = std::make_unique<CenterContainer>("Center");
    center->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    center->set_mouse_filter(MouseFilter::IGNORE);
    auto panel = make_panel();
    auto stack = std::make_unique<VBoxContainer>("Stack");
    stack->add_theme_constant_override("separation", UiTokens::SPACE_3);
    _status = stack->add_child(make_text("Status", UiTokens::TYPE_LABEL, UiTokens::ACCENT));
    _bar = stack->add_child(make_bar());
    auto tip = make_text("Tip", UiTokens::TYPE_BODY, UiTokens::INK_DIM);
    tip->set_autowrap_mode(AutowrapMode::WORD_SMART);
    tip->set_custom_minimum_size({TIP_MIN_WIDTH, 0.0});
    _tip_label = stack->add_child(std::move(tip));
    panel->add_child(std::move(stack));
    center->add_child(std::move(panel));
    root->add_child(std::move(center));

    _root = add_child(std::move(root));
    _root->hide();
    set_opacity(0.0);
}

void LoadingOverlay::_ready() {
    set_process(true);
}

std::string LoadingOverlay::tr(const std::string& key) const {
    return _options.translations ? _options.translations->tr(key) : key;
}

int64_t LoadingOverlay::now_ms() const {
    return _options.msec_clock ? _options.msec_clock() : steady_ms();
}

double LoadingOverlay::opacity() const {
    return _root->modulate().a;
}

void LoadingOverlay::set_opacity(double alpha) {
    Color c = _root->modulate();
    c.a = alpha;
    _root->set_modulate(c);
}

// Text and progress are set before the _shown check, so a second caller updates an open panel
// without restarting its fade or its tip.
void LoadingOverlay::show(const std::string& text, double progress) {
    _status->set_text(tr(text));
    set_progress(progress);
    if (_shown) return;
    _shown = true;
    _tip_timer = 0.0;
    _tip = static_cast<int>(_rng.randi_range(0, TIP_COUNT - 1));
    show_tip();
    // A panel still fading out turns back from where it is.
    if (!_root->visible()) set_opacity(0.0);
    _root->show();
    fade_to(1.0);
}

// A negative or NaN fraction means unknown progress, and _process then drives the bar. Other
// values are clamped and scaled: 0.42 shows 42, and 1.5 shows 100.
void LoadingOverlay::set_progress(double fraction) {
    if (fraction < 0.0 || std::isnan(fraction)) {
        _indeterminate = true;
        _bar->set_show_percentage(false);
        return;
    }
    _indeterminate = false;
    _bar->set_show_percentage(true);
    _bar->set_value(std::clamp(fraction, 0.0, 1.0) * 100.0);
}

void LoadingOverlay::hide() {
    // Cleared even when nothing is shown. A leftover 1 would let the next release close a panel
    // that was opened later by an explicit show.
    _auto = 0;
    if (!_shown) return;
    _shown = false;
    fade_to(0.0);
}

void LoadingOverlay::release() {
    if (_auto > 0 && _busy == 0) hide();
}

// Kills the running fade first: an unfinished fade-out would otherwise reach its callback and hide
// a root that show has just reopened. With reduced motion or outside the tree, the end state is
// set at once.
void LoadingOverlay::fade_to(double alpha) {
    if (_fade) _fade->kill();
    _fade.reset();
    double time = reduced() ? 0.0 : FADE_TIME;
    if (time <= 0.0 || !is_inside_tree()) {
        set_opacity(alpha);
        if (alpha <= 0.0) _root->hide();
        return;
    }
    _fade = create_tween();
    _fade->set_pause_mode(TweenPauseMode::PROCESS).set_ignore_time_scale(true);
    WeakRef<LoadingOverlay> self(this);
    _fade->tween_property<double>([this] { return opacity(); }, [this](const double& a) { set_opacity(a); }, alpha,
                                  time);
    // The root is hidden only after the opacity has reached 0, or the fade-out would not be seen.
    if (alpha <= 0.0) {
        _fade->tween_callback([self] {
            if (LoadingOverlay* o = self.get()) o->_root->hide();
        });
    }
}

void LoadingOverlay::show_tip() {
    _tip_label->set_text(tr(TIPS[_tip]));
}

void LoadingOverlay::_process(double /*dt*/) {
    if (!_shown) return;
    SceneTree* tree = get_tree();
    _tip_timer += tree ? tree->process_delta_real() : 0.0;
    if (_tip_timer > TIP_EVERY) {
        _tip_timer = 0.0;
        _tip = (_tip + 1) % TIP_COUNT;
        show_tip();
    }
    // The sweep is read from the clock, one pass in 800 ms: at 1000 ms, 1000 / 8 = 125 and 125 %
    // 100 = 25.
    if (_indeterminate) _bar->set_value(reduced() ? 100.0 : static_cast<double>((now_ms() / 8) % 100));
}

void LoadingOverlay::start_delay(double delay, std::string text) {
    SceneTree* tree = get_tree();
    if (!tree) return;
    // Real seconds, counting while paused; never cancelled: a timer that
    // fires after its own job ended still shows the panel for another job.
    auto timer = tree->create_timer(delay, true, false, true);
    timer->timeout.connect(this, [this, text = std::move(text)] {
        // Checked when the timer fires, not when it is set, so a job that ended in time opens
        // nothing. Raising _auto marks the panel as one that release may close.
        if (_busy > 0 && !_shown) {
            ++_auto;
            show(text, -1.0);
        }
    });
}

void LoadingOverlay::on_online_state(const std::string& state) {
    bool connecting = state == "connecting";
    // Only a change counts: "connecting" twice in a row raises _busy once, and a second other
    // state lowers nothing.
    if (connecting == _connecting) return;
    _connecting = connecting;
    if (connecting) {
        ++_busy;
        start_delay(JOB_DELAY, "LOADING_LOGIN");
    } else {
        _busy = std::max(0, _busy - 1);
        release();
    }
}

Task<std::unique_ptr<Node>> LoadingOverlay::load_scene(std::string path, std::string text) {
    SceneTree* tree = get_tree();
    // The tests run left to right, so the background request is made only when the earlier ones
    // allow it. This path returns before any release and leaves an open panel as it is.
    if (_options.headless || !tree || _scenes.is_cached(path) || !_scenes.threaded() ||
        !_scenes.load_threaded_request(path)) {
        co_return _scenes.load(path);
    }
    // Covers a coroutine destroyed while it waits for a frame, which never reaches the release
    // below. If that release has already hidden the panel, _auto is 0 and this one does nothing.
    ReleaseScope release_at_end(*this);
    const int64_t start = now_ms();
    double fraction = 0.0;
    LoadStatus status = _scenes.load_threaded_get_status(path, &fraction);
    while (status == LoadStatus::IN_PROGRESS) {
        // A panel that is already up gets only the new fraction. _auto stays as it was, so one
        // opened by an explicit show does not become closable by release.
        if (_shown) {
            set_progress(fraction);
        } else if (now_ms() - start > SHOW_AFTER_MS) {
            ++_auto;
            show(text, fraction);
        }
        co_await next_frame(*tree);
        status = _scenes.load_threaded_get_status(path, &fraction);
    }
    if (_shown) set_progress(1.0);
    release();
    if (status == LoadStatus::LOADED) {
        if (auto screen = _scenes.load_threaded_get(path)) co_return screen;
    }
    // A failed or vanished background load gets one foreground try.
    co_return _scenes.load(path);
}

}  // namespace fw
