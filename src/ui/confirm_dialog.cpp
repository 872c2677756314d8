#include "ui/confirm_dialog.hpp"

#include <utility>

#include "engine/input/input_map.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/task/task.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

namespace {

// The dialog element: it owns the dialog object for as long as it is shown.
class ConfirmRoot : public Control {
public:
    ConfirmRoot() : Control("ConfirmDialog") {}
    std::shared_ptr<ConfirmDialog> dialog;
};

}  // namespace

std::string DialogEnv::tr(std::string_view key) const {
    return translations ? translations->tr(key) : std::string(key);
}

double DialogEnv::dur(double seconds) const {
    return kit && kit->reduced() ? 0.0 : seconds;
}

void DialogEnv::dress(Control& top) const {
    if (kit) top.set_theme(kit->theme());
    if (context) top.set_context(context);
}

std::unique_ptr<Button> dialog_button(const DialogEnv& env, std::string_view text, std::function<void()> cb,
                                      std::string_view kind, std::string name) {
    auto b = env.kit->btn(env.tr(text), std::move(cb), kind);
    // Dialog buttons must answer keys and the pad, whatever the kit's default.
    b->set_focus_mode(FocusMode::ALL);
    b->set_name(std::move(name));
    return b;
}

InputEvent ConfirmDialog::cancel_shortcut() {
    return InputEvent::key(Key::ESCAPE);
}

void ConfirmDialog::bind_cancel(Control& dialog, Button& button) {
    button.set_shortcut(cancel_shortcut());
    WeakRef<Button> ref(&button);
    WeakRef<Control> dialog_ref(&dialog);
    dialog.gui_input.connect(&button, [ref, dialog_ref](InputEvent& event) {
        Control* d = dialog_ref.get();
        Button* b = ref.get();
        if (!d || !b || b->disabled() || !b->is_visible_in_tree()) return;
        if (!d->context()->input_map().event_is_action_pressed("ui_cancel", event)) return;
        event.set_handled();
        b->activate();
    });
}

std::shared_ptr<ConfirmDialog> ConfirmDialog::open(Node& host, const DialogEnv& env, std::string_view title,
                                                   std::string_view message, std::string_view ok,
                                                   std::string_view cancel, bool danger) {
    auto dialog = std::make_shared<ConfirmDialog>();
    WeakRef<ConfirmDialog> self(dialog.get());
    auto answer = [self](bool yes) {
        ConfirmDialog* d = self.get();
        if (!d || d->_answered) return;
        d->_answered = true;
        d->answered.emit(yes);
    };

    std::vector<std::unique_ptr<Button>> buttons;
    buttons.push_back(dialog_button(
        env, cancel, [answer] { answer(false); }, "ghost", "Cancel"));
    Button* cancel_button = buttons.back().get();
    buttons.push_back(dialog_button(
        env, ok, [answer] { answer(true); }, danger ? "danger" : "primary", "Ok"));
    Button* ok_button = buttons.back().get();
    dialog->_cancel = WeakRef<Button>(cancel_button);
    dialog->_ok = WeakRef<Button>(ok_button);

    auto holder = std::make_unique<ConfirmRoot>();
    holder->dialog = dialog;
    holder->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    holder->set_mouse_filter(MouseFilter::IGNORE);
    env.dress(*holder);
    Control* modal = env.kit->modal(
        *holder, env.tr(title), env.kit->wrap(env.tr(message), UiTokens::TYPE_BODY, UiTokens::INK), std::move(buttons));
    bind_cancel(*modal, *cancel_button);
    dialog->_root = WeakRef<Control>(holder.get());

    auto layer = std::make_unique<CanvasLayer>(LAYER, "ConfirmLayer");
    layer->set_process_mode(Node::ProcessMode::ALWAYS);
    WeakRef<CanvasLayer> layer_ref(layer.get());
    // When the dialog leaves the screen, however that happens, its layer goes too.
    modal->tree_exiting.connect(layer.get(), [layer_ref] {
        if (CanvasLayer* l = layer_ref.get(); l && !l->is_queued_for_deletion()) l->queue_free();
    });
    layer->add_child(std::move(holder));

    // A stray confirm key press must answer no: Cancel gets the focus.
    auto focus_cancel = [cancel = WeakRef<Button>(cancel_button)] {
        if (Button* b = cancel.get()) b->grab_focus();
    };
    // The layer joins the tree at the end of the frame, so a dialog opened
    // from inside a button press never lands in the middle of that press.
    auto pending = std::make_shared<std::unique_ptr<CanvasLayer>>(std::move(layer));
    auto attach = [pending, host_ref = WeakRef<Node>(&host), self, focus_cancel] {
        std::unique_ptr<CanvasLayer> l = std::move(*pending);
        Node* h = host_ref.get();
        ConfirmDialog* d = self.get();
        // Answered before it was ever shown: drop it unseen.
        if (!l || !h || !d || d->_answered || !d->root()) return;
        h->add_child(std::move(l));
        focus_cancel();
    };
    if (!host.call_deferred(attach)) attach();
    return dialog;
}

Task<bool> ConfirmDialog::ask(Node& host, DialogEnv env, std::string title, std::string message, std::string ok,
                              std::string cancel, bool danger) {
    std::shared_ptr<ConfirmDialog> dialog = open(host, env, title, message, ok, cancel, danger);
    // Only the dialog element keeps the object: should the dialog vanish
    // unanswered, the wait ends with it instead of hanging.
    Signal<bool>& answered = dialog->answered;
    dialog.reset();
    bool yes = co_await wait_signal(answered);
    co_return yes;
}

}  // namespace fw
