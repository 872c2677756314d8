// The friends, leaderboards and daily challenge screens, over a scripted
// social service and an offline gateway.

#include <ctime>

#include "contracts/challenge_seeds.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/line_edit.hpp"
#include "online/online.hpp"
#include "safety/safety.hpp"
#include "social/ui/daily_challenge_screen.hpp"
#include "social/ui/friends_backend.hpp"
#include "social/ui/friends_screen.hpp"
#include "social/ui/leaderboards_screen.hpp"
#include "social/ui/social_ui.hpp"
#include "support/node_walk.hpp"
#include "support/scripted_calls.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw::test {
namespace {

// Answers the friends screens from plain fields that a test sets between presses. The calls that
// load or change something write a line to log before they answer, so a test can check what was
// sent, in what order and with which text. invite_code and invites leave no trace there.
class ScriptedFriends final : public FriendsBackend {
public:
    std::string code;
    Var redeemed = Var::dict();  // what redeem_code answers
    // Both flags start false, so a test that leaves them alone sees refusals.
    bool add_ok = false;
    bool invite_ok = false;
    Var list = Var::array();
    // Handed out by reference through invites(), so an entry the screen removes is gone here as
    // well.
    Var received = Var::array();
    std::vector<std::string> log;

    Task<std::string> invite_code() override { co_return code; }
    Task<Var> redeem_code(std::string c) override {
        log.push_back("redeem " + c);
        co_return redeemed;
    }
    Task<Var> friends() override {
        log.push_back("friends");
        co_return list;
    }
    Task<bool> add_friend(std::string name) override {
        log.push_back("add " + name);
        co_return add_ok;
    }
    Task<bool> invite_friend(std::string id) override {
        log.push_back("invite " + id);
        co_return invite_ok;
    }
    Var& invites() override { return received; }
};

// Builds one friend record. The list test shows what state selects: 0 is a mutual friend with an
// online or offline mark, 1 a request already sent, 2 a received request that can be accepted.
Var pal(const char* id, const char* name, int64_t state, bool online = false) {
    return Var::dict({{"user_id", id}, {"name", name}, {"state", state}, {"online", online}});
}

// Puts a real Safety and SocialUi around the screens, while the backend, clipboard and profile
// links are members that record what reached them. Members are destroyed in reverse order, so
// social goes before the backend, safety and online it points to; keep that order when adding one.
class SocialScreensTest : public RunScreenFixture {
protected:
    SocialScreensTest() {
        boot();
        Safety::Hooks hooks;
        // Read at call time, so a test may set online.user_id long after the fixture is built.
        hooks.own_id = [this] { return online.user_id; };
        safety = std::make_unique<Safety>(events, calls, files, hooks);
        services->online = &online;
        social = std::make_unique<SocialUi>(*services, online, *safety);
        social->friends = &backend;
        social->set_clipboard = [this](const std::string& t) {
            clipboard = t;
            return true;
        };
        // Notes who a row would open and with which extra data instead of opening a card. Entries
        // follow the order in which rows are drawn and are not cleared on a redraw, so tests count
        // from the front after one drawing or look at the last entry.
        social->link_profile = [this](Control&, const std::string& id, const std::string&, const Var& extra) {
            links.push_back({id, extra});
        };
        events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
        // With an empty backend code the two entries combine: the offline text fills the %s and
        // the label reads "Your code: offline".
        translations.add_table("en", Var::dict({{"UI_YOUR_CODE", "Your code: %s"}, {"UI_OFFLINE", "offline"}}));
    }
    // Runs before the members are destroyed, so the screens go while the SocialUi they were built
    // on still exists.
    ~SocialScreensTest() override { clear_tree(); }

