/*
 * Shows one board at a time as a list of rows. Choosing a tab clears the list, puts up a loading
 * line and starts a load with a fresh number; the answer is drawn only if that number is still the
 * newest. The drawing passes the entries through the safety filter and reads the current tab to
 * tell the friends list, which shows no ranks or scores, from the boards.
 */
#include "social/ui/leaderboards_screen.hpp"

#include <memory>

#include "cosmetics/cosmetics.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "online/online.hpp"
#include "safety/safety.hpp"
#include "social/ui/social_ui.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

namespace {

constexpr int ROW_TEXT = 14;
// Fixed minimum widths for the rank and score columns, so they line up from row to row while the
// name takes the space between.
constexpr double RANK_WIDTH = 44.0;
constexpr double SCORE_WIDTH = 90.0;

// The fallback is returned for a value that is missing, of another type or an empty string.
std::string text_or(const Var& v, std::string_view key, std::string fallback) {
    const Var& x = v.get(key);
    return x.is_string() && !x.as_string_view().empty() ? x.as_string() : std::move(fallback);
}

}  // namespace

LeaderboardsScreen::LeaderboardsScreen(SocialUi& social)
    : UIScreen(social.ui.events, run_screen_services(social.ui), "LeaderboardsScreen"), _s(social) {}

void LeaderboardsScreen::_setup() {
    title_text = "Leaderboards";
    show_currency = false;
}

void LeaderboardsScreen::_build() {
    const UiKit& kit = _s.ui.kit;
    WeakRef<LeaderboardsScreen> self(this);
    std::vector<std::string> names(std::begin(TAB_NAMES), std::end(TAB_NAMES));
    // The row's first pick (tab 0) runs inside `tabs`, before the list
    // exists, and does nothing: the first tab is asked for once it is there.
    content->add_child(tabs(
        names,
        [self](int i) {
            if (LeaderboardsScreen* s = self.get()) s->show_tab(i);
        },
        0));
    _list = add_scrolled_list(kit, *content, "Rows", 4, "TabScroll");
    show_tab(0);
}

// Ignores a tab outside BOARDS and any call before the list exists. Choosing the same tab again
// loads it again. The raised number also makes a load still under way stale: after tabs 1 and 2 in
// quick succession, the answer for 1 is dropped even when it arrives last.
void LeaderboardsScreen::show_tab(int tab) {
    if (tab < 0 || tab >= static_cast<int>(std::size(BOARDS)) || !_list) return;
    _tab = tab;
    const uint64_t generation = ++_generation;
    clear(*_list);
    _list->add_child(_s.ui.kit.label("Loading...", 16, UiTheme::DIM, HAlign::CENTER));
    _load(tab, generation).detach();
}

// `tab` must be a valid index into BOARDS, which show_tab() has checked. It is passed in together
// with its number, because _tab and _generation may have moved on by the time the answer comes.
Task<void> LeaderboardsScreen::_load(int tab, uint64_t generation) {
    WeakRef<LeaderboardsScreen> self(this);
    Online& online = _s.online;
    const std::string board = BOARDS[tab];
    // Two awaits in one conditional expression miscompile on GCC 12.
    Var entries;
    if (board == "friends")
        entries = co_await online.fetch_friends();
    else
        entries = co_await online.fetch_leaderboard(board, LIMIT);
    LeaderboardsScreen* s = self.get();
    // Only the tab chosen last is drawn, and nothing once the screen is gone.
    if (!s || generation != s->_generation) co_return;
    s->draw_rows(entries);
}

