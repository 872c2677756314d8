/*
 * Tests the small widgets of the run interface by reading their state fields and the rectangles
 * they record, so nothing has to reach a screen. A test sets values, advances time by calling
 * frame with seconds, then has the widget rebuild its draw list and searches that list by draw
 * operation and colour. The fixture builds the catalogue, the game and the services once per test,
 * and the widgets borrow the services by reference. Enemies and remote peers live in the fixture's
 * world, which the game sees once a test passes it to set_world.
 */
#include "ui/run_widgets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "art/run_art.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "support/test_folder.hpp"
#include "ui/run_icons.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_kit_rig.hpp"

namespace fw {
namespace {

// Compares with a tolerance because expected colours are written as products such as 0.35 * 0.5,
// which need not match the widget's own arithmetic bit for bit. Alpha counts too, which is what
// tells a bright marker from a dim one.
bool near_color(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) < 1e-6 && std::abs(a.g - b.g) < 1e-6 && std::abs(a.b - b.b) < 1e-6 &&
           std::abs(a.a - b.a) < 1e-6;
}

// Filled rectangles of the list whose colour is c.
std::vector<Rect2> rects_of(const DrawList& list, const Color& c, DrawOp op = DrawOp::RECT) {
    // Matches keep their drawing order, so index 0 is the first one drawn. The result is a copy
    // and stays valid after the item redraws.
    std::vector<Rect2> out;
    for (const DrawCommand& cmd : list.commands())
        if (cmd.op == op && near_color(cmd.color, c)) out.push_back(cmd.rect);
    return out;
}

// Requests the redraw first, so that fields a test has written directly show up in the list. The
// reference is to the item's own list, so another call for the same item replaces what it shows.
const DrawList& drawn(CanvasItem& item) {
    item.queue_redraw();
    item.update_draw_list();
    return item.draw_list();
}

// Each test gets its own scratch folder, settings, game and world, so a setting such as reduced
// motion does not carry over to the next test.
class RunWidgetsTest : public ::testing::Test, protected test::UiKitRig {
protected:
    RunWidgetsTest() : UiKitRig("fw_run_widgets") {
        // The catalogue files must exist before Data is created over them. thorn_king is the
        // regular boss; mire_toad has no name key and mixes in phases that give no marker: a plain
        // text, a zero and a map without a share.
        folder.write_data("bosses/b.json", R"([
            {"id": "thorn_king", "name_key": "BOSS_THORN_KING",
             "phases": [{"hp_pct": 1.0}, {"hp_pct": 0.66}, {"hp_pct": 0.33}]},
            {"id": "mire_toad", "phases": [{"hp_pct": 1.0}, "rage", {"hp_pct": 0.0}, {"at": 3}]}])");
        folder.write_data("weapons/w.json", R"([{"id": "acorn_toss", "max_level": 8}])");
        translations.add_table("en", Var::dict({{"BOSS_THORN_KING", "King of Thorns"}, {"ENEMY_MOSS_GOLEM", "Golem"}}));
        translations.set_locale("en");
        data = std::make_unique<Data>(files);
        game = std::make_unique<Game>(events, tree, progression, nullptr, data.get());
        services = std::make_unique<RunUiServices>(events, *game, kit);
        services->data = data.get();
        services->translations = &translations;
    }
    // Members are destroyed in reverse order, so the world goes before the game. The game has to
    // let go of its pointer here, while both still exist.
    ~RunWidgetsTest() override { game->clear_world(&world); }

    // Call this before giving values to the widget under test: the jump to the final state happens
    // in the setters, not in a later frame.
    void reduce_motion() { settings.set_value("reduced_motion", true); }