    // Keeps the order of the children, so comparing the result checks sorting as well as presence.
    std::vector<std::string> row_names(Node& list) {
        std::vector<std::string> out;
        for (size_t i = 0; i < list.get_child_count(); ++i) out.push_back(list.get_child(i)->name());
        return out;
    }
    // Activates a button by its node name and lets one frame pass, so the effects can be checked
    // on return. The assertion only leaves this helper: when the button is not there, the calling
    // test is marked failed but goes on.
    void press(Node& n, std::string_view name) {
        Button* b = named<Button>(n, name);
        ASSERT_NE(b, nullptr) << name;
        b->activate();
        frame();
    }

    // The clock stands still at 2024-01-06 12:00 UTC. The daily test expects that day on its label
    // and works out its seed from the same number, so change them together.
    Online online{events, [] { return std::time_t{1704542400}; }};
    ScriptedCalls calls;
    std::unique_ptr<Safety> safety;
    ScriptedFriends backend;
    std::unique_ptr<SocialUi> social;
    std::string clipboard;
    std::vector<std::pair<std::string, Var>> links;
    std::vector<std::string> toasts;
};

// --- Friends ------------------------------------------------------------------

TEST_F(SocialScreensTest, SixCapitalsAreTriedAsACodeFirst) {
    EXPECT_TRUE(FriendsScreen::looks_like_code("ABC234"));
    EXPECT_TRUE(FriendsScreen::looks_like_code("123456"));
    // One lower-case letter is enough to fail, and so is a length of five in the next line.
    EXPECT_FALSE(FriendsScreen::looks_like_code("AbC234"));
    EXPECT_FALSE(FriendsScreen::looks_like_code("ABC23"));

    auto* s = show(std::make_unique<FriendsScreen>(*social));
    // calls holds the requests expected apart from list reloads; a null toast means the player is
    // told nothing.
    struct Case {
        const char* typed;
        bool redeem_ok;
        std::vector<std::string> calls;
        const char* toast;
    };
    // The first text is trimmed, but its lower-case b sends it straight to add_friend. A redeemed
    // code stops there. A refused one is tried again as a name, which fails too because add_ok is
    // false. Blanks alone send nothing.
    const Case cases[] = {
        {"  AbC234 ", false, {"add AbC234"}, "Code or name not found"},
        {"ABC234", true, {"redeem ABC234"}, "Friend added"},
        {"ABC234", false, {"redeem ABC234", "add ABC234"}, "Code or name not found"},
        {"   ", false, {}, nullptr},
    };
    // One screen serves all the cases, so what the last one left in the log and toasts has to go
    // first.
    for (const Case& c : cases) {
        backend.log.clear();
        toasts.clear();
        // An empty dictionary is the refusal; one with a user_id counts as success.
        backend.redeemed = c.redeem_ok ? Var::dict({{"user_id", "u9"}}) : Var::dict();
        s->add_field()->set_text(c.typed);
        press(*s, "Add");
        std::vector<std::string> sent;
        // List reloads land in the same log and are left out, since only the add and redeem
        // requests are compared.
        for (const std::string& l : backend.log)
            if (l != "friends") sent.push_back(l);
        EXPECT_EQ(sent, c.calls) << c.typed;
        if (c.toast) {
            EXPECT_EQ(toasts, std::vector<std::string>{c.toast}) << c.typed;
            // The field is emptied after a failure as well as after a success.
            EXPECT_EQ(s->add_field()->text(), "");
        } else {
            EXPECT_TRUE(toasts.empty());
        }
    }
}

TEST_F(SocialScreensTest, CodeLabelCopyAndShare) {
    // Before the code arrives the label's dots are what Copy takes.
    auto* s = show(std::make_unique<FriendsScreen>(*social));
    EXPECT_EQ(s->code_label()->text(), "Your code: offline");
    clear_tree();
    // Set before the next screen is shown, because the screen asks for its code on opening. The
    // old screen went with clear_tree, so s must be assigned again before use.
    backend.code = "QW12ER";
    s = show(std::make_unique<FriendsScreen>(*social));
    EXPECT_EQ(s->code_label()->text(), "Your code: QW12ER");
    // The backend still holds QW12ER here, so dots on the clipboard prove that copy_code reads the
    // label and not the service.
    s->code_label()->set_text("Your code: ...");
    s->copy_code();
    EXPECT_EQ(clipboard, "...");
    s->code_label()->set_text("Your code: QW12ER");
    // Sharing uses the same clipboard hook but wraps the code in a sentence and has its own toast.
    s->share_code();
    EXPECT_EQ(clipboard, "Play Fernwhisk with me! My friend code: QW12ER");
    EXPECT_EQ(toasts, (std::vector<std::string>{"Code copied", "Invite text copied"}));
}

TEST_F(SocialScreensTest, ListShowsInvitesFirstAndEachStateItsControls) {
    backend.list = Var::array({pal("u1", "Ann", 0, true), pal("u2", "Bo", 1), pal("u3", "Cy", 2), pal("u4", "Di", 0)});
    auto* s = show(std::make_unique<FriendsScreen>(*social));
    // Friends keep the order of the backend's list; the Blocked row comes after them.
    EXPECT_EQ(row_names(*s->list()),
              (std::vector<std::string>{"Friend_u1", "Friend_u2", "Friend_u3", "Friend_u4", "Blocked"}));
    Node& ann = *s->list()->find_child("Friend_u1");
    EXPECT_TRUE(shows_text(ann, "online"));
    EXPECT_NE(named<Button>(ann, "Invite"), nullptr);
    EXPECT_TRUE(shows_text(*s->list()->find_child("Friend_u4"), "offline"));
    EXPECT_TRUE(shows_text(*s->list()->find_child("Friend_u2"), "request sent"));
    Node& cy = *s->list()->find_child("Friend_u3");
    // A request not yet accepted offers no co-op invite, yet the safety button is there already.
    EXPECT_EQ(named<Button>(cy, "Invite"), nullptr);
    EXPECT_NE(named<Button>(cy, "SafetyButton"), nullptr);
    // Only mutual friends open their card as friends.
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].second, Var::dict({{"friend", true}, {"context", "friends"}}));
    // The fallback is true, so the check also fails when the key is absent.
    EXPECT_EQ(links[2].second.get("friend").as_bool(true), false);

    backend.log.clear();
    press(cy, "Accept");
    // Accepting is adding the friend back, by name and not by id. The list is loaded again
    // afterwards even though add_ok is false here.
    EXPECT_EQ(backend.log, (std::vector<std::string>{"add Cy", "friends"}));

    // An invite that arrives while the screen is open goes on top at once.
    backend.received.push_back(Var::dict({{"code", "ROOM42"}, {"from", "Ann"}}));
    // The array is filled before the signal goes out, so a redraw it starts already finds the
    // entry.
    events.coop_invite_received.emit("ROOM42", "Ann");
    frame();
    EXPECT_EQ(row_names(*s->list()).front(), "Invite");
    EXPECT_TRUE(shows_text(*s->list(), "Ann invites you to co-op"));

    // Offline the room cannot be joined: the invite is gone all the same.
    toasts.clear();
    press(*s->list()->find_child("Invite"), "Join");
    // This is the very array invites() handed out, so the screen itself took the entry away.
    EXPECT_TRUE(backend.received.empty());
    EXPECT_EQ(toasts, std::vector<std::string>{"Room closed"});
    EXPECT_EQ(s->list()->find_child("Invite", false), nullptr);
}

