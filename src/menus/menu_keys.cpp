#include "menus/menu_keys.hpp"

#include "engine/input/input_map.hpp"
#include "engine/input/input_router.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/ui_context.hpp"
#include "ui/run_ui_services.hpp"

namespace fw {

namespace {

// Whether the node or one of its parents is queued for deletion.
bool leaving(const Node* node) {
    for (const Node* n = node; n; n = n->get_parent())
        if (n->is_queued_for_deletion()) return true;
    return false;
}

void focus_main(Button& button) {
    const UiContext* ctx = button.context();
    if (!ctx || !button.is_visible_in_tree()) return;
    // A window that came up meanwhile keeps the focus it took; a button of
    // the screen being replaced (the one that led here) does not.
    if (const Control* owner = ctx->focus_owner(); owner && owner->is_visible_in_tree() && !leaving(owner)) return;
    button.grab_focus();
}

bool press_main(InputEvent& e, Button& button) {
    if (!e.is_pressed() || e.is_echo() || button.disabled()) return false;
    const UiContext* ctx = button.context();
    if (!ctx || ctx->focus_owner() || !ctx->input_map().event_is_action_pressed("ui_accept", e)) return false;
    if (!button.is_inside_tree() || !button.is_visible_in_tree()) return false;
    // Not through something drawn over it: the key belongs to that.
    const Control* hit = ctx->control_at(button.global_rect().center());
    if (hit && hit != &button && !button.is_ancestor_of(hit)) return false;
    button.activate();
    return true;
}

}  // namespace

void bind_main_button(Control& screen, Button& button, RunUiServices& services) {
    WeakRef<Button> ref(&button);
    if (services.input_router)
        services.input_router->add_handler(InputStage::UNHANDLED, screen, [ref](InputEvent& e) {
            if (Button* b = ref.get(); b && press_main(e, *b)) e.set_handled();
        });
    auto focus = [ref] {
        if (Button* b = ref.get()) focus_main(*b);
    };
    if (!screen.call_deferred(focus)) focus();
}

}  // namespace fw
