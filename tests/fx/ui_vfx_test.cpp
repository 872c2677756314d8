/*
 * Drives the interface's celebrations through the same inputs the game uses, currency changes in
 * the save and events on the bus, and checks what they put on screen. The effect layer finds its
 * target labels through the screen in the tree, so a test adds its labels before it triggers
 * anything. Results come back as counts of live coins, chips and rings, as label texts, and as
 * sound names recorded from the bus. Pointer and user are fixture fields read through callbacks,
 * so a test can change them midway. Time moves only by step() and run_for().
 */
#include "fx/ui_vfx.hpp"

#include "core/save.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"
#include "fx_fixture.hpp"

namespace fw::test {
namespace {

// A screen with a header's counters, the home screen's money line or the
// results screen's rewards text, as the interface's screens offer them.
class FakeScreen : public Control, public CelebrationLabels {
public:
    FakeScreen() : Control("FakeScreen") {}
    // A null label means that the screen has no such counter. Tests set only the ones they need.
    Label* gold = nullptr;
    Label* gems = nullptr;
    Label* money = nullptr;
    Label* rewards = nullptr;
    Label* celebration_gold_label() const override { return gold; }
    Label* celebration_gem_label() const override { return gems; }
    Label* celebration_money_label() const override { return money; }
    Label* celebration_rewards_label() const override { return rewards; }
    // The screen owns the label and the returned pointer only borrows it. Position and size are
    // set by hand, as no layout does it here.
    Label* add_label(const std::string& text, Vec2 at) {
        auto l = std::make_unique<Label>(text, "L");
        l->set_position(at);
        l->set_size({40.0, 16.0});
        return add_child(std::move(l));
    }
};

class UiVfxTest : public FxTest {
protected:
    // The order matters: the services hold references to the save and the hub, so both exist, and
    // the profile is loaded, before the effect layer is built.
    UiVfxTest() {
        save = std::make_unique<Save>(events, *files);
        save->load_profile();
        make_fx();
        UiVfx::Services s{events, *game, *save, *fx, nullptr, {}, {}, {}, {}, {}};
        // The callbacks capture the fixture and not a value, so a later change to pointer or user
        // is seen at the next call.
        s.pointer = [this] { return pointer; };
        s.viewport = [] { return Vec2(640.0, 360.0); };
        s.user_id = [this] { return user; };
        s.tr = [](std::string_view key) { return key == "HUB_RANKS" ? std::string("Ranks") : std::string(key); };
        // The hub takes ownership, and vfx is only a borrowed pointer to it.
        vfx = fx->set_ui_vfx(std::make_unique<UiVfx>(std::move(s)));
        sounds_conn = events.sfx_request.connect([this](const std::string& name, Vec2) { sounds.push_back(name); });
    }
    // Empties the tree while the save and the captured fields still exist. Members are destroyed
    // only after this body, and the effect layer refers to them.
    ~UiVfxTest() override {
        while (tree.root()->get_child_count() > 0) tree.root()->remove_child(tree.root()->get_child(0));
    }
    // Created on first use, so a test that has not called this yet runs without any screen.
    FakeScreen& screen() {
        if (!_screen) _screen = tree.root()->add_child(std::make_unique<FakeScreen>());
        return *_screen;
    }
    // The record is not cleared during a test, so the result is a total since its start.
    int count(const std::string& name) const {
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
    }

