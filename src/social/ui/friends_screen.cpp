/*
 * Draws both friends screens and sends their actions to the friends backend and the online
 * service. A build lays out the code line, the add row and the list, then starts two separate
 * loads: the friend code and the list. Actions are coroutines that can outlive their screen, so
 * they hold a weak reference and look it up after an await before they touch a member again. In
 * the full screen a counter tells the newest list load from older ones; the basic screen draws
 * each answer as it comes.
 */
#include "social/ui/friends_screen.hpp"

#include <cctype>
#include <functional>
#include <memory>

#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "online/online.hpp"
#include "safety/safety.hpp"
#include "social/ui/friends_backend.hpp"
#include "social/ui/social_ui.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

namespace {

constexpr int CODE_CHARS = 6;
constexpr int FIELD_MAX = 32;
constexpr int GUEST_CODE_CHARS = 8;

std::string tr_key(const SocialUi& s, const std::string& key) {
    return s.ui.translations ? UiText(*s.ui.translations).tr_or(key, key) : key;
}

// Cuts white space at both ends: "  Ann " gives a = 2 and b = 5, so 3 characters from index 2.
// Text of nothing but spaces ends with a == b and gives an empty string.
std::string trimmed(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return std::string(text.substr(a, b - a));
}

// toupper gets an unsigned char because a negative value is undefined for it. The work is byte by
// byte, so in the default C locale letters outside ASCII stay as they are.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Unreserved characters stay, everything else is %XX.
std::string uri_encoded(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned, so c >> 4 stays within 0 to 15 and can index HEX. A space
    // (0x20) becomes %20, and a UTF-8 letter of two bytes becomes two %XX groups.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string name_of(const Var& entry) {
    const std::string name = entry.get("name").as_string();
    return name.empty() ? std::string("Player") : name;
}

// For text that holds names or codes: translation is off, so a player's name that equals a
// translation key is not replaced.
std::unique_ptr<Label> plain_label(const UiKit& kit, std::string text, int size, const Color& color) {
    auto l = kit.label(std::move(text), size, color);
    l->set_auto_translate(false);
    l->set_vertical_alignment(VAlign::CENTER);
    return l;
}

// A friend's state beside the name, centred on the row's buttons.
std::unique_ptr<Label> mark(const UiKit& kit, std::string text, const Color& color) {
    auto l = kit.label(std::move(text), 12, color);
    l->set_vertical_alignment(VAlign::CENTER);
    return l;
}

struct AddRow {
    LineEdit* field;
    Button* button;
};

// The field and its "Add" button (Enter in the field presses it too), added
// to `parent`.
AddRow add_row(const SocialUi& s, Control& parent, const char* placeholder_key, std::function<void()> on_add) {
    const UiKit& kit = s.ui.kit;
    auto row = kit.hbox(8);
    auto field = std::make_unique<LineEdit>(std::string(), "AddField");
    field->set_placeholder_text(tr_key(s, placeholder_key));
    field->set_max_length(FIELD_MAX);
    field->set_custom_minimum_size({180.0, 36.0});
    field->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // The field keeps its own copy of on_add and the button gets another, so both stay valid after
    // this function returns.
    field->text_submitted.connect(field.get(), [on_add](const std::string&) { on_add(); });
    LineEdit* placed = row->add_child(std::move(field));
    auto add_b = kit.button("Add", on_add);
    add_b->set_name("Add");
    Button* button = row->add_child(std::move(add_b));
    parent.add_child(std::move(row));
    return {placed, button};
}

}  // namespace

// --- FriendsScreen --------------------------------------------------------------

FriendsScreen::FriendsScreen(SocialUi& social)
    : UIScreen(social.ui.events, run_screen_services(social.ui), "FriendsScreen"), _s(social) {}

// Digits and signs pass too: "AB12CD" and "123456" are tried as codes, "Ab12CD" and "AB12C" are
// not. A user name of six capitals also passes, so add() still has to try the name when redeeming
// fails.
bool FriendsScreen::looks_like_code(std::string_view text) {
    return text.size() == CODE_CHARS && upper(std::string(text)) == text;
}

void FriendsScreen::_setup() {
    title_text = "Friends";
    show_currency = false;
    // The caller may name the screen to go back to; an argument that is missing, empty or no
    // string leads to the lobby.
    back_to = args.get("back").is_string() && !args.get("back").as_string_view().empty() ? args.get("back").as_string()
                                                                                         : std::string("lobby");
}

