// The co-op lobby against a real game server started in the test: its state
// outside a room, creating a room and seeing a partner join, one Start for
// every member with the same odd seed, joining by a code typed in lower case,
// a failed join and leaving.

#include "ui/lobby_screen.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "core/game.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/scroll_container.hpp"
#include "online/online.hpp"
#include "server_app.hpp"
#include "support/test_server.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw {
namespace {

// Puts two online clients in one process, both talking to a server started on a local port. One
// client is handed to the services and so drives the lobby screen under test, while the other is
// called directly as the partner. Nothing moves by itself: until() pumps both clients and runs a
// short UI frame, so a network reply is waited for through it. Results are read from the roster's
// labels, the screen's status key and the recorded navigations.
class LobbyScreenTest : public test::RunScreenFixture {
protected:
    // The order matters: make_online() reads the port from the app, so the server has to be up
    // first, and the services are filled in only after boot().
    LobbyScreenTest() {
        translations.add_table("en", Var::dict({{"LOBBY_ROOM", "Room: %s"},
                                                {"LOBBY_HOST", "(host)"},
                                                {"LOBBY_NOT_IN_ROOM", "Not in a room."},
                                                {"LOBBY_PLAYER", "Player"}}));
        server::Config c = test::test_server_config(folder.path(), "lobby-test-secret-0123456789abcdef");
        c.io_threads = 2;
        c.workers = 2;
        app = std::make_unique<server::ServerApp>(c);
        std::string error;
        // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(app->start(&error)) << error;
        boot();
        online = make_online(events, "me", "Wren");
        partner = make_online(partner_events, "partner", "Ash");
        services->online = online.get();
        // The partner has its own event bus, so a START recorded here has come to the partner and
        // not to the client behind the screen.
        partner_events.net_event_received.connect([this](int64_t op, const Var& body, int64_t) {
            if (op == Online::OP_START) partner_seeds.push_back(body.get("seed").as_int());
        });
    }
    // Screens go first, since they use the client through the raw pointer in the services. The
    // clients follow, and the server they talk to stops last.
    ~LobbyScreenTest() override {
        clear_tree();
        online.reset();
        partner.reset();
        app.reset();
    }

