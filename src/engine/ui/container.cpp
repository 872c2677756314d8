/*
 * Chooses which children a container lays out and fits each one into a rectangle worked out by the
 * container kind, applying the child's size flags one axis at a time.
 */
#include "engine/ui/container.hpp"

#include <algorithm>
#include <cmath>

namespace fw {

Container::Container(std::string name) : Control(std::move(name)) {
    // A container is a frame for its children; clicks on its empty parts go on.
    set_mouse_filter(MouseFilter::PASS);
}

ScratchList<Control*> Container::layout_children() const {
    ScratchList<Control*> out;
    for (size_t i = 0; i < get_child_count(); ++i) {
        auto* c = dynamic_cast<Control*>(get_child(i));
        if (c && c->visible() && !c->top_level()) out.push_back(c);
    }
    return out;
}

void Container::fit_child_in_rect(Control& child, const Rect2& rect) {
    Vec2 min = child.combined_minimum_size();
    auto axis = [](uint32_t flags, double start, double span, double want, double& pos, double& size) {
        if (flags & SIZE_FILL) {
            pos = start;
            size = span;
            return;
        }
        size = std::min(want, span);
        if (size < want) size = want;  // never below the minimum, even if it overflows
        if (flags & SIZE_SHRINK_CENTER) {
            // A span of 101 and a minimum of 40 give an offset of floor(30.5) = 30, a whole pixel.
            // A span under the minimum gives a negative offset, so the child overflows on both
            // sides.
            pos = start + std::floor((span - size) * 0.5);
        } else if (flags & SIZE_SHRINK_END) {
            pos = start + span - size;
        } else {
            pos = start;
        }
    };
    Vec2 p, s;
    axis(child.size_flags_horizontal(), rect.position.x, rect.size.x, min.x, p.x, s.x);
    axis(child.size_flags_vertical(), rect.position.y, rect.size.y, min.y, p.y, s.y);
    // FILL takes the span even when it is under the minimum, so the size is raised here.
    s.x = std::max(s.x, min.x);
    s.y = std::max(s.y, min.y);
    child.apply_rect_changed(p, s);
}

}  // namespace fw
