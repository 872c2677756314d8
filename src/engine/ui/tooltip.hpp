#pragma once
// TooltipLayer: shows the tooltip of the control under the pointer after the
// pointer has rested on it for a delay, on a canvas layer above every other
// layer of the interface.
//
// The tooltip is the nearest tooltip text of the hovered control or its
// control parents, so a tooltip set on a button also covers its icon and
// label. Disabled buttons keep taking the pointer, so their tooltips show
// like any other. The tooltip goes away as soon as the pointer moves to a
// control with another tooltip (the new one waits for its own delay), to
// none, or the control is hidden or freed. It is placed under the control,
// centred, kept inside the viewport, and above the control when there is no
// room below. Time is counted in real seconds and keeps running while the
// game is paused.
//
// The panel and text use the theme types TooltipPanel (stylebox panel) and
// TooltipLabel (font, font_size, font_color), taken from the hovered
// control's theme.

#include <string>

#include "engine/scene/canvas_item.hpp"

namespace fw {

class Control;
class UiContext;
class PanelContainer;
class Label;

class TooltipLayer : public CanvasLayer {
public:
    static constexpr int LAYER = 128;
    static constexpr double DEFAULT_DELAY = 0.5;
    static constexpr double GAP = 4.0;

    explicit TooltipLayer(UiContext& ctx, std::string name = "TooltipLayer");
    ~TooltipLayer() override;

    double delay() const { return _delay; }
    void set_delay(double seconds) { _delay = seconds > 0 ? seconds : 0; }

    bool is_showing() const;
    // The text shown now ("" when hidden).
    std::string shown_text() const;
    // The panel, for placement checks; null before entering a tree.
    const PanelContainer* panel() const { return _panel; }

    // Advances the clock by real seconds (the tree does this every frame).
    void advance(double real_dt);

protected:
    void _ready() override;
    void _process(double dt) override;

private:
    void hide_tip();
    void show_tip(Control& owner, const std::string& text);

    WeakRef<UiContext> _ctx;
    double _delay = DEFAULT_DELAY;
    double _rest = 0.0;
    WeakRef<Control> _owner;  // whose tooltip is pending or shown
    std::string _text;
    PanelContainer* _panel = nullptr;
    Label* _label = nullptr;
};

}  // namespace fw