TEST_F(SocialScreensTest, BlockedFriendsVanishAndEmptyListSaysSo) {
    auto* s = show(std::make_unique<FriendsScreen>(*social));
    EXPECT_TRUE(shows_text(*s->list(), "No friends yet - share your code!"));
    // Blocks u1 while the list is still empty; the row must then be left out although the backend
    // goes on listing that friend.
    ASSERT_TRUE(safety->accept_list(Var::dict({{"users", Var::array({Var::dict({{"user_id", "u1"}})})}})));
    backend.list = Var::array({pal("u1", "Ann", 0), pal("u2", "Bo", 0)});
    // The open screen has already loaded the empty list, and this signal is what makes it load the
    // new one.
    events.social_updated.emit("friends", Var::dict());
    frame();
    EXPECT_EQ(s->list()->find_child("Friend_u1"), nullptr);
    EXPECT_NE(s->list()->find_child("Friend_u2"), nullptr);
}

TEST_F(SocialScreensTest, InviteGoesToTheLobbyOnlyWhenSent) {
    backend.list = Var::array({pal("u1", "Ann", 0, true)});
    auto* s = show(std::make_unique<FriendsScreen>(*social), Var::dict({{"back", "title"}}));
    EXPECT_EQ(s->back_to, "title");
    press(*s->list()->find_child("Friend_u1"), "Invite");
    EXPECT_EQ(toasts, std::vector<std::string>{"Could not invite"});
    EXPECT_TRUE(navigations.empty());
    backend.invite_ok = true;
    // The row is looked up anew, so the test does not depend on the first one surviving a redraw.
    // After the refusal the screen has not navigated; now it goes to the lobby.
    press(*s->list()->find_child("Friend_u1"), "Invite");
    EXPECT_EQ(toasts.back(), "Invite sent");
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].screen, "lobby");
}

