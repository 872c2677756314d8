/*
 * Shows the mailbox's mails as a list of panels and passes claims, deletions and refreshes to the
 * mailbox service. The list is drawn at once from the mails already held, then again after a
 * refresh and whenever the mailbox signals a change. Each drawing throws the old rows away and
 * builds new ones, so the screen keeps no copy of the mails. Button handlers start coroutines and
 * detach them, because a press cannot wait for the answer.
 */
#include "mailbox/inbox_screen.hpp"

#include <memory>

#include "engine/scene/resource_loader.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "mailbox/mailbox.hpp"
#include "online/online.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

InboxScreen::InboxScreen(RunUiServices& services, Mailbox& mailbox)
    : UIScreen(services.events, run_screen_services(services), "InboxScreen"), _s(services), _mailbox(mailbox) {}

void InboxScreen::_setup() {
    title_text = "MAIL_TITLE";
    show_currency = true;
    // A missing or non-string argument leads back to "title".
    back_to = args.get("back").is_string() ? args.get("back").as_string() : std::string("title");
}

void InboxScreen::_build() {
    const UiKit& kit = _s.kit;
    auto top = kit.hbox(10);
    auto status = kit.label({}, 14, UiTheme::DIM);
    status->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    _status = top->add_child(std::move(status));
    _claim_all = top->add_child(kit.btn("MAIL_CLAIM_ALL", [this] { _claim_all_pressed().detach(); }));
    top->add_child(kit.btn(
        "MAIL_REFRESH", [this] { reload().detach(); }, "secondary"));
    content->add_child(std::move(top));
    auto scroll = kit.scroll();
    auto list = kit.vbox(8);
    list->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    _list = scroll->add_child(std::move(list));
    content->add_child(std::move(scroll));
    default_button = _claim_all;
    // Claims and deletions do not redraw the list themselves; they depend on this signal.
    _mailbox.mails_changed.connect(this, [this] { draw_list(); });
    draw_list();
    reload().detach();
}

// Redraws after the refresh whatever its outcome, which also brings the remaining times up to
// date. The status line is emptied when online; a missing online service counts as offline.
Task<void> InboxScreen::reload() {
    if (_status) _status->set_text("MAIL_CHECKING");
    co_await _mailbox.refresh();
    const bool online = _s.online && _s.online->is_online();
    if (_status) _status->set_text(online ? std::string() : std::string("MAIL_OFFLINE"));
    draw_list();
}

// Does nothing until _build has made the list. Drawing also changes the mailbox, since each unread
// mail is marked as read once its row exists.
void InboxScreen::draw_list() {
    if (!_list) return;
    clear(*_list);
    const UiKit& kit = _s.kit;
    const Var& mails = _mailbox.mails();
    if (mails.empty()) {
        _list->add_child(kit.label("MAIL_EMPTY", 16, UiTheme::DIM, HAlign::CENTER));
        return;
    }
    // Taken once, so the remaining times in all rows are measured from the same moment.
    const int64_t now = _mailbox.now();
    for (size_t i = 0; i < mails.size(); ++i) {
        const Var& mail = mails.at(i);
        const std::string id = mail.get("id").as_string();
        // Read before the mail is marked below, so this row keeps its gold title and leading mark,
        // and a later drawing shows it plain.
        const bool unread = !mail.get("read").as_bool(false);
        auto panel = kit.panel("DarkPanel");
        auto column = kit.vbox(4);
        auto head = kit.hbox(8);
        auto title = kit.label((unread ? "\xe2\x97\x8f " : "") + mail.get("title").as_string(), 16,
                               unread ? UiTheme::GOLD : UiTheme::TEXT);
        title->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        head->add_child(std::move(title));
        // Zero or a missing value means no expiry text. With an expiry of 5000 and a present time
        // of 1400, the text is made from the difference of 3600.
        const int64_t expires = mail.get("expires").as_int(0);
        if (expires > 0)
            head->add_child(
                kit.label("expires in " + Mailbox::time_left_text(expires - now), 12, UiTheme::DIM, HAlign::RIGHT));
        column->add_child(std::move(head));
        column->add_child(kit.label(mail.get("from").as_string(), 12, UiTheme::DIM));
        if (!mail.get("body").as_string_view().empty()) column->add_child(kit.wrap(mail.get("body").as_string(), 14));
        auto row = kit.hbox(8);
        const Var& attachments = mail.get("attachments");
        std::string gifts;
        if (attachments.is_array())
            for (size_t a = 0; a < attachments.size(); ++a) gifts += (a ? ", " : "") + reward_text(attachments.at(a));
        auto gift_label = kit.label(gifts, 14, UiTheme::GOLD);
        gift_label->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        row->add_child(std::move(gift_label));
        // A mail with unclaimed gifts offers Claim in place of Delete, so its gifts cannot be
        // thrown away from this screen. Delete appears once they are claimed, or at once for a
        // mail without gifts. Both handlers copy the id, as they run after this loop's variables
        // are gone.
        const bool claimable = attachments.is_array() && !attachments.empty() && !mail.get("claimed").as_bool(false);
        if (claimable)
            row->add_child(kit.btn("MAIL_CLAIM", [this, id] { _claim(id).detach(); }));
        else
            row->add_child(kit.btn(
                "MAIL_DELETE", [this, id] { _delete(id).detach(); }, "secondary"));
        column->add_child(std::move(row));
        panel->add_child(std::move(column));
        _list->add_child(std::move(panel));
        // Shown is read.
        if (unread) _mailbox.mark_read(id);
    }
}

// Speaks up only when nothing was granted.
Task<void> InboxScreen::_claim_all_pressed() {
    const int granted = co_await _mailbox.claim_all();
    if (granted == 0) toast(tr("MAIL_NOTHING"));
}

// Takes the id by value, because the coroutine can outlive the button whose handler started it: a
// redraw during the wait destroys that button and its captured string. The same goes for _delete.
Task<void> InboxScreen::_claim(std::string id) {
    const bool ok = co_await _mailbox.claim(id);
    if (!ok) toast(tr("MAIL_ALREADY"));
}

Task<void> InboxScreen::_delete(std::string id) {
    co_await _mailbox.delete_mail(id);
}

// The factory keeps references to both services, which must therefore outlive the registration as
// well as the screens it makes.
void register_inbox_scene(ResourceLoader& scenes, RunUiServices& services, Mailbox& mailbox) {
    scenes.register_scene(InboxScreen::SCENE_PATH, [&services, &mailbox]() -> std::unique_ptr<Node> {
        return std::make_unique<InboxScreen>(services, mailbox);
    });
}

}  // namespace fw