void FriendsScreen::_build() {
    const UiKit& kit = _s.ui.kit;
    // The buttons hold a weak reference, so a press handled after the screen is gone does nothing.
    WeakRef<FriendsScreen> self(this);
    auto top = kit.hbox(8);
    auto code = plain_label(kit, "Your code: ...", 16, UiTheme::GOLD);
    code->set_name("Code");
    code->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    _code = top->add_child(std::move(code));
    auto copy = kit.button("Copy", [self] {
        if (FriendsScreen* s = self.get()) s->copy_code();
    });
    copy->set_name("Copy");
    top->add_child(std::move(copy));
    auto share = kit.button("Share", [self] {
        if (FriendsScreen* s = self.get()) s->share_code();
    });
    share->set_name("Share");
    top->add_child(std::move(share));
    content->add_child(std::move(top));

    const AddRow adding = add_row(_s, *content, "SOC_INVITE_HINT", [self] {
        if (FriendsScreen* s = self.get()) s->add().detach();
    });
    _field = adding.field;
    default_button = adding.button;
    _list = add_scrolled_list(kit, *content, "List");

    _s.ui.events.social_updated.connect(this, [this](const std::string& kind, const Var&) {
        if (kind == "friends") refresh().detach();
    });
    _s.ui.events.coop_invite_received.connect(this,
                                              [this](const std::string&, const std::string&) { refresh().detach(); });
    _load_code().detach();
    refresh().detach();
}

// Fills in the code line once the backend answers; an empty code shows the UI_OFFLINE text in its
// place.
Task<void> FriendsScreen::_load_code() {
    WeakRef<FriendsScreen> self(this);
    std::string code = co_await _s.friends->invite_code();
    FriendsScreen* s = self.get();
    if (!s || !s->_code) co_return;
    s->_code->set_text(fill_texts(tr_key(s->_s, "UI_YOUR_CODE"), {code.empty() ? tr_key(s->_s, "UI_OFFLINE") : code}));
}

// Reads the code back from the label: "Your code: AB12CD" has ": " at index 9, so the text from
// index 11 is returned. A line without ": " is returned whole, so a translation of UI_YOUR_CODE
// has to keep that separator right before the code.
std::string FriendsScreen::shown_code() const {
    if (!_code) return {};
    const std::string& text = _code->text();
    const size_t at = text.find(": ");
    return at == std::string::npos ? text : text.substr(at + 2);
}

void FriendsScreen::copy_code() {
    if (_s.set_clipboard) _s.set_clipboard(shown_code());
    toast("Code copied");
}

// The text goes to the clipboard on every platform where one can be set; on Android and iOS a
// message draft is opened with it as well. It is encoded for that, since a raw space or & does not
// belong in the address.
void FriendsScreen::share_code() {
    const std::string text = fill_texts(SHARE_TEXT, {shown_code()});
    if (_s.set_clipboard) _s.set_clipboard(text);
    const std::string platform = _s.ui.display().platform;
    if ((platform == "Android" || platform == "iOS") && _s.ui.open_url)
        _s.ui.open_url("sms:?body=" + uri_encoded(text));
    else
        toast("Invite text copied");
}

// Tries a text that looks like a code as a code first, and as a user name when that brings no
// record; other texts go straight to the name request. Whatever the result, the field is emptied
// and the list drawn again at the end.
Task<void> FriendsScreen::add() {
    if (!_field) co_return;
    const std::string text = trimmed(_field->text());
    if (text.empty()) co_return;
    WeakRef<FriendsScreen> self(this);
    // Taken before the first await: the second call may run after the screen is gone, and must
    // then not go through a member.
    FriendsBackend& backend = *_s.friends;
    bool ok = false;
    if (looks_like_code(text)) {
        const Var redeemed = co_await backend.redeem_code(text);
        ok = !redeemed.empty();
    }
    if (!ok) ok = co_await backend.add_friend(text);
    FriendsScreen* s = self.get();
    if (!s) co_return;
    s->toast(ok ? "Friend added" : "Code or name not found");
    if (s->_field) s->_field->clear();
    co_await s->refresh();
}

// Clears the list and draws the invites at once, then adds the friends when they arrive. Every
// call that gets past the list check takes a new number: if loads 4 and 5 overlap, the answer for
// 4 finds _generation at 5 and is dropped, so the friends are not added twice.
Task<void> FriendsScreen::refresh() {
    if (!_list) co_return;
    const uint64_t generation = ++_generation;
    clear(*_list);
    draw_invites();
    WeakRef<FriendsScreen> self(this);
    Var friends = co_await _s.friends->friends();
    FriendsScreen* s = self.get();
    if (!s || generation != s->_generation) co_return;
    s->draw_friends(friends);
}

