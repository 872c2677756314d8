/*
 * Shows one live event, chosen in _setup(): the active one, else the next. _build() lays out the
 * fixed frame and leaves an empty list, which _rebuild() fills with the stall or the leaderboard,
 * by _tab, on a tab change or a signal from the service. _process() keeps the countdown and
 * balance labels current between rebuilds. Board answers come in asynchronously, so _board_ticket
 * tells a current answer from a stale one. With no event at all, just a notice is built and the
 * borrowed child pointers stay null, which _process() and _rebuild() check.
 */
#include "seasonal/ui/event_screen.hpp"

#include <algorithm>

#include "contracts/events.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "meta/profile_values.hpp"
#include "seasonal/seasonal.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

using namespace meta_values;

namespace {

// Takes the label and hands it back, so that a kit call can be wrapped on its way into
// add_child(). It is also used for numbers and for lines that _tr() has already translated.
std::unique_ptr<Label> as_written(std::unique_ptr<Label> l) {
    // Event texts come from the server or the packaged list: no translation.
    l->set_auto_translate(false);
    return l;
}

}  // namespace

SeasonalEventScreen::SeasonalEventScreen(RunUiServices& services, Seasonal& seasonal)
    : UIScreen(services.events, run_screen_services(services), "SeasonalEventScreen"),
      _s(services),
      _seasonal(seasonal) {}

// A negative span counts as 0, and the smallest unit is cut off, not rounded: 90061 seconds give
// "1d 01h", 11159 give "03h 05m" and 59 give "00h 00m".
std::string SeasonalEventScreen::countdown(int64_t seconds) {
    const int64_t s = std::max<int64_t>(0, seconds);
    const int64_t days = s / 86400;
    const int64_t hours = (s % 86400) / 3600;
    const int64_t minutes = (s % 3600) / 60;
    if (days >= 1) return format("%lldd %02lldh", static_cast<long long>(days), static_cast<long long>(hours));
    return format("%02lldh %02lldm", static_cast<long long>(hours), static_cast<long long>(minutes));
}

// Without a translation service the key itself is returned, so the caller still has a text to
// show.
std::string SeasonalEventScreen::_tr(const std::string& key) const {
    return _s.translations ? _s.translations->tr(key) : key;
}

std::string SeasonalEventScreen::_currency_name(std::string_view fallback) const {
    const std::string name = text(_event.get("currency").get("name"));
    return name.empty() ? std::string(fallback) : name;
}

void SeasonalEventScreen::_setup() {
    _event = _seasonal.active();
    if (_event.empty()) _event = _seasonal.upcoming();
    title_text = text(_event.get("name"), "Events");
    // The default above does not help when the name is there but is an empty string; this check
    // covers that case.
    if (title_text.empty()) title_text = "Events";
    // The title is the event's own name, shown as it is.
    const Var& back = args.get("back");
    back_to = back.is_string() && !back.as_string().empty() ? back.as_string() : "title";
}