TEST_F(SocialScreensTest, BasicScreenShowsTheServerCodeAndTheGuestCodeOnlyWithout) {
    save->set_value("guest_id", "abcdef0123456789");
    auto* s = show(std::make_unique<BasicFriendsScreen>(*social));
    // The guest code is the first eight characters of guest_id in capitals: abcdef0123456789 gives
    // ABCDEF01.
    EXPECT_EQ(s->code_label()->text(), "Your code: ABCDEF01");
    EXPECT_EQ(s->back_to, "lobby");
    EXPECT_TRUE(shows_text(*s->list(), "No friends yet"));
    clear_tree();
    backend.code = "QW12ER";
    backend.list = Var::array({pal("u1", "Ann", 0, true)});
    s = show(std::make_unique<BasicFriendsScreen>(*social));
    // guest_id is still saved, so this shows that the server's code wins over it.
    EXPECT_EQ(s->code_label()->text(), "Your code: QW12ER");
    EXPECT_TRUE(shows_text(*s->list(), "online"));

    s->add_field()->set_text("Bramble");
    press(*s, "Add");
    // A refused request is silent on this screen and leaves the name in the field: the second
    // press types nothing and still reports Bramble.
    EXPECT_TRUE(toasts.empty());
    backend.add_ok = true;
    press(*s, "Add");
    EXPECT_EQ(toasts, std::vector<std::string>{"Request sent to Bramble"});
    backend.invite_ok = true;
    press(*s->list()->find_child("Friend_u1"), "Invite");
    EXPECT_EQ(toasts.back(), "Invite sent");
}

// --- Leaderboards -----------------------------------------------------------------

