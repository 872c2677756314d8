// The clan screen and the emote bar over the social service with a gateway
// nobody answers: the find view's checks and empty texts, the drawn tabs,
// and the emote bar's cooldown, toast and feed line.

#include "social/ui/clan_screen.hpp"

#include <chrono>
#include <thread>

#include "engine/ui/button.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/widgets.hpp"
#include "online/online.hpp"
#include "safety/safety.hpp"
#include "social/social.hpp"
#include "social/ui/emote_bar.hpp"
#include "support/node_walk.hpp"
#include "support/scripted_calls.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw::test {
namespace {

class ClanScreenTest : public RunScreenFixture {
protected:
    ClanScreenTest() {
        boot();
        // A server nobody answers on: every call fails at once.
        online.configure([](std::string_view n) { return n == "FERNWHISK_SERVER" ? "127.0.0.1:1:http" : ""; });
        online.set_user_dir(folder.user());
        Safety::Hooks hooks;
        hooks.own_id = [this] { return online.user_id; };
        safety = std::make_unique<Safety>(events, calls, files, hooks);
        social = std::make_unique<Social>(events, online, *safety, *meta, files, Social::Hooks{});
        social->start();
        events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
        translations.add_table("en", Var::dict({{"SOC_YOU", "You"}, {"SOC_EMOTE_JOIN", "Join a clan first"}}));
    }
    ~ClanScreenTest() override { clear_tree(); }

