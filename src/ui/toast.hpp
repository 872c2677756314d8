#pragma once
// Toast: short coloured notices at the top centre of the screen, one at a
// time, on drawing layer 92. A notice keeps clear of the shown screen's title
// area (set_title_area): it sits that far lower rather than cover it. Waiting notices queue up (at most MAX_QUEUE,
// the oldest waiting one dropped first); a notice equal to one waiting or on
// screen is dropped. Nothing shows before the end of the frame, so a burst of
// notices sent in one frame queues up whole before the first appears.
//
// Each notice fades in, stays MOTION_TOAST (also under reduced motion, so it
// stays readable), fades out and makes room for the next. It keeps working
// while the tree is paused, and counts real time.

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/color.hpp"
#include "engine/scene/canvas_item.hpp"
#include "ui/confirm_dialog.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

class Control;
class PanelContainer;
class Tween;

class Toast : public CanvasLayer {
public:
    static constexpr int LAYER = 92;
    static constexpr size_t MAX_QUEUE = 4;

    struct KindColor {
        std::string_view kind;
        Color color;
    };
    static constexpr std::array<KindColor, 4> KINDS{{
        {"info", UiTokens::INFO},
        {"success", UiTokens::SUCCESS},
        {"warn", UiTokens::WARN},
        {"error", UiTokens::DANGER},
    }};
    // The colour of a kind; any other kind is drawn as "info".
    static Color kind_color(std::string_view kind);

    struct Item {
        std::string text;  // already translated
        std::string kind;
        bool operator==(const Item&) const = default;
    };

    explicit Toast(DialogEnv env);
    ~Toast() override;

    // Queues a notice: `text` is a translation key or plain text.
    void show(std::string_view text, std::string_view kind = "info");
    // Empties the queue and takes the notice on screen away at once.
    void clear();
    // The lowest screen y of the shown screen's title area, asked as each
    // notice appears; empty (or 0): notices sit SPACE_4 below the top.
    void set_title_area(std::function<double()> bottom) { _title_bottom = std::move(bottom); }
    // The top edge the next notice takes.
    double notice_top() const;

    // --- Inspection -------------------------------------------------------------
    const std::deque<Item>& queue() const { return _queue; }
    // The notice on screen, or null.
    const Item* current() const { return _panel.alive() ? &_current : nullptr; }
    // Its panel ("Toast"), or null.
    PanelContainer* current_panel() const { return _panel.get(); }
    // The layer the notices are drawn on (this service itself).
    CanvasLayer* layer() { return this; }

protected:
    void _ready() override;
    // Keeps the notice on screen below the title of the screen shown now (a
    // notice sent just before a screen change is still up after it).
    void _process(double dt) override;

private:
    void schedule_next();
    void start_next();
    void finish(PanelContainer* panel);

    DialogEnv _env;
    std::deque<Item> _queue;
    Item _current;
    WeakRef<PanelContainer> _panel;
    std::shared_ptr<Tween> _tween;
    bool _next_scheduled = false;
    std::function<double()> _title_bottom;
};

}  // namespace fw
