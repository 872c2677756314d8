/*
 * Walks the running app through the social screens, filling each with invented people and scores
 * and calling the caller's shoot at every stop. Requests go to SampleFriends or stay offline, and
 * the board rows are handed straight to the screens' draw methods. The block list, user id and
 * session belong to the app, so they are saved before being overwritten and put back afterwards.
 * Each stop keeps one order: change the screen, run some frames so it can settle, close any error
 * overlay where one may appear, then shoot.
 */
#include "tools/social_shots.hpp"

#include <memory>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "online/online.hpp"
#include "safety/safety.hpp"
#include "safety/ui/safety_ui.hpp"
#include "social/ui/daily_challenge_screen.hpp"
#include "social/ui/friends_backend.hpp"
#include "social/ui/friends_screen.hpp"
#include "social/ui/leaderboards_screen.hpp"
#include "social/ui/social_ui.hpp"
#include "ui/error_overlay.hpp"
#include "ui/router.hpp"

namespace fw {

namespace {

Var person(const char* id, const char* name, int64_t state, bool online) {
    return Var::dict({{"user_id", id}, {"name", name}, {"state", state}, {"online", online}});
}

// The friends of the pictures: a friend online and one offline, a request
// received (state 2), a request sent (state 1) and an invite to a room.
class SampleFriends final : public FriendsBackend {
public:
    // The answers are fixed and wait on nothing, so the friends screen fills without a server.
    Task<std::string> invite_code() override { co_return std::string("QW12ER"); }
    Task<Var> redeem_code(std::string) override { co_return Var::dict(); }
    Task<Var> friends() override {
        co_return Var::array({person("f1", "Ash", 0, true), person("f2", "Birch", 2, false),
                              person("f3", "Clover", 1, false), person("f4", "Dew", 0, false)});
    }
    // Adding and inviting report false and change nothing, so the lists stay the same for every
    // picture.
    Task<bool> add_friend(std::string) override { co_return false; }
    Task<bool> invite_friend(std::string) override { co_return false; }
    // Hands out a reference to the member, so it is valid only as long as this object lives.
    Var& invites() override { return _invites; }

private:
    Var _invites = Var::array({Var::dict({{"code", "ROOM42"}, {"from", "Fern"}})});
};

// The rank is taken as given, not worked out from the score, so callers list rows by falling score
// and number them from 1.
Var record(int64_t rank, const char* id, const char* name, int64_t score, const char* hero) {
    return Var::dict({{"rank", rank},
                      {"user_id", id},
                      {"name", name},
                      {"score", score},
                      {"meta", Var::dict({{"hero", hero}, {"avatar", "avatar_hero"}})}});
}

// One board per tab; the player ("me") is second on the best-run board.
Var sample_board(int tab) {
    switch (tab) {
        case 0:
            return Var::array({record(1, "b1", "Ash", 48210, "fox"), record(2, "me", "You", 41900, "hedgehog"),
                               record(3, "b3", "Birch", 39050, "frog"), record(4, "b4", "Clover", 12400, "owl"),
                               record(5, "b5", "Dew", 9800, "bunny")});
        case 1:
            return Var::array({record(1, "b3", "Birch", 15200, "frog"), record(2, "b4", "Clover", 14100, "owl"),
                               record(3, "me", "You", 9900, "hedgehog")});
        case 2:
            return Var::array({record(1, "b1", "Ash", 22000, "fox"), record(2, "b5", "Dew", 18700, "bunny")});
        // Tab 3, the friends tab, lands here. Its rows come from person and carry no rank or
        // score, unlike those of the other tabs.
        default:
            return Var::array({person("b1", "Ash", 0, true), person("b5", "Dew", 0, false)});
    }
}

// Does nothing when no overlay is open, so it can follow any wait.
void close_errors(App& app) {
    if (app.errors().is_open()) app.errors().closed.emit(false);
}

void press_tab_of(Node& screen, int tab) {
    Node* row = screen.find_child("Tabs");
    // The tab number is the child's position in the row. A missing row or a child that is not a
    // Button gives null, which is logged without stopping the tour.
    if (auto* b = dynamic_cast<Button*>(row ? row->get_child(static_cast<size_t>(tab)) : nullptr))
        b->activate();
    else
        log_error(format("menu_shots: the leaderboards have no tab %d", tab));
}

}  // namespace

bool social_shots(App& app, const std::function<bool(const std::string&)>& shoot,
                  const std::function<void(int)>& frames) {
    bool ok = true;
    SampleFriends sample;
    SocialUi social(app.run_ui(), app.online(), app.safety());
    social.cosmetics = app.social_ui().cosmetics;
    // A borrowed pointer: sample is declared before social and so is destroyed after it.
    social.friends = &sample;

    // Friends, over the home screen; then every page of the dialog on the
    // received request's row.
    app.events().navigate.emit("title", Var::dict());
    frames(20);
    Node* friends = app.tree().root()->add_child(std::make_unique<FriendsScreen>(social));
    frames(5);
    // shoot stands on the left of && so that it runs even after an earlier failure; one false
    // keeps the final result false.
    ok = shoot("friends") && ok;
    SafetyDialog* d = SafetyUI::open(social.safety_env(), "f2", "Birch", "friends",
                                     Var::dict({{"clan_id", "c1"}, {"clan_name", "Mossy Hollow"}}), friends);
    frames(3);
    // Without a dialog no picture is taken and the tour counts as failed.
    ok = (d && shoot("safety_menu")) && ok;
    if (d) {
        d->show_reasons("clan");
        frames(2);
        ok = shoot("safety_reasons") && ok;
        // Offline, the report cannot be sent: the page says so.
        Task<void> sent = d->choose_reason("offensive");
        // Leaves as soon as the result page is up. After 120 frames it goes on regardless, and the
        // picture shows whichever page is there.
        for (int i = 0; i < 120 && d->page() != SafetyDialog::Page::RESULT; ++i) frames(1);
        close_errors(app);
        frames(3);
        ok = shoot("safety_result") && ok;
        d->close();
    }
    // Copied in depth because the accept_list calls below change the list this came from.
    const Var kept = app.safety().blocked().deep_copy();
    Var users = Var::array();
    const Var sample_blocked = Var::dict({{"x1", "Grumble"}, {"x2", "Spamalot"}});
    for (const auto& [id, name] : sample_blocked.as_dict())
        users.push_back(Var::dict({{"user_id", id}, {"name", name}}));
    // The list is kept as id to name but accepted as rows: "x1": "Grumble" becomes user_id "x1",
    // name "Grumble". The restore below makes the same conversion.
    app.safety().accept_list(Var::dict({{"users", users}}));
    SafetyDialog* blocked = SafetyUI::open_blocked(social.safety_env(), friends);
    frames(3);
    ok = (blocked && shoot("safety_blocked")) && ok;
    if (blocked) blocked->close();
    app.safety().accept_list(Var::dict({{"users", Var::array()}}));
    SafetyDialog* nobody = SafetyUI::open_blocked(social.safety_env(), friends);
    frames(3);
    ok = (nobody && shoot("safety_blocked_empty")) && ok;
    if (nobody) nobody->close();
    Var restore = Var::array();
    for (const auto& [id, name] : kept.as_dict()) restore.push_back(Var::dict({{"user_id", id}, {"name", name}}));
    app.safety().accept_list(Var::dict({{"users", restore}}));
    // The frames that follow let the queued removal happen while social and sample still exist.
    friends->queue_free();
    frames(2);

    // The four board tabs, each drawn with sample rows once its own (offline,
    // empty) answer is in; the player is signed in as "me" for the picture.
    app.events().navigate.emit("leaderboards", Var::dict());
    frames(20);
    close_errors(app);
    auto* boards = dynamic_cast<LeaderboardsScreen*>(app.router().current());
    // Another screen may be current if navigation failed; the cast then gives null and the daily
    // challenge pictures are skipped too.
    if (!boards) {
        log_error("menu_shots: the leaderboards did not open");
        return false;
    }
    Online& online = app.online();
    const std::string own_id = online.user_id;
    const std::optional<BackendSession> own_session = online._session;
    static constexpr const char* TAB_SHOTS[] = {"leaderboards_best_run", "leaderboards_daily", "leaderboards_coop",
                                                "leaderboards_friends"};
    for (int tab = 0; tab < 4; ++tab) {
        press_tab_of(*boards, tab);
        frames(10);
        close_errors(app);
        // Matches the "me" rows of the sample boards. It is set only after the tab's own request
        // has had its frames, and undone before the next tab is pressed.
        online.user_id = "me";
        // A default session is enough to make the optional hold a value.
        online._session = BackendSession{};
        boards->draw_rows(sample_board(tab));
        frames(3);
        ok = shoot(TAB_SHOTS[tab]) && ok;
        online.user_id = own_id;
        online._session = own_session;
    }

    // The daily challenge offline (the day's own seed, no board), and with
    // the day's top: from the server when one is named, else sample rows.
    app.events().navigate.emit("daily_challenge", Var::dict());
    frames(30);
    close_errors(app);
    frames(3);
    ok = shoot("daily_challenge_offline") && ok;
    auto* daily = dynamic_cast<DailyChallengeScreen*>(app.router().current());
    if (!daily) {
        log_error("menu_shots: the daily challenge did not open");
        return false;
    }
    // The same three rows as sample_board gives for tab 1, so the two daily pictures agree.
    daily->draw_top(Var::array({record(1, "b3", "Birch", 15200, "frog"), record(2, "b4", "Clover", 14100, "owl"),
                                record(3, "me", "You", 9900, "hedgehog")}));
    frames(3);
    ok = shoot("daily_challenge_top") && ok;
    return ok;
}

}  // namespace fw
