/*
 * Builds the clan screen from replies of the social service, switching between a find view and a
 * tabbed clan view by whether the service's clan record has an id. Control runs from _build to
 * rebuild, which refreshes that record, and on to show_view, which builds one of the two views.
 * Requests are coroutines tied together by _generation: a view or tab change raises the counter,
 * and a coroutine draws its reply if the number it started with still matches. The widget pointers
 * are borrowed from the tree, so they are nulled whenever their part of it is cleared, and the
 * drawing methods test them first.
 */
#include "social/ui/clan_screen.hpp"

#include <algorithm>
#include <cstdio>

#include "contracts/events.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "safety/ui/safety_ui.hpp"
#include "social/social.hpp"
#include "social/ui/emote_bar.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

namespace {

// Strips spaces and tabs at both ends and keeps those inside: "  ab c " has its first kept
// character at 2 and its last at 5, giving the 4 characters "ab c". A text of blanks alone returns
// early, so the last search below is sure to find something.
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string count_text(int64_t members, int64_t max) {
    return std::to_string(members) + "/" + std::to_string(max);
}

}  // namespace

ClanScreen::ClanScreen(RunUiServices& services, Social& social, Safety& safety)
    : UIScreen(services.events, run_screen_services(services), "ClanScreen"),
      _s(services),
      _social(social),
      _safety(safety) {}

const char* ClanScreen::role_text(int64_t role) {
    // The clamp keeps the index inside the four-entry table whatever number comes in: 9 becomes 3
    // and reads "Pending", and a negative number becomes 0.
    return ROLES[static_cast<size_t>(std::clamp<int64_t>(role, 0, 3))];
}

std::string ClanScreen::number_text(int64_t n) {
    char buf[32];
    // The sign is covered by testing both bounds, so -12345 is shortened as 12345 is. 9999 stays
    // "9999", 12345 gives "12.3k" and 1500000 gives "1.5M".
    if (n < 10000 && n > -10000) return std::to_string(n);
    if (n < 1000000 && n > -1000000)
        std::snprintf(buf, sizeof buf, "%.1fk", static_cast<double>(n) / 1000.0);
    else
        std::snprintf(buf, sizeof buf, "%.1fM", static_cast<double>(n) / 1000000.0);
    return buf;
}

std::string ClanScreen::reset_text(int64_t seconds) {
    // A time already past counts as zero, and a part of an hour is dropped: 100000 seconds are 27
    // whole hours, shown as "1d 3h", while 3599 seconds show "0d 0h".
    const int64_t hours = std::max<int64_t>(0, seconds) / 3600;
    return std::to_string(hours / 24) + "d " + std::to_string(hours % 24) + "h";
}

