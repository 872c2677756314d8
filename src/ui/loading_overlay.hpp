#pragma once
// LoadingOverlay: the full-screen loading panel (status line, progress bar,
// rotating tip) on drawing layer 90, and the one service that decides when
// that panel is worth showing: a screen load that takes longer than 150 ms,
// an awaited job that outlasts its delay, or the online sign-in. Short work
// never flashes a panel.
//
// Two counts keep overlapping work apart: the busy count (jobs in progress,
// plus one while signing in) and the self-show count (how often the service
// opened the panel on its own since the last hide). The panel is taken back
// by itself only when no job is busy and a self-show is outstanding; a panel
// opened by an explicit `show` stays until `hide`.
//
// It keeps working while the tree is paused, and its delays count real time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/object.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/task/task.hpp"
#include "engine/task/tree_waits.hpp"

namespace fw {

class Events;
class Translations;
class Control;
class Label;
class ProgressBar;
class Tween;

struct LoadingOverlayOptions {
    // No display: screens load in the foreground and no panel is involved.
    bool headless = false;
    // Milliseconds since start-up; a steady clock when empty.
    std::function<int64_t()> msec_clock;
    // Whether interface motion is off (fades take no time, the bar stands full).
    std::function<bool()> reduced_motion;
    Translations* translations = nullptr;
};

class LoadingOverlay : public CanvasLayer {
public:
    static constexpr int LAYER = 90;
    static constexpr int TIP_COUNT = 6;
    static constexpr const char* TIPS[TIP_COUNT] = {"TIP_LOAD_1", "TIP_LOAD_2", "TIP_LOAD_3",
                                                    "TIP_LOAD_4", "TIP_LOAD_5", "TIP_LOAD_6"};
    static constexpr double TIP_EVERY = 3.5;
    static constexpr int64_t SHOW_AFTER_MS = 150;
    static constexpr double JOB_DELAY = 0.3;
    static constexpr double FADE_TIME = 0.15;

    LoadingOverlay(Events& events, ResourceLoader& scenes, LoadingOverlayOptions options = {});
    ~LoadingOverlay() override;

    // Opens the panel with the translation of `text`; a negative progress
    // makes the bar sweep. On a panel already shown only the text and the
    // progress change.
    void show(const std::string& text = "LOADING", double progress = -1.0);
    void set_progress(double fraction);
    void hide();
    bool is_shown() const { return _shown; }

    // Runs `job` while counting it busy; the panel shows when the job is
    // still running after `delay` real seconds (and no panel is up by then).
    // Returns the job's value unchanged. Whatever way the job ends (done or
    // cancelled), the busy count goes back down.
    template <class T>
    Task<T> during(Task<T> job, std::string text = "LOADING", double delay = JOB_DELAY);

    // Builds the screen registered at `path`: in the background when it can
    // (with the panel after 150 ms), else at once in the foreground. Null
    // when the screen does not exist or cannot be built.
    Task<std::unique_ptr<Node>> load_scene(std::string path, std::string text = "LOADING");

    // --- Inspection -----------------------------------------------------------------
    // The full-screen panel; hidden at start.
    Control* root() const { return _root; }
    int busy_count() const { return _busy; }
    int self_show_count() const { return _auto; }
    bool indeterminate() const { return _indeterminate; }
    bool connecting() const { return _connecting; }
    int tip_index() const { return _tip; }
    Label* status_label() const { return _status; }
    Label* tip_label() const { return _tip_label; }
    ProgressBar* progress_bar() const { return _bar; }
    // The panel's current opacity (0 transparent, 1 opaque).
    double opacity() const;

protected:
    void _ready() override;
    void _process(double dt) override;

private:
    // Lowers the busy count when a job ends, however it ends; holds only a
    // weak reference so that it is harmless after the overlay is gone.
    class BusyScope {
    public:
        explicit BusyScope(LoadingOverlay& overlay);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        WeakRef<LoadingOverlay> _overlay;
    };
    // Releases when a screen load ends or is abandoned.
    class ReleaseScope {
    public:
        explicit ReleaseScope(LoadingOverlay& overlay) : _overlay(&overlay) {}
        ~ReleaseScope();
        ReleaseScope(const ReleaseScope&) = delete;
        ReleaseScope& operator=(const ReleaseScope&) = delete;

    private:
        WeakRef<LoadingOverlay> _overlay;
    };

    void build_panel();
    void start_delay(double delay, std::string text);
    void release();
    void fade_to(double alpha);
    void set_opacity(double alpha);
    void show_tip();
    std::string tr(const std::string& key) const;
    int64_t now_ms() const;
    bool reduced() const { return _options.reduced_motion && _options.reduced_motion(); }
    void on_online_state(const std::string& state);

    Events& _events;
    ResourceLoader& _scenes;
    LoadingOverlayOptions _options;
    Rng _rng;

    Control* _root = nullptr;
    Label* _status = nullptr;
    ProgressBar* _bar = nullptr;
    Label* _tip_label = nullptr;
    std::shared_ptr<Tween> _fade;

    bool _shown = false;
    bool _indeterminate = true;
    int _auto = 0;
    int _busy = 0;
    bool _connecting = false;
    int _tip = 0;
    double _tip_timer = 0.0;
};

template <class T>
Task<T> LoadingOverlay::during(Task<T> job, std::string text, double delay) {
    BusyScope busy(*this);
    start_delay(delay, std::move(text));
    if constexpr (std::is_void_v<T>) {
        co_await std::move(job);
    } else {
        co_return co_await std::move(job);
    }
}

}  // namespace fw
