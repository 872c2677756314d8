/*
 * Measures and places the children of the box, grid, margin, centre, panel and flow containers.
 * The work comes in two halves that have to agree: the minimum size method works out what the
 * children need, and the sort method divides the actual size and hands out rectangles through
 * fit_child_in_rect. Separations, margins and the panel's stylebox are read in both halves, so a
 * change to spacing in one belongs in the other too. Grid and flow keep the halves in step through
 * a shared helper, measure and flow. Box and grid give leftover room to expanding children or
 * tracks in repeated passes, until no share falls below a minimum.
 */
#include "engine/ui/containers.hpp"

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

// The box code computes in main (along the box) and cross (across it) lengths. These helpers
// translate to and from x and y, so rows and columns run through the same arithmetic.
double main_of(Vec2 v, bool vertical) {
    return vertical ? v.y : v.x;
}
double cross_of(Vec2 v, bool vertical) {
    return vertical ? v.x : v.y;
}
Vec2 make(double main, double cross, bool vertical) {
    return vertical ? Vec2{cross, main} : Vec2{main, cross};
}

}  // namespace

// --- BoxContainer ------------------------------------------------------------------

BoxContainer::BoxContainer(bool vertical, std::string name) : Container(std::move(name)), _vertical(vertical) {}

void BoxContainer::set_alignment(BoxAlignment a) {
    _align = a;
    // Alignment moves children but does not enter the minimum size, so a new layout is enough.
    queue_layout();
}

std::vector<std::string> BoxContainer::_theme_types() const {
    return {_vertical ? "VBoxContainer" : "HBoxContainer", "BoxContainer"};
}

Vec2 BoxContainer::_get_minimum_size() const {
    auto kids = layout_children();
    double sep = get_theme_constant("separation");
    double main = 0, cross = 0;
    for (Control* c : kids) {
        Vec2 m = c->combined_minimum_size();
        main += main_of(m, _vertical);
        cross = std::max(cross, cross_of(m, _vertical));
    }
    // Gaps lie only between children: three children have two. The test also keeps an empty box
    // from subtracting one from a count of zero.
    if (kids.size() > 1) main += sep * static_cast<double>(kids.size() - 1);
    return make(main, cross, _vertical);
}

void BoxContainer::_sort_children() {
    auto kids = layout_children();
    if (kids.empty()) return;
    double sep = get_theme_constant("separation");
    double avail = main_of(size(), _vertical);
    double cross = cross_of(size(), _vertical);

    struct Slot {
        Control* c;
        double min;
        double len;
        bool expand;
    };
    // The list has to be complete before the sharing below takes pointers to its slots, because a
    // later push_back could move them.
    ScratchList<Slot> slots;
    double total_min = sep * static_cast<double>(kids.size() - 1);
    bool any_expand = false;
    for (Control* c : kids) {
        double m = main_of(c->combined_minimum_size(), _vertical);
        uint32_t flags = _vertical ? c->size_flags_vertical() : c->size_flags_horizontal();
        bool ex = (flags & SIZE_EXPAND) != 0;
        slots.push_back({c, m, m, ex});
        total_min += m;
        any_expand = any_expand || ex;
    }

    // When the box is smaller than its minimum this is zero, and the children keep their minimum
    // lengths and run past the end.
    double extra = std::max(0.0, avail - total_min);
    if (any_expand && extra > 0.0) {
        // Share the whole room of the expanding children by ratio; a child whose
        // share is under its minimum keeps the minimum and leaves the sharing.
        ScratchList<Slot*> sharing_list;
        std::vector<Slot*>& sharing = sharing_list.items();
        // The minimums of the expanding children go back into the pot, so ratios divide their
        // total length and not just the surplus. With 300 available, no separation and two equal
        // children of minimum 200 and 20, extra is 80 and room is 300. The shares are 150 each;
        // the first keeps 200 and leaves, and the second gets the remaining 100.
        double room = extra;
        for (auto& s : slots) {
            if (s.expand) {
                sharing.push_back(&s);
                room += s.min;
            }
        }
        bool again = true;
        while (again && !sharing.empty()) {
            again = false;
            double ratio_sum = 0;
            for (Slot* s : sharing) ratio_sum += s->c->size_flags_stretch_ratio();
            // With no positive ratio there is nothing to divide by; the children still sharing
            // stay at their minimum lengths.
            if (ratio_sum <= 0.0) break;
            for (auto it = sharing.begin(); it != sharing.end(); ++it) {
                double share = room * (*it)->c->size_flags_stretch_ratio() / ratio_sum;
                if (share < (*it)->min) {
                    room -= (*it)->min;
                    (*it)->len = (*it)->min;
                    // Erasing invalidates the iterator and changes both room and the ratio sum, so
                    // the pass stops and starts again. Each restart has one child fewer, which
                    // ends the loop.
                    sharing.erase(it);
                    again = true;
                    break;
                }
            }
            if (!again) {
                // Whole pixels: the rounding error goes to the last child.
                double used = 0;
                for (size_t i = 0; i < sharing.size(); ++i) {
                    double share = room * sharing[i]->c->size_flags_stretch_ratio() / ratio_sum;
                    // Room 100 for three equal children gives 33, 33 and 34, so the lengths add up
                    // to exactly the room.
                    double len = i + 1 == sharing.size() ? room - used : std::floor(share);
                    sharing[i]->len = len;
                    used += len;
                }
            }
        }
    }

    double pos = 0;
    // An expanding child switches alignment off, even if its ratio left the room unused.
    if (!any_expand) {
        if (_align == BoxAlignment::CENTER) pos = std::floor(extra * 0.5);
        if (_align == BoxAlignment::END) pos = extra;
    }
    for (auto& s : slots) {
        // The slot spans the full cross size, and the child's own flags decide how it sits there.
        // A child that expands without FILL gets a longer slot but stays at its minimum length
        // inside it.
        Rect2 r{make(pos, 0, _vertical), make(s.len, cross, _vertical)};
        fit_child_in_rect(*s.c, r);
        pos += s.len + sep;
    }
}

