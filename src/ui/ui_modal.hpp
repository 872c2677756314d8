#pragma once
// UiModal: the popup the overlay host opens one at a time over the run. Its
// kind picks the content:
//
//   "pause"     pauses the run (not in co-op, whose world goes on), shows the
//               build panel and Resume / Settings / Quit run; closes when the
//               run resumes, however that happens.
//   "revive"    Watch ad to revive / No thanks, for the local hero.
//   "container" the loot of a chest, one line per entry, and Nice!.
//   other       the entry `text` of `args` (or the kind) and OK.
//
// The modal builds itself when it first enters the tree, with `kind` and
// `args` already set, and keeps running while the tree is paused.
//
// `closed` is announced once, by `close`. The host removes a modal at the
// run's end with `remove_now`, which announces nothing, so that a button
// pressed in the same moment (Quit run) closes nothing twice.
//
// The revive advert is awaited. While it plays the buttons take no presses,
// and once it is over the result counts only if the modal is still open and
// the run still on: a run that ended meanwhile revives nobody.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"
#include "engine/ui/control.hpp"

namespace fw {

class Button;
class PanelContainer;
class VBoxContainer;
struct RunUiServices;

class UiModal : public Control {
public:
    static constexpr const char* PAUSE_BUILD_SCENE = "scenes/ui/pause_build";
    static constexpr const char* SETTINGS_SCENE = "scenes/ui/settings";
    static constexpr double DIM_ALPHA = 0.6;
    static constexpr int BOX_SPACING = 8;
    static constexpr double BOX_MIN_WIDTH = 300.0;
    static constexpr Vec2 PAUSE_BUTTON_SIZE{124.0, 38.0};
    static constexpr double POP_FROM = 0.8;
    static constexpr double POP_TIME = 0.18;
    static constexpr int TITLE_SIZE = 22;
    static constexpr int LINE_SIZE = 16;

    UiModal(RunUiServices& services, std::string kind_, Var args_ = Var::dict());
    ~UiModal() override;

    std::string kind;
    Var args;
    // Announced once, when the modal closes (never by remove_now).
    Signal<> closed;

    // Its frame and the box its kind fills; null until it was built.
    PanelContainer* panel = nullptr;
    VBoxContainer* box = nullptr;

    // Announces `closed` and removes the modal; nothing once it is going.
    void close();
    // Removes the modal without announcing `closed`.
    void remove_now();
    bool closing() const { return _closing; }

    // Pause kind: resumes the run and closes.
    void _resume();

    // Pause kind: the settings screen over the pause content, when packaged.
    void open_settings();
    // The screen opened inside the modal, or null.
    Node* inner_screen() const;
    // Takes the inner screen away (through its own back action when it has
    // one) and shows the pause content again.
    void close_inner_screen();

    // Revive kind: true while the advert is awaited.
    bool ad_pending() const { return _ad_pending; }

protected:
    void _ready() override;

private:
    void build();
    void fill_pause();
    void fill_revive();
    void fill_container();
    void fill_generic();
    void add_title(std::string_view key, std::string_view fallback, const Color& color);
    void add_line(std::string text);
    std::unique_ptr<Button> make_button(std::string_view key, std::string_view fallback, std::string variant,
                                        std::function<void()> cb, std::string name, Vec2 min_size);
    std::string tr_or(std::string_view key, std::string_view fallback) const;
    void pop_in();

    void quit_run();
    void decline();
    Task<void> watch_revive_ad();
    void inner_gone();

    RunUiServices& _services;
    WeakRef<Node> _inner;
    bool _closing = false;
    bool _ad_pending = false;
};

}  // namespace fw
