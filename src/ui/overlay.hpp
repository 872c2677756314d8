#pragma once
// Overlay: the host that turns the run's events into interface, for the whole
// life of the game. It draws on layer 50 (above the screens and the world map
// of the menus, below loading, toasts, confirm dialogs and the error overlay)
// and keeps running while the tree is paused.
//
// - run_started creates the run HUD ("scenes/ui/hud"); run_ended and any
//   navigation away from "run" remove it.
// - Level-up offers go to the chooser ("scenes/ui/levelup"), created when
//   there is none; an opened container with loot adds a chest reveal
//   ("scenes/ui/chest_reveal"), and the chooser is kept on top of it.
// - Modals (UiModal) open one at a time; requests made while one is open
//   wait in `queue`, oldest first. The tree is paused while a modal is open
//   (never in co-op: the shared world goes on), and un-paused when the last one closes, unless a solo
//   run's chest reveal is still up: that reveal then holds the pause until it is collected.
// - Event toasts stand in a column at the top centre and fade by themselves.
//
// When the run pauses by itself (the pause key) while another modal is up,
// a pause modal waits for it, so the paused run always has its Resume.
//
// At the run's end the open modal goes without announcing `closed`, the
// waiting requests are dropped (they belonged to the run), the tree is
// un-paused and the results screen opens with the run's own result record.
// Services that add fields to that record (the modes) must subscribe to
// run_ended before the overlay is constructed.
//
// Packaged screens that are not registered are skipped.

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/scene/canvas_item.hpp"
#include "ui/ui_modal.hpp"

namespace fw {

class Label;
class VBoxContainer;
struct RunUiServices;

class Overlay : public CanvasLayer {
public:
    static constexpr int LAYER = 50;
    static constexpr const char* HUD_SCENE = "scenes/ui/hud";
    static constexpr const char* LEVELUP_SCENE = "scenes/ui/levelup";
    static constexpr const char* CHEST_SCENE = "scenes/ui/chest_reveal";
    static constexpr const char* ACHIEVEMENT_PREFIX = "Achievement: ";

    // The event-toast column: top centre, this far below the top edge, and
    // TOAST_GAP below the shown screen's title area when that reaches lower.
    static constexpr double TOAST_TOP = 60.0;
    static constexpr double TOAST_GAP = 8.0;
    static constexpr double TOAST_HALF_WIDTH = 160.0;
    static constexpr int TOAST_SIZE = 14;
    static constexpr int TOAST_OUTLINE = 4;
    // Real seconds; these do not follow reduced motion.
    static constexpr double TOAST_STAY = 1.8;
    static constexpr double TOAST_FADE = 0.4;

    struct Request {
        std::string kind;
        Var args;
    };

    explicit Overlay(RunUiServices& services);
    ~Overlay() override;

    WeakRef<Node> hud;
    WeakRef<UiModal> modal;
    std::deque<Request> queue;
    WeakRef<Node> chooser;
    WeakRef<VBoxContainer> toast_box;

    // Requests a modal; "levelup" goes to the chooser and never waits.
    void open(const std::string& kind, const Var& args = Var::dict());
    // A modal, a chooser or a chest reveal is up and not on its way out.
    bool modal_open() const;
    // An event toast of `text` as given (callers translate).
    void show_toast(const std::string& text);
    // Where the event-toast column starts now.
    double toast_top() const;

    // The chest reveals among the children that are not on their way out.
    int chest_reveals() const;

protected:
    // Keeps the shown toasts below the title of the screen now shown: a toast
    // sent as a run ends is still up when the results screen arrives.
    void _process(double dt) override;

private:
    void place_toasts();
    void on_run_started();
    void on_run_ended(const Var& result);
    void on_navigate(const std::string& screen);
    void on_levelup_choices(const Var& choices);
    void on_container_opened(const Var& loot);
    void on_run_paused();
    void on_modal_closed(const UiModal* which);
    void remove_hud();
    void set_paused(bool on);
    std::unique_ptr<Node> load(std::string_view path) const;

    RunUiServices& _services;
};

}  // namespace fw