void FriendsScreen::draw_invites() {
    const UiKit& kit = _s.ui.kit;
    const Var& invites = _s.friends->invites();
    WeakRef<FriendsScreen> self(this);
    for (size_t i = 0; i < invites.size(); ++i) {
        const Var& inv = invites.at(i);
        // The button keeps the code, not the index or a reference, because the invites may change
        // while the row is shown.
        const std::string code = inv.get("code").as_string();
        auto row = kit.hbox(8);
        row->set_name("Invite");
        auto who =
            plain_label(kit, fill_texts("%s invites you to co-op", {name_of(Var::dict({{"name", inv.get("from")}}))}),
                        14, UiTheme::GOLD);
        who->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        row->add_child(std::move(who));
        auto join_b = kit.button(
            "Join",
            [self, code] {
                if (FriendsScreen* s = self.get()) s->join(code).detach();
            },
            "GreenButton");
        join_b->set_name("Join");
        row->add_child(std::move(join_b));
        _list->add_child(std::move(row));
    }
}

// Adds below what refresh() has already drawn, so it must not clear the list. The "Blocked
// players" button comes last, also when there are no friends.
void FriendsScreen::draw_friends(const Var& friends) {
    const UiKit& kit = _s.ui.kit;
    // The empty check and the rows both use the filtered records, so the hint also shows when the
    // filter leaves nothing.
    const Var rows = _s.safety.filter(friends);
    WeakRef<FriendsScreen> self(this);
    if (rows.empty()) _list->add_child(kit.label("No friends yet - share your code!", 14, UiTheme::DIM));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Var& f = rows.at(i);
        if (!f.is_dict()) continue;
        const std::string user_id = f.get("user_id").as_string();
        const std::string name = name_of(f);
        // 0 is a friend, 1 a request sent and 2 a request received; a record without a state
        // counts as 0.
        const int64_t state = f.get("state").as_int(0);
        auto row = kit.hbox(8);
        row->set_name("Friend_" + user_id);
        auto name_label = plain_label(kit, name, 14, UiTheme::TEXT);
        name_label->set_name("Name");
        name_label->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        Label* placed_name = row->add_child(std::move(name_label));
        _s.link(*placed_name, user_id, name, Var::dict({{"friend", state == 0}, {"context", "friends"}}));
        if (state == 2) {
            auto accept_b = kit.button(
                "Accept",
                [self, name] {
                    if (FriendsScreen* s = self.get()) s->accept(name).detach();
                },
                "GreenButton");
            accept_b->set_name("Accept");
            row->add_child(std::move(accept_b));
        } else if (state == 1) {
            row->add_child(mark(kit, "request sent", UiTheme::DIM));
        } else {
            const bool on = f.get("online").as_bool(false);
            row->add_child(mark(kit, on ? "online" : "offline", on ? UiTheme::GOOD : UiTheme::DIM));
            auto invite_b = kit.button("Invite", [self, user_id] {
                if (FriendsScreen* s = self.get()) s->invite(user_id).detach();
            });
            invite_b->set_name("Invite");
            row->add_child(std::move(invite_b));
        }
        row->add_child(SafetyUI::button(_s.safety_env(), user_id, name, "friends"));
        _list->add_child(std::move(row));
    }
    auto blocked = kit.button(
        "Blocked players",
        [self] {
            if (FriendsScreen* s = self.get()) SafetyUI::open_blocked(s->_s.safety_env(), s);
        },
        "GreyButton");
    blocked->set_name("Blocked");
    _list->add_child(std::move(blocked));
}

// Takes the invite out before joining, so it is used up whether or not the room is still open.
// Only the first invite with this code goes; a second one with the same code stays. Success leads
// on to the lobby, failure draws the list again.
Task<void> FriendsScreen::join(std::string code) {
    Var& invites = _s.friends->invites();
    Var kept = Var::array();
    bool taken = false;
    for (size_t i = 0; i < invites.size(); ++i) {
        if (!taken && invites.at(i).get("code").as_string() == code) {
            taken = true;
            continue;
        }
        kept.push_back(invites.at(i));
    }
    // Writes through the reference into the backend's own list. This has to come before the await,
    // or an invite received during the join would be overwritten by the older copy.
    invites = kept;
    WeakRef<FriendsScreen> self(this);
    const bool ok = co_await _s.online.join_room(code);
    FriendsScreen* s = self.get();
    if (!s) co_return;
    if (ok) {
        s->nav("lobby");
        co_return;
    }
    s->toast("Room closed");
    co_await s->refresh();
}

Task<void> FriendsScreen::invite(std::string user_id) {
    WeakRef<FriendsScreen> self(this);
    const bool ok = co_await _s.friends->invite_friend(std::move(user_id));
    FriendsScreen* s = self.get();
    if (!s) co_return;
    s->toast(ok ? "Invite sent" : "Could not invite");
    if (ok) s->nav("lobby");
}

// Accepting is a friend request back to the sender by name. The answer is not used: the list is
// loaded again either way and shows the state that then holds.
Task<void> FriendsScreen::accept(std::string name) {
    WeakRef<FriendsScreen> self(this);
    co_await _s.friends->add_friend(std::move(name));
    if (FriendsScreen* s = self.get()) co_await s->refresh();
}

