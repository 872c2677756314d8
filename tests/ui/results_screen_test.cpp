/*
 * Opens the results screen with run records written as JSON and checks its labels, the saved
 * profile, the adverts and the navigation that follow. The record is a shared dictionary: the
 * screen writes into the one it was handed, so a test can look at its own copy of the handle
 * afterwards. The key "rewards" decides the path. With it, even when empty, the run counts as
 * already paid and the screen just shows it; without it the screen records the run, pays gold and
 * hero XP and adds the key. Tests boot the fixture first, then set flags or services, then open
 * the screen, because its buttons depend on what is there at that moment.
 */
#include "ui/results_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/resource_loader.hpp"
#include "engine/ui/button.hpp"
#include "ui/feedback_fixture.hpp"
#include "ui/run_screen_fixture.hpp"
#include "ui/ui_theme.hpp"

namespace fw {
namespace {

// Adds short helpers to the shared fixture. boot() has to come before open(), which dereferences
// services.
class ResultsScreenTest : public test::RunScreenFixture {
protected:
    // Ownership goes to show(), so the tests hold a plain pointer that is good until close(). The
    // default is an empty record, the case of a screen opened with no arguments.
    ResultsScreen* open(Var args = Var::dict()) { return show(std::make_unique<ResultsScreen>(*services), args); }
    void close(ResultsScreen* s) { tree.root()->remove_child(s); }
    static Var json(const char* text) { return Var::parse(text).value(); }
    // Counts entries that equal the text exactly, so an entry that merely contains it is not
    // counted. The cast gives an int to compare with plain literals.
    int count(const std::string& logged) const {
        return static_cast<int>(std::count(ad_log.begin(), ad_log.end(), logged));
    }
    static Color font_color(const Label* l) { return l->get_theme_color("font_color"); }
};

TEST_F(ResultsScreenTest, ShowsOutcomeHeroModeAndTheRunsNumbers) {
    boot();
    // "rush" can read "Boss Rush" only through this entry, as the id alone would not yield that
    // text. "moon_trial" gets no entry here and is expected as its id turned into words.
    translations.add_table("en", Var::dict({{"MODE_RUSH", "Boss Rush"}}));
    struct Case {
        const char* outcome;
        const char* hero;
        const char* mode;  // "" leaves the mode out
        const char* title;
        Color color;
        const char* subtitle;
        const char* mode_id = "";  // the mode the player chose, "" for none
    };
    const Case cases[] = {
        {"win", "fox", "daily", "Victory!", UiTheme::GOOD, "Swift Fox  -  Daily"},
        {"death", "hedgehog", "", "Run Over", UiTheme::BAD, "Hedgehog  -  Solo"},
        {"quit", "otter", "solo", "Run Over", UiTheme::BAD, "Otter  -  Solo"},
        {"disconnect", "mystery_mole", "coop", "Run Over", UiTheme::BAD, "Mystery Mole  -  Coop"},
        // Most chosen modes run as "solo": the chosen one is what the player picked.
        {"death", "hedgehog", "solo", "Run Over", UiTheme::BAD, "Hedgehog  -  Event", "event"},
        {"win", "hedgehog", "solo", "Victory!", UiTheme::GOOD, "Hedgehog  -  Boss Rush", "rush"},
        {"death", "otter", "solo", "Run Over", UiTheme::BAD, "Otter  -  Moon Trial", "moon_trial"},
    };
    for (const Case& c : cases) {
        // Parsed anew for each case, because the screen keeps the record it is given. 125.4
        // seconds is 2 minutes and 5.4 seconds, shown as "2:05" with the fraction dropped.
        Var rec = json(R"({"stage": 3, "time_s": 125.4, "kills": 42, "seeds": 17, "score": 1234,
                           "rewards": {"gold": 10, "hero_xp": 5, "new_best": false}})");
        rec["outcome"] = c.outcome;
        rec["hero"] = c.hero;
        // Tests the first character, so "" leaves the key out altogether instead of storing an
        // empty mode. The hedgehog case without a mode expects "Solo".
        if (*c.mode) rec["mode"] = c.mode;
        if (*c.mode_id) rec["mode_id"] = c.mode_id;
        ResultsScreen* s = open(rec);
        // Stops the test here, since the next lines dereference the label.
        ASSERT_NE(s->title_label, nullptr);
        EXPECT_EQ(s->title_label->text(), c.title) << c.outcome;
        EXPECT_EQ(font_color(s->title_label), c.color) << c.outcome;
        EXPECT_EQ(s->subtitle_label->text(), c.subtitle);
        EXPECT_EQ(s->stage_value->text(), "3 / 5");
        EXPECT_EQ(s->time_value->text(), "2:05");
        EXPECT_EQ(s->kills_value->text(), "42");
        EXPECT_EQ(s->seeds_value->text(), "17");
        EXPECT_EQ(s->score_label->text(), "Score 1234");
        EXPECT_EQ(s->rewards_label->text(), "Gold +10\nHero XP +5");
        close(s);
    }
    // Records that already carry rewards were paid at the end of the run.
    EXPECT_EQ(save->stat_get("runs"), 0.0);
    EXPECT_EQ(save->get_currency("gold"), 0);
}

TEST_F(ResultsScreenTest, ScoreThatBeatsTheBestIsMarked) {
    boot();
    // No "rewards" key, so the screen records this run itself. 500 beats a best that is still
    // empty and becomes the one to beat.
    ResultsScreen* first = open(json(R"({"outcome": "death", "stage": 2, "score": 500, "map": "meadow"})"));
    EXPECT_EQ(first->score_label->text(), "Score 500  NEW BEST!");
    close(first);
    // Same map as before: 120 is below the stored 500, so the mark is missing.
    ResultsScreen* worse = open(json(R"({"outcome": "death", "stage": 2, "score": 120, "map": "meadow"})"));
    EXPECT_EQ(worse->score_label->text(), "Score 120");
    close(worse);
    // Here the mark comes from the record's own new_best and no earlier score is needed. From the
    // thousands on, a large score may be shortened: 12500 reads "12.5k".
    ResultsScreen* big = open(json(R"({"outcome": "win", "score": 12500, "rewards": {"new_best": true}})"));
    EXPECT_EQ(big->score_label->text(), "Score 12.5k  NEW BEST!");
}

TEST_F(ResultsScreenTest, EmptyArgumentsShowAndRecordALostHedgehogRun) {
    boot();
    ResultsScreen* s = open();
    EXPECT_EQ(s->title_label->text(), "Run Over");
    EXPECT_EQ(s->subtitle_label->text(), "Hedgehog  -  Solo");
    // A record without a stage counts as having reached stage 1, which is also why the rewards
    // below are one stage's worth.
    EXPECT_EQ(s->stage_value->text(), "1 / 5");
    EXPECT_EQ(s->time_value->text(), "0:00");
    EXPECT_EQ(s->score_label->text(), "Score 0");  // no better than the empty best

    // Recorded like a real run: counters, rewards in the record, gold paid.
    EXPECT_EQ(save->stat_get("runs"), 1.0);
    EXPECT_EQ(save->stat_get("wins"), 0.0);
    // The record passed in was empty, so finding rewards in it shows that the screen filled it in.
    ASSERT_TRUE(s->res.get("rewards").is_dict());
    EXPECT_EQ(s->gold, 25);  // 25 per stage reached
    EXPECT_EQ(s->hxp, 20);   // 20 per stage reached
    // Compares with the screen's own number, so what is shown and what is paid cannot drift apart.
    EXPECT_EQ(save->get_currency("gold"), s->gold);
    EXPECT_EQ(s->rewards_label->text(), "Gold +25\nHero XP +20");
    EXPECT_EQ(music, (std::vector<std::string>{"results"}));
}

TEST_F(ResultsScreenTest, UnrecordedDailyRunCountsAsAChallenge) {
    boot();
    // The handle is kept so that the test can see what the screen writes into the dictionary.
    Var rec = json(R"({"outcome": "death", "mode": "daily", "stage": 2, "score": 310.7})");
    ResultsScreen* s = open(rec);
    EXPECT_TRUE(rec.get("rewards").is_dict()) << "the screen's record is the one it was handed";
    EXPECT_EQ(save->stat_get("challenges_played"), 1.0);
    // The fraction of 310.7 is gone when the best is read back.
    EXPECT_EQ(meta->challenge_state().get("best").as_int(), 310);
    close(s);

    // A solo run is no challenge; a record that already has rewards records nothing.
    open(json(R"({"outcome": "death", "mode": "solo", "score": 900})"));
    open(json(R"({"outcome": "death", "mode": "daily", "score": 900, "rewards": {}})"));
    EXPECT_EQ(save->stat_get("challenges_played"), 1.0);
    // The first daily run and the solo run make two. The last record carries an empty "rewards",
    // and its presence alone is enough to keep it from being counted.
    EXPECT_EQ(save->stat_get("runs"), 2.0);
}

// fill_unrecorded is static and works on plain records, so this test needs neither boot() nor a
// screen.
TEST_F(ResultsScreenTest, UnrecordedRecordTakesMapAndHeatFromItselfThenTheRunConfiguration) {
    struct Case {
        const char* record;
        const char* cfg;
        bool won;
        double time;
        const char* map;
        int64_t heat;
    };
    // The first case has map and heat in both places and the record wins. The second takes both
    // from the configuration, and the third has neither and ends with "" and 0.
    const Case cases[] = {
        {R"({"outcome": "win", "time_s": 88.5, "map": "bog", "heat": 2})", R"({"map": "meadow", "heat": 7})", true,
         88.5, "bog", 2},
        {R"({"outcome": "death"})", R"({"map": "meadow", "heat": 7})", false, 0.0, "meadow", 7},
        {R"({"outcome": "quit", "time_s": 3})", R"({})", false, 3.0, "", 0},
        // A stale mark is replaced by what the outcome says.
        {R"({"outcome": "death", "won": true})", R"({})", false, 0.0, "", 0},
    };
    for (const Case& c : cases) {
        Var rec = json(c.record);
        // Changes rec in place: "won" is worked out from the outcome and "time" is taken from
        // "time_s".
        ResultsScreen::fill_unrecorded(rec, json(c.cfg));
        EXPECT_EQ(rec.get("won").as_bool(), c.won) << c.record;
        // The fallbacks here and below (-1.0, "?" and -1) are values no case expects. A key that
        // was never filled in therefore fails instead of passing as zero or empty.
        EXPECT_DOUBLE_EQ(rec.get("time").as_real(-1.0), c.time) << c.record;
        EXPECT_EQ(rec.get("map").as_string("?"), c.map) << c.record;
        EXPECT_EQ(rec.get("heat").as_int(-1), c.heat) << c.record;
    }
}

TEST_F(ResultsScreenTest, DoublingPaysOnceMoreAndMarksTheRecord) {
    boot();
    Var rec = json(R"({"outcome": "win", "hero": "fox", "stage": 3, "kills": 16})");
    ResultsScreen* s = open(rec);
    // Noted before the press, because doubling changes these same fields on the screen.
    const int64_t gold = s->gold;
    const int64_t hxp = s->hxp;
    ASSERT_GT(gold, 0);
    ASSERT_GT(hxp, 0);
    // Read after opening, so it already includes the first payment. Doubling must add hxp once
    // more to it, not twice.
    const int64_t hero_xp = save->profile().get("hero_xp").get("fox").as_int();
    ASSERT_NE(s->double_button, nullptr);
    EXPECT_EQ(s->double_button->text(), "Double rewards (ad)");

    // After a plain boot() the advert has finished by the time activate() returns, so the checks
    // can follow without running a frame.
    s->double_button->activate();
    EXPECT_TRUE(s->doubled);
    EXPECT_EQ(s->gold, 2 * gold);
    EXPECT_EQ(s->hxp, 2 * hxp);
    EXPECT_EQ(save->get_currency("gold"), 2 * gold);
    EXPECT_EQ(save->profile().get("hero_xp").get("fox").as_int(), hero_xp + hxp);
    // The mark is in the test's own record too, as both handles mean the same dictionary.
    EXPECT_TRUE(rec.get("rewards").get("doubled").as_bool());
    EXPECT_EQ(s->rewards_label->text(),
              "Gold +" + std::to_string(2 * gold) + "\nHero XP +" + std::to_string(2 * hxp) + "\nDoubled!");

    // The button stays but does nothing more: no advert, no payment.
    s->double_button->activate();
    EXPECT_EQ(count("ad_watched"), 1);
    EXPECT_EQ(s->gold, 2 * gold);
    EXPECT_EQ(save->get_currency("gold"), 2 * gold);
}

TEST_F(ResultsScreenTest, AFailedAdvertChangesNothingAndARunningOneIsNotStartedAgain) {
    // The last argument keeps an advert running across frames, which opens the gap between the
    // press and the reward that this test needs.
    boot("Linux", "Linux", 0.5);
    ResultsScreen* s = open(json(R"({"outcome": "death", "stage": 2})"));
    const int64_t gold = s->gold;
    const std::string text = s->rewards_label->text();

    // Switched off adverts answer false: nothing changes, and a later press may try again.
    flags.set(RemoteFlags::ADS, false);
    // The button exists because the flag was still on when the screen opened. Turning it off later
    // leaves the button in place but makes the press fail.
    s->double_button->activate();
    // A whole second passes, so that an answer arriving late would show up in the checks below.
    frame(1.0);
    EXPECT_FALSE(s->doubled);
    EXPECT_EQ(s->gold, gold);
    EXPECT_EQ(save->get_currency("gold"), gold);
    EXPECT_EQ(s->rewards_label->text(), text);

    flags.set(RemoteFlags::ADS, true);
    s->double_button->activate();
    s->double_button->activate();  // while the first advert plays
    // No frame has run since the presses, so the reward must still be outstanding.
    EXPECT_FALSE(s->doubled);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_TRUE(s->doubled);
    // One advert and one payment for two presses: the second press was ignored while the first was
    // pending.
    EXPECT_EQ(count("ad_watched"), 1);
    EXPECT_EQ(save->get_currency("gold"), 2 * gold);
}

TEST_F(ResultsScreenTest, NoDoubleRewardsButtonWhileTheFlagHasAdvertsOff) {
    boot("Linux");
    // Set before open(), because the screen decides while it is being built whether to make the
    // button.
    flags.set(RemoteFlags::ADS, false);
    ResultsScreen* s = open();
    EXPECT_EQ(s->double_button, nullptr);
    EXPECT_EQ(test::label_texts(s).find("Double rewards"), std::string::npos);
    EXPECT_NE(s->play_button, nullptr);
}

TEST_F(ResultsScreenTest, NoDoubleRewardsButtonOnTheWeb) {
    // The platform alone removes the button here; the adverts flag is left as boot() set it.
    boot("Web");
    ResultsScreen* s = open();
    EXPECT_EQ(s->double_button, nullptr);
    EXPECT_EQ(test::label_texts(s).find("Double rewards"), std::string::npos);
    EXPECT_NE(s->play_button, nullptr);
    EXPECT_NE(s->menu_button, nullptr);
}

TEST_F(ResultsScreenTest, LeavingShowsAnInterstitialOnlyWhenOneIsDue) {
    boot();
    // Without a garden screen its button is disabled: the router's
    // placeholder would have no way back here.
    ResultsScreen* bare = open(json(R"({"outcome": "death", "hero": "otter", "rewards": {}})"));
    EXPECT_TRUE(bare->garden_button->disabled());
    close(bare);
    ResourceLoader scenes;
    scenes.register_scene("scenes/hub/hub", [] { return std::make_unique<Node>("Garden"); });
    // Only a pointer is lent. scenes is local to this test while services belongs to the fixture,
    // so the pointer is taken back at the end.
    services->scenes = &scenes;
    struct Case {
        const char* button;
        const char* screen;
        Var args;
    };
    const Case cases[] = {
        {"play", "stage_select", Var::dict({{"hero", "otter"}})},
        {"garden", "hub", Var::dict()},
        {"menu", "title", Var::dict()},
    };
    for (const Case& c : cases) {
        for (bool due : {false, true}) {
            ad_log.clear();
            navigations.clear();
            // Both counters are set on every pass, so an interstitial shown in one pass cannot
            // decide the next. At the limit one is due, at zero none is.
            ads->total_runs = due ? Ads::RUNS_FORCE_INTERSTITIAL : 0;
            ads->runs_since_interstitial = due ? Ads::RUNS_FORCE_INTERSTITIAL : 0;
            // The empty "rewards" keeps the run from being recorded and paid on each of the six
            // passes.
            ResultsScreen* s = open(json(R"({"outcome": "death", "hero": "otter", "rewards": {}})"));
            Button* b = std::string(c.button) == "play"     ? s->play_button
                        : std::string(c.button) == "garden" ? s->garden_button
                                                            : s->menu_button;
            b->activate();
            b->activate();  // a second press while leaving does not navigate twice
            EXPECT_EQ(count("interstitial_shown"), due ? 1 : 0) << c.button << " due=" << due;
            // Must stop on failure, as the next lines index the first entry.
            ASSERT_EQ(navigations.size(), 1u) << c.button;
            EXPECT_EQ(navigations[0].screen, c.screen);
            // Play hands the hero on to stage selection; the other two buttons pass an empty
            // dictionary.
            EXPECT_EQ(navigations[0].args, c.args) << c.button;
            close(s);
        }
    }
    services->scenes = nullptr;
}

TEST_F(ResultsScreenTest, ShareHandsOnTheRecordAndCoopListsTheOtherPlayers) {
    boot();
    // Without the social service the button is there but disabled.
    ResultsScreen* bare = open(json(R"({"outcome": "win", "mode": "coop", "rewards": {}})"));
    ASSERT_NE(bare->share_button, nullptr);
    EXPECT_TRUE(bare->share_button->disabled());
    // The mode is coop, but without a source of peers there is nobody to list.
    EXPECT_EQ(bare->coop_rows, 0);
    close(bare);

    std::vector<Var> shared;
    // Storing the Var keeps a handle to the same dictionary, which is what lets the identity check
    // below work. The returned path is just text; no file is written.
    services->share_run = [&shared](const Var& r) {
        shared.push_back(r);
        return std::string("/tmp/card.png");
    };
    std::vector<std::string> reported;
    // Answers with two players whatever the mode, so an empty list in the solo pass comes from the
    // screen's own choice.
    services->coop_peers = [] {
        return std::vector<std::pair<std::string, std::string>>{{"u2", "Bramble"}, {"u3", "Player"}};
    };
    services->report_button = [&reported](const std::string& id, const std::string& name, const std::string& where) {
        reported.push_back(id + "|" + name + "|" + where);
        return std::make_unique<Button>("...");
    };
    for (const char* mode : {"solo", "coop"}) {
        reported.clear();
        shared.clear();
        navigations.clear();
        // An interstitial is made due on purpose; otherwise its absence after sharing would prove
        // nothing.
        ads->total_runs = Ads::RUNS_FORCE_INTERSTITIAL;
        ads->runs_since_interstitial = Ads::RUNS_FORCE_INTERSTITIAL;
        Var rec = json(R"({"outcome": "win", "hero": "otter", "score": 9, "rewards": {}})");
        rec["mode"] = mode;
        ResultsScreen* s = open(rec);
        const bool coop = std::string(mode) == "coop";
        EXPECT_EQ(s->coop_rows, coop ? 2 : 0) << mode;
        // One report button per peer in the order given, with "coop" as the place it was reported
        // from.
        const std::vector<std::string> rows =
            coop ? std::vector<std::string>{"u2|Bramble|coop", "u3|Player|coop"} : std::vector<std::string>{};
        EXPECT_EQ(reported, rows);
        // One comparison covers both modes: the name must appear in coop and must not appear in
        // solo.
        EXPECT_EQ(test::label_texts(s).find("Bramble") != std::string::npos, coop);
        ASSERT_FALSE(s->share_button->disabled());
        s->share_button->activate();
        ASSERT_EQ(shared.size(), 1u);
        // Identity, not equal content: sharing gets the screen's record itself.
        EXPECT_TRUE(shared[0].same_object(s->res));
        // Sharing stays on the screen and shows no advert even when one is due.
        EXPECT_TRUE(navigations.empty());
        EXPECT_EQ(count("interstitial_shown"), 0);
        close(s);
    }
}

}  // namespace
}  // namespace fw
