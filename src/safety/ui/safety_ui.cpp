/*
 * Builds a modal dialog whose frame stays the same while its pages replace each other inside it.
 * Each show_ method sets the page, clears the old rows through begin_page and adds new ones, whose
 * buttons lead to another page, close the dialog or start a task. The tasks call the Safety
 * service, wait, and then show a page with the outcome, unless the dialog has been freed
 * meanwhile. SafetyUI makes the button that opens the dialog and finds the node that will own it.
 */
#include "safety/ui/safety_ui.hpp"

#include <utility>

#include "engine/scene/scene_tree.hpp"
#include "engine/text/text_format.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "safety/safety.hpp"
#include "ui/overlay.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

namespace {

constexpr double PANEL_WIDTH = 440.0;

std::string text_of(const Var& v, std::string_view key) {
    return v.get(key).is_string() ? v.get(key).as_string() : std::string();
}

}  // namespace

// Builds the fixed frame once; the pages later swap the heading text and the children of Rows. The
// children go in from back to front: the backdrop button, the scrim over it, then the centred
// panel. The scrim and the center container ignore the mouse, so a press beside the panel passes
// through both to the backdrop.
SafetyDialog::SafetyDialog(SafetyUiEnv env, Var target)
    : Control("SafetyDialog"), _env(env), _target(std::move(target)) {
    set_process_mode(ProcessMode::ALWAYS);
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    set_mouse_filter(MouseFilter::STOP);
    set_theme(_env.ui.kit.theme());
    const UiKit& kit = _env.ui.kit;

    // The backdrop is a button: a press anywhere off the panel closes.
    auto backdrop = std::make_unique<Button>(std::string(), "Backdrop");
    backdrop->set_flat(true);
    backdrop->set_focus_mode(FocusMode::NONE);
    backdrop->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    backdrop->pressed.connect(this, [this] { close(); });
    add_child(std::move(backdrop));
    auto scrim = std::make_unique<ColorRect>(UiTokens::SCRIM, "Scrim");
    scrim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    scrim->set_mouse_filter(MouseFilter::IGNORE);
    add_child(std::move(scrim));

    auto center = std::make_unique<CenterContainer>("Center");
    center->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    center->set_mouse_filter(MouseFilter::IGNORE);
    auto panel = kit.ds_panel();
    panel->set_name("Panel");
    panel->set_custom_minimum_size({PANEL_WIDTH, 0.0});
    auto stack = kit.vbox(UiTokens::SPACE_2);
    auto heading = kit.heading({}, UiTokens::TYPE_TITLE, UiTokens::ACCENT);
    heading->set_name("Heading");
    // A player's name is never a translation key.
    heading->set_auto_translate(false);
    _heading = stack->add_child(std::move(heading));
    auto rows = kit.vbox(UiTokens::SPACE_2);
    rows->set_name("Rows");
    _rows = stack->add_child(std::move(rows));
    panel->add_child(std::move(stack));
    center->add_child(std::move(panel));
    add_child(std::move(center));
}

// Fills in the menu for a dialog that has no page yet. MENU is also the starting value of _page,
// so the row count tells an unbuilt menu from a built one; open_blocked has set BLOCKED by then
// and keeps its list.
void SafetyDialog::_ready() {
    if (_page == Page::MENU && _rows && _rows->get_child_count() == 0) show_menu();
}

std::string SafetyDialog::heading() const {
    return _heading ? _heading->text() : std::string();
}

std::string SafetyDialog::target_name() const {
    const std::string name = text_of(_target, "name");
    return name.empty() ? std::string("Player") : name;
}

void SafetyDialog::begin_page(std::string heading) {
    if (_heading) _heading->set_text(std::move(heading));
    // A page's button may be the one whose press is running now: the old
    // rows go at the end of the frame.
    if (_rows) UIScreen::clear(*_rows);
}

Button* SafetyDialog::add_button(std::string text, std::string name, std::function<void()> cb, std::string_view kind) {
    auto b = _env.ui.kit.btn(std::move(text), std::move(cb), kind);
    b->set_name(std::move(name));
    b->set_focus_mode(FocusMode::ALL);
    return _rows->add_child(std::move(b));
}

void SafetyDialog::show_menu() {
    _page = Page::MENU;
    _message.clear();
    begin_page(target_name());
    // The buttons' callbacks hold a weak reference and do nothing once the dialog is gone.
    WeakRef<SafetyDialog> self(this);
    auto report = [self](std::string kind) {
        return [self, kind] {
            if (SafetyDialog* d = self.get()) d->show_reasons(kind);
        };
    };
    add_button(Safety::kind_label("name"), "ReportName", report("name"));
    if (!text_of(_target, "clan_id").empty() || !text_of(_target, "clan_name").empty())
        add_button(Safety::kind_label("clan"), "ReportClan", report("clan"));
    add_button(Safety::kind_label("emote"), "ReportEmote", report("emote"));
    // This picks just the label and style. toggle_block looks the state up again when pressed, so
    // the action follows the list at that moment.
    const bool blocked = _env.safety.is_blocked(text_of(_target, "user_id"));
    add_button(
        blocked ? "Unblock" : "Block", blocked ? "Unblock" : "Block",
        [self] {
            if (SafetyDialog* d = self.get()) d->toggle_block().detach();
        },
        blocked ? "secondary" : "danger");
    add_button(
        "Cancel", "Cancel",
        [self] {
            if (SafetyDialog* d = self.get()) d->close();
        },
        "ghost");
}