void SeasonalEventScreen::_build() {
    const UiKit& kit = _s.kit;
    // Leaving here means that no label, list or signal connection exists for the rest of the
    // screen's life.
    if (_event.empty()) {
        content->add_child(kit.wrap(NO_EVENT, 16, UiTheme::TEXT, HAlign::CENTER));
        return;
    }
    const Color accent = color_of(text(_event.get("color"), "#ffb35c"), color_of("ffb35c"));

    auto top = kit.hbox(8);
    countdown_label = top->add_child(as_written(kit.label("", 16, accent)));
    countdown_label->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    balance_label = top->add_child(as_written(kit.label("", 16, UiTheme::GOLD, HAlign::RIGHT)));
    content->add_child(std::move(top));
    content->add_child(as_written(kit.wrap(text(_event.get("desc")), 14)));
    const Var& m = _event.get("mutator");
    // A mutator counts as present only when it has an id; an event without one gets no mutator
    // line.
    if (!text(m.get("id")).empty())
        content->add_child(as_written(kit.wrap(text(m.get("name")) + ": " + text(m.get("desc")), 14, accent)));

    // The button callbacks hold a weak reference, as one may still run when the screen is gone;
    // get() then gives null and the click does nothing.
    WeakRef<SeasonalEventScreen> self(this);
    auto play = kit.button("Play event",
                           [self] {
                               SeasonalEventScreen* s = self.get();
                               if (s && !s->_seasonal.play()) s->toast("Event not available");
                           },
                           "YellowButton", {0.0, 34.0});
    // An upcoming event is shown with its stall and countdown, but Play needs an active one.
    play->set_disabled(_seasonal.active().empty());
    play_button = content->add_child(std::move(play));
    default_button = play_button;

    content->add_child(tabs({"Festival stall", "Leaderboard"}, [self](int i) {
        if (SeasonalEventScreen* s = self.get()) s->pick_tab(i);
    }));
    auto scroll = kit.scroll();
    scroll->set_size_flags_vertical(SIZE_EXPAND_FILL);
    auto box = kit.vbox(4);
    box->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // The pointer must be kept before the first _rebuild() below, which returns at once while list
    // is null. The scroll container owns the box from here on.
    list = scroll->add_child(std::move(box));
    content->add_child(std::move(scroll));
    _seasonal.changed.connect(this, [this] { _rebuild(); });
    _rebuild();
    // Fills both labels at once, so they are not blank until the first frame.
    _process(0.0);
    set_process(true);
}

void SeasonalEventScreen::pick_tab(int index) {
    _tab = index;
    _rebuild();
}

// Runs each frame, as time passes and the balance may move without a rebuild. The countdown has
// three cases: before the start, running, and over. With a start at 1000000 and now at 996400,
// 3600 seconds are left and the line is filled with "01h 00m".
void SeasonalEventScreen::_process(double) {
    if (!countdown_label || _event.empty()) return;
    const int64_t now = _seasonal.now();
    const int64_t start = whole(_event.get("start"));
    std::string line;
    if (now < start) {
        // The label has automatic translation switched off, so the pattern is translated here by
        // hand before the time goes in.
        line = fill_texts(_tr("EVT_STARTS_IN"), {countdown(start - now)});
    } else if (const int64_t left = _seasonal.time_left(_event); left > 0) {
        line = fill_texts(_tr("EVT_ENDS_IN"), {countdown(left)});
    } else {
        line = _tr("EVT_OVER");
    }
    // The text is set only when it differs; for most of a minute the line stays the same.
    if (countdown_label->text() != line) countdown_label->set_text(line);
    const std::string balance =
        format("%lld %s", static_cast<long long>(_seasonal.currency(_event)), _currency_name("tokens").c_str());
    if (balance_label->text() != balance) balance_label->set_text(balance);
}

void SeasonalEventScreen::_rebuild() {
    if (!list) return;
    ++_board_ticket;  // an answer still on its way is for a body no longer shown
    clear(*list);
    if (_tab == 0) {
        _fill_stall();
    } else {
        _fill_board();
    }
}