    // The defaults make a half-full elite, so its 26 px bar has a 13 px fill. Ids count up from 1.
    // The enemy is listed last, once its definition, position and health are filled in, and the
    // returned reference lets a test add tier or affix data.
    EnemyState& add_enemy(Vec2 pos, int flags = EnemyState::FLAG_ELITE, double hp = 5.0, double max_hp = 10.0) {
        const int32_t id = next_id++;
        EnemyState& st = world.enemies().acquire(id);
        auto def = std::make_shared<EnemyDef>();
        def->id = "slime";
        st.def = def;
        st.pos = pos;
        st.flags = flags;
        st.hp = hp;
        st.max_hp = max_hp;
        world.enemies().list(id);
        return st;
    }

    test::NoProgression progression;
    // The order matters: the game is built from the data, and the services from the game.
    // Destruction runs the other way, so nothing outlives what it borrows.
    std::unique_ptr<Data> data;
    std::unique_ptr<Game> game;
    std::unique_ptr<RunUiServices> services;
    WorldAPI world;
    int32_t next_id = 1;
};

// --- ChipBar -------------------------------------------------------------------

TEST_F(RunWidgetsTest, ChipHoldsAfterALossThenSlidesToTheFill) {
    ChipBar bar(*services);
    bar.set_value(100, 100);
    bar.set_value(60, 100);
    EXPECT_DOUBLE_EQ(bar.shown, 0.6);
    EXPECT_DOUBLE_EQ(bar.chip, 1.0);
    EXPECT_DOUBLE_EQ(bar.flash, 1.0);

    // The hold starts at 0.45 s, so 0.05 s of it is left after this frame, while the flash has
    // already faded out.
    bar.frame(0.4);
    EXPECT_DOUBLE_EQ(bar.chip, 1.0) << "the chip waits for the hold";
    EXPECT_NEAR(bar.flash, 0.0, 1e-9);
    bar.frame(0.1);  // hold now -0.05: slides 0.9 x 0.1
    // The frame that ends the hold slides for its full 0.1 s, not just the 0.05 s past the end:
    // 1.0 - 0.09 = 0.91.
    EXPECT_NEAR(bar.chip, 0.91, 1e-9);
    // One second at 0.9 per second could cover 0.9, far more than the 0.31 left, so this shows
    // that the chip is clamped at the fill.
    for (int i = 0; i < 60; ++i) bar.frame(1.0 / 60.0);
    EXPECT_DOUBLE_EQ(bar.chip, 0.6) << "stops at the fill";

    // A gain raises the chip at once; a smaller gain never lowers it.
    bar.set_value(80, 100);
    EXPECT_DOUBLE_EQ(bar.chip, 0.8);
    // The loss to 70 leaves the chip waiting at 0.8. The gain to 75 is still below it, so the chip
    // must stay where it is.
    bar.set_value(70, 100);
    bar.set_value(75, 100);
    EXPECT_DOUBLE_EQ(bar.chip, 0.8);
}

TEST_F(RunWidgetsTest, ChipBarMaximumOfZeroAndBadValues) {
    ChipBar bar(*services);
    bar.set_value(5, 0);
    // A maximum of zero or less becomes 0.001, which keeps the division defined. 5 / 0.001 is then
    // clamped to a full bar, while 0 / 0.001 stays empty.
    EXPECT_DOUBLE_EQ(bar.max_value, 0.001);
    EXPECT_DOUBLE_EQ(bar.shown, 1.0);
    bar.set_value(0, 0);
    EXPECT_DOUBLE_EQ(bar.shown, 0.0);
    bar.set_value(std::numeric_limits<double>::quiet_NaN(), 100);
    // NaN must count as empty, because it would pass through a plain clamp and end up in the drawn
    // width.
    EXPECT_DOUBLE_EQ(bar.shown, 0.0);
    bar.set_value(-20, -5);
    EXPECT_DOUBLE_EQ(bar.max_value, 0.001);
    EXPECT_DOUBLE_EQ(bar.shown, 0.0);
}