    std::unique_ptr<Save> save;
    UiVfx* vfx = nullptr;
    Vec2 pointer{100.0, 200.0};
    std::string user;
    std::vector<std::string> sounds;
    Connection sounds_conn;

private:
    FakeScreen* _screen = nullptr;
};

// Eight coins land from 0.55 s to 0.90 s. The checks at 0.56 s and 0.58 s fall before the second
// landing at 0.60 s, and by 1.08 s all are down.
TEST_F(UiVfxTest, GoldGrowthSendsCoinsToTheHeaderAndPopsIt) {
    Label* gold = screen().gold = screen().add_label("0", {500.0, 10.0});
    save->add_currency("gold", 100);
    EXPECT_EQ(vfx->flyers(), 8u);  // 3 + 100 / 20
    step(0.56);
    EXPECT_EQ(count("coin"), 1);  // the first lands at 0.55 s, the rest 0.05 s apart
    step(0.02);
    EXPECT_GT(gold->scale().x, 1.0);
    run_for(0.5);
    EXPECT_EQ(count("coin"), 8);
    EXPECT_EQ(vfx->flyers(), 0u);
    run_for(0.5);
    EXPECT_DOUBLE_EQ(gold->scale().x, 1.0);

    save->add_currency("gold", 1000);
    EXPECT_EQ(vfx->flyers(), 12u);  // the cap
    // The last of twelve coins lands at 1.10 s, so none is left to add to the next count.
    run_for(1.5);
    set("reduced_effects", true);
    save->add_currency("gold", 1000);
    EXPECT_EQ(vfx->flyers(), 4u);
}

TEST_F(UiVfxTest, NoCoinsForLossesRunsOtherCurrenciesOrNoLabel) {
    save->add_currency("gold", 500);  // no label anywhere: nothing flies
    EXPECT_EQ(vfx->flyers(), 0u);
    screen().gems = screen().add_label("0", {560.0, 10.0});
    save->add_currency("gold", 100);  // gold has no label; no money line either
    EXPECT_EQ(vfx->flyers(), 0u);
    screen().money = screen().add_label("0 gold", {300.0, 300.0});
    save->add_currency("gold", -50);
    save->add_currency("seeds", 100);
    EXPECT_EQ(vfx->flyers(), 0u);

    game->start_run("hedgehog", "solo", 3);
    // Gains during a run send no coins, but they still move the total that later gains are
    // measured from.
    save->add_currency("gems", 100);
    EXPECT_EQ(vfx->flyers(), 0u);
    game->end_run("death");
    // The total at the run's end is the one compared with.
    save->add_currency("gems", 20);
    // Measured from before the run, the gain would be 120 and send 9 coins.
    EXPECT_EQ(vfx->flyers(), 4u);    // 3 + 20 / 20
    save->add_currency("gold", 40);  // the money line stands in for the gold counter
    // Gold adds 3 + 40 / 20 = 5 coins to the 4 gem coins still in the air.
    EXPECT_EQ(vfx->flyers(), 9u);
}

// A text counts up only if it holds a single number above 1. A fraction or a clock time holds two,
// so it stays as it is, while a comma inside a number does not split it.
TEST_F(UiVfxTest, ResultsCountUpTouchesOnlyNumberTexts) {
    FakeScreen& s = screen();
    s.rewards = s.add_label("+120 gold", {10.0, 10.0});
    Label* score = s.add_label("Score 12,345", {10.0, 40.0});
    Label* stage = s.add_label("3 / 5", {10.0, 60.0});
    Label* time = s.add_label("12:30", {10.0, 80.0});
    Label* one = s.add_label("1", {10.0, 100.0});
    Label* kills = s.add_label("640", {10.0, 120.0});
    events.navigate.emit("results", Var::dict());
    step();
    step();
    EXPECT_EQ(score->text(), "Score 12,345");  // three frames first
    step();
    EXPECT_EQ(score->text(), "Score 0");
    EXPECT_EQ(s.rewards->text(), "+0 gold");
    EXPECT_EQ(stage->text(), "3 / 5");
    EXPECT_EQ(time->text(), "12:30");
    EXPECT_EQ(one->text(), "1");
    run_for(0.3);
    kills->set_text("641");  // the screen writes its own text: the count lets go
    run_for(1.5);
    EXPECT_EQ(score->text(), "Score 12,345");
    EXPECT_EQ(kills->text(), "641");
    EXPECT_EQ(vfx->count_ups(), 0u);
    // A lower bound, since several labels count at once.
    EXPECT_GE(count("spin_tick"), 9);
}

TEST_F(UiVfxTest, CountUpStepsAndTicks) {
    Label* l = screen().add_label("x400 pts", {10.0, 10.0});
    // With no delay the label shows zero at once, before any frame has run.
    vfx->count_up(l, 0.9, 0.0);
    EXPECT_EQ(l->text(), "x0 pts");
    run_for(0.45);
    const std::string mid = l->text();
    UiVfx::NumberText parts;
    ASSERT_TRUE(UiVfx::split_number(mid, &parts));
    // At half time the ease gives 1 - 0.5^4 = 0.9375, so about 375 of 400.
    EXPECT_GT(std::stoll(parts.digits), 300);  // quartic ease-out: most of the way at half time
    EXPECT_LT(std::stoll(parts.digits), 400);
    run_for(0.6);
    EXPECT_EQ(l->text(), "x400 pts");
    EXPECT_EQ(count("spin_tick"), 9);

    // None of these may change: no number at all, two numbers, or a value too small to count.
    for (const char* text : {"", "Score", "1 of 2", "1", "0"}) {
        SCOPED_TRACE(text);
        Label* other = screen().add_label(text, {0.0, 0.0});
        vfx->count_up(other, 0.9, 0.0);
        EXPECT_EQ(other->text(), text);
    }
}

TEST_F(UiVfxTest, RankFirstRecordedThenBetterShowsBannerWorseIsSilent) {
    user = "me";
    // Another player's row comes first, so the own rank has to be found by user id and not by
    // position.
    auto board = [](int64_t rank) {
        return Var::array(
            {Var::dict({{"user_id", "other"}, {"rank", 1}}), Var::dict({{"user_id", "me"}, {"rank", rank}})});
    };
    events.leaderboard_loaded.emit("weekly", board(9));
    EXPECT_FALSE(vfx->banner_shown());
    EXPECT_EQ(save->get_value("vfx_rank_weekly").as_int(), 9);
    events.leaderboard_loaded.emit("weekly", board(12));
    EXPECT_FALSE(vfx->banner_shown());
    // A smaller rank is better, and 4 beats both ranks reported before.
    events.leaderboard_loaded.emit("weekly", board(4));
    EXPECT_TRUE(vfx->banner_shown());
    EXPECT_EQ(count("win"), 1);
    EXPECT_GE(vfx->chips(), 36u);
    run_for(2.3);
    step();
    EXPECT_FALSE(vfx->banner_shown());

    user.clear();  // not signed in: nothing read or stored
    events.leaderboard_loaded.emit("daily", board(2));
    EXPECT_TRUE(save->get_value("vfx_rank_daily").is_null());
}

// Chips add up while they live, so the 2 s pauses clear the list between claims. Day 0 and each
// multiple of 7 give the large spray.
TEST_F(UiVfxTest, CelebrationsAndTheChipCap) {
    events.daily_claimed.emit(0, Var::dict());
    EXPECT_EQ(vfx->chips(), 40u);
    EXPECT_EQ(vfx->rings(), 1u);
    run_for(2.0);
    for (int day : {1, 3, 6, 7, 14}) {
        events.daily_claimed.emit(day, Var::dict());
        EXPECT_EQ(vfx->chips(), day % 7 == 0 ? 40u : 24u) << day;
        run_for(2.0);
    }
    // From here no time passes and the counts are running totals: 36, then 22 more, then 14 more.
    // Four sprays of 40 would make 232, which the cap cuts.
    events.battlepass_claimed.emit(3, true);
    EXPECT_EQ(vfx->chips(), 36u);
    events.battlepass_claimed.emit(4, false);
    EXPECT_EQ(vfx->chips(), 58u);
    events.hub_upgrade_bought.emit("well", 2);
    EXPECT_EQ(vfx->chips(), 72u);
    for (int i = 0; i < 4; ++i) vfx->confetti({320.0, 180.0}, 40);
    EXPECT_EQ(vfx->chips(), UiVfx::CHIP_CAP);

    // Reduced motion leaves the rays out; reduced effects halve the sprays.
    run_for(2.0);
    set("reduced_effects", true);
    vfx->pop({10.0, 10.0}, Color::WHITE);
    EXPECT_EQ(vfx->chips(), 7u);
    step();
    vfx->update_draw_list();
    EXPECT_FALSE(vfx->draw_list().empty());
}

// A pointer at the origin counts as no tap, and so does one outside the 640 x 360 view. Both fall
// back to the centre.
TEST_F(UiVfxTest, SourcePointIsTheLastTapInsideTheScreen) {
    EXPECT_EQ(vfx->source_point(), Vec2(100.0, 200.0));
    for (Vec2 p : {Vec2(0.0, 0.0), Vec2(-5.0, 20.0), Vec2(700.0, 20.0)}) {
        pointer = p;
        EXPECT_EQ(vfx->source_point(), Vec2(320.0, 180.0));
    }
}

}  // namespace
}  // namespace fw::test