// Replaces the loading line or the old rows. _tab must still be the tab the entries were fetched
// for, since it decides between the friends layout and the board layout.
void LeaderboardsScreen::draw_rows(const Var& entries) {
    if (!_list) return;
    clear(*_list);
    const UiKit& kit = _s.ui.kit;
    const Var rows = _s.safety.filter(entries);
    if (rows.empty()) {
        _list->add_child(kit.label("No entries yet", 16, UiTheme::DIM, HAlign::CENTER));
        return;
    }
    const bool friends = std::string_view(BOARDS[_tab]) == "friends";
    // Without a session `me` stays empty and matches no row, not even one that has no user_id.
    const std::string me = _s.online.has_session() ? _s.online.user_id : std::string();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Var& entry = rows.at(i);
        if (!entry.is_dict()) continue;
        const std::string user_id = text_or(entry, "user_id", "");
        const std::string name = text_or(entry, "name", "Player");
        const Var meta = entry.get("meta").is_dict() ? entry.get("meta") : Var::dict();
        const int64_t rank = entry.get("rank").as_int(0);
        const bool mine = !me.empty() && user_id == me;
        // Gold is for ranks 1 to 3 of a board; a missing rank reads as 0 and stays plain. The
        // player's own row takes the dark ink even at rank 2, because `mine` is checked first.
        const bool top = !friends && rank >= 1 && rank <= 3;
        const Color ink = mine ? UiTokens::INK_DARK : top ? UiTheme::GOLD : UiTheme::TEXT;

        auto panel = kit.panel(mine ? "InnerPanel" : "DarkPanel");
        panel->set_name(mine ? std::string("OwnRow") : "Row_" + user_id);
        auto line = kit.hbox(8);
        // A friend has no place on a board and no score: the rank says so
        // and the score column shows whether the friend is online.
        auto rank_label = kit.label(friends ? std::string("-") : fill_numbers("#%d", {rank}), ROW_TEXT, ink);
        rank_label->set_name("Rank");
        rank_label->set_auto_translate(false);
        rank_label->set_vertical_alignment(VAlign::CENTER);
        rank_label->set_custom_minimum_size({RANK_WIDTH, 0.0});
        line->add_child(std::move(rank_label));
        if (_s.cosmetics)
            line->add_child(_s.cosmetics->avatar_icon(text_or(meta, "avatar", "avatar_hero"),
                                                      text_or(meta, "hero", "hedgehog"), AVATAR_PX));
        auto name_label = kit.label(name, ROW_TEXT, ink);
        name_label->set_name("Name");
        name_label->set_auto_translate(false);
        name_label->set_vertical_alignment(VAlign::CENTER);
        name_label->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        line->add_child(std::move(name_label));
        const bool online = entry.get("online").as_bool(false);
        auto score = friends ? kit.label(online ? "online" : "offline", ROW_TEXT, online ? UiTheme::GOOD : UiTheme::DIM,
                                         HAlign::RIGHT)
                             : kit.label(fmt_num(static_cast<double>(entry.get("score").as_int(0))), ROW_TEXT, ink,
                                         HAlign::RIGHT);
        score->set_name("Score");
        score->set_auto_translate(false);
        score->set_vertical_alignment(VAlign::CENTER);
        score->set_custom_minimum_size({SCORE_WIDTH, 0.0});
        line->add_child(std::move(score));
        if (mine) {
            // Where the report button would be, so the scores stay in one column.
            auto gap = std::make_unique<Control>("ButtonGap");
            gap->set_custom_minimum_size({28.0, 0.0});
            gap->set_mouse_filter(MouseFilter::IGNORE);
            line->add_child(std::move(gap));
        } else {
            line->add_child(SafetyUI::button(_s.safety_env(), user_id, name, "leaderboard"));
        }
        panel->add_child(std::move(line));
        // add_child takes the panel over, so the link is set through the pointer it returns;
        // `panel` is empty by then.
        PanelContainer* placed = _list->add_child(std::move(panel));
        _s.link(*placed, user_id, name, Var::dict({{"meta", meta}, {"context", "leaderboard"}, {"friend", friends}}));
    }
}

// The factory keeps a reference to `social`, which must outlive the registered scene.
void register_leaderboards_scene(ResourceLoader& scenes, SocialUi& social) {
    scenes.register_scene(LeaderboardsScreen::SCENE_PATH, [&social]() -> std::unique_ptr<Node> {
        return std::make_unique<LeaderboardsScreen>(social);
    });
}

}  // namespace fw