// Stores the kind, which choose_reason later sends. The question names the clan for a clan report
// that has a clan name, and the player otherwise: a clan report with just a clan_id asks about the
// player's name.
void SafetyDialog::show_reasons(std::string kind) {
    _page = Page::REASONS;
    _kind = std::move(kind);
    begin_page(Safety::kind_label(_kind));
    const std::string about =
        _kind == "clan" && !text_of(_target, "clan_name").empty() ? text_of(_target, "clan_name") : target_name();
    auto question =
        _env.ui.kit.wrap(fill_texts("Why are you reporting %s?", {about}), UiTokens::TYPE_BODY, UiTokens::INK);
    question->set_name("Question");
    question->set_auto_translate(false);
    _rows->add_child(std::move(question));
    WeakRef<SafetyDialog> self(this);
    // Seven reasons in one column would run off a small screen: two columns.
    auto grid = _env.ui.kit.grid(2, UiTokens::SPACE_2);
    grid->set_name("Reasons");
    // Seven reasons over two columns make four rows, the last with one button. The id is what gets
    // sent; the label is just shown.
    for (const Safety::Choice& r : Safety::REASONS) {
        const std::string reason = r.id;
        auto b = _env.ui.kit.btn(
            r.label,
            [self, reason] {
                if (SafetyDialog* d = self.get()) d->choose_reason(reason).detach();
            },
            "secondary");
        b->set_name("Reason_" + reason);
        b->set_focus_mode(FocusMode::ALL);
        b->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        grid->add_child(std::move(b));
    }
    _rows->add_child(std::move(grid));
    add_button(
        "Back", "Back",
        [self] {
            if (SafetyDialog* d = self.get()) d->show_menu();
        },
        "ghost");
}

void SafetyDialog::show_result(std::string text) {
    _page = Page::RESULT;
    _message = std::move(text);
    begin_page(target_name());
    auto line = _env.ui.kit.wrap(_message, UiTokens::TYPE_BODY, UiTokens::INK);
    line->set_name("Message");
    line->set_auto_translate(false);
    _rows->add_child(std::move(line));
    WeakRef<SafetyDialog> self(this);
    add_button("OK", "Ok", [self] {
        if (SafetyDialog* d = self.get()) d->close();
    });
}

void SafetyDialog::show_blocked() {
    _page = Page::BLOCKED;
    _message.clear();
    begin_page(SafetyUI::BLOCKED_HEADING);
    const UiKit& kit = _env.ui.kit;
    const Var& blocked = _env.safety.blocked();
    WeakRef<SafetyDialog> self(this);
    if (blocked.empty()) {
        auto none = kit.label("Nobody blocked", UiTokens::TYPE_BODY, UiTokens::INK_DIM);
        none->set_name("Nobody");
        _rows->add_child(std::move(none));
    } else {
        auto scroll = kit.scroll();
        // A set minimum height with scrolling keeps a long list, up to 500 players, from
        // stretching the panel.
        scroll->set_custom_minimum_size({0.0, 180.0});
        auto list = kit.vbox(UiTokens::SPACE_1);
        list->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        for (const auto& [id, name] : blocked.as_dict()) {
            auto row = kit.hbox(UiTokens::SPACE_2);
            row->set_name("Row_" + id);
            auto who = kit.label(name.as_string(), UiTokens::TYPE_BODY, UiTokens::INK);
            who->set_auto_translate(false);
            who->set_vertical_alignment(VAlign::CENTER);
            who->set_size_flags_horizontal(SIZE_EXPAND_FILL);
            row->add_child(std::move(who));
            // The callback takes a copy of the id, because a successful unblock replaces the list
            // that id refers into.
            auto unblock = kit.btn(
                "Unblock",
                [self, user_id = id] {
                    if (SafetyDialog* d = self.get()) d->unblock_listed(user_id).detach();
                },
                "secondary");
            unblock->set_name("Unblock");
            row->add_child(std::move(unblock));
            list->add_child(std::move(row));
        }
        scroll->add_child(std::move(list));
        _rows->add_child(std::move(scroll));
    }
    add_button(
        "Close", "Close",
        [self] {
            if (SafetyDialog* d = self.get()) d->close();
        },
        "ghost");
}

// Can be called twice: the second call finds the deletion queued and returns. The dialog is hidden
// at once but freed later, since close can run inside the press of one of its own buttons.
void SafetyDialog::close() {
    if (is_queued_for_deletion()) return;
    hide();
    queue_free();
}

