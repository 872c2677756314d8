/*
 * Lays out, paints and switches a row of tabs, keeping the current and hovered tab as indices into
 * one list. Geometry flows one way: tab_size measures a tab, tab_rects places the row from those
 * sizes, and both hit testing and drawing read these rectangles, so a press lands on what is seen.
 * Mouse, touch and keyboard input all end in pick, which skips disabled tabs and then goes through
 * set_current_tab. Nothing is cached here, so each query measures the titles again.
 */
#include "engine/ui/tab_bar.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/text_cache.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {

TabBar::TabBar(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::ALL);
}

void TabBar::add_tab(std::string title) {
    // A new tab starts enabled. The first one becomes current by direct assignment, so tab_changed
    // is not emitted for it.
    _tabs.push_back({std::move(title), false});
    if (_current < 0) _current = 0;
    queue_redraw();
    update_minimum_size();
}

void TabBar::clear_tabs() {
    _tabs.clear();
    // Both indices would otherwise point at removed tabs; -1 also lets the next add_tab choose its
    // tab as current. No signal is emitted.
    _current = -1;
    _hovered = -1;
    queue_redraw();
    update_minimum_size();
}

std::string TabBar::tab_title(int i) const {
    return i >= 0 && i < tab_count() ? _tabs[static_cast<size_t>(i)].title : std::string();
}

void TabBar::set_tab_title(int i, std::string title) {
    if (i < 0 || i >= tab_count()) return;
    _tabs[static_cast<size_t>(i)].title = std::move(title);
    queue_redraw();
    update_minimum_size();
}

bool TabBar::is_tab_disabled(int i) const {
    return i >= 0 && i < tab_count() && _tabs[static_cast<size_t>(i)].disabled;
}

void TabBar::set_tab_disabled(int i, bool on) {
    if (i < 0 || i >= tab_count()) return;
    // Disabling the current tab leaves it current. The size does not depend on this flag, as
    // tab_size covers the disabled look too, so a redraw is enough.
    _tabs[static_cast<size_t>(i)].disabled = on;
    queue_redraw();
}

void TabBar::set_current_tab(int i) {
    if (_tabs.empty()) return;
    // With 3 tabs, 7 becomes 2 and -4 becomes 0. Disabled tabs are accepted here; only pick
    // refuses them.
    i = std::clamp(i, 0, tab_count() - 1);
    if (i == _current) return;
    _current = i;
    queue_redraw();
    // Emitted last, when _current already holds the new index, so a handler that reads current_tab
    // sees it.
    tab_changed.emit(i);
}

void TabBar::set_tab_alignment(HAlign a) {
    _align = a;
    queue_redraw();
}

// The index is not checked: callers must pass one below tab_count, as the loops in tab_rects and
// _get_minimum_size do.
Vec2 TabBar::tab_size(int i) const {
    // The largest frame of any look, so selecting a tab never moves the others.
    Vec2 frame;
    for (const char* n : {"tab_selected", "tab_unselected", "tab_hovered", "tab_disabled"}) {
        if (StyleBoxRef b = get_theme_stylebox(n)) {
            Vec2 f = b->minimum_size();
            frame = {std::max(frame.x, f.x), std::max(frame.y, f.y)};
        }
    }
    FontRef font = get_theme_font("font");
    TextMetrics m = font->measure(atr(_tabs[static_cast<size_t>(i)].title), get_theme_font_size("font_size"));
    return {frame.x + m.width, frame.y + m.height};
}

std::vector<Rect2> TabBar::tab_rects() const {
    std::vector<Rect2> out;
    int sep = get_theme_constant("tab_separation");
    double total = 0;
    std::vector<Vec2> sizes;
    for (int i = 0; i < tab_count(); ++i) {
        sizes.push_back(tab_size(i));
        total += sizes.back().x + (i ? sep : 0);
    }
    double x = 0;
    // In a bar 300 wide, tabs of 80 and 100 with separation 4 total 184, so CENTER starts at
    // floor(58) = 58 and puts the second tab at 142; RIGHT starts at 116. Flooring keeps a centred
    // row on whole pixels. A row wider than the bar gets a negative start for both.
    if (_align == HAlign::CENTER) x = std::floor((size().x - total) * 0.5);
    if (_align == HAlign::RIGHT) x = size().x - total;
    for (Vec2 s : sizes) {
        out.push_back({{x, 0}, {s.x, size().y}});
        x += s.x + sep;
    }
    return out;
}

int TabBar::tab_at(Vec2 local) const {
    auto rects = tab_rects();
    for (size_t i = 0; i < rects.size(); ++i) {
        // The first match wins, so a negative separation that makes tabs overlap favours the
        // earlier one. A point in a gap between tabs gives -1.
        if (rects[i].has_point(local)) return static_cast<int>(i);
    }
    return -1;
}

