/*
 * Builds a label naming the requested screen and a Back button below it, both placed by fixed
 * offsets. The button and the bound cancel action lead to the same navigate event, and focus is
 * given once the screen is ready.
 */
#include "ui/placeholder_screen.hpp"

#include "contracts/events.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "ui/confirm_dialog.hpp"

namespace fw {

std::string PlaceholderScreen::text_for(std::string_view screen) {
    // The view need not end in a null character, so it is copied into a string before being passed
    // as a C string.
    return format(FORMAT, std::string(screen).c_str());
}

PlaceholderScreen::PlaceholderScreen(Events& events, std::string screen)
    : Control("Placeholder"), _events(events), _screen(std::move(screen)) {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);

    auto text = std::make_unique<Label>(text_for(_screen), "Text");
    // A screen name is shown as written, never looked up as a key.
    text->set_auto_translate(false);
    text->set_position({TEXT_X, TEXT_Y});
    label = add_child(std::move(text));

    auto back = std::make_unique<Button>(BACK_TEXT, "Back");
    back->set_focus_mode(FocusMode::ALL);
    back->set_custom_minimum_size({96.0, 36.0});
    // Placed from the label's measured height: a label 20 high puts the button at 170 + 20 + 16 =
    // 206.
    back->set_position({TEXT_X, TEXT_Y + label->combined_minimum_size().y + BACK_GAP});
    back->pressed.connect(this, [this] { go_back(); });
    back_button = add_child(std::move(back));
    // Escape and the pad's cancel button, wherever the focus is.
    ConfirmDialog::bind_cancel(*this, *back_button);
}

void PlaceholderScreen::_ready() {
    WeakRef<Button> back(back_button);
    auto focus = [back] {
        if (Button* b = back.get()) b->grab_focus();
    };
    // When the call cannot be deferred, focus is taken at once.
    if (!call_deferred(focus)) focus();
}

void PlaceholderScreen::go_back() {
    _events.navigate.emit(BACK_TO, Var::dict());
}

}  // namespace fw