TEST_F(SocialScreensTest, BoardRowsMarkTheTopThreeAndTheOwnRow) {
    auto* s = show(std::make_unique<LeaderboardsScreen>(*social));
    EXPECT_TRUE(shows_text(*s->list(), "No entries yet"));
    // Set after the screen was built, so the own row is decided when the rows are drawn.
    online.user_id = "me";
    online._session = BackendSession{};
    // The ranks cover the own row in the top three, another player's there without a name, and a
    // row outside it.
    s->draw_rows(
        Var::array({Var::dict({{"rank", 1}, {"user_id", "me"}, {"name", "Me"}, {"score", 12345}}),
                    Var::dict({{"rank", 2}, {"user_id", "u2"}, {"score", 900}, {"meta", Var::dict({{"hero", "fox"}})}}),
                    Var::dict({{"rank", 4}, {"user_id", "u4"}, {"name", "Di"}, {"score", 10}})}));
    ASSERT_EQ(row_names(*s->list()), (std::vector<std::string>{"OwnRow", "Row_u2", "Row_u4"}));
    Node& mine = *s->list()->get_child(0);
    Node& second = *s->list()->get_child(1);
    Node& fourth = *s->list()->get_child(2);
    EXPECT_EQ(named<Button>(mine, "SafetyButton"), nullptr);
    EXPECT_NE(named<Button>(second, "SafetyButton"), nullptr);
    EXPECT_EQ(named<Label>(mine, "Rank")->text(), "#1");
    // 12345 / 1000 = 12.345, shown with one decimal. The number does not tell rounding from
    // cutting.
    EXPECT_EQ(named<Label>(mine, "Score")->text(), "12.3k");
    EXPECT_EQ(named<Label>(second, "Name")->text(), "Player");
    // The own row keeps its own highlight in the top three; others there are gold.
    const Color own = named<Label>(mine, "Name")->get_theme_color("font_color");
    const Color gold = named<Label>(second, "Name")->get_theme_color("font_color");
    EXPECT_EQ(gold, UiTheme::GOLD);
    EXPECT_NE(own, gold);
    EXPECT_EQ(named<Label>(fourth, "Name")->get_theme_color("font_color"), UiTheme::TEXT);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[1].first, "u2");
    // The row's meta travels on to the card unchanged, next to the context and the friend flag.
    EXPECT_EQ(links[1].second,
              Var::dict({{"meta", Var::dict({{"hero", "fox"}})}, {"context", "leaderboard"}, {"friend", false}}));
}

TEST_F(SocialScreensTest, FriendsTabShowsADashAndTheOnlineMark) {
    auto* s = show(std::make_unique<LeaderboardsScreen>(*social));
    s->show_tab(3);
    // Gives the work started by the tab change a frame before rows are put in by hand.
    frame();
    s->draw_rows(Var::array({pal("u1", "Ann", 0, true), pal("u2", "Bo", 0, false)}));
    Node& ann = *s->list()->get_child(0);
    // Friend records have neither rank nor score, so a dash and the online mark take those
    // columns. Coming first earns no gold here either.
    EXPECT_EQ(named<Label>(ann, "Rank")->text(), "-");
    EXPECT_EQ(named<Label>(ann, "Score")->text(), "online");
    EXPECT_EQ(named<Label>(*s->list()->get_child(1), "Score")->text(), "offline");
    EXPECT_EQ(named<Label>(ann, "Name")->get_theme_color("font_color"), UiTheme::TEXT);
    EXPECT_TRUE(links.back().second.get("friend").as_bool(false));
}

// --- Daily challenge ----------------------------------------------------------------

TEST_F(SocialScreensTest, OfflinePlayKeepsTheConfigurationAndOnlyNavigates) {
    // Saved before the screen is built, which then shows the hero by its display name, not by this
    // id.
    save->set_value("selected_hero", "fox");
    auto* s = show(std::make_unique<DailyChallengeScreen>(*social));
    frame();
    ASSERT_FALSE(s->daily().empty());
    EXPECT_EQ(s->day_label()->text(), "Today: 2024-01-06");
    EXPECT_FALSE(s->play_button()->disabled());
    EXPECT_TRUE(shows_text(*s->top_list(), "No scores yet. Be the first!"));
    EXPECT_TRUE(shows_text(*s, "Hero: Swift Fox"));
    EXPECT_TRUE(shows_text(*s, "Best today: 0"));
    s->play_button()->activate();
    const int64_t seed = daily_seed(std::time_t{1704542400});
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].screen, "run");
    // The hero, mode and seed go along as arguments, and the configuration is also left in
    // game->run_cfg, where heat is 1.
    EXPECT_EQ(navigations[0].args, Var::dict({{"hero", "fox"}, {"mode", "daily"}, {"seed", seed}}));
    EXPECT_EQ(game->run_cfg.get("mode").as_string(), "daily");
    EXPECT_EQ(game->run_cfg.get("hero").as_string(), "fox");
    EXPECT_EQ(game->run_cfg.get("heat").as_int(0), 1);
    // The run screen starts the run; nothing was started here.
    EXPECT_NE(game->state(), Game::State::RUN);
}

}  // namespace
}  // namespace fw::test