// Sends the report and shows its outcome. _busy stops a second action while the first is waiting;
// Back does not check it, so the player can change pages, and the result replaces whatever page is
// up by then.
Task<void> SafetyDialog::choose_reason(std::string reason) {
    if (_busy) co_return;
    _busy = true;
    // Empty fields are left out, so the report carries clan or emote data just when the target has
    // them.
    Var extra = Var::dict();
    for (const char* key : {"clan_id", "clan_name", "emote"})
        if (!text_of(_target, key).empty()) extra[key] = text_of(_target, key);
    WeakRef<SafetyDialog> self(this);
    const Safety::ReportOutcome outcome = co_await _env.safety.submit_report(
        text_of(_target, "user_id"), target_name(), _kind, std::move(reason), text_of(_target, "context"), extra);
    // The dialog may have been freed during the wait, so from here on members are reached through
    // d and not through this.
    SafetyDialog* d = self.get();
    if (!d) co_return;
    d->_busy = false;
    switch (outcome) {
        case Safety::ReportOutcome::FILED:
            d->show_result("Thanks - our team will review it.");
            break;
        // The server took the call and turned the report down (too many of
        // them lately): saying "offline" would send the player looking for
        // a fault that is not there.
        case Safety::ReportOutcome::REFUSED:
            d->show_result("Too many reports for now - please try again later.");
            break;
        case Safety::ReportOutcome::FAILED:
            d->show_result("Could not send report (offline?)");
            break;
    }
}

Task<void> SafetyDialog::toggle_block() {
    if (_busy) co_return;
    _busy = true;
    const std::string id = text_of(_target, "user_id");
    const std::string name = target_name();
    // Read before the call, since a successful call changes the list; afterwards it tells which
    // message fits.
    const bool was_blocked = _env.safety.is_blocked(id);
    WeakRef<SafetyDialog> self(this);
    // One await per statement: two in a conditional expression miscompile on GCC 12.
    bool ok = false;
    if (was_blocked)
        ok = co_await _env.safety.unblock(id);
    else
        ok = co_await _env.safety.block(id, name);
    SafetyDialog* d = self.get();
    if (!d) co_return;
    d->_busy = false;
    if (!ok)
        d->show_result("Could not update block list (offline?)");
    else if (was_blocked)
        d->show_result(fill_texts("Unblocked %s", {name}));
    else
        d->show_result(fill_texts("Blocked %s. You will not see them in clans, chat or invites.", {name}));
}

// The result of unblock is not read: the page is built again from the service's list, so the row
// is gone after a success and still there after a failure.
Task<void> SafetyDialog::unblock_listed(std::string user_id) {
    if (_busy) co_return;
    _busy = true;
    WeakRef<SafetyDialog> self(this);
    co_await _env.safety.unblock(std::move(user_id));
    SafetyDialog* d = self.get();
    if (!d) co_return;
    d->_busy = false;
    d->show_blocked();
}

// The callback holds its own copies of the player's data. The weak reference to the button gives
// open a node whose tree it can fall back on when there is no overlay.
std::unique_ptr<Button> SafetyUI::button(SafetyUiEnv env, std::string user_id, std::string name, std::string context,
                                         Var extra) {
    auto b = env.ui.kit.button(LABEL, {}, "GreyButton", {28.0, 24.0});
    b->set_name("SafetyButton");
    b->set_tooltip_text(TOOLTIP);
    // Decided once, when the button is made; a later sign-in does not change it.
    b->set_disabled(user_id.empty() || user_id == env.safety.own_id());
    WeakRef<Button> self(b.get());
    b->pressed.connect(
        b.get(), [env, self, user_id, name, context, extra] { open(env, user_id, name, context, extra, self.get()); });
    return b;
}

SafetyDialog* SafetyUI::open(SafetyUiEnv env, std::string user_id, std::string name, std::string context, Var extra,
                             Node* near) {
    Var target =
        Var::dict({{"user_id", std::move(user_id)}, {"name", std::move(name)}, {"context", std::move(context)}});
    // With an extra that holds "name" and "clan_id", "clan_id" is added and "name" stays as the
    // caller gave it.
    if (extra.is_dict())
        for (const auto& [key, value] : extra.as_dict())
            if (!target.has(key)) target[key] = value;
    return place(env, std::make_unique<SafetyDialog>(env, std::move(target)), near);
}

// The page is built before the dialog joins the tree, so _ready finds BLOCKED and does not put the
// menu in its place.
SafetyDialog* SafetyUI::open_blocked(SafetyUiEnv env, Node* near) {
    auto dialog = std::make_unique<SafetyDialog>(env, Var::dict());
    dialog->show_blocked();
    return place(env, std::move(dialog), near);
}

// With no overlay and no tree to be found, the dialog is destroyed on return and the caller gets
// null. Otherwise the host owns it, and the pointer is valid until the dialog is freed.
SafetyDialog* SafetyUI::place(SafetyUiEnv env, std::unique_ptr<SafetyDialog> dialog, Node* near) {
    Node* host = env.ui.overlay;
    if (!host && near && near->get_tree()) host = near->get_tree()->root();
    if (!host) return nullptr;
    return host->add_child(std::move(dialog));
}

}  // namespace fw
