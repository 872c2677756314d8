/*
 * Shows one of three tabs in a single area that is emptied and refilled on each switch: the
 * questions from a file, a ticket form, or the player's tickets. show_tab records the tab at once
 * and queues _render, which saves what the form holds, clears the area and calls the builder for
 * the tab. Filing and listing tickets are coroutines that wait on the account API, so the tab may
 * have changed by the time they resume. The form's text is carried from one redraw to the next in
 * the draft strings, because its fields are destroyed each time.
 */
#include "account/support_screen.hpp"

#include <algorithm>
#include <ctime>
#include <memory>

#include "account/account_api.hpp"
#include "account/account_screens.hpp"
#include "engine/io/files.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/scroll_container.hpp"
#include "online/online.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {
namespace {

// A packaged file, read whole: anything larger is not a FAQ.
constexpr size_t FAQ_BYTES_MAX = size_t{256} << 10;
// Limits the entries kept, not those looked at.
constexpr size_t FAQ_ENTRIES_MAX = 100;

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters stay
// intact: "open" becomes "OPEN".
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Touches the first byte only, and only if it is a small ASCII letter: "bug" becomes "Bug". The
// empty test comes first because s[0] is then no letter to read.
std::string capitalised(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// Formats seconds since 1970 as a UTC date, so the same ticket shows the same day in every time
// zone: 86400 gives "1970-01-02". The ten characters and the terminator fit the buffer.
std::string date_text(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

}  // namespace

Var read_faq(const std::filesystem::path& file) {
    Var out = Var::array();
    auto text = read_file(file);
    // A text of exactly 262144 bytes still passes; one byte more gives an empty list without being
    // parsed.
    if (!text || text->size() > FAQ_BYTES_MAX) return out;
    auto parsed = Var::parse(*text);
    if (!parsed || !parsed->is_array()) return out;
    // Skipped entries don't use up the limit: with 150 entries of which 60 are malformed, the
    // other 90 are all kept.
    for (size_t i = 0; i < parsed->size() && out.size() < FAQ_ENTRIES_MAX; ++i) {
        const Var& e = parsed->at(i);
        if (e.get("q").is_string() && e.get("a").is_string())
            out.push_back(Var::dict({{"q", e.get("q")}, {"a", e.get("a")}}));
    }
    return out;
}

SupportScreen::SupportScreen(AccountScreenServices& services)
    : UIScreen(services.ui.events, run_screen_services(services.ui), "SupportScreen"), _s(services) {}

void SupportScreen::_setup() {
    title_text = "Help & Support";
    show_currency = false;
    const Var& back = args.get("back");
    // A missing, empty or non-text "back" leads to the settings.
    back_to = back.is_string() && !back.as_string().empty() ? back.as_string() : std::string("settings");
    const Var& tab = args.get("tab");
    // Clamped as a 64-bit number before the cast, so a huge value can't wrap into a wrong tab: 7
    // gives 2, -1 gives 0, and anything but a number gives 0.
    _start_tab = tab.is_number() ? static_cast<int>(std::clamp<int64_t>(tab.as_int(0), 0, 2)) : 0;
}

void SupportScreen::_build() {
    const UiKit& kit = _s.ui.kit;
    auto scroll = kit.scroll();
    auto area = kit.vbox(8);
    area->set_name("Area");
    area->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // The tabs pick their first tab at once: the area must exist by then.
    VBoxContainer* a = area.get();
    scroll->add_child(std::move(area));
    _area = a;
    // If the callback runs inside tabs(), _tabs is not assigned yet; show_tab tests for that.
    _tabs = content->add_child(tabs(
        {"FAQ", "Contact us", "My tickets"}, [this](int i) { show_tab(i); }, _start_tab));
    content->add_child(std::move(scroll));
}

void SupportScreen::show_tab(int tab) {
    _tab = std::clamp(tab, 0, 2);
    // Marks the tab's button when the switch came from elsewhere, such as the "Contact us" button
    // under the questions. Setting it without a signal keeps the button from calling show_tab
    // again.
    if (_tabs && static_cast<size_t>(_tab) < _tabs->get_child_count())
        if (auto* b = dynamic_cast<Button*>(_tabs->get_child(static_cast<size_t>(_tab))))
            b->set_pressed_no_signal(true);
    // The caller may be a button inside the area, which _render destroys, so the redraw waits
    // until the press is over. It runs at once only when it can't be queued. _tab has already
    // changed by then, so a queued redraw draws the latest tab.
    if (!call_deferred([this] { _render(); })) _render();
}

void SupportScreen::_render() {
    if (!_area) return;
    // The order matters: read the fields, drop the pointers, then clear the area that owns them. A
    // null pointer means the form was not on show, and its draft stays as it was; text typed
    // before a look at the FAQ is therefore back on return.
    if (_subject) _draft_subject = _subject->text();
    if (_message) _draft_message = _message->text();
    if (_email) _draft_email = _email->text();
    _subject = nullptr;
    _message = nullptr;
    _email = nullptr;
    clear(*_area);
    if (_tab == 0)
        _faq();
    else if (_tab == 1)
        _contact();
    else
        load_tickets().detach();
}

void SupportScreen::_faq() {
    const UiKit& kit = _s.ui.kit;
    // The file is read again at each drawing of this tab. With no usable entries only the contact
    // button appears.
    const Var faq = read_faq(_s.faq_dir / "faq.json");
    for (size_t i = 0; i < faq.size(); ++i) {
        auto panel = kit.panel("DarkPanel");
        panel->set_name("Question");
        auto col = kit.vbox(4);
        // No type check is needed here, since read_faq keeps only entries whose two texts are
        // strings.
        auto q = kit.wrap(faq.at(i).get("q").as_string(), 16, UiTokens::ACCENT);
        q->set_auto_translate(false);
        col->add_child(std::move(q));
        auto a = kit.wrap(faq.at(i).get("a").as_string(), 14, UiTheme::TEXT);
        a->set_auto_translate(false);
        col->add_child(std::move(a));
        panel->add_child(std::move(col));
        _area->add_child(std::move(panel));
    }
    auto more = kit.btn(
        "Still stuck? Contact us", [this] { show_tab(1); }, "secondary");
    more->set_name("ContactUs");
    more->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
    _area->add_child(std::move(more));
}

void SupportScreen::_contact() {
    const UiKit& kit = _s.ui.kit;
    auto cats = kit.hbox(6);
    cats->set_name("Categories");
    // The id is what the ticket carries; the caption is what the player sees. The chosen
    // category's button is drawn in the "primary" style.
    for (const auto& c : CATEGORIES) {
        const std::string id = c[0];
        auto b = kit.btn(
            c[1],
            [this, id] {
                _category = id;
                // This button lies in the area being redrawn, hence the deferral. The redraw moves
                // the highlight, and the drafts bring the typed text back.
                if (!call_deferred([this] { _render(); })) _render();
            },
            id == _category ? "primary" : "ghost");
        b->set_name(c[1]);
        cats->add_child(std::move(b));
    }
    _area->add_child(std::move(cats));
    auto subject = std::make_unique<LineEdit>(_draft_subject, "Subject");
    // Without a translation service the key itself is shown as the placeholder.
    subject->set_placeholder_text(_s.ui.translations ? _s.ui.translations->tr("SUP_SUBJECT") : "SUP_SUBJECT");
    subject->set_max_length(120);
    subject->set_custom_minimum_size({300.0, 34.0});
    _subject = _area->add_child(std::move(subject));
    auto message = std::make_unique<TextEdit>(_draft_message, "Message");
    message->set_placeholder_text(_s.ui.translations ? _s.ui.translations->tr("SUP_DESCRIBE") : "SUP_DESCRIBE");
    message->set_max_length(4000);
    message->set_visible_lines_min(4);
    message->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    _message = _area->add_child(std::move(message));
    auto email = std::make_unique<LineEdit>(_draft_email, "Email");
    email->set_placeholder_text(_s.ui.translations ? _s.ui.translations->tr("SUP_EMAIL") : "SUP_EMAIL");
    email->set_max_length(254);
    email->set_custom_minimum_size({300.0, 34.0});
    _email = _area->add_child(std::move(email));
    const Var dev = _s.api.device_info();
    // Shows at most the first eight characters of the user id, a shorter id whole, and nothing
    // without an online service. This line is display only: send() passes on just the category and
    // the three fields.
    const std::string id = _s.ui.online ? _s.ui.online->user_id.substr(0, 8) : std::string();
    auto sent_with = kit.label(
        fill_texts("Sent with: %s, %s, app %s, account %s",
                   {dev.get("device").as_string(), dev.get("os").as_string(), dev.get("app_version").as_string(), id}),
        12, UiTheme::DIM);
    sent_with->set_name("SentWith");
    sent_with->set_auto_translate(false);
    _area->add_child(std::move(sent_with));
    auto send_button = kit.btn("Send", [this] { send(); });
    send_button->set_name("Send");
    send_button->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
    _area->add_child(std::move(send_button));
}

void SupportScreen::send() {
    // The flag is set before the coroutine starts, so a second tap can't file the ticket twice.
    // _send resets it once the answer is in.
    if (_sending) return;
    _sending = true;
    // Fields that don't exist, as when another tab is on show, are sent as empty texts.
    _send(_category, _subject ? _subject->text() : std::string(), _message ? _message->text() : std::string(),
          _email ? _email->text() : std::string())
        .detach();
}

// Takes its texts by value: the coroutine runs on after send() has returned, when references to
// its temporaries would be dangling.
Task<void> SupportScreen::_send(std::string category, std::string subject, std::string message, std::string email) {
    const Var fields =
        Var::dict({{"category", category}, {"subject", subject}, {"message", message}, {"email", email}});
    Var r = co_await _s.api.create_ticket(fields);
    // Reset before the answer is examined, so the player can try again after an error. In that
    // case the form is left as it is.
    _sending = false;
    if (r.has("error")) {
        toast(r.get("error").as_string());
        co_return;
    }
    toast(fill_texts("Ticket %s sent - we'll get back to you", {r.get("id").as_string()}));
    _draft_subject.clear();
    _draft_message.clear();
    show_tab(2);
}

// A ticket with id 7, created at 86400 and without a status gives "#7  1970-01-02  [OPEN]".
// load_tickets builds its heading with the same format, so change both together.
std::string SupportScreen::ticket_head(const Var& t) {
    const Var& s = t.get("status");
    const std::string status = s.is_string() && !s.as_string().empty() ? s.as_string() : std::string("open");
    return fill_texts("#%s  %s  [%s]", {t.get("id").to_text(), date_text(t.get("created").as_int(0)), upper(status)});
}

Task<void> SupportScreen::load_tickets() {
    const UiKit& kit = _s.ui.kit;
    auto loading = kit.label("Loading...", 14, UiTheme::DIM);
    loading->set_name("Loading");
    _area->add_child(std::move(loading));
    // Bound to this screen: left meanwhile, nothing more happens.
    Var tickets = co_await _s.api.list_tickets();
    // The player may have switched tabs during the wait; drawing now would put tickets into
    // another tab's area.
    if (_tab != 2) co_return;
    // Removes the "Loading..." label, and also the rows of an earlier load that finished while
    // this one waited, so tickets are not listed twice.
    clear(*_area);
    if (tickets.empty()) {
        _area->add_child(kit.label("No tickets yet.", 16, UiTheme::DIM, HAlign::CENTER));
        co_return;
    }
    for (size_t i = 0; i < tickets.size(); ++i) {
        const Var& t = tickets.at(i);
        auto panel = kit.panel("DarkPanel");
        panel->set_name("Ticket");
        auto col = kit.vbox(4);
        const std::string status = t.get("status").is_string() && !t.get("status").as_string().empty()
                                       ? t.get("status").as_string()
                                       : std::string("open");
        auto head = kit.label(
            fill_texts("#%s  %s  [%s]", {t.get("id").to_text(), date_text(t.get("created").as_int(0)), upper(status)}),
            14, UiTheme::DIM);
        head->set_auto_translate(false);
        col->add_child(std::move(head));
        // Joins category and subject, as in "Bug: No sound".
        auto subject =
            kit.wrap(fill_texts("%s: %s", {capitalised(t.get("category").as_string()), t.get("subject").as_string()}),
                     16, UiTheme::TEXT);
        subject->set_auto_translate(false);
        col->add_child(std::move(subject));
        const std::string reply = t.get("reply").as_string();
        // A ticket without an answer gets no reply line.
        if (!reply.empty()) {
            auto r = kit.wrap("Reply: " + reply, 14, UiTokens::SUCCESS);
            r->set_auto_translate(false);
            r->set_name("Reply");
            col->add_child(std::move(r));
        }
        panel->add_child(std::move(col));
        _area->add_child(std::move(panel));
    }
}

}  // namespace fw
