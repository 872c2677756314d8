#pragma once
// ConfirmDialog: a yes/no question on a drawing layer of its own (94), above
// the loading panel and below the error dialog. Several can be open at once.
//
//   bool sure = co_await ConfirmDialog::ask(host, env, "UI_SELL_TITLE", "UI_SELL_MSG");
//
// The layer joins `host` (the root of the game's tree) at the end of the
// frame; the dialog is built into it at once, so the object handed back can
// be inspected and answered straight away. Any answer removes the dialog, and
// its layer follows. The dialog element owns the object, so it lives as long
// as the dialog is shown even when nobody else keeps it. A dialog removed
// without an answer (the tree shutting down) ends a waiting `ask` cancelled.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/input/input_event.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Button;
class Control;
class Node;
class Translations;
class UiContext;
class UiKit;

// What the feedback layers (confirm and error dialogs, toasts) borrow from
// the app; all of it must outlive them. Without translations texts show
// their keys; without a context each dialog makes its own.
struct DialogEnv {
    const UiKit* kit = nullptr;  // required
    const Translations* translations = nullptr;
    UiContext* context = nullptr;

    std::string tr(std::string_view key) const;
    // 0 under reduced motion, else `seconds`.
    double dur(double seconds) const;
    // Gives a top dialog element the shared theme and context.
    void dress(Control& top) const;
};

// A design-system button of the kit for a dialog: the translation of `text`,
// and, unlike the kit's default, it takes keyboard and pad focus.
std::unique_ptr<Button> dialog_button(const DialogEnv& env, std::string_view text, std::function<void()> cb,
                                      std::string_view kind, std::string name);

class ConfirmDialog : public Object {
public:
    static constexpr int LAYER = 94;

    // Opens the dialog and returns it at once; its `answered` tells the choice.
    static std::shared_ptr<ConfirmDialog> open(Node& host, const DialogEnv& env, std::string_view title,
                                               std::string_view message, std::string_view ok = "UI_CONFIRM",
                                               std::string_view cancel = "UI_CANCEL", bool danger = false);
    // Opens a dialog and waits: true for OK, false for Cancel or the cancel key.
    static Task<bool> ask(Node& host, DialogEnv env, std::string title, std::string message,
                          std::string ok = "UI_CONFIRM", std::string cancel = "UI_CANCEL", bool danger = false);

    static std::string tr_s(const DialogEnv& env, std::string_view key) { return env.tr(key); }

    // The keyboard binding of the cancel action, for a button's shortcut.
    static InputEvent cancel_shortcut();
    // Makes `button` the dialog's cancel answer: the cancel key activates it
    // from anywhere while it is shown, and the action "ui_cancel" (any of its
    // bindings, pad included) activates it while the focus is inside `dialog`.
    static void bind_cancel(Control& dialog, Button& button);

    ConfirmDialog() = default;

    // The dialog element; null once it is gone.
    Control* root() const { return _root.get(); }
    Button* ok_button() const { return _ok.get(); }
    Button* cancel_button() const { return _cancel.get(); }
    bool is_answered() const { return _answered; }

    Signal<bool> answered;

private:
    WeakRef<Control> _root;
    WeakRef<Button> _ok;
    WeakRef<Button> _cancel;
    bool _answered = false;
};

}  // namespace fw
