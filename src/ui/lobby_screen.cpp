/*
 * Builds a two-column co-op lobby, with the ways into a room on the left and the room itself on
 * the right, and starts the shared run. Quick match, create and join each launch a detached
 * coroutine that awaits Online, sets a status key and calls refresh. Room and peer events also end
 * in refresh, which redraws the room column from Online's current state and not from the event's
 * values. The host's start and a guest's start message meet in _begin_run, and _started_in holds
 * the room's id so that one room entry gives one run.
 */
#include "ui/lobby_screen.hpp"

#include <random>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/scroll_container.hpp"
#include "online/online.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_mock.hpp"
#include "ui/ui_text.hpp"

namespace fw {

LobbyScreen::LobbyScreen(RunUiServices& services)
    : UIScreen(services.events, run_screen_services(services), "LobbyScreen"), _s(services) {}

// Setting the lowest bit keeps the 32-bit draw in 1 to 4294967295, which is positive as int64_t: a
// draw of 0 gives 1, and 10 gives 11. Each thread has its own generator, seeded once.
int64_t LobbyScreen::draw_seed() {
    static thread_local std::mt19937 rng{std::random_device{}()};
    // Odd, so never 0, which would mean "no seed" to the run.
    return static_cast<int64_t>(rng() | 1u);
}

// Falls back to the key itself, both without a translation table and when the table lacks the key,
// so a label never ends up without text for that reason.
std::string LobbyScreen::tr(const std::string& key) const {
    if (!_s.translations) return key;
    return UiText(*_s.translations).tr_or(key, key);
}

void LobbyScreen::_setup() {
    title_text = "LOBBY_TITLE";
    show_currency = false;
}

void LobbyScreen::_build() {
    UiKit& kit = _s.kit;
    auto columns = kit.hbox(COLUMN_GAP);
    columns->set_name("Columns");
    columns->set_size_flags_vertical(SIZE_EXPAND_FILL);

    // Left: the ways into a room.
    auto left = kit.vbox(8);
    left->set_name("Ways");
    left->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto status = kit.wrap(_status_key, 16, UiTheme::TEXT);
    status->set_name("Status");
    _status = left->add_child(std::move(status));
    WeakRef<LobbyScreen> self(this);
    // Turns a member function into a button callback that holds only a weak reference, so a press
    // that arrives after the screen is gone does nothing.
    auto act = [self](void (LobbyScreen::*fn)()) {
        return [self, fn] {
            if (LobbyScreen* s = self.get()) (s->*fn)();
        };
    };
    auto quick = kit.button("LOBBY_QUICK", act(&LobbyScreen::quick_match), "GreenButton", {0.0, 36.0});
    quick->set_name("Quick");
    default_button = left->add_child(std::move(quick));
    auto create = kit.button("LOBBY_CREATE", act(&LobbyScreen::create_room), {}, {0.0, 36.0});
    create->set_name("Create");
    left->add_child(std::move(create));
    auto join_row = kit.hbox(6);
    join_row->set_name("JoinRow");
    auto code = std::make_unique<LineEdit>(std::string(), "Code");
    code->set_placeholder_text(tr("LOBBY_ROOM_CODE"));
    code->set_max_length(CODE_MAX);
    code->set_custom_minimum_size({120.0, 36.0});
    code->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    code->text_submitted.connect(this, [this](const std::string&) { join_room(); });
    _code = join_row->add_child(std::move(code));
    auto join = kit.button("LOBBY_JOIN", act(&LobbyScreen::join_room), {}, {0.0, 36.0});
    join->set_name("Join");
    join_row->add_child(std::move(join));
    left->add_child(std::move(join_row));
    auto friends = kit.button("HUB_FRIENDS", [self] {
        if (LobbyScreen* s = self.get()) s->nav("friends", Var::dict({{"back", "lobby"}}));
    });
    friends->set_name("Friends");
    left->add_child(std::move(friends));
    columns->add_child(std::move(left));

    // Right: the room.
    auto right = kit.vbox(8);
    right->set_name("Room");
    right->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // The code, the roster and the emote bar scroll (clipped) above Start
    // and Leave, so an open emote grid on a short screen never pushes those
    // two off the bottom.
    auto room_scroll = kit.scroll();
    room_scroll->set_name("RoomBody");
    room_scroll->set_follow_focus(true);
    auto room_box = kit.vbox(8);
    room_box->set_name("RoomBox");
    room_box->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto room = kit.label("", 18, UiTheme::GOLD);
    room->set_name("RoomCode");
    // refresh translates and fills this text itself, so the finished line, room code included,
    // must not be looked up as a key.
    room->set_auto_translate(false);
    _room = room_box->add_child(std::move(room));
    auto roster = kit.vbox(4);
    roster->set_name("Roster");
    _roster = room_box->add_child(std::move(roster));
    Control* bar_ptr = nullptr;
    // The emote bar is optional: the factory may be unset or return null. The first grid among the
    // bar's direct children is kept; without one, _emote_grid stays null and the code that fits
    // and scrolls it is skipped.
    if (_s.emote_bar)
        if (std::unique_ptr<Control> bar = _s.emote_bar(EMOTE_COLUMNS)) {
            bar->set_name("EmoteBar");
            for (size_t i = 0; i < bar->get_child_count() && !_emote_grid; ++i)
                _emote_grid = dynamic_cast<GridContainer*>(bar->get_child(i));
            bar_ptr = room_box->add_child(std::move(bar));
        }
    room_scroll->add_child(std::move(room_box));
    _room_body = right->add_child(std::move(room_scroll));
    if (_emote_grid && bar_ptr) {
        // Opening the grid scrolls the bar (its toggle first) into view.
        WeakRef<Control> bar_ref(bar_ptr);
        _emote_grid->visibility_changed.connect(this, [this, bar_ref] {
            Control* bar = bar_ref.get();
            if (!bar || !_emote_grid || !_emote_grid->visible() || !_room_body) return;
            // The signal comes before the grid is marked for layout: mark it
            // now, or the scroll would measure the bar still shut.
            _emote_grid->queue_layout();
            _room_body->ensure_control_visible(*bar);
        });
    }
    auto start_btn = kit.button("LOBBY_START", act(&LobbyScreen::start), "YellowButton", {0.0, 36.0});
    start_btn->set_name("Start");
    _start = right->add_child(std::move(start_btn));
    auto leave = kit.button("LOBBY_LEAVE", act(&LobbyScreen::leave_room), "GreyButton", {0.0, 36.0});
    leave->set_name("Leave");
    right->add_child(std::move(leave));
    columns->add_child(std::move(right));
    content->add_child(std::move(columns));
    // Fitted again on each resize, because the call below returns early if the content has no
    // width yet.
    content->resized.connect(this, [this] { _fit_emote_grid(); });
    _fit_emote_grid();

    Events& ev = _s.events;
    // A repeated join signal for the room whose run has started keeps the mark, so it does not
    // open the way to a second start.
    ev.room_joined.connect(this, [this](const std::string& room_id, const std::string&, bool) {
        // A new room entry may start once more.
        if (room_id != _started_in) _started_in.clear();
        refresh();
    });
    ev.room_left.connect(this, [this] {
        _started_in.clear();
        refresh();
    });
    ev.peer_joined.connect(this, [this](int64_t, const std::string&) { refresh(); });
    ev.peer_left.connect(this, [this](int64_t) { refresh(); });
    ev.match_found.connect(this, [this](const std::string&) { refresh(); });
    ev.net_event_received.connect(this,
                                  [this](int64_t op, const Var& data, int64_t from) { _on_net_event(op, data, from); });
    refresh();
}

// Starts again from the full column count each time, so a screen that grows wider gets its columns
// back. Columns then go one by one until the grid's minimum width fits; the loop stops at 1 even
// if that is still too wide.
void LobbyScreen::_fit_emote_grid() {
    if (!_emote_grid || !content || content->size().x <= 0.0) return;
    // The two columns share the width; the grid must stay inside its half
    // (wider, it would push the room column off the screen).
    const double room = (content->size().x - COLUMN_GAP) / 2.0;
    int cols = EMOTE_COLUMNS;
    if (_emote_grid->columns() != cols) _emote_grid->set_columns(cols);
    while (cols > 1 && _emote_grid->combined_minimum_size().x > room) _emote_grid->set_columns(--cols);
}

// The key is kept as well as shown, because _build creates the label from _status_key.
void LobbyScreen::_set_status(std::string key) {
    _status_key = std::move(key);
    if (_status) _status->set_text(_status_key);
}

// Safe to call at any time: without Online the screen counts as outside a room, and widgets that
// are not built yet are skipped. The roster is emptied and rebuilt on each call, so pointers to
// its rows must not be kept.
void LobbyScreen::refresh() {
    Online* online = _s.online;
    const bool in_room = online && online->in_room();
    if (_room) {
        const std::string code = in_room && !online->room_code().empty() ? online->room_code() : "-";
        _room->set_text(fill_texts(tr("LOBBY_ROOM"), {code}));
    }
    if (_roster) {
        clear(*_roster);
        UiKit& kit = _s.kit;
        // The text arrives translated and may hold a player's name, which must not be taken for a
        // translation key.
        auto line = [&](std::string text, const char* name) {
            auto l = kit.label(std::move(text), 16, UiTheme::TEXT);
            l->set_auto_translate(false);
            l->set_name(name);
            _roster->add_child(std::move(l));
        };
        if (in_room) {
            std::string self_line = "* " + (online->display_name.empty() ? tr("SOC_YOU") : online->display_name);
            if (online->is_host()) self_line += " " + tr("LOBBY_HOST");
            line(std::move(self_line), "Self");
            // The player is recognised by peer id or by user id. The user id counts only when it
            // is not empty; otherwise a member whose id is also empty would be taken for the
            // player and left out.
            for (const auto& [peer, info] : online->peers()) {
                // The roster includes the player, already shown on its own line.
                if (peer == online->local_peer_id() || (!online->user_id.empty() && info.user_id == online->user_id))
                    continue;
                const std::string name = info.name.empty() ? tr("LOBBY_PLAYER") : info.name;
                // Each member's line carries the report-and-block button.
                auto row = kit.hbox(6);
                row->set_name("MemberRow");
                auto l =
                    kit.label("* " + name + (info.host ? " " + tr("LOBBY_HOST") : std::string()), 16, UiTheme::TEXT);
                l->set_auto_translate(false);
                l->set_name("Member");
                if (_s.link_profile) _s.link_profile(*l, info.user_id, name, "lobby");
                row->add_child(std::move(l));
                if (_s.report_button)
                    if (std::unique_ptr<Control> report = _s.report_button(info.user_id, name, "lobby"))
                        row->add_child(std::move(report));
                _roster->add_child(std::move(row));
            }
        } else {
            line(tr("LOBBY_NOT_IN_ROOM"), "NotInRoom");
        }
    }
    // Guests see Start disabled; start checks the same conditions again for itself.
    if (_start) _start->set_disabled(!(in_room && online->is_host()));
}

// --- Actions ------------------------------------------------------------------------

void LobbyScreen::quick_match() {
    // Set before the coroutine starts, so that its own result, even an immediate one, is the
    // status that remains.
    _set_status("LOBBY_SEARCHING");
    _quick().detach();
}

Task<void> LobbyScreen::_quick() {
    // (co_await never sits inside a conditional expression: the compiler
    // gets such frames wrong.)
    bool placed = false;
    // Without Online, placed stays false and the player gets the same status as after a failed
    // search.
    if (_s.online) placed = co_await _s.online->quick_match(std::string("coop"), ROOM_PLAYERS);
    _set_status(placed ? "LOBBY_FOUND" : "LOBBY_UNAVAIL_TRY");
    refresh();
}

void LobbyScreen::create_room() {
    _create().detach();
}

Task<void> LobbyScreen::_create() {
    std::string code;
    // An empty code stands for failure, whether Online is absent or the room was not created.
    if (_s.online) code = co_await _s.online->create_room(ROOM_PLAYERS);
    _set_status(code.empty() ? "LOBBY_UNAVAIL" : "LOBBY_CREATED");
    refresh();
}

void LobbyScreen::join_room() {
    // The code is read and put into canonical form at the press, so later typing does not change
    // the request under way. An empty result fails in _join without asking Online.
    _join(_code ? Online::canonical_room_code(_code->text()) : std::string()).detach();
}

Task<void> LobbyScreen::_join(std::string code) {
    bool joined = false;
    if (_s.online && !code.empty()) joined = co_await _s.online->join_room(code);
    _set_status(joined ? "LOBBY_JOINED" : "LOBBY_JOIN_FAIL");
    refresh();
}

void LobbyScreen::leave_room() {
    if (_s.online) _s.online->leave_room();
    refresh();
}

void LobbyScreen::start() {
    Online* online = _s.online;
    if (!online || !online->in_room() || !online->is_host()) return;
    // One Start per room entry: a second press must not start another run.
    if (_started_in == online->room_id()) return;
    // Marked before anything is sent or begun, so a call that comes back in here meets the check
    // above. The same seed goes to start_match and to the host's own run.
    _started_in = online->room_id();
    const int64_t seed = draw_seed();
    online->start_match(seed);
    _begin_run(seed);
}

// The guests' way into the run. Other messages, and a start that arrives outside a room, are
// ignored; a second start for the same room is stopped by _started_in.
void LobbyScreen::_on_net_event(int64_t op, const Var& data, int64_t from) {
    (void)from;
    Online* online = _s.online;
    if (op != Online::OP_START || !online || !online->in_room()) return;
    // The host's own copy of its start: it has already begun.
    if (online->is_host()) return;
    if (_started_in == online->room_id()) return;
    _started_in = online->room_id();
    // A message without a seed gives 0, which the run takes as no seed.
    _begin_run(data.get("seed").as_int(0));
}

// The hero is the saved selection, else the first known hero, else Save::DEFAULT_HERO. This is
// read from the local save, so each player brings their own hero. The biome is the first in the
// list, or empty if there is none.
void LobbyScreen::_begin_run(int64_t seed) {
    UiMock mock(_s.data, _s.save, _s.translations);
    std::string hero = _s.save ? _s.save->get_value("selected_hero").as_string() : std::string();
    if (hero.empty()) {
        const auto heroes = mock.hero_ids();
        hero = heroes.empty() ? std::string(Save::DEFAULT_HERO) : heroes.front();
    }
    const auto biomes = mock.biome_ids();
    const std::string biome = biomes.empty() ? std::string() : biomes.front();
    // The run screen starts the run from these arguments; starting it here
    // too would start (and announce) it twice.
    _s.game.run_cfg = Var::dict({{"hero", hero}, {"mode", "coop"}, {"biome", biome}, {"heat", 1}});
    // Biome and heat are passed only in run_cfg and the seed only in these arguments, so both must
    // be filled, with run_cfg set before the screen changes.
    nav("run", Var::dict({{"hero", hero}, {"mode", "coop"}, {"seed", seed}}));
}

// The factory keeps a reference to services and builds a new screen on each call, so services must
// outlive the registration.
void register_lobby_scene(ResourceLoader& scenes, RunUiServices& services) {
    scenes.register_scene(LobbyScreen::SCENE_PATH,
                          [&services]() -> std::unique_ptr<Node> { return std::make_unique<LobbyScreen>(services); });
}

}  // namespace fw