// --- GridContainer -------------------------------------------------------------------

struct GridContainer::Tracks {
    // Widths and col_expand share the column index, heights and row_expand the row index. Lengths
    // start as minimums from measure; the sort method then overwrites those of expanding tracks
    // with final ones.
    std::vector<double> widths;
    std::vector<double> heights;
    std::vector<bool> col_expand;
    std::vector<bool> row_expand;
    ScratchList<Control*> kids;
};

GridContainer::GridContainer(int columns, std::string name)
    : Container(std::move(name)), _columns(std::max(1, columns)) {}

void GridContainer::set_columns(int columns) {
    // At least one column, since measure divides by this count.
    _columns = std::max(1, columns);
    update_minimum_size();
}

GridContainer::Tracks GridContainer::measure() const {
    Tracks t;
    t.kids = layout_children();
    size_t cols = static_cast<size_t>(_columns);
    // Rounds up so a partly filled last row counts: 7 children in 3 columns give (7 + 2) / 3 = 3
    // rows.
    size_t rows = (t.kids.size() + cols - 1) / cols;
    // Columns that no child reaches get no track, and so no separation either: 2 children in 5
    // columns make two tracks and one gap.
    t.widths.assign(std::min(cols, t.kids.size()), 0.0);
    t.col_expand.assign(t.widths.size(), false);
    t.heights.assign(rows, 0.0);
    t.row_expand.assign(rows, false);
    for (size_t i = 0; i < t.kids.size(); ++i) {
        size_t c = i % cols, r = i / cols;
        Vec2 m = t.kids[i]->combined_minimum_size();
        t.widths[c] = std::max(t.widths[c], m.x);
        t.heights[r] = std::max(t.heights[r], m.y);
        if (t.kids[i]->size_flags_horizontal() & SIZE_EXPAND) t.col_expand[c] = true;
        if (t.kids[i]->size_flags_vertical() & SIZE_EXPAND) t.row_expand[r] = true;
    }
    return t;
}

Vec2 GridContainer::_get_minimum_size() const {
    Tracks t = measure();
    double hs = get_theme_constant("h_separation"), vs = get_theme_constant("v_separation");
    Vec2 s;
    for (double w : t.widths) s.x += w;
    for (double h : t.heights) s.y += h;
    if (t.widths.size() > 1) s.x += hs * static_cast<double>(t.widths.size() - 1);
    if (t.heights.size() > 1) s.y += vs * static_cast<double>(t.heights.size() - 1);
    return s;
}