TEST_F(RunWidgetsTest, ChipBarUnderReducedMotionHasNoChipAndNoFlash) {
    ChipBar moving(*services);
    moving.set_size({100, 14});
    moving.set_value(100, 100);
    moving.set_value(40, 100);
    const Color flash{1.0, 1.0, 1.0, 0.5};
    EXPECT_EQ(rects_of(drawn(moving), flash).size(), 1u);

    // Both bars share the fixture's settings, so the moving bar has to be drawn before the switch.
    reduce_motion();
    ChipBar still(*services);
    still.set_size({100, 14});
    still.set_value(100, 100);
    still.set_value(40, 100);
    EXPECT_DOUBLE_EQ(still.chip, 0.4);
    EXPECT_TRUE(rects_of(drawn(still), flash).empty());
    // The chip rectangle is no wider than the fill.
    const auto chips = rects_of(drawn(still), Color{1.0, 1.0, 1.0, 0.9});
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_DOUBLE_EQ(chips[0].size.x, 40.0);
}

TEST_F(RunWidgetsTest, LowPulseFrequencyByLevel) {
    struct Case {
        double hp;
        bool pulse_on;
        double freq;
    };
    // Values on the edges matter here: 30 does not pulse yet, 15 still has the slower rate, and an
    // empty bar does not pulse at all. The last case has a low value but the pulse turned off.
    const Case cases[] = {{20, true, 6.0}, {10, true, 9.0}, {15, true, 6.0}, {0, true, 0.0},
                          {30, true, 0.0}, {50, true, 0.0}, {10, false, 0.0}};
    const Color ring{1.0, 0.2, 0.3, 0.35 * 0.5};  // clock 0: k = 0.5
    for (const Case& c : cases) {
        ChipBar bar(*services);
        bar.set_size({100, 14});
        bar.low_pulse = c.pulse_on;
        bar.set_value(c.hp, 100);
        EXPECT_DOUBLE_EQ(bar.pulse_frequency(), c.freq) << c.hp;
        EXPECT_EQ(rects_of(drawn(bar), ring, DrawOp::RECT_OUTLINE).size(), c.freq > 0.0 ? 1u : 0u) << c.hp;
    }
}

TEST_F(RunWidgetsTest, ChipBarMarkersBrightOnlyWhileTheFillIsPastThem) {
    ChipBar bar(*services);
    bar.set_size({200, 9});
    bar.markers = {0.66, 0.33};
    bar.set_value(50, 100);
    // The fill of 0.5 has passed the marker at 0.33 but not the one at 0.66. Their left edges are
    // at 65 and 131 px, and a marker is 4 px taller than the 9 px bar.
    const auto bright = rects_of(drawn(bar), Color{1.0, 0.95, 0.8, 0.9});
    const auto dim = rects_of(drawn(bar), Color{1.0, 0.95, 0.8, 0.35});
    ASSERT_EQ(bright.size(), 1u);
    ASSERT_EQ(dim.size(), 1u);
    EXPECT_DOUBLE_EQ(bright[0].position.x, 200 * 0.33 - 1.0);
    EXPECT_DOUBLE_EQ(dim[0].position.x, 200 * 0.66 - 1.0);
    EXPECT_DOUBLE_EQ(dim[0].size.y, 13.0);
}

// --- XpBar ---------------------------------------------------------------------

TEST_F(RunWidgetsTest, XpBarRunsToTheEndOncePerLevelGained) {
    XpBar xp(*services);
    xp.set_xp(50, 100);
    // Two seconds are enough for the fill to settle at 0.5, which gives the level gains below a
    // known starting point.
    for (int i = 0; i < 120; ++i) xp.frame(1.0 / 60.0);
    ASSERT_DOUBLE_EQ(xp.shown, 0.5);

    xp.level_up(2);
    xp.level_up(3);
    xp.level_up(4);
    xp.set_xp(30, 100);
    EXPECT_EQ(xp.level, 4);
    int restarts = 0;
    double last = xp.shown;
    for (int i = 0; i < 600; ++i) {
        xp.frame(1.0 / 60.0);
        // A restart drops from about 1 to about 0, so a fall of more than 0.5 in one frame marks
        // it. The expected path is 0.5 to 1, twice 0 to 1, then 0 to 0.3: three restarts. Going
        // straight from 0.5 to 0.3 would count none.
        if (xp.shown < last - 0.5) ++restarts;
        last = xp.shown;
    }
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(xp.wraps, 0);
    EXPECT_DOUBLE_EQ(xp.shown, 0.3);
    EXPECT_DOUBLE_EQ(xp.burst, 0.0);

    // Setting the same level again is no gain.
    xp.level_up(4);
    EXPECT_EQ(xp.wraps, 0);
}