    // Frames until `done` holds (the gateway's failures come from its thread).
    template <class F>
    bool settle(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            online.pump();
            frame(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The button showing `text`; the test fails without one.
    static Button& button(Node& n, std::string_view text) {
        for (Button* b : buttons_in(n))
            if (b->text() == text) return *b;
        ADD_FAILURE() << "no button " << text;
        static Button none;
        return none;
    }
    ClanScreen* open() {
        auto* s = show(std::make_unique<ClanScreen>(*services, *social, *safety));
        EXPECT_TRUE(
            settle([s] { return s->clan_list() && shows_text(*s->clan_list(), "No clans found - start one!"); }));
        return s;
    }
    void in_clan(ClanScreen& s) {
        social->clan = Var::dict({{"id", "c1"},
                                  {"name", "Mossy Hollow"},
                                  {"members", int64_t{3}},
                                  {"max", int64_t{30}},
                                  {"role", int64_t{0}}});
        s.show_view();
    }

    Online online{events, [] { return std::time_t{1704542400}; }};
    ScriptedCalls calls;
    std::unique_ptr<Safety> safety;
    std::unique_ptr<Social> social;
    std::vector<std::string> toasts;
};

TEST(ClanScreenText, NumbersResetsRolesRewardsAndBars) {
    EXPECT_EQ(ClanScreen::number_text(9999), "9999");
    EXPECT_EQ(ClanScreen::number_text(12345), "12.3k");
    EXPECT_EQ(ClanScreen::number_text(2'500'000), "2.5M");
    EXPECT_EQ(ClanScreen::reset_text(100000), "1d 3h");
    EXPECT_EQ(ClanScreen::reset_text(3599), "0d 0h");
    EXPECT_STREQ(ClanScreen::role_text(0), "Leader");
    EXPECT_STREQ(ClanScreen::role_text(7), "Pending");
    EXPECT_STREQ(ClanScreen::role_text(-2), "Leader");
    EXPECT_EQ(ClanScreen::reward_text(*Var::parse(R"({"gems": 50, "gold": 10, "cosmetic": "frame_clan_bloom"})")),
              "50 gems, 10 gold, cosmetic");
    // A tier asking for nothing shows its bar full, never a division by zero.
    EXPECT_EQ(ClanScreen::fill(0, 0), 1.0);
    EXPECT_EQ(ClanScreen::fill(50, 200), 0.25);
    EXPECT_EQ(ClanScreen::fill(900, 200), 1.0);
    EXPECT_EQ(EmoteBar::text("thumbs_up"), "+1");
    EXPECT_EQ(EmoteBar::text("dance"), "dance");
}

TEST_F(ClanScreenTest, TheFindViewChecksNamesAndDisablesFullClans) {
    ClanScreen* s = open();
    EXPECT_FALSE(s->in_clan_view());
    EXPECT_EQ(s->name_field()->max_length(), 20);
    s->name_field()->set_text("  ab ");
    button(*s, "Create").activate();
    EXPECT_EQ(toasts, std::vector<std::string>{"Name needs 3+ letters"});
    s->name_field()->set_text("Moss Keepers");
    button(*s, "Create").activate();
    ASSERT_TRUE(settle([&] { return toasts.size() == 2; }));
    EXPECT_EQ(toasts[1], "Could not create clan");

    s->draw_clans(Var::array({Var::dict({{"id", "a"}, {"name", "Open"}, {"members", 29}, {"max", 30}}),
                              Var::dict({{"id", "b"}, {"name", "Full"}, {"members", 30}, {"max", 30}})}));
    std::vector<Button*> joins;
    for (Button* b : buttons_in(*s->clan_list()))
        if (b->text() == "Join") joins.push_back(b);
    ASSERT_EQ(joins.size(), 2u);
    EXPECT_FALSE(joins[0]->disabled());
    EXPECT_TRUE(joins[1]->disabled());
    joins[0]->activate();
    ASSERT_TRUE(settle([&] { return toasts.size() == 3; }));
    EXPECT_EQ(toasts[2], "Clan is full or closed");

    // The clan an invite link named is listed first.
    s->args = Var::dict({{"group_id", "b"}});
    s->draw_clans(Var::array({Var::dict({{"id", "a"}, {"name", "Open"}, {"members", 1}, {"max", 30}}),
                              Var::dict({{"id", "b"}, {"name", "Invited"}, {"members", 2}, {"max", 30}})}));
    std::vector<std::string> names;
    for (const std::string& t : label_texts(*s->clan_list()))
        if (t == "Open" || t == "Invited") names.push_back(t);
    EXPECT_EQ(names, (std::vector<std::string>{"Invited", "Open"}));
}

TEST_F(ClanScreenTest, TabsDrawTheirRepliesAndTheOfflineTexts) {
    ClanScreen* s = open();
    in_clan(*s);
    ASSERT_TRUE(s->in_clan_view());
    EXPECT_EQ(s->tab(), ClanScreen::GOALS);
    ASSERT_TRUE(settle([s] { return shows_text(*s->pane(), "Offline"); }));

    s->draw_goals(*Var::parse(R"({"kills": 12345, "seeds": 0, "resets_in": 100000, "tiers": [
        {"tier": 1, "reward": {"gems": 20}, "kills": 500, "seeds": 0, "reached": true, "claimed": false},
        {"tier": 2, "reward": {"gold": 600}, "kills": 50000, "seeds": 400, "reached": false, "claimed": false}]})"));
    EXPECT_TRUE(shows_text(*s->pane(), "This week: 12.3k grumbles, 0 seeds  (resets in 1d 3h)"));
    EXPECT_TRUE(shows_text(*s->pane(), "Ready!"));
    EXPECT_TRUE(shows_text(*s->pane(), "Tier 2  -  600 gold"));
    std::vector<double> fills;
    walk_nodes(*s->pane(), [&](Node& n) {
        if (auto* bar = dynamic_cast<ProgressBar*>(&n)) fills.push_back(bar->value());
    });
    // Tier 1's seeds target of 0 is a full bar.
    EXPECT_EQ(fills, (std::vector<double>{1.0, 1.0, 12345.0 / 50000.0, 0.0}));
    EXPECT_FALSE(button(*s->pane(), "Open Clan Chest").disabled());

    // Switching on before a tab's answer came: the tab chosen last is drawn.
    s->show_tab(ClanScreen::MEMBERS);
    s->show_tab(ClanScreen::CLANS);
    ASSERT_TRUE(settle([s] { return shows_text(*s->pane(), "No clan scores this week yet"); }));
    s->draw_board(*Var::parse(R"([{"rank": 1, "group_id": "c9", "name": "Thorns", "kills": 1500000},
                                  {"rank": 2, "group_id": "c1", "name": "Mossy Hollow", "kills": 20}])"));
    EXPECT_TRUE(shows_text(*s->pane(), "1.5M"));
    EXPECT_TRUE(shows_text(*s->pane(), "#2"));

    s->show_tab(ClanScreen::MEMBERS);
    // A member list fetched afresh also renews the header's count.
    EXPECT_TRUE(shows_text(*s, "3/30"));
    social->clan["members"] = int64_t{4};
    s->draw_members(*Var::parse(R"([{"user_id": "u7", "name": "Dew", "role": 7, "online": false}])"));
    EXPECT_TRUE(shows_text(*s->pane(), "Pending"));
    EXPECT_TRUE(shows_text(*s->pane(), "offline"));
    EXPECT_TRUE(shows_text(*s, "4/30"));
    EXPECT_FALSE(shows_text(*s, "3/30"));

    // The chat re-renders on every clan emote while open.
    s->show_tab(ClanScreen::CHAT);
    EXPECT_TRUE(shows_text(*s->pane(), "No emotes yet. Say hi!"));
    events.clan_emote_received.emit("u7", "Dew", "wave");
    EXPECT_TRUE(shows_text(*s->pane(), "Dew: Hi!"));
    // The chat's history, come in after the tab was drawn, shows too.
    social->clan_log.push_back(Var::dict({{"name", "Fern"}, {"emote", "gg"}}));
    events.social_updated.emit("clan", Var::dict());
    EXPECT_TRUE(shows_text(*s->pane(), "Fern: GG"));
    auto* bar = dynamic_cast<EmoteBar*>(s->pane()->find_child("EmoteBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->settings().collapsed);
    EXPECT_TRUE(bar->grid_shown());
}

TEST_F(ClanScreenTest, TheEmoteBarSendsOneEachCooldownAndFadesItsFeed) {
    auto bar_owner = std::make_unique<EmoteBar>(events, *social, kit, &translations, EmoteBar::Settings{});
    bar_owner->set_context(&ctx);
    EmoteBar* bar = tree.root()->add_child(std::move(bar_owner));
    EXPECT_FALSE(bar->grid_shown());
    bar->toggle();
    EXPECT_TRUE(bar->grid_shown());
    // Out of a room and without a clan channel: the toast, once for two presses.
    button(*bar, "Hi!").activate();
    EXPECT_FALSE(bar->grid_shown());
    bar->press("gg");
    ASSERT_TRUE(settle([&] { return !toasts.empty(); }));
    frame(0.5);
    EXPECT_EQ(toasts, std::vector<std::string>{"Join a clan first"});
    frame(1.1);
    bar->press("gg");
    ASSERT_TRUE(settle([&] { return toasts.size() == 2; }));

    // The feed line: the own line reads "You", holds 2.5 s, fades over 0.6 s.
    events.room_emote_received.emit(1, "", "heart");
    EXPECT_EQ(bar->feed_text(), "You: <3");
    frame(2.4);
    EXPECT_EQ(bar->feed_alpha(), 1.0);
    frame(0.4);
    EXPECT_GT(bar->feed_alpha(), 0.0);
    EXPECT_LT(bar->feed_alpha(), 1.0);
    events.clan_emote_received.emit("u2", "Bo", "seed");  // a newer one starts again
    EXPECT_EQ(bar->feed_text(), "Bo: Seed!");
    EXPECT_EQ(bar->feed_alpha(), 1.0);
    frame(3.2);
    EXPECT_EQ(bar->feed_text(), "");
}

}  // namespace
}  // namespace fw::test
