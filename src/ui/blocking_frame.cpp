/*
 * Builds a detached control tree and hands it to the caller, with a plain pointer to the column to
 * fill.
 */
#include "ui/blocking_frame.hpp"

#include "engine/ui/widgets.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

BlockingFrame blocking_frame(const UiKit& kit, const std::string& name, double column_width, int separation) {
    BlockingFrame f;
    f.root = std::make_unique<Control>(name);
    f.root->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    f.root->set_theme(kit.theme());
    auto back = std::make_unique<ColorRect>(UiTheme::BG, "Backdrop");
    back->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    back->set_mouse_filter(MouseFilter::STOP);
    f.root->add_child(std::move(back));
    auto centre = std::make_unique<CenterContainer>("Centre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // Lets a press beside the column through to the backdrop, which stops it.
    centre->set_mouse_filter(MouseFilter::IGNORE);
    auto column = kit.vbox(separation);
    column->set_custom_minimum_size(Vec2(column_width, 0.0));
    // `root` ends up owning the column through `centre`, so this pointer is good only while `root`
    // lives.
    f.column = centre->add_child(std::move(column));
    f.root->add_child(std::move(centre));
    return f;
}

}  // namespace fw