TEST_F(RunWidgetsTest, XpBarJumpsUnderReducedMotion) {
    reduce_motion();
    XpBar xp(*services);
    xp.set_xp(50, 100);
    xp.level_up(2);
    xp.level_up(3);
    xp.level_up(4);
    xp.set_xp(30, 100);
    // No runs may be left waiting under reduced motion, and the fill is already at its target
    // before the first frame.
    EXPECT_EQ(xp.wraps, 0);
    EXPECT_DOUBLE_EQ(xp.shown, 0.3);
    xp.frame(1.0 / 60.0);
    EXPECT_DOUBLE_EQ(xp.shown, 0.3);
}

TEST_F(RunWidgetsTest, XpBarNumbers) {
    XpBar xp(*services);
    xp.set_xp(45.7, 0);
    EXPECT_EQ(xp.cur, 45);
    EXPECT_EQ(xp.nxt, 0);
    // With no next amount the bar shows full instead of dividing by zero.
    EXPECT_DOUBLE_EQ(xp.target, 1.0);
    xp.set_xp(12.9, 40.2);
    EXPECT_EQ(xp.cur, 12);
    EXPECT_EQ(xp.nxt, 40);
    // The displayed numbers drop their fractions, but the fill uses the raw values: 12.9 / 40.2 is
    // about 0.321, where 12 / 40 would give 0.3.
    EXPECT_DOUBLE_EQ(xp.target, 12.9 / 40.2);
}

TEST_F(RunWidgetsTest, XpBarBurstDrawsRingAndSparksOrAFlashUnderReducedMotion) {
    XpBar xp(*services);
    xp.set_size({200, 28});
    xp.level_up(2);
    // Drawn without a frame in between, so the burst is still at its start and the sparks and ring
    // have their full alpha of 1.
    const DrawList& a = drawn(xp);
    EXPECT_EQ(rects_of(a, Color{1.0, 0.95, 0.6, 1.0}).size(), 8u) << "sparks";
    EXPECT_EQ(rects_of(a, Color{1.0, 0.85, 0.4, 1.0}, DrawOp::POLYLINE).size(), 1u) << "ring";

    reduce_motion();
    XpBar still(*services);
    still.set_size({200, 28});
    still.level_up(2);
    const DrawList& b = drawn(still);
    EXPECT_TRUE(rects_of(b, Color{1.0, 0.95, 0.6, 1.0}).empty());
    const auto flash = rects_of(b, Color{1.0, 1.0, 1.0, 0.4});
    ASSERT_EQ(flash.size(), 1u);
    // The flash covers the track alone: from x 26 to the right edge at 200, with 8 px free above
    // and below in the 28 px height.
    EXPECT_EQ(flash[0], (Rect2{26, 8, 174, 12}));
}

// --- BuildRow ------------------------------------------------------------------

TEST_F(RunWidgetsTest, PipWidths) {
    // Eight pips share 9 px between them, while two stop at 3 px each. An item with a single level
    // has nothing to count and gets no pips. A very high maximum may shrink them to nothing, but
    // the width must not turn negative.
    EXPECT_DOUBLE_EQ(BuildRow::pip_width(8), 1.125);
    EXPECT_DOUBLE_EQ(BuildRow::pip_width(2), 3.0);
    EXPECT_DOUBLE_EQ(BuildRow::pip_width(1), 0.0);
    EXPECT_DOUBLE_EQ(BuildRow::pip_width(0), 0.0);
    EXPECT_GE(BuildRow::pip_width(40), 0.0);
}