    std::unique_ptr<Online> make_online(Events& bus, const std::string& dir, const std::string& name) {
        auto o = std::make_unique<Online>(bus);
        const int port = app->port();
        o->configure([port](std::string_view n) {
            return n == "FERNWHISK_SERVER" ? "127.0.0.1:" + std::to_string(port) + ":http" : std::string();
        });
        // Each client gets a directory of its own, so the two players never share files kept
        // there.
        std::filesystem::create_directories(folder.path() / dir);
        o->set_user_dir(folder.path() / dir);
        o->display_name = name;
        return o;
    }
    // Checks the condition before the clock, so one that already holds returns true without
    // pumping. Both clients are pumped on each turn because a step by one often has to reach the
    // other. After five seconds it gives up and returns false, which callers turn into a failure.
    template <class F>
    bool until(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            online->pump();
            partner->pump();
            frame(0.001);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Drives a task to its end and takes its result. On a timeout it returns T{}, that is false
    // for a join or an empty code for a created room, so the caller's own check fails instead of a
    // missing result being read.
    template <class T>
    T finish(Task<T>&& t) {
        until([&] { return t.done(); });
        return t.done() ? *t.result() : T{};
    }
    // Returns the roster's texts in child order. A plain label counts as it is, a row counts
    // through its "Member" label, and a child that is neither is skipped.
    static std::vector<std::string> lines(LobbyScreen* s) {
        std::vector<std::string> out;
        // A member's line is a row holding its name and the report button.
        for (size_t i = 0; i < s->roster()->get_child_count(); ++i) {
            Node* line = s->roster()->get_child(i);
            if (auto* l = dynamic_cast<Label*>(line ? line->find_child("Member", false) : nullptr)) line = l;
            if (auto* l = dynamic_cast<Label*>(line)) out.push_back(l->text());
        }
        return out;
    }
    // Adds up comparisons, each worth 0 or 1, so navigations to other screens do not disturb the
    // count.
    size_t runs() const {
        size_t n = 0;
        for (const auto& nav : navigations) n += nav.screen == "run";
        return n;
    }

    std::unique_ptr<server::ServerApp> app;
    // Declared before the partner client, which keeps a reference to it: members are destroyed in
    // reverse order, so the bus outlives the client.
    Events partner_events;
    std::unique_ptr<Online> online;
    std::unique_ptr<Online> partner;
    std::vector<int64_t> partner_seeds;
};

TEST_F(LobbyScreenTest, AHostSeesItsPartnerJoinAndStartsOneRunForBoth) {
    std::vector<std::string> reported;
    // An empty id adds " no id" to the entry, so the exact comparison with "Ash lobby" further
    // down also proves that an id was passed.
    services->report_button = [&reported](const std::string& id, const std::string& name, const std::string& context) {
        reported.push_back(name + " " + context + (id.empty() ? " no id" : ""));
        return std::make_unique<Button>();
    };
    std::vector<std::string> linked;
    services->link_profile = [&linked](Control&, const std::string&, const std::string& name,
                                       const std::string& context) { linked.push_back(name + " " + context); };
    services->emote_bar = [](int) { return std::make_unique<Control>(); };
    LobbyScreen* s = show(std::make_unique<LobbyScreen>(*services));
    EXPECT_NE(s->find_child("EmoteBar"), nullptr) << "the room's emote bar";
    EXPECT_EQ(s->status_key(), "LOBBY_TAGLINE");
    EXPECT_EQ(s->room_label()->text(), "Room: -");
    EXPECT_EQ(lines(s), (std::vector<std::string>{"Not in a room."}));
    EXPECT_TRUE(s->start_button()->disabled());
    EXPECT_EQ(s->code_field()->max_length(), LobbyScreen::CODE_MAX);

    s->create_room();
    // Waits for the screen's status and the client's role together, because the checks below read
    // both sides.
    ASSERT_TRUE(until([&] { return s->status_key() == "LOBBY_CREATED" && online->is_host(); }));
    const std::string code = online->room_code();
    EXPECT_EQ(s->room_label()->text(), "Room: " + code);
    EXPECT_FALSE(s->start_button()->disabled());
    // One line per member: the roster's entry for the player is its own line.
    EXPECT_EQ(lines(s), (std::vector<std::string>{"* Wren (host)"}));

    std::string lower = code;
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(finish(partner->join_room(lower)));
    ASSERT_TRUE(until([&] { return lines(s).size() == 2; }));
    EXPECT_EQ(lines(s), (std::vector<std::string>{"* Wren (host)", "* Ash"}));
    EXPECT_FALSE(partner->is_host());
    // Every other member's line offers the report dialog and the profile card
    // with its player's id; the player's own line offers neither.
    ASSERT_FALSE(reported.empty());
    // Compares the latest entry and leaves the number open, so the test does not depend on how
    // often the roster is rebuilt.
    EXPECT_EQ(reported.back(), "Ash lobby");
    ASSERT_FALSE(linked.empty());
    EXPECT_EQ(linked.back(), "Ash lobby");
    // rfind with position 0 can match only at the start of the text, so npos means that the entry
    // is not about Wren.
    for (const auto& r : reported) EXPECT_EQ(r.rfind("Wren", 0), std::string::npos) << r;
    for (const auto& l : linked) EXPECT_EQ(l.rfind("Wren", 0), std::string::npos) << l;

    s->start();
    s->start();  // a second press starts nothing
    // No until() in between: the host's own navigation has to happen inside start(), without
    // waiting for the server.
    ASSERT_EQ(runs(), 1u);
    const Var& a = navigations.back().args;
    EXPECT_EQ(a.get("mode").as_string(), "coop");
    const int64_t seed = a.get("seed").as_int();
    // A negative odd number would fail here too, since -3 % 2 is -1 in C++.
    EXPECT_EQ(seed % 2, 1);
    EXPECT_FALSE(a.get("hero").as_string().empty());
    EXPECT_EQ(game->run_cfg.get("mode").as_string(), "coop");
    EXPECT_EQ(game->run_cfg.get("heat").as_int(), 1);
    // The run screen starts the run; the lobby only configures it.
    EXPECT_NE(game->state(), Game::State::RUN);
    // The partner hears of the start through the server, so this side needs pumping. The whole
    // list is then compared, which also catches a second, different seed.
    ASSERT_TRUE(until([&] { return !partner_seeds.empty(); }));
    EXPECT_EQ(partner_seeds, (std::vector<int64_t>{seed}));
}

TEST_F(LobbyScreenTest, AMemberJoinsByALowerCaseCodeAndStartsOnTheHostsStart) {
    const std::string code = finish(partner->create_room(4));
    // Catches a timeout as well, because finish() then returns an empty code.
    ASSERT_EQ(code.size(), 6u);
    LobbyScreen* s = show(std::make_unique<LobbyScreen>(*services));

    // Six characters, as long as a real code, so the join is not turned down merely for its
    // length.
    s->code_field()->set_text("zzzzzz");
    s->join_room();
    ASSERT_TRUE(until([&] { return s->status_key() == "LOBBY_JOIN_FAIL"; }));
    EXPECT_FALSE(online->in_room());
    EXPECT_EQ(lines(s), (std::vector<std::string>{"Not in a room."}));

    std::string lower = code;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The leading space has to be dropped and the letters raised: " abcdef" must lead to the room
    // "ABCDEF".
    s->code_field()->set_text(" " + lower);
    s->join_room();
    // The peers include the player, so two members give a size of 2. Waiting for that count makes
    // sure the roster has arrived before its lines are compared.
    ASSERT_TRUE(until([&] { return s->status_key() == "LOBBY_JOINED" && online->peers().size() == 2; }));
    EXPECT_EQ(online->room_code(), code);
    EXPECT_EQ(s->room_label()->text(), "Room: " + code);
    // A member's lobby marks the host, from the server's roster.
    EXPECT_EQ(lines(s), (std::vector<std::string>{"* Wren", "* Ash (host)"}));
    EXPECT_TRUE(s->start_button()->disabled());
    // Calling the method goes past the disabled button, so the screen itself has to refuse a
    // member's start.
    s->start();
    EXPECT_EQ(runs(), 0u);

    partner->start_match(77);
    ASSERT_TRUE(until([&] { return runs() == 1; }));
    EXPECT_EQ(navigations.back().args.get("seed").as_int(), 77);
    EXPECT_EQ(navigations.back().args.get("mode").as_string(), "coop");
}

TEST_F(LobbyScreenTest, LeavingClearsTheRoster) {
    LobbyScreen* s = show(std::make_unique<LobbyScreen>(*services));
    s->create_room();
    ASSERT_TRUE(until([&] { return online->is_host(); }));
    // The checks follow without pumping, so leaving has to clear the screen at once.
    s->leave_room();
    EXPECT_EQ(lines(s), (std::vector<std::string>{"Not in a room."}));
    EXPECT_EQ(s->room_label()->text(), "Room: -");
    EXPECT_TRUE(s->start_button()->disabled());
}

TEST_F(LobbyScreenTest, TheOpenEmoteGridFitsTheScreen) {
    // A stand-in for the room's emote bar: a toggle and a grid of the 16
    // emotes, each button as wide as the bar's widest.
    services->emote_bar = [](int columns) -> std::unique_ptr<Control> {
        auto bar = std::make_unique<VBoxContainer>();
        auto toggle = std::make_unique<Button>("Emote");
        toggle->set_custom_minimum_size({0.0, 36.0});
        bar->add_child(std::move(toggle));
        // The grid is at least 90 wide per column, so on a screen 640 wide at most seven columns
        // fit (7 x 90 = 630), even without gaps. One row of 16 would need 1440.
        auto grid = std::make_unique<GridContainer>(columns);
        for (int i = 0; i < 16; ++i) {
            auto b = std::make_unique<Button>("Party!");
            b->set_custom_minimum_size({90.0, 36.0});
            grid->add_child(std::move(b));
        }
        bar->add_child(std::move(grid));
        return bar;
    };
    struct Case {
        Vec2 screen;
        int columns;  // 0: any that fits
    };
    for (const Case& c : {Case{{800.0, 450.0}, 0}, Case{{640.0, 360.0}, 0}, Case{{1024.0, 576.0}, 0},
                          Case{{1920.0, 1080.0}, LobbyScreen::EMOTE_COLUMNS}}) {
        SCOPED_TRACE(std::to_string(c.screen.x) + " x " + std::to_string(c.screen.y));
        ctx.set_viewport_size(c.screen);
        LobbyScreen* s = show(std::make_unique<LobbyScreen>(*services));
        // Positions are valid only after a layout pass, so one is made before any rectangle is
        // read.
        frame();
        s->update_layout();
        GridContainer* grid = s->emote_grid();
        ASSERT_NE(grid, nullptr);
        EXPECT_LT(grid->columns(), 16);
        if (c.columns) {
            EXPECT_EQ(grid->columns(), c.columns);
        }
        const Rect2 r = grid->global_rect();
        EXPECT_GT(r.size.x, 0.0);
        EXPECT_LE(r.position.x + r.size.x, c.screen.x) << "the grid runs off the right edge";
        // With the grid open, Start and Leave stay whole inside the screen.
        for (const char* name : {"Start", "Leave"}) {
            auto* btn = dynamic_cast<Control*>(s->find_child(name));
            ASSERT_NE(btn, nullptr) << name;
            const Rect2 b = btn->global_rect();
            EXPECT_GT(b.size.y, 0.0) << name;
            EXPECT_GE(b.position.y, 0.0) << name;
            EXPECT_LE(b.position.x + b.size.x, c.screen.x) << name;
            EXPECT_LE(b.position.y + b.size.y, c.screen.y) << name << " is below the screen";
        }
        // The room column scrolls inside the screen; opening the grid brings
        // the bar's toggle into view, and scrolling reaches the last row.
        ScrollContainer* body = s->room_body();
        ASSERT_NE(body, nullptr);
        const Rect2 win = body->global_rect();
        EXPECT_LE(win.position.y + win.size.y, c.screen.y);
        auto* bar = dynamic_cast<Control*>(s->find_child("EmoteBar"));
        ASSERT_NE(bar, nullptr);
        // The grid is hidden and the scroll reset first, so that opening it is a real change and
        // the scroll seen afterwards comes from the opening.
        grid->set_visible(false);
        body->set_scroll(0.0);
        s->update_layout();
        grid->set_visible(true);
        s->update_layout();
        // The whole bar in view, or (taller than the window) its toggle at the top.
        const Rect2 shown = bar->global_rect();
        // Both distances are measured against the scroll window. With a window from 100 to 300, a
        // bar from 120 to 280 gives top 20 and below -20 and passes. A bar from 100 to 350 gives
        // below 50, yet passes because top is 0. Half a pixel is allowed for rounding.
        const double top = shown.position.y - win.position.y;
        const double below = shown.position.y + shown.size.y - (win.position.y + win.size.y);
        EXPECT_GE(top, -0.5) << "the toggle scrolled out above";
        EXPECT_TRUE(below <= 0.5 || std::abs(top) <= 0.5) << "the open grid is left below the window";
        body->set_scroll(body->max_scroll());
        s->update_layout();
        const Rect2 rows = grid->global_rect();
        EXPECT_LE(rows.position.y + rows.size.y, win.position.y + win.size.y + 0.5) << "the last row cannot be reached";
        // The next size builds a new screen, so the pointers taken in this round must not be used
        // after this.
        clear_tree();
    }
}

// The seed is drawn at random, so the range is sampled a thousand times. An accepted seed lies
// between 1 and 4294967295 and so fits an unsigned 32-bit number.
TEST(LobbySeed, IsOddAndNeverZero) {
    for (int i = 0; i < 1000; ++i) {
        const int64_t seed = LobbyScreen::draw_seed();
        EXPECT_EQ(seed % 2, 1);
        EXPECT_GT(seed, 0);
        EXPECT_LE(seed, int64_t{0xffffffff});
    }
}

}  // namespace
}  // namespace fw