void TabBar::pick(int i) {
    // The negative test is needed on its own, because is_tab_disabled answers false for -1.
    if (i < 0 || is_tab_disabled(i)) return;
    // A tab_changed handler may destroy this bar, so the weak reference is checked before
    // tab_clicked, a member, is touched.
    WeakRef<TabBar> self(this);
    set_current_tab(i);
    if (self.alive()) tab_clicked.emit(i);
}

void TabBar::_gui_input(InputEvent& event) {
    if (auto* mb = event.get<MouseButtonInput>()) {
        if (mb->button == MouseButton::LEFT && mb->pressed) pick(tab_at(mb->position));
        event.set_handled();
        return;
    }
    if (auto* t = event.get<TouchInput>()) {
        if (t->pressed) pick(tab_at(t->position));
        event.set_handled();
        return;
    }
    if (auto* mm = event.get<MouseMotionInput>()) {
        int h = tab_at(mm->position);
        if (h != _hovered) {
            _hovered = h;
            queue_redraw();
        }
        return;
    }
    if (!has_focus() || _tabs.empty()) return;
    const InputMap& map = context()->input_map();
    int dir = map.event_is_action_pressed("ui_left", event, true)    ? -1
              : map.event_is_action_pressed("ui_right", event, true) ? 1
                                                                     : 0;
    if (dir == 0) return;
    // Steps over disabled tabs without wrapping: from tab 1 of 4 with tab 2 disabled, ui_right
    // picks 3. The loop breaks straight after pick, so no member is read once a handler may have
    // destroyed the bar.
    for (int i = _current + dir; i >= 0 && i < tab_count(); i += dir) {
        if (!is_tab_disabled(i)) {
            pick(i);
            break;
        }
    }
    // Reached even when no enabled tab lies that way, so the press is consumed at the ends of the
    // row too.
    event.set_handled();
}

void TabBar::_mouse_hover_changed(bool inside) {
    // On entry the index stays as it is until the first motion event supplies a position.
    if (!inside) _hovered = -1;
    queue_redraw();
}

Vec2 TabBar::_get_minimum_size() const {
    Vec2 m;
    int sep = get_theme_constant("tab_separation");
    for (int i = 0; i < tab_count(); ++i) {
        Vec2 s = tab_size(i);
        // Separation is counted only between tabs, matching the total in tab_rects; the height is
        // that of the tallest tab.
        m.x += s.x + (i ? sep : 0);
        m.y = std::max(m.y, s.y);
    }
    return m;
}

void TabBar::_draw(DrawList& list) {
    auto rects = tab_rects();
    FontRef font = get_theme_font("font");
    int fs = get_theme_font_size("font_size");
    auto colour = [this](const char* name) {
        if (has_theme_item(ThemeKind::COLOR, name)) return get_theme_color(name);
        return has_theme_item(ThemeKind::COLOR, "font_color") ? get_theme_color("font_color") : Color::WHITE;
    };
    for (int i = 0; i < tab_count(); ++i) {
        const char* box_name = "tab_unselected";
        const char* col_name = "font_unselected_color";
        // The order sets priority: disabled beats current, current beats hovered. A disabled
        // current tab therefore shows the disabled look, yet still gets the focus box below.
        if (is_tab_disabled(i)) {
            box_name = "tab_disabled";
            col_name = "font_disabled_color";
        } else if (i == _current) {
            box_name = "tab_selected";
            col_name = "font_selected_color";
        } else if (i == _hovered) {
            box_name = "tab_hovered";
            col_name = "font_hovered_color";
        }
        Rect2 r = rects[static_cast<size_t>(i)];
        StyleBoxRef box = get_theme_stylebox(box_name);
        if (box) box->draw(list, r);
        Rect2 area = box ? box->content_rect(r) : r;
        TextDrawStyle st;
        st.size = fs;
        st.color = colour(col_name);
        st.outline_size = get_theme_constant("outline_size");
        st.outline_color = get_theme_color("font_outline_color");
        st.align = TextAlign::CENTER;
        st.width = area.size.x;
        std::string title = atr(_tabs[static_cast<size_t>(i)].title);
        TextMetrics m = font->measure(title, fs);
        // Text is placed by its baseline, hence the added ascent. With the area at y 4 and 30
        // high, text height 17 and ascent 13, y is 4 + floor(6.5) + 13 = 23.
        double y = area.position.y + std::floor((area.size.y - m.height) * 0.5) + m.ascent;
        draw_text(list, context()->text_cache(), *font, {area.position.x, y}, title, st);
        if (i == _current && has_focus()) {
            if (StyleBoxRef f = get_theme_stylebox("tab_focus")) f->draw(list, r);
        }
    }
}

}  // namespace fw