TEST_F(RunWidgetsTest, BuildRowDrawsPipsPerItemLevel) {
    BuildRow row(*services);
    const auto item = [](std::string type, int64_t level, int64_t max) {
        OwnedItem it;
        it.type = std::move(type);
        it.level = level;
        it.max = max;
        return it;
    };
    row.items = {item("weapon", 3, 8), item("trinket", 2, 2), item("critter", 1, 1)};
    const DrawList& list = drawn(row);
    const Color lit = UiTokens::ACCENT;
    const Color unlit{0.25, 0.2, 0.35};
    std::vector<Rect2> pips = rects_of(list, lit);
    for (const Rect2& r : rects_of(list, unlit)) pips.push_back(r);
    ASSERT_EQ(pips.size(), 10u) << "eight for the weapon, two for the trinket, none for the critter";
    // Lit pips follow the level: 3 + 2 + 0 = 5. The other five are the levels the weapon still
    // lacks.
    EXPECT_EQ(rects_of(list, lit).size(), 5u);
    int weapon_pips = 0;
    for (const Rect2& r : pips) {
        EXPECT_DOUBLE_EQ(r.position.y, 19.5);
        EXPECT_DOUBLE_EQ(r.size.y, 2.0);
        // The weapon is the first item, so its pips all start left of x 18. Those further right
        // belong to the trinket.
        if (r.position.x < 18.0) {
            ++weapon_pips;
            EXPECT_DOUBLE_EQ(r.size.x, 1.125);
        } else {
            EXPECT_DOUBLE_EQ(r.size.x, 3.0);
        }
    }
    EXPECT_EQ(weapon_pips, 8);
}

TEST_F(RunWidgetsTest, BuildRowRefreshSizesTheGridFromTheOwnedBuild) {
    // Declared before the row, so the icons outlive the widget that uses them.
    RunIcons icons(textures, nullptr, data.get(), &settings, &translations, game.get());
    services->icons = &icons;
    BuildRow row(*services);
    row.refresh();
    EXPECT_EQ(row.custom_minimum_size(), (Vec2{0, 0}));

    game->weapons = Var::dict();
    // Only acorn_toss is in the weapon catalogue; the ten made-up ids must still take up places in
    // the grid.
    for (int i = 0; i < 11; ++i) game->weapons[i == 0 ? std::string("acorn_toss") : "w" + std::to_string(i)] = 2;
    row.refresh();
    ASSERT_EQ(row.items.size(), 11u);
    EXPECT_EQ(row.custom_minimum_size(), (Vec2{210, 48}));
    // The maximum of 8 comes from the catalogue entry, not from the build, which holds just the
    // level 2.
    EXPECT_EQ(row.items[0].max, 8);
    EXPECT_FALSE(row.glowing());
    // Nothing glows, so the row stays as drawn.
    row.update_draw_list();
    // The draw above cleared the pending redraw, so a new one could only come from this frame. The
    // clock has to stand still as well.
    row.frame(0.1);
    EXPECT_FALSE(row.redraw_pending());
    EXPECT_DOUBLE_EQ(row.clock, 0.0);
}

// --- BossBar -------------------------------------------------------------------