void SeasonalEventScreen::_fill_stall() {
    const UiKit& kit = _s.kit;
    auto grid = kit.grid(2, 6);
    // buy() takes just an item id and no event, so the prices may be pressed only while the event
    // on show is the active one. For an upcoming event the stall can be looked at but not used.
    const bool open = !_seasonal.active().empty() && text(_seasonal.active().get("id")) == text(_event.get("id"));
    const int64_t balance = _seasonal.currency(_event);
    const Var items = _seasonal.shop(_event);
    WeakRef<SeasonalEventScreen> self(this);
    for (const Var& item : items.as_array()) {
        auto cell = kit.panel();
        cell->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        auto row = kit.hbox(6);
        auto names = kit.vbox(0);
        names->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        names->add_child(as_written(kit.label(text(item.get("name")), 14)));
        // The fallback of -1 marks an item with no stock count: it gets neither "sold out" nor
        // "left", and its button is not blocked for stock.
        const int64_t left = whole(item.get("left"), -1);
        if (left == 0) {
            names->add_child(as_written(kit.label("sold out", 12, UiTheme::BAD)));
        } else if (left > 0) {
            names->add_child(
                as_written(kit.label(format("%lld left", static_cast<long long>(left)), 12, UiTheme::DIM)));
        }
        row->add_child(std::move(names));
        const std::optional<int64_t> cost = Seasonal::item_cost(item);
        const std::string id = text(item.get("id"));
        auto price = kit.button(cost ? fmt_num(static_cast<double>(*cost)) : "-",
                                [self, id] {
                                    SeasonalEventScreen* s = self.get();
                                    if (s && !s->_seasonal.buy(id))
                                        s->toast("Not enough " + s->_currency_name("tokens"));
                                },
                                "GreenButton", {64.0, 30.0});
        price->set_auto_translate(false);
        // The test for a missing cost must come first, since *cost may be read only when there is
        // one. Such an item shows "-" and stays disabled.
        price->set_disabled(!cost || left == 0 || balance < *cost || !open);
        row->add_child(std::move(price));
        cell->add_child(std::move(row));
        grid->add_child(std::move(cell));
    }
    list->add_child(std::move(grid));
}

void SeasonalEventScreen::_fill_board() {
    list->add_child(_s.kit.label("Loading...", 14, UiTheme::DIM));
    // Passes the ticket that _rebuild() has just raised. If the board opens with ticket 2 and a
    // change of the service rebuilds it, the ticket is 3; the first answer, still holding 2, is
    // then dropped and only the second fills the list.
    _load_board(_board_ticket).detach();
}

Task<void> SeasonalEventScreen::_load_board(uint64_t ticket) {
    Var b = co_await _seasonal.board(_event);
    // Bound to the screen: a screen left meanwhile never resumes here.
    if (ticket != _board_ticket || _tab != 1 || !list) co_return;
    // Removes the "Loading..." line; this must wait until after the check above, or a late answer
    // would wipe the stall.
    clear(*list);
    const UiKit& kit = _s.kit;
    // An empty answer has several causes (no event, not signed in, no reply), and all of them show
    // the same text.
    if (b.empty()) {
        list->add_child(kit.label(NEEDS_CONNECTION, 14, UiTheme::DIM));
        co_return;
    }
    for (const Var& r : b.get("records").as_array()) {
        auto row = kit.hbox(8);
        row->add_child(
            as_written(kit.label(format("#%lld", static_cast<long long>(whole(r.get("rank")))), 14, UiTheme::GOLD)));
        auto name = as_written(kit.label(text(r.get("name"), "?"), 14));
        name->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        row->add_child(std::move(name));
        row->add_child(as_written(kit.label(fmt_num(static_cast<double>(whole(r.get("score")))), 14)));
        list->add_child(std::move(row));
    }
    const Var& me = b.get("me");
    // The player's own line is added only when the answer holds a filled record for it.
    if (me.is_dict() && !me.empty()) {
        list->add_child(as_written(kit.label(format("You: #%lld  %s", static_cast<long long>(whole(me.get("rank"))),
                                                    fmt_num(static_cast<double>(whole(me.get("score")))).c_str()),
                                             14, UiTheme::GEM)));
    }
}

void register_event_scene(ResourceLoader& scenes, RunUiServices& services, Seasonal& seasonal) {
    // The factory keeps references to both services, so they must outlive the loader's use of it.
    // Both scene paths build the same screen, and the first equals Seasonal::SCENE, the path the
    // service navigates by.
    auto make = [&services, &seasonal]() -> std::unique_ptr<Node> {
        return std::make_unique<SeasonalEventScreen>(services, seasonal);
    };
    scenes.register_scene(SeasonalEventScreen::SCENE_PATH, make);
    scenes.register_scene(SeasonalEventScreen::UI_SCENE_PATH, make);
}

}  // namespace fw