namespace {

// Room left on an axis shared evenly by the expanding tracks; a track already
// wider than its share keeps its width and the others share again.
void share_tracks(std::vector<double>& len, const std::vector<bool>& expand, double avail) {
    std::vector<size_t> sharing;
    for (size_t i = 0; i < len.size(); ++i) {
        if (expand[i]) sharing.push_back(i);
    }
    // Length that is not up for sharing: the tracks that do not expand, joined below by expanding
    // ones that keep their own length.
    double fixed = 0;
    for (size_t i = 0; i < len.size(); ++i) {
        if (!expand[i]) fixed += len[i];
    }
    bool again = true;
    while (again && !sharing.empty()) {
        again = false;
        // With 300 available and tracks of 200 and 20 expanding beside a fixed 50, the share is
        // 125. The 200 track drops out, fixed becomes 250, and the other track gets 50. If the
        // fixed part exceeds the available length the share is negative, so the tracks drop out
        // one by one and keep their minimums.
        double share = (avail - fixed) / static_cast<double>(sharing.size());
        for (auto it = sharing.begin(); it != sharing.end(); ++it) {
            if (len[*it] > share) {
                fixed += len[*it];
                sharing.erase(it);
                again = true;
                break;
            }
        }
        if (!again) {
            double room = avail - fixed, used = 0;
            for (size_t k = 0; k < sharing.size(); ++k) {
                // The last track takes the rounding remainder, as in a box: 101 over two tracks
                // gives 50 and 51.
                double l = k + 1 == sharing.size() ? room - used : std::floor(share);
                len[sharing[k]] = l;
                used += l;
            }
        }
    }
}

}  // namespace

void GridContainer::_sort_children() {
    Tracks t = measure();
    // Without children there are no tracks, and the gap counts below would subtract one from zero.
    if (t.kids.empty()) return;
    double hs = get_theme_constant("h_separation"), vs = get_theme_constant("v_separation");
    double avail_w = size().x - hs * static_cast<double>(t.widths.size() - 1);
    double avail_h = size().y - vs * static_cast<double>(t.heights.size() - 1);
    share_tracks(t.widths, t.col_expand, avail_w);
    share_tracks(t.heights, t.row_expand, avail_h);
    size_t cols = static_cast<size_t>(_columns);
    double y = 0;
    for (size_t r = 0; r < t.heights.size(); ++r) {
        double x = 0;
        for (size_t c = 0; c < t.widths.size(); ++c) {
            size_t i = r * cols + c;
            // Children fill rows in order, so the first missing index ends the last row: with 7
            // children in 3 columns, row 2 stops at index 7.
            if (i >= t.kids.size()) break;
            fit_child_in_rect(*t.kids[i], {{x, y}, {t.widths[c], t.heights[r]}});
            x += t.widths[c] + hs;
        }
        y += t.heights[r] + vs;
    }
}

// --- MarginContainer -------------------------------------------------------------------

MarginContainer::MarginContainer(std::string name) : Container(std::move(name)) {}

Vec2 MarginContainer::_get_minimum_size() const {
    Vec2 m;
    for (Control* c : layout_children()) {
        Vec2 s = c->combined_minimum_size();
        // Children overlap in the same rectangle, so the largest need on each axis counts, not the
        // sum: 100x20 and 40x60 need 100x60 before margins.
        m = {std::max(m.x, s.x), std::max(m.y, s.y)};
    }
    return m + Vec2{static_cast<double>(get_theme_constant("margin_left") + get_theme_constant("margin_right")),
                    static_cast<double>(get_theme_constant("margin_top") + get_theme_constant("margin_bottom"))};
}

void MarginContainer::_sort_children() {
    double l = get_theme_constant("margin_left"), t = get_theme_constant("margin_top");
    double r = get_theme_constant("margin_right"), b = get_theme_constant("margin_bottom");
    // Margins larger than the container leave an empty rectangle rather than a negative one;
    // fitting then raises each child to its minimum.
    Rect2 inner{{l, t}, {std::max(0.0, size().x - l - r), std::max(0.0, size().y - t - b)}};
    for (Control* c : layout_children()) fit_child_in_rect(*c, inner);
}

// --- CenterContainer -------------------------------------------------------------------

CenterContainer::CenterContainer(std::string name) : Container(std::move(name)) {}

void CenterContainer::set_use_top_left(bool on) {
    _top_left = on;
    queue_layout();
}

Vec2 CenterContainer::_get_minimum_size() const {
    // The children are centred on the corner and reach outside the container, so they ask for no
    // room.
    if (_top_left) return {};
    Vec2 m;
    for (Control* c : layout_children()) {
        Vec2 s = c->combined_minimum_size();
        m = {std::max(m.x, s.x), std::max(m.y, s.y)};
    }
    return m;
}

void CenterContainer::_sort_children() {
    for (Control* c : layout_children()) {
        Vec2 m = c->combined_minimum_size();
        // Rounding down keeps positions on whole pixels: a child 41 wide goes to -21 on the
        // corner, or to 29 in a container 100 wide.
        Vec2 p = _top_left ? Vec2{std::floor(-m.x * 0.5), std::floor(-m.y * 0.5)}
                           : Vec2{std::floor((size().x - m.x) * 0.5), std::floor((size().y - m.y) * 0.5)};
        // The rect is exactly the minimum size, so the flags change nothing.
        fit_child_in_rect(*c, {p, m});
    }
}