TEST_F(RunWidgetsTest, BossBarMarkersAndPips) {
    BossBar boss(*services);
    ASSERT_NE(boss.bar, nullptr);
    EXPECT_FALSE(boss.bar->low_pulse);
    EXPECT_FALSE(boss.bar->show_text);
    EXPECT_EQ(boss.bar->size(), (Vec2{300, 9}));

    // Start at a tenth full, so that the checks for 1.0 below prove that setup refills both the
    // fill and the chip.
    boss.bar->set_value(10, 100);
    boss.setup("thorn_king");
    // The opening phase at 1.0 gets no marker, as it would sit on the bar's end. The caption still
    // counts it: three phases, one star lit in phase 0.
    EXPECT_EQ(boss.bar->markers, (std::vector<double>{0.66, 0.33}));
    EXPECT_EQ(boss.caption(), "King of Thorns  *..");
    EXPECT_DOUBLE_EQ(boss.bar->chip, 1.0);
    EXPECT_DOUBLE_EQ(boss.bar->shown, 1.0);
    boss.phase = 1;
    EXPECT_EQ(boss.caption(), "King of Thorns  **.");
    boss.phase = 2;
    EXPECT_EQ(boss.caption(), "King of Thorns  ***");

    // Phases at 1.0, 0, a text and a map without "hp_pct": no markers.
    boss.setup("mire_toad");
    // The phase was left at 2 by the previous boss, so setup has to reset it. A boss without
    // markers also shows no stars after its name.
    EXPECT_EQ(boss.phase, 0);
    EXPECT_TRUE(boss.bar->markers.empty());
    EXPECT_EQ(boss.caption(), "Mire Toad");

    // Not in the catalogue: the enemy name key, then the id in words.
    boss.setup("moss_golem");
    EXPECT_EQ(boss.caption(), "Golem");
    boss.setup("old_root");
    EXPECT_EQ(boss.caption(), "Old Root");
}

TEST_F(RunWidgetsTest, BossBarRedrawsItsTitleOnlyWhenThePhaseChanges) {
    BossBar boss(*services);
    boss.setup("thorn_king");
    boss.update_draw_list();
    boss.frame(0.016);
    EXPECT_FALSE(boss.redraw_pending());
    // The phase is a plain field, so writing it requests nothing. It is the next frame that
    // notices the change.
    boss.phase = 1;
    boss.frame(0.016);
    EXPECT_TRUE(boss.redraw_pending());
}

// --- Overhead ------------------------------------------------------------------

TEST_F(RunWidgetsTest, OverheadBarsOnlyForLiveOnScreenElites) {
    game->set_world(&world);
    Overhead layer(*services);
    layer.set_size({640, 360});
    add_enemy({100, 100});                                                   // drawn
    add_enemy({-200, 100});                                                  // off screen
    add_enemy({200, 100}, EnemyState::FLAG_ELITE | EnemyState::FLAG_DYING);  // dying
    // The miniboss flag rules out a bar even when the elite flag is set too.
    add_enemy({300, 100}, EnemyState::FLAG_ELITE | EnemyState::FLAG_MINIBOSS);
    add_enemy({400, 100}, 0);                             // plain
    add_enemy({500, 100}, EnemyState::FLAG_ELITE, 5, 0);  // no maximum
    // This one has no elite flag: the tier in its own data is enough to earn a bar.
    EnemyState& champ = add_enemy({300, 200}, 0);
    champ.data["tier"] = "champion";
    champ.data["affixes"] = Var::array({"frost_nova", "vampiric"});

    const DrawList& list = drawn(layer);
    const Color bg{0.2, 0.1, 0.15};
    const auto backs = rects_of(list, bg);
    // The two bars belong to the first elite and the champion; each of the other five fails one
    // condition.
    ASSERT_EQ(backs.size(), 2u);
    // Without art the sprite's drawn size follows the elite body radius.
    const double px = RunArt::enemy_px(nullptr, RunArt::body_radius(6.0, EnemyState::FLAG_ELITE));
    EXPECT_DOUBLE_EQ(backs[0].position.x, 100 - 13);
    EXPECT_NEAR(backs[0].position.y, 100 - 0.6 * px, 1e-9);
    EXPECT_EQ(backs[0].size, (Vec2{26, 4}));
    const auto warn = rects_of(list, UiTokens::WARN);
    // The elite's fill is 5 / 10 of 26 px. The champion's fill has the epic colour instead, so it
    // is not found here.
    ASSERT_EQ(warn.size(), 1u);
    EXPECT_DOUBLE_EQ(warn[0].size.x, 13.0);
    EXPECT_EQ(rects_of(list, UiTokens::RARITY_EPIC).size(), 1u);

    const Overhead::Tier t = Overhead::tier(champ);
    EXPECT_EQ(t.tier, "champion");
    EXPECT_EQ(t.affixes, "Frost Nova, Vampiric");
}

