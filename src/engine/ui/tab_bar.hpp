#pragma once
// TabBar: a row of tabs, one of them current. A press on a tab makes it
// current at once (tabs do not wait for the release); while the bar has the
// focus, ui_left / ui_right move to the previous / next enabled tab.
// Disabled tabs cannot become current by the player.
//
// Each tab is as wide as its frame and text; the row sits at the start,
// centre or end of the bar. The current tab is -1 only while there are no
// tabs; adding the first tab makes it current.
//
// Theme items [TabBar]: styleboxes tab_selected, tab_unselected,
// tab_hovered, tab_disabled, tab_focus (over the current tab while
// focused); colours font_selected_color, font_unselected_color,
// font_hovered_color, font_disabled_color (each falls back to font_color,
// then white), font_outline_color; constants tab_separation, outline_size;
// font, font_size.

#include <string>
#include <vector>

#include "engine/signal/signal.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"

namespace fw {

class TabBar : public Control {
public:
    explicit TabBar(std::string name = "TabBar");

    int tab_count() const { return static_cast<int>(_tabs.size()); }
    void add_tab(std::string title);
    void clear_tabs();
    // Empty for an index out of range.
    std::string tab_title(int i) const;
    void set_tab_title(int i, std::string title);
    bool is_tab_disabled(int i) const;
    void set_tab_disabled(int i, bool on);

    int current_tab() const { return _current; }
    // Clamped into range; emits tab_changed when it changes.
    void set_current_tab(int i);
    HAlign tab_alignment() const { return _align; }
    void set_tab_alignment(HAlign a);

    // The tab under a local point, -1 when none.
    int tab_at(Vec2 local) const;
    // Where each tab is drawn, in the bar's pixels.
    std::vector<Rect2> tab_rects() const;
    int hovered_tab() const { return _hovered; }

    Signal<int> tab_changed;
    // Every press on an enabled tab, the current one too.
    Signal<int> tab_clicked;

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"TabBar"}; }
    void _draw(DrawList& list) override;
    void _gui_input(InputEvent& event) override;
    void _mouse_hover_changed(bool inside) override;

private:
    struct Tab {
        std::string title;
        bool disabled = false;
    };
    Vec2 tab_size(int i) const;
    void pick(int i);

    std::vector<Tab> _tabs;
    int _current = -1;
    int _hovered = -1;
    HAlign _align = HAlign::LEFT;
};

}  // namespace fw