std::string ClanScreen::reward_text(const Var& reward) {
    std::string out;
    // The separator goes in front of a part once something is there, so the text neither starts
    // nor ends with a comma. Gems 5 and gold 100 give "5 gems, 100 gold"; a reward with none of
    // the three keys gives an empty text.
    auto add = [&out](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
    if (reward.has("gems")) add(std::to_string(reward.get("gems").as_int()) + " gems");
    if (reward.has("gold")) add(std::to_string(reward.get("gold").as_int()) + " gold");
    if (reward.has("cosmetic")) add("cosmetic");
    return out;
}

double ClanScreen::fill(int64_t value, int64_t target) {
    // A tier that asks for nothing of a kind has met it.
    if (target <= 0) return 1.0;
    // Casting before the division keeps the fraction: 30 of 40 is 0.75, where whole numbers would
    // give 0. Values past the target stop at 1 and negative ones at 0.
    return std::clamp(static_cast<double>(value) / static_cast<double>(target), 0.0, 1.0);
}

void ClanScreen::_setup() {
    title_text = "Clan";
    const Var& back = args.get("back");
    // An argument that is missing, not a string or empty falls back to "hub", so Back has
    // somewhere to go.
    back_to = back.is_string() && !back.as_string_view().empty() ? back.as_string() : std::string("hub");
}

void ClanScreen::_build() {
    // The chat tab follows the clan's emotes while it is open.
    _events.clan_emote_received.connect(this, [this](const std::string&, const std::string&, const std::string&) {
        if (chat_open()) draw_chat_log();
    });
    // The clan's record again, also once the chat's history has come in.
    _events.social_updated.connect(this, [this](const std::string& kind, const Var&) {
        if (kind == "clan" && chat_open()) draw_chat_log();
    });
    // The signal handlers are connected before the first refresh is started. They may run while no
    // view is drawn, which draw_chat_log allows for by testing its pointer.
    bind(*this, rebuild()).detach();
}

Task<void> ClanScreen::rebuild() {
    // Taking a new number first makes requests still under way for the former view stale before
    // its widgets go.
    const uint64_t generation = ++_generation;
    clear(*content);
    // These pointers refer to widgets just cleared from the content. _tab and _clan_view keep
    // their former values during the wait, so chat_open() can still be true here; the null
    // _chat_log is what stops an emote from being drawn then.
    _pane = _list = _chat_log = nullptr;
    _count = nullptr;
    _tabs = nullptr;
    _name = _search = nullptr;
    content->add_child(_s.kit.label("Loading...", 16, UiTheme::DIM, HAlign::CENTER));
    co_await _social.refresh_clan();
    // A second rebuild or a show_view during the wait has raised the counter, and the newer call
    // then owns the content.
    if (generation != _generation) co_return;
    show_view();
}

void ClanScreen::show_view() {
    // This can be called without rebuild, so it raises the counter and resets the pointers itself.
    // After rebuild's check the second raise does no harm, as requests of the new view start later
    // and read the new number.
    ++_generation;
    clear(*content);
    _pane = _list = _chat_log = nullptr;
    _count = nullptr;
    _tabs = nullptr;
    _name = _search = nullptr;
    // An empty id in the service's clan record stands for being in no clan.
    if (_social.clan.get("id").as_string_view().empty())
        build_find();
    else
        build_clan();
}

// --- The find view ------------------------------------------------------------------------

void ClanScreen::build_find() {
    _clan_view = false;
    const UiKit& kit = _s.kit;
    auto create_row = kit.hbox(8);
    auto name = std::make_unique<LineEdit>();
    name->set_placeholder_text(tr_or("SOC_CLAN_NEW", "New clan name"));
    name->set_max_length(20);
    name->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // The field's pointer is kept so that a button press reads the text as it is at that moment,
    // not as it was when the row was built.
    _name = create_row->add_child(std::move(name));
    default_button = create_row->add_child(kit.btn("Create", [this] { bind(*this, create(_name->text())).detach(); }));
    content->add_child(std::move(create_row));

    auto search_row = kit.hbox(8);
    auto field = std::make_unique<LineEdit>();
    field->set_placeholder_text(tr_or("SOC_CLAN_SEARCH", "Search clans"));
    field->set_max_length(20);
    field->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    _search = search_row->add_child(std::move(field));
    search_row->add_child(kit.btn(
        "Search", [this] { bind(*this, search(trimmed(_search->text()))).detach(); }, "secondary"));
    content->add_child(std::move(search_row));

    auto scroll = kit.scroll();
    scroll->set_size_flags_vertical(SIZE_EXPAND_FILL);
    auto list = kit.vbox(6);
    list->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    _list = scroll->add_child(std::move(list));
    content->add_child(std::move(scroll));
    // _list must be set before this first search, since draw_clans drops a reply when there is no
    // list. The empty text asks for the opening listing.
    bind(*this, search("")).detach();
}

Task<void> ClanScreen::search(std::string text) {
    // The number is read before the first wait. One comparison with it after the last wait covers
    // both requests below.
    const uint64_t generation = _generation;
    Var clans = co_await _social.clan_search(text);
    // The clan an invite link named may lie beyond the listing's first rows:
    // the full listing fetches it by id.
    const std::string invited = args.get("group_id").as_string("");
    // The invited clan is added to the unfiltered listing alone; a typed search shows just what it
    // found. A blank search field is trimmed to an empty text and so brings the invited clan back.
    if (text.empty() && !invited.empty() && generation == _generation) {
        bool listed = false;
        for (size_t i = 0; i < clans.size(); ++i) listed = listed || clans.at(i).get("id").as_string() == invited;
        if (!listed) {
            Var row = co_await _social.clan_get(invited);
            // When the fetch by id brings nothing, the listing is drawn as it came. Otherwise a
            // new array is made with the invited row in front and the listing's rows after it.
            if (!row.empty()) {
                Var with = Var::array({row});
                for (size_t i = 0; i < clans.size(); ++i) with.push_back(clans.at(i));
                clans = std::move(with);
            }
        }
    }
    if (generation == _generation) draw_clans(clans);
}

void ClanScreen::draw_clans(const Var& clans) {
    if (!_list) return;
    clear(*_list);
    const UiKit& kit = _s.kit;
    if (clans.empty()) {
        _list->add_child(kit.label("No clans found - start one!", 16, UiTheme::DIM, HAlign::CENTER));
        return;
    }
    // A clan an invite link named ("group_id") comes first, where it can be
    // joined at once.
    const std::string invited = args.get("group_id").as_string("");
    // Row numbers are sorted instead of the rows, leaving the reply untouched. With rows a, b, c
    // and an invite to c the order becomes 2, 0, 1; without an invite it stays 0, 1, 2.
    std::vector<size_t> order;
    for (size_t i = 0; i < clans.size(); ++i)
        if (!invited.empty() && clans.at(i).get("id").as_string() == invited)
            order.insert(order.begin(), i);
        else
            order.push_back(i);
    for (size_t i : order) {
        const Var& c = clans.at(i);
        const int64_t members = c.get("members").as_int();
        const int64_t max = c.get("max").as_int();
        auto row = kit.hbox(8);
        auto name = kit.label(c.get("name").as_string(), 16);
        name->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        row->add_child(std::move(name));
        row->add_child(kit.label(count_text(members, max), 14, UiTheme::DIM));
        // The button's action holds its own copy of the id, because the press comes long after
        // this loop's row and the reply may be gone.
        const std::string id = c.get("id").as_string();
        Button* b = row->add_child(kit.btn("Join", [this, id] { bind(*this, join(id)).detach(); }));
        b->set_disabled(members >= max);
        _list->add_child(std::move(row));
    }
}

Task<void> ClanScreen::create(std::string name) {
    const std::string clean = trimmed(name);
    // The length is tested after trimming, so blanks cannot fill it up: " ab " counts as 2 and is
    // turned away before any request is sent.
    if (clean.size() < 3) {
        toast("Name needs 3+ letters");
        co_return;
    }
    const bool made = co_await _social.clan_create(clean);
    if (!made) {
        toast("Could not create clan");
        co_return;
    }
    // The rebuild fetches the clan record afresh, and show_view then picks the clan view from it.
    // The failed paths return earlier and leave the find view with its typed text.
    co_await rebuild();
}

Task<void> ClanScreen::join(std::string group_id) {
    const bool joined = co_await _social.clan_join(group_id);
    // A positive reply is not enough: the service's clan record must have an id as well, or the
    // player stays in the find view with the message.
    if (!joined || _social.clan.get("id").as_string_view().empty()) {
        toast("Clan is full or closed");
        co_return;
    }
    co_await rebuild();
}

// --- The clan view ------------------------------------------------------------------------

void ClanScreen::build_clan() {
    _clan_view = true;
    const UiKit& kit = _s.kit;
    const Var& clan = _social.clan;
    auto head = kit.hbox(10);
    auto name = kit.label(clan.get("name").as_string(), 20, UiTheme::GOLD);
    name->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    head->add_child(std::move(name));
    // The label is kept because draw_members writes the numbers again from the clan record, which
    // may have changed since this header was built.
    _count = head->add_child(
        kit.label(count_text(clan.get("members").as_int(), clan.get("max").as_int()), 16, UiTheme::DIM));
    head->add_child(kit.btn(
        "Leave", [this] { bind(*this, leave()).detach(); }, "secondary"));
    content->add_child(std::move(head));

    auto row = kit.hbox(6);
    // The still empty row is added now to hold its place above the scrolling pane; its tabs are
    // filled in last.
    HBoxContainer* tab_row = content->add_child(std::move(row));
    auto scroll = kit.scroll();
    scroll->set_size_flags_vertical(SIZE_EXPAND_FILL);
    auto pane = kit.vbox(8);
    pane->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    _pane = scroll->add_child(std::move(pane));
    content->add_child(std::move(scroll));
    // The pane exists before the tabs: picking the first tab draws it.
    auto tabs_row = tabs(
        {"Goals", "Members", "Chat", "Clans"}, [this](int i) { show_tab(i); }, GOALS);
    tab_row->add_child(std::move(tabs_row));
}

Task<void> ClanScreen::leave() {
    const bool left = co_await _social.clan_leave();
    // A refused leave changes nothing on the screen. After a successful one the refreshed record
    // decides which view follows.
    if (left) co_await rebuild();
}

void ClanScreen::pick_tab(int tab) {
    auto* b = _tabs ? dynamic_cast<Button*>(_tabs->get_child(static_cast<size_t>(tab))) : nullptr;
    if (b)
        b->activate();
    else
        show_tab(tab);
}

void ClanScreen::show_tab(int tab) {
    // In the find view and during a rebuild there is no pane, so the call leaves _tab and the
    // counter alone and cannot make the running refresh stale.
    if (!_pane) return;
    // The number is handed to the tab's coroutine. If Goals starts with 5 and Members is then
    // opened with 6, the late goals reply compares 5 with 6 and is not drawn over the members.
    const uint64_t generation = ++_generation;
    _tab = tab;
    // The log lives inside the pane, so its pointer is dropped together with the pane's children.
    _chat_log = nullptr;
    clear(*_pane);
    switch (tab) {
        case GOALS:
            bind(*this, goals_tab(generation)).detach();
            break;
        case MEMBERS:
            bind(*this, members_tab(generation)).detach();
            break;
        case CHAT:
            // Chat needs no request or number: it draws at once from the log the service already
            // holds, and the two signals connected in _build redraw it.
            chat_tab();
            break;
        default:
            bind(*this, board_tab(generation)).detach();
            break;
    }
}

Task<void> ClanScreen::goals_tab(uint64_t generation) {
    Var status = co_await _social.clan_status();
    if (generation == _generation) draw_goals(status);
}

void ClanScreen::draw_goals(const Var& status) {
    if (!_pane) return;
    clear(*_pane);
    const UiKit& kit = _s.kit;
    // An empty reply is taken as no connection, and neither tiers nor the chest button are drawn.
    if (status.empty()) {
        _pane->add_child(kit.label("Offline", 16, UiTheme::DIM, HAlign::CENTER));
        return;
    }
    const int64_t kills = status.get("kills").as_int();
    const int64_t seeds = status.get("seeds").as_int();
    _pane->add_child(kit.label("This week: " + number_text(kills) + " grumbles, " + number_text(seeds) +
                                   " seeds  (resets in " + reset_text(status.get("resets_in").as_int()) + ")",
                               16));
    bool chest_ready = false;
    const Var& tiers = status.get("tiers");
    // The array test sits in the loop condition, so a status without a tier list still gets its
    // heading and a disabled chest button.
    for (size_t i = 0; tiers.is_array() && i < tiers.size(); ++i) {
        const Var& t = tiers.at(i);
        const bool reached = t.get("reached").as_bool();
        const bool claimed = t.get("claimed").as_bool();
        // One tier that is reached and not yet claimed is enough to enable the chest, whatever the
        // tiers after it say.
        chest_ready = chest_ready || (reached && !claimed);
        // Two lines a tier: what it gives and where it stands, then its bars.
        auto head = kit.hbox(8);
        auto title =
            kit.label("Tier " + std::to_string(t.get("tier").as_int()) + "  -  " + reward_text(t.get("reward")), 14,
                      reached ? UiTheme::GOLD : UiTheme::TEXT);
        title->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        head->add_child(std::move(title));
        head->add_child(kit.label(claimed   ? "Claimed"
                                  : reached ? "Ready!"
                                            : "-",
                                  14, reached && !claimed ? UiTheme::GOOD : UiTheme::DIM));
        _pane->add_child(std::move(head));
        auto row = kit.hbox(8);
        for (const char* kind : {"kills", "seeds"}) {
            // The tier uses the same two keys for its targets as the status uses for the clan's
            // totals, so the first letter is enough to pick the matching total.
            const int64_t have = kind[0] == 'k' ? kills : seeds;
            const int64_t want = t.get(kind).as_int();
            row->add_child(kit.bar(fill(have, want), 1.0, UiTheme::GOOD, {180.0, 12.0}));
            // The shown count stops at the target: 120 of 100 reads "100/100" and 30 of 100 reads
            // "30/100". A target of 0 reads "0/0" beside a full bar, in line with fill().
            auto count = kit.label(number_text(std::min(have, std::max<int64_t>(want, 0))) + "/" + number_text(want),
                                   12, UiTheme::DIM);
            count->set_size_flags_horizontal(SIZE_EXPAND_FILL);
            row->add_child(std::move(count));
        }
        _pane->add_child(std::move(row));
    }
    Button* chest = _pane->add_child(kit.btn("Open Clan Chest", [this] { bind(*this, open_chest()).detach(); }));
    chest->set_disabled(!chest_ready);
}

Task<void> ClanScreen::open_chest() {
    Var granted = co_await _social.clan_claim();
    if (granted.empty()) {
        toast("Nothing to claim");
    } else {
        _events.sfx_request.emit("upgrade", Vec2());
        std::string texts;
        // One claim can grant several tiers, so their reward texts are joined into one message.
        for (size_t i = 0; i < granted.size(); ++i) texts += (i ? ", " : "") + reward_text(granted.at(i).get("reward"));
        toast("Clan chest: " + texts);
    }
    // Opening the tab again asks for a new status, which brings the tiers and the chest button up
    // to date. The test skips this when the find view has taken over during the wait.
    if (_clan_view) show_tab(GOALS);
}

Task<void> ClanScreen::members_tab(uint64_t generation) {
    Var members = co_await _social.clan_members();
    if (generation == _generation) draw_members(members);
}

void ClanScreen::draw_members(const Var& members) {
    if (!_pane) return;
    clear(*_pane);
    const UiKit& kit = _s.kit;
    if (_count) _count->set_text(count_text(_social.clan.get("members").as_int(), _social.clan.get("max").as_int()));
    const Var extra = Var::dict({{"clan_id", _social.clan.get("id")}, {"clan_name", _social.clan.get("name")}});
    for (size_t i = 0; i < members.size(); ++i) {
        const Var& m = members.at(i);
        const bool online = m.get("online").as_bool();
        auto row = kit.hbox(8);
        auto name = kit.label(m.get("name").as_string(), 16);
        name->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        row->add_child(std::move(name));
        // A member without a role is given 2, which reads "Member".
        row->add_child(kit.label(role_text(m.get("role").as_int(2)), 14, UiTheme::DIM));
        row->add_child(kit.label(online ? "online" : "offline", 14, online ? UiTheme::GOOD : UiTheme::DIM));
        // Every row's button gets its own deep copy of the clan's id and name, so none of them
        // shares the dictionary with another.
        row->add_child(SafetyUI::button({_safety, _s}, m.get("user_id").as_string(), m.get("name").as_string(), "clan",
                                        extra.deep_copy()));
        _pane->add_child(std::move(row));
    }
}

void ClanScreen::chat_tab() {
    auto log = _s.kit.vbox(4);
    // The pane is used without a test because show_tab, the caller, has already made it. The log
    // must be set before draw_chat_log, which otherwise returns without drawing.
    _chat_log = _pane->add_child(std::move(log));
    draw_chat_log();
    EmoteBar::Settings settings;
    settings.collapsed = false;
    _pane->add_child(std::make_unique<EmoteBar>(_events, _social, _s.kit, _services.translations, settings));
}

void ClanScreen::draw_chat_log() {
    if (!_chat_log) return;
    clear(*_chat_log);
    const Var& entries = _social.clan_log;
    if (entries.empty()) {
        _chat_log->add_child(_s.kit.label("No emotes yet. Say hi!", 16, UiTheme::DIM));
        return;
    }
    // Shows the newest entries, oldest of them first: with 20 entries and a limit of 12 it starts
    // at 8. Comparing before subtracting matters, as the sizes are unsigned and a shorter log
    // would wrap to a huge start.
    for (size_t i = entries.size() > CHAT_SHOWN ? entries.size() - CHAT_SHOWN : 0; i < entries.size(); ++i) {
        const Var& e = entries.at(i);
        _chat_log->add_child(
            _s.kit.label(e.get("name").as_string() + ": " + EmoteBar::text(e.get("emote").as_string()), 16));
    }
}

Task<void> ClanScreen::board_tab(uint64_t generation) {
    Var clans = co_await _social.clan_board();
    if (generation == _generation) draw_board(clans);
}

void ClanScreen::draw_board(const Var& clans) {
    if (!_pane) return;
    clear(*_pane);
    const UiKit& kit = _s.kit;
    if (clans.empty()) {
        _pane->add_child(kit.label("No clan scores this week yet", 16, UiTheme::DIM, HAlign::CENTER));
        return;
    }
    const std::string mine = _social.clan.get("id").as_string();
    for (size_t i = 0; i < clans.size(); ++i) {
        const Var& c = clans.at(i);
        // The test for an empty id keeps a player without a clan from matching a row that has no
        // group id.
        const bool own = !mine.empty() && c.get("group_id").as_string() == mine;
        auto row = kit.hbox(8);
        row->add_child(kit.label("#" + std::to_string(c.get("rank").as_int()), 16, UiTheme::DIM));
        auto name = kit.label(c.get("name").as_string(), 16, own ? UiTheme::GOLD : UiTheme::TEXT);
        name->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        row->add_child(std::move(name));
        row->add_child(kit.label(number_text(c.get("kills").as_int()), 16));
        _pane->add_child(std::move(row));
    }
}

std::string ClanScreen::tr_or(std::string_view key, std::string_view fallback) const {
    // Without a translation service the English fallback is used as it stands, so the pointer is
    // not followed when null.
    return _services.translations ? UiText(*_services.translations).tr_or(key, fallback) : std::string(fallback);
}

void register_clan_scene(ResourceLoader& scenes, RunUiServices& services, Social& social, Safety& safety) {
    // The factory holds references, so the services, the social service and the safety object must
    // outlive the registration. It makes a new screen on every call.
    scenes.register_scene(ClanScreen::SCENE_PATH, [&services, &social, &safety]() -> std::unique_ptr<Node> {
        return std::make_unique<ClanScreen>(services, social, safety);
    });
}

}  // namespace fw
