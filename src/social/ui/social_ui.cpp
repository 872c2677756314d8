/*
 * Builds the scrolling list the social screens fill: the list goes inside a scroll box, the box
 * inside the parent.
 */
#include "social/ui/social_ui.hpp"

#include "engine/ui/containers.hpp"
#include "engine/ui/scroll_container.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

VBoxContainer* add_scrolled_list(const UiKit& kit, Control& parent, std::string name, int sep,
                                 std::string scroll_name) {
    auto scroll = kit.scroll();
    scroll->set_name(std::move(scroll_name));
    auto list = kit.vbox(sep);
    list->set_name(std::move(name));
    list->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // The scroll box now owns the list, so the caller gets a borrowed pointer for adding rows.
    VBoxContainer* placed = scroll->add_child(std::move(list));
    parent.add_child(std::move(scroll));
    return placed;
}

}  // namespace fw
