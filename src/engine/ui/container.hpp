#pragma once
// Container: a control that places its children. Children that are hidden,
// not controls, or top-level are left alone. The container's minimum size is
// what its children need (each kind says how); its layout runs whenever it,
// its size or one of its children changed.

#include <string>

#include "engine/core/scratch_list.hpp"
#include "engine/ui/control.hpp"

namespace fw {

class Container : public Control {
public:
    explicit Container(std::string name = "Container");

    // Places child inside rect by its size flags: FILL takes the whole span
    // on that axis, else the minimum size at the begin, centre or end.
    static void fit_child_in_rect(Control& child, const Rect2& rect);

    // Children that take part in the layout (visible controls, not top-level).
    ScratchList<Control*> layout_children() const;

protected:
    std::vector<std::string> _theme_types() const override { return {"Container"}; }
    void _layout_children() override { _sort_children(); }
    // Each kind places its children here.
    virtual void _sort_children() {}
};

}  // namespace fw