TEST_F(RunWidgetsTest, OverheadFillStaysInsideItsFrame) {
    game->set_world(&world);
    Overhead layer(*services);
    layer.set_size({640, 360});
    const double inf = std::numeric_limits<double>::infinity();
    add_enemy({100, 100}, EnemyState::FLAG_ELITE, 30, 10);  // over its maximum
    add_enemy({200, 100}, EnemyState::FLAG_ELITE, std::numeric_limits<double>::quiet_NaN(), 10);
    add_enemy({300, 100}, EnemyState::FLAG_ELITE, -4, 10);
    // Infinity over infinity is NaN, so checking the two inputs for NaN would not be enough; the
    // ratio itself has to be checked.
    add_enemy({400, 100}, EnemyState::FLAG_ELITE, inf, inf);
    RemotePeer p;
    p.pos = {320, 180};
    p.hp = 250;
    p.max_hp = 100;
    // The world keeps a copy, so the same peer can be changed and stored again under another id.
    world.remotes()[2] = p;
    p.hp = std::numeric_limits<double>::quiet_NaN();
    world.remotes()[3] = p;

    const DrawList& list = drawn(layer);
    const auto warn = rects_of(list, UiTokens::WARN);
    ASSERT_EQ(warn.size(), 1u) << "only the full one draws a fill";
    EXPECT_DOUBLE_EQ(warn[0].size.x, 26.0);
    const auto ally = rects_of(list, UiTokens::SUCCESS);
    ASSERT_EQ(ally.size(), 1u);
    // 250 of 100 is cut to the full 24 px. The peer with NaN health adds no fill, which is why
    // there is one match.
    EXPECT_DOUBLE_EQ(ally[0].size.x, 24.0);
    EXPECT_NEAR(ally[0].position.y, 180 - 11, 1e-9);
}

TEST_F(RunWidgetsTest, OverheadTierAndAffixes) {
    EnemyState st;
    auto def = std::make_shared<EnemyDef>();
    def->tier = "elite";
    st.def = def;
    EXPECT_EQ(Overhead::tier(st).tier, "elite");
    EXPECT_EQ(Overhead::tier(st).affixes, "");
    st.data["affix"] = "thorn_skin";
    EXPECT_EQ(Overhead::tier(st).affixes, "Thorn Skin");
    // The single affix is still set at this point, so this checks which of the two wins. In the
    // same way, the enemy's own tier below replaces the one from its definition.
    st.data["affixes"] = Var::array({"haste"});
    EXPECT_EQ(Overhead::tier(st).affixes, "Haste") << "the list comes first";
    st.data["tier"] = "champion";
    EXPECT_EQ(Overhead::tier(st).tier, "champion");
}

TEST_F(RunWidgetsTest, ChoosingBubbleCyclesItsDotsEverySecond) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "choosing."}, {0.34, "choosing.."}, {0.67, "choosing..."}, {1.0, "choosing."}, {2.5, "choosing.."}};
    // The fraction of the second picks one of three steps: 0.34 x 3 = 1.02 gives two dots, 0.67 x
    // 3 = 2.01 gives three, and 2.5 s counts as 0.5 and gives two.
    for (const auto& [clock, text] : cases) EXPECT_EQ(Overhead::bubble_text(clock), text) << clock;

    game->set_world(&world);
    Overhead layer(*services);
    layer.set_size({640, 360});
    RemotePeer p;
    p.pos = {320, 180};
    world.remotes()[7] = p;
    EXPECT_TRUE(rects_of(drawn(layer), UiTokens::INK).empty());
    // Keyed by the same peer id as the world's remotes. Without an entry the peer has no bubble,
    // as the check above shows.
    layer.choosing[7] = true;
    const auto boxes = rects_of(drawn(layer), UiTokens::INK);
    ASSERT_EQ(boxes.size(), 1u);
    // Its bottom sits 1 px above the point 4 px over the peer's bar.
    EXPECT_DOUBLE_EQ(boxes[0].end().y, 180 - 11 - 4 - 1);
    EXPECT_DOUBLE_EQ(boxes[0].center().x, 320);
}