// --- PanelContainer --------------------------------------------------------------------

PanelContainer::PanelContainer(std::string name) : Container(std::move(name)) {
    // Replaces the PASS filter that the base constructor has just set.
    set_mouse_filter(MouseFilter::STOP);
}

Vec2 PanelContainer::_get_minimum_size() const {
    Vec2 m;
    for (Control* c : layout_children()) {
        Vec2 s = c->combined_minimum_size();
        m = {std::max(m.x, s.x), std::max(m.y, s.y)};
    }
    if (StyleBoxRef box = get_theme_stylebox("panel")) m += box->minimum_size();
    return m;
}

void PanelContainer::_sort_children() {
    Rect2 inner{{}, size()};
    // Without a stylebox the children get the whole size, matching the minimum size, which then
    // adds no frame.
    if (StyleBoxRef box = get_theme_stylebox("panel")) inner = box->content_rect(inner);
    for (Control* c : layout_children()) fit_child_in_rect(*c, inner);
}

void PanelContainer::_draw(DrawList& list) {
    if (StyleBoxRef box = get_theme_stylebox("panel")) box->draw(list, {{}, size()});
}

// --- FlowContainer ---------------------------------------------------------------------

FlowContainer::FlowContainer(std::string name) : Container(std::move(name)) {}

void FlowContainer::set_alignment(BoxAlignment a) {
    _align = a;
    queue_layout();
}

// Measuring and placing use the same line breaks because both run through here. The line count is
// stored even though the method is const, hence the mutable member.
double FlowContainer::flow(double width, bool place) const {
    auto kids = layout_children();
    double hs = get_theme_constant("h_separation"), vs = get_theme_constant("v_separation");
    struct Line {
        size_t first = 0, count = 0;
        double width = 0, height = 0;
    };
    ScratchList<Line> lines;
    Line cur;
    for (size_t i = 0; i < kids.size(); ++i) {
        Vec2 m = kids[i]->combined_minimum_size();
        double need = cur.count ? cur.width + hs + m.x : m.x;
        // Width 100, separation 10 and children of 40, 40 and 30 reach 40, 90, then 130, so the
        // third starts a new line. Testing the count lets a child wider than the container have a
        // line to itself without an empty line before it.
        if (cur.count && need > width) {
            lines.push_back(cur);
            cur = Line{i, 0, 0, 0};
            need = m.x;
        }
        cur.width = need;
        cur.height = std::max(cur.height, m.y);
        ++cur.count;
    }
    if (cur.count) lines.push_back(cur);
    _lines = static_cast<int>(lines.size());

    double y = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& ln = lines[li];
        if (place) {
            double extra = std::max(0.0, width - ln.width);
            int expanding = 0;
            for (size_t k = 0; k < ln.count; ++k) {
                if (kids[ln.first + k]->size_flags_horizontal() & SIZE_EXPAND) ++expanding;
            }
            double x = 0;
            if (!expanding && _align == BoxAlignment::CENTER) x = std::floor(extra * 0.5);
            if (!expanding && _align == BoxAlignment::END) x = extra;
            // Expanding children split the surplus evenly on top of their minimums; stretch ratios
            // play no part. The rounding remainder stays unused at the right: 10 over three gives
            // 3 each and leaves 1.
            double share = expanding ? std::floor(extra / expanding) : 0.0;
            for (size_t k = 0; k < ln.count; ++k) {
                Control* c = kids[ln.first + k];
                double w = c->combined_minimum_size().x;
                if (c->size_flags_horizontal() & SIZE_EXPAND) w += share;
                fit_child_in_rect(*c, {{x, y}, {w, ln.height}});
                x += w + hs;
            }
        }
        // No separation follows the last line, so y ends as the exact height.
        y += ln.height + (li + 1 < lines.size() ? vs : 0.0);
    }
    return y;
}

Vec2 FlowContainer::_get_minimum_size() const {
    // Lines can wrap down to one child each, so the widest child sets the minimum width.
    double w = 0;
    for (Control* c : layout_children()) w = std::max(w, c->combined_minimum_size().x);
    // Before the first layout there is no width yet: one line.
    double at = size().x > 0 ? std::max(size().x, w) : 1e9;
    return {w, flow(at, false)};
}

void FlowContainer::_sort_children() {
    flow(size().x, true);
}

}  // namespace fw