// --- BasicFriendsScreen ---------------------------------------------------------------

BasicFriendsScreen::BasicFriendsScreen(SocialUi& social)
    : UIScreen(social.ui.events, run_screen_services(social.ui), "BasicFriendsScreen"), _s(social) {}

void BasicFriendsScreen::_setup() {
    title_text = "Friends";
    show_currency = false;
    back_to = "lobby";
}

void BasicFriendsScreen::_build() {
    const UiKit& kit = _s.ui.kit;
    WeakRef<BasicFriendsScreen> self(this);
    auto code = plain_label(kit, "Your code: ...", 16, UiTheme::GOLD);
    code->set_name("Code");
    _code = content->add_child(std::move(code));
    const AddRow adding = add_row(_s, *content, "FR_CODE_OR_NAME", [self] {
        if (BasicFriendsScreen* s = self.get()) s->add().detach();
    });
    _field = adding.field;
    default_button = adding.button;
    _list = add_scrolled_list(kit, *content, "List");
    _load_code().detach();
    refresh().detach();
}

Task<void> BasicFriendsScreen::_load_code() {
    WeakRef<BasicFriendsScreen> self(this);
    // The server's friend code is the one a friend can redeem; a code made
    // from the guest id is shown only when none can be had (offline).
    std::string code = co_await _s.friends->invite_code();
    BasicFriendsScreen* s = self.get();
    if (!s || !s->_code) co_return;
    if (code.empty()) {
        const RunUiServices& ui = s->_s.ui;
        // The saved guest id comes first, then the online user id. It is cut to 8 characters and
        // upper-cased, so "ab12cd34ef" shows as "AB12CD34".
        std::string guest = ui.save ? ui.save->get_value("guest_id").as_string() : std::string();
        if (guest.empty()) guest = s->_s.online.user_id;
        code = upper(cut_chars(guest, GUEST_CODE_CHARS));
    }
    s->_code->set_text(fill_texts(tr_key(s->_s, "UI_YOUR_CODE"), {code}));
}

Task<void> BasicFriendsScreen::add() {
    if (!_field) co_return;
    const std::string text = _field->text();
    WeakRef<BasicFriendsScreen> self(this);
    const bool ok = co_await _s.friends->add_friend(text);
    BasicFriendsScreen* s = self.get();
    if (s && ok) s->toast(fill_texts("Request sent to %s", {text}));
}

// The list is cleared only once the answer is here, so the old rows stay visible meanwhile.
// Clearing and drawing run with no await between them, so two overlapping loads cannot mix their
// rows; the answer that arrives last is the one shown.
Task<void> BasicFriendsScreen::refresh() {
    WeakRef<BasicFriendsScreen> self(this);
    Var friends = co_await _s.friends->friends();
    BasicFriendsScreen* s = self.get();
    if (!s || !s->_list) co_return;
    clear(*s->_list);
    const UiKit& kit = s->_s.ui.kit;
    const Var rows = s->_s.safety.filter(friends);
    if (rows.empty()) s->_list->add_child(kit.label("No friends yet", 14, UiTheme::DIM));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Var& f = rows.at(i);
        if (!f.is_dict()) continue;
        const std::string user_id = f.get("user_id").as_string();
        auto row = kit.hbox(8);
        row->set_name("Friend_" + user_id);
        auto name = plain_label(kit, name_of(f), 14, UiTheme::TEXT);
        name->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        row->add_child(std::move(name));
        const bool on = f.get("online").as_bool(false);
        row->add_child(mark(kit, on ? "online" : "offline", on ? UiTheme::GOOD : UiTheme::DIM));
        auto invite_b = kit.button("Invite", [self, user_id] {
            if (BasicFriendsScreen* b = self.get()) b->invite(user_id).detach();
        });
        invite_b->set_name("Invite");
        row->add_child(std::move(invite_b));
        s->_list->add_child(std::move(row));
    }
}

Task<void> BasicFriendsScreen::invite(std::string user_id) {
    WeakRef<BasicFriendsScreen> self(this);
    const bool sent = co_await _s.friends->invite_friend(std::move(user_id));
    if (BasicFriendsScreen* s = self.get(); s && sent) s->toast("Invite sent");
}

// Without a friends backend neither screen is registered, since both need it from their first load
// on. The factories keep a reference to `social`, so it must outlive the registered scenes.
void register_friends_scenes(ResourceLoader& scenes, SocialUi& social) {
    if (!social.friends) return;
    scenes.register_scene(FriendsScreen::SCENE_PATH,
                          [&social]() -> std::unique_ptr<Node> { return std::make_unique<FriendsScreen>(social); });
    scenes.register_scene(BasicFriendsScreen::SCENE_PATH, [&social]() -> std::unique_ptr<Node> {
        return std::make_unique<BasicFriendsScreen>(social);
    });
}

}  // namespace fw