TEST_F(RunWidgetsTest, OverheadDrawsNothingWithoutAWorld) {
    Overhead layer(*services);
    layer.set_size({640, 360});
    // Before a run starts the game has no world, and the layer must cope with that instead of
    // reading through a null pointer.
    EXPECT_TRUE(drawn(layer).empty());
}

// --- AllyBars ------------------------------------------------------------------

TEST_F(RunWidgetsTest, AllyNames) {
    // The hero_ prefix is dropped, the words are capitalised and the result is cut to eight
    // characters, so Fox Knight loses its last two letters.
    EXPECT_EQ(AllyBars::peer_name("hero_fox_knight"), "Fox Knig");
    EXPECT_EQ(AllyBars::peer_name("hero_otter"), "Otter");
    EXPECT_EQ(AllyBars::peer_name("mole"), "Mole");
}

TEST_F(RunWidgetsTest, AllyBarsShowOneRowPerPeer) {
    AllyBars bars(*services);
    // Visibility is updated in frame, so each change to the world needs a frame before it can be
    // checked. The row list is hidden both without a world and with a world that has no peers.
    bars.frame(0.016);
    EXPECT_FALSE(bars.visible());

    game->set_world(&world);
    bars.frame(0.016);
    EXPECT_FALSE(bars.visible());

    RemotePeer up;
    up.hp = 50;
    RemotePeer down;
    down.down = true;
    down.hp = 0;
    world.remotes()[4] = up;
    world.remotes()[9] = down;
    bars.frame(0.016);
    EXPECT_TRUE(bars.visible());
    // Two peers at 18 px a row give the height of 36.
    EXPECT_EQ(bars.custom_minimum_size(), (Vec2{150, 36}));

    const DrawList& list = drawn(bars);
    const auto fills = rects_of(list, UiTokens::SUCCESS);
    // The downed peer has 0 health, so it adds a background but no fill.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0], (Rect2{58, 6, 46, 9}));
    const auto backs = rects_of(list, Color{0.16, 0.1, 0.22});
    ASSERT_EQ(backs.size(), 2u);
    // The second row starts at 18 and has the same 4 + 2 px inset that puts the first fill at y 6.
    EXPECT_DOUBLE_EQ(backs[1].position.y, 18 + 4 + 2);
}

// --- Text ------------------------------------------------------------------------

TEST_F(RunWidgetsTest, OutlinedTextCentresOnItsPosition) {
    DrawList list;
    RunWidgets::text(list, {100, 50}, "Lv", 16, Color{1, 1, 1});
    RunWidgets::text(list, {100, 50}, "Lv", 16, Color{1, 1, 1}, true);
    RunWidgets::text(list, {100, 50}, "", 16, Color{1, 1, 1});
    // The empty string adds no command, so the list holds just the left-aligned and the centred
    // text.
    ASSERT_EQ(list.size(), 2u);
    const Rect2 left = list.commands()[0].rect;
    const Rect2 mid = list.commands()[1].rect;
    EXPECT_EQ(list.commands()[0].op, DrawOp::TEXTURE_RECT);
    const int w = RunWidgets::measure("Lv", 16);
    EXPECT_GT(w, 0);
    // Both images carry the same outline, so it cancels out and leaves half the measured width.
    // The tolerance of 1 px allows for rounding to whole pixels.
    EXPECT_NEAR(left.position.x - mid.position.x, w / 2.0, 1.0);
    // The 3-px outline grows the image past the pen advance.
    EXPECT_GE(left.size.x, w + 6.0);
}

}  // namespace
}  // namespace fw
