// The entity layer through the commands it records: containers with their
// beams and prices, enemies with their tints, mirroring, culling and texture
// grouping, pickups, remote heroes and shots.

#include "art/entity_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "art/art_fixture.hpp"
#include "art/run_art.hpp"
#include "art/sprites.hpp"
#include "art/view_world.hpp"
#include "contracts/events.hpp"
#include "contracts/rarity.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/fx.hpp"
#include "fx/hit_feel.hpp"

namespace fw {
namespace {

using testing_art::NoProgression;
using testing_art::ViewWorld;

// Gives the entity view real RunArt, Sprites and Game objects over a world of hand-placed
// entities. The view is declared last, so it goes before the services it was built with.
class EntityViewTest : public testing_art::ArtFixture {
protected:
    void SetUp() override {
        // The base fixture has to run first: art and files come from it, and RunArt and Sprites
        // are built on art.
        ArtFixture::SetUp();
        game = std::make_unique<Game>(events, tree, progression);
        run_art = std::make_unique<RunArt>(*art);
        sprites = std::make_unique<Sprites>(*art);
    }

    // Builds the view under test. Tests call it before draw(), which dereferences view. Only a
    // test that needs the hit flash asks for the Fx node; otherwise the hit_feel service keeps its
    // default.
    EntityView& make_view(bool with_feel = false) {
        EntityViewServices s(*run_art, *sprites, *game);
        // Time stands still unless a test changes msec, so pulses and walk frames can be worked
        // out by hand.
        s.msec_clock = [this] { return msec; };
        if (with_feel) {
            settings = std::make_unique<Settings>(events, *files);
            // The scene tree owns the Fx node; fx is only a pointer into the tree.
            fx = tree.root()->add_child(std::make_unique<Fx>(events, *settings, *game));
            s.hit_feel = fx->hit_feel();
        }
        view = std::make_unique<EntityView>(std::move(s));
        view->r = &world;
        return *view;
    }
    // The reference is to the view's own list, which the next call redraws. Use with() to keep
    // commands beyond that.
    const DrawList& draw() {
        view->queue_redraw();
        view->update_draw_list();
        return view->draw_list();
    }
    // Copies the draws of one texture in draw order. Textures are matched by identity, so t must
    // be the very texture the view uses; the tests get it from the same RunArt or Sprites, which
    // hand out one texture for the same request.
    static std::vector<DrawCommand> with(const DrawList& list, const TextureRef& t) {
        std::vector<DrawCommand> out;
        for (const DrawCommand& c : list.commands())
            if (c.op == DrawOp::TEXTURE_RECT && c.texture == t) out.push_back(c);
        return out;
    }
    // The index of the first texture draw whose rectangle is dst, or -1.
    static int index_of(const DrawList& list, const Rect2& dst) {
        const auto& cmds = list.commands();
        for (size_t i = 0; i < cmds.size(); ++i)
            if (cmds[i].op == DrawOp::TEXTURE_RECT && cmds[i].rect == dst) return static_cast<int>(i);
        return -1;
    }
    // A square of side s centred on c, the shape in which most sprites are laid down: centre (100,
    // 100) and side 18 give (91, 91, 18, 18).
    static Rect2 square(Vec2 c, double s) { return {c.x - s / 2.0, c.y - s / 2.0, s, s}; }

    Events events;
    SceneTree tree;
    NoProgression progression;
    ViewWorld world;
    int64_t msec = 1000;
    std::unique_ptr<Game> game;
    std::unique_ptr<RunArt> run_art;
    std::unique_ptr<Sprites> sprites;
    std::unique_ptr<Settings> settings;
    Fx* fx = nullptr;
    std::unique_ptr<EntityView> view;
};

// --- Containers -----------------------------------------------------------------

TEST_F(EntityViewTest, OnlyAClosedContainerOfARarityGetsTheBeamAndRing) {
    make_view();
    struct Case {
        const char* rarity;
        double open_t;
        bool beam;
    };
    // A negative open_t means closed. The last case differs from the third in open_t alone, which
    // shows that opening removes the beam.
    const Case cases[] = {{"", -1.0, false}, {"common", -1.0, false}, {"rare", -1.0, true}, {"rare", 0.2, false}};
    for (const Case& c : cases) {
        // One container at a time, so any rectangle or polyline in the list belongs to it.
        world.conts().clear();
        auto def = std::make_shared<ContainerDef>();
        def->id = "crate";
        def->rarity = c.rarity;
        world.conts().push_back({1, def, {100.0, 100.0}, 0.0, c.open_t});
        const DrawList& list = draw();
        std::vector<DrawCommand> rects, rings;
        for (const DrawCommand& cmd : list.commands()) {
            if (cmd.op == DrawOp::RECT) rects.push_back(cmd);
            if (cmd.op == DrawOp::POLYLINE) rings.push_back(cmd);
        }
        ASSERT_EQ(rects.size(), c.beam ? 1u : 0u) << c.rarity << " " << c.open_t;
        ASSERT_EQ(rings.size(), c.beam ? 1u : 0u);
        if (!c.beam) continue;
        const Color col = rarity_color("rare");
        // The beam is 8 wide around x = 100 and runs from 70 above the container to 4 above it.
        EXPECT_EQ(rects[0].rect, (Rect2{96.0, 30.0, 8.0, 66.0}));
        // The alpha pulses with the clock, so the hue is compared with alpha evened out and the
        // pulse is checked by itself: at 1000 ms it is 0.25 + 0.12 x sin(4), about 0.159.
        EXPECT_EQ(rects[0].color.with_alpha(1.0), col.with_alpha(1.0));
        EXPECT_NEAR(rects[0].color.a, 0.25 + 0.12 * std::sin(0.004 * 1000.0), 1e-12);
        const DrawCommand& ring = rings[0];
        EXPECT_TRUE(ring.closed);
        EXPECT_EQ(ring.count, 24u);
        EXPECT_DOUBLE_EQ(ring.width, 1.5);
        EXPECT_DOUBLE_EQ(ring.color.a, 0.8);
        // All 24 points lie on a circle of radius 15 (15 squared is 225) whose centre is 2 pixels
        // above the container's position.
        for (Vec2 p : list.points(ring)) EXPECT_NEAR(p.distance_squared_to({100.0, 98.0}), 225.0, 1e-9);
    }
}

TEST_F(EntityViewTest, AClosedContainerShowsItsPriceAndAnOpeningOneItsChestFramesAndSpark) {
    // The spark sheet has to be registered, otherwise the test stops at the null check below.
    image("assets/fx/fx_circle_sprite_sheet_spark.png", 96, 16);
    make_view();
    auto def = std::make_shared<ContainerDef>();
    def->id = "golden_hive";
    const Vec2 at{200.0, 150.0};
    world.conts().push_back({1, def, at, 0.0, -1.0});
    const TextureRef chest = run_art->strip("chest", EntityView::chest_color("golden_hive"), 16);
    const TextureRef spark = run_art->fx("spark");
    ASSERT_NE(spark, nullptr);
    // The price is asked of the game and not written out, so the test holds when container costs
    // are rebalanced.
    const int64_t cost = game->container_cost("golden_hive");

    // Everything that is not shadow, chest or spark is the price text.
    auto texts = [&](const DrawList& list) {
        std::vector<DrawCommand> out;
        for (const DrawCommand& c : list.commands())
            if (c.op == DrawOp::TEXTURE_RECT && c.texture != chest && c.texture != spark &&
                c.texture != run_art->shadow())
                out.push_back(c);
        return out;
    };
    // The two sides of the limit: one seed short shows the price as too dear, exactly the cost is
    // enough.
    for (int64_t seeds : {cost - 1, cost}) {
        game->seeds = seeds;
        const DrawList& list = draw();
        const auto price = texts(list);
        ASSERT_EQ(price.size(), 1u);
        EXPECT_EQ(price[0].color, seeds >= cost ? EntityView::PRICE_OK : EntityView::PRICE_SHORT);
        // Centred in the 40-pixel box from x - 20.
        EXPECT_NEAR(price[0].rect.center().x, at.x, 1.0);
        EXPECT_LT(price[0].rect.end().y, at.y - 12.0);
        const auto c = with(list, chest);
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].src, (Rect2{0.0, 0.0, 16.0, 16.0}));
        // The 16-pixel frame is drawn at 24, centred 2 pixels above the container.
        EXPECT_EQ(c[0].rect, square(at - Vec2{0.0, 2.0}, 24.0));
        EXPECT_TRUE(with(list, spark).empty());
    }

    // Paid: open_t counts down from the open time; frames 1 to 3 and no price.
    struct Step {
        double open_t;
        int frame;
    };
    // The last step has open_t at exactly 0, which still counts as opening: only a negative value
    // brings the price back.
    for (const Step& s : {Step{0.4, 1}, Step{0.2, 2}, Step{0.05, 3}, Step{0.0, 3}}) {
        world.conts()[0].open_t = s.open_t;
        const DrawList& list = draw();
        EXPECT_TRUE(texts(list).empty()) << s.open_t;
        const auto c = with(list, chest);
        ASSERT_EQ(c.size(), 1u);
        // k goes from 0 at the moment of paying to 1 when fully open. The factor 3.99 instead of 4
        // keeps k = 1 on frame 3; with 4 it would ask for a fifth frame.
        const double k = std::clamp(1.0 - s.open_t / def->open_time, 0.0, 1.0);
        EXPECT_EQ(c[0].src.position.x, 16.0 * std::floor(k * 3.99)) << s.open_t;
        // The line above follows open_time wherever it goes; this one pins the frame itself, so a
        // changed default open time is noticed here.
        EXPECT_EQ(static_cast<int>(c[0].src.position.x / 16.0), s.frame) << s.open_t;
        EXPECT_EQ(with(list, spark).size(), 1u);
    }
}

// --- Enemies ----------------------------------------------------------------------

TEST_F(EntityViewTest, StatusTintsTestColdBeforeBurnBeforePoison) {
    make_view();
    struct Case {
        std::vector<std::string> status;
        Color want;
    };
    // Where two statuses meet, the order of the tests decides and not the order they were added
    // in: burn with freeze is tinted cold, poison with burn is tinted as burning. Stun has no
    // tint.
    const Case cases[] = {
        {{}, Color::WHITE},
        {{"burn", "freeze"}, {0.6, 0.8, 1.3}},
        {{"chill"}, {0.6, 0.8, 1.3}},
        {{"poison", "burn"}, {1.4, 0.8, 0.6}},
        {{"poison"}, {0.7, 1.3, 0.7}},
        {{"stun"}, Color::WHITE},
    };
    double x = 20.0;
    for (const Case& c : cases) {
        // All use one sprite, so they share a texture and are drawn in the order they were added;
        // that is why drawn[i] belongs to cases[i].
        EnemyState& st = world.add_enemy("blob", {x, 100.0});
        for (const std::string& s : c.status) st.status[s] = StatusEntry{1.0};
        x += 40.0;
    }
    const DrawList& list = draw();
    const TextureRef tex = sprites->tex("blob");
    const auto drawn = with(list, tex);
    ASSERT_EQ(drawn.size(), std::size(cases));
    for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i].color, cases[i].want) << i;
}

TEST_F(EntityViewTest, ABossInItsFlashShowsTheFlashWithoutItsPhaseTint) {
    image("assets/enemies/bigboss_sheet.png", 128, 64);
    EntityView& v = make_view(true);
    // The flash works through a material, so the view must carry the one that HitFeel provides.
    EXPECT_EQ(v.material(), fx->hit_feel()->material());
    EnemyState& calm = world.add_enemy("boss_bigboss", {100.0, 100.0}, 20.0);
    EnemyState& hit = world.add_enemy("boss_bigboss", {300.0, 100.0}, 20.0);
    // Both bosses are in phase 2 and differ in flash alone. The calm one proves that the tint
    // would otherwise be there.
    for (EnemyState* st : {&calm, &hit}) {
        st->set_flag(EnemyState::FLAG_BOSS, true);
        st->phase = 2;
    }
    // HitFeel::FLASH is the value the flash timer is given here, so this boss is drawn in its
    // flash.
    hit.flash = HitFeel::FLASH;
    const auto drawn = with(draw(), run_art->enemy_sheet("boss_bigboss"));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].color, RunArt::phase_tint(2));
    EXPECT_EQ(drawn[1].color, HitFeel::WHITE);
    EXPECT_GT(drawn[1].color.r, 2.0);  // above the flash material's threshold
}

TEST_F(EntityViewTest, MirroringLeavesStripsAndDirectionGridsAlone) {
    // The shape of the sprites matters here: a two-to-one enemy sheet, a single picture, a 64 x 64
    // grid, a strip four times as wide as high, and a name with no file that falls back to a
    // placeholder.
    image("assets/enemies/sheetbug_sheet.png", 128, 64);
    image("assets/sprites/single.png", 20, 20);
    image("assets/sprites/grid.png", 64, 64);
    image("assets/sprites/strip.png", 128, 32);
    make_view();
    struct Case {
        const char* sprite;
        double vx;
        bool flip;
    };
    // Only clear movement to the left mirrors: -5 does, -0.5 is too slow. Grid and strip stay
    // unmirrored at the very speed that turns the others.
    const Case cases[] = {
        {"sheetbug", -5.0, true}, {"sheetbug", 5.0, false}, {"single", -5.0, true}, {"single", -0.5, false},
        {"grid", -5.0, false},    {"strip", -5.0, false},   {"nofile", -5.0, true},
    };
    double x = 20.0;
    for (const Case& c : cases) {
        world.add_enemy(c.sprite, {x, 100.0}).vel = {c.vx, 0.0};
        x += 60.0;
    }
    const DrawList& list = draw();
    std::vector<DrawCommand> sprites_drawn;
    for (const DrawCommand& c : list.commands())
        if (c.op == DrawOp::TEXTURE_RECT && c.texture != run_art->shadow()) sprites_drawn.push_back(c);
    // Makes sure that nothing was dropped or drawn twice before each enemy is looked up.
    ASSERT_EQ(sprites_drawn.size(), std::size(cases));
    // Grouped by texture, but each is still found by its own centre.
    x = 20.0;
    for (const Case& c : cases) {
        // The x positions are 60 apart and a mirrored sprite keeps its centre, so the centre
        // identifies the enemy.
        auto it = std::find_if(sprites_drawn.begin(), sprites_drawn.end(),
                               [&](const DrawCommand& d) { return std::abs(d.rect.center().x - x) < 1e-9; });
        ASSERT_NE(it, sprites_drawn.end()) << c.sprite;
        EXPECT_EQ(it->flip_h, c.flip) << c.sprite << " " << c.vx;
        x += 60.0;
    }
}

TEST_F(EntityViewTest, EnemiesAreCulledByTheirCentreAndGroupedByTextureUnderTheirBars) {
    image("assets/enemies/bigboss_sheet.png", 256, 128);
    make_view();
    // A boss 95 px left of the view: its 100-px sprite would reach in, but
    // its centre is past the 90-px margin.
    EnemyState& far = world.add_enemy("boss_bigboss", {-95.0, 100.0}, 30.0);
    far.set_flag(EnemyState::FLAG_BOSS, true);
    far.max_hp = 100.0;
    // Queued as alpha, beta, alpha, then the miniboss. Grouping must turn this into alpha, alpha,
    // beta, miniboss, so that each texture is drawn in one go.
    world.add_enemy("alpha", {100.0, 100.0});
    world.add_enemy("beta", {150.0, 100.0});
    world.add_enemy("alpha", {200.0, 100.0});
    // At -85 the centre is inside the 90-pixel margin, so it stays while the boss at -95 goes.
    EnemyState& mini = world.add_enemy("boss_bigboss", {-85.0, 200.0}, 30.0);
    mini.set_flag(EnemyState::FLAG_MINIBOSS, true);
    mini.max_hp = 100.0;
    mini.hp = 25.0;
    // The size is asked of RunArt because it depends on the sheet as well as on the radius.
    const double s = RunArt::enemy_px(run_art->enemy_sheet("boss_bigboss").get(), 30.0);

    const DrawList& list = draw();
    EXPECT_EQ(index_of(list, square(far.pos, s)), -1);
    const int a1 = index_of(list, square({100.0, 100.0}, 18.0));
    const int b = index_of(list, square({150.0, 100.0}, 18.0));
    const int a2 = index_of(list, square({200.0, 100.0}, 18.0));
    const int m = index_of(list, square(mini.pos, s));
    ASSERT_GE(a1, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(a2, 0);
    ASSERT_GE(m, 0);
    // The texture first queued goes first with all its enemies.
    EXPECT_EQ(a2, a1 + 1);
    EXPECT_EQ(b, a2 + 1);
    EXPECT_EQ(m, b + 1);
    // Four shadows, all under the first sprite.
    const auto shadows = with(list, run_art->shadow());
    // Three plain enemies and the miniboss; the culled boss leaves no shadow either.
    ASSERT_EQ(shadows.size(), 4u);
    for (int i = 0; i < a1; ++i) EXPECT_EQ(list.commands()[static_cast<size_t>(i)].texture, run_art->shadow());
    // One bar, the miniboss's, after the sprites: back then fill.
    std::vector<DrawCommand> bars;
    for (const DrawCommand& c : list.commands())
        if (c.op == DrawOp::RECT) bars.push_back(c);
    ASSERT_EQ(bars.size(), 2u);
    // For an s of 100 the back would be 120 wide, starting at -85 - 60 = -145 and 70 above the
    // centre. With 25 of 100 hit points the fill is 30 wide from the same left edge, so it shrinks
    // towards the left.
    const double w = 1.2 * s;
    EXPECT_EQ(bars[0].rect, (Rect2{-85.0 - w / 2.0, 200.0 - 0.7 * s, w, 3.0}));
    EXPECT_EQ(bars[0].color, EntityView::BAR_BACK);
    EXPECT_EQ(bars[1].rect, (Rect2{-85.0 - w / 2.0, 200.0 - 0.7 * s, w * 0.25, 3.0}));
    EXPECT_EQ(bars[1].color, EntityView::BAR_FILL);
}

TEST_F(EntityViewTest, TheGroupingOrderOfATextureLastsAcrossFrames) {
    make_view();
    world.add_enemy("alpha", {100.0, 100.0});
    world.add_enemy("beta", {150.0, 100.0});
    // This first frame matters: it is what puts alpha's texture ahead of beta's.
    draw();
    // Next frame the only alpha comes after the beta in the table: the
    // textures keep the order they were first queued in.
    world.enemies().retire(1);
    world.enemies().recycle();
    world.add_enemy("alpha", {200.0, 100.0});
    const DrawList& list = draw();
    const int a = index_of(list, square({200.0, 100.0}, 18.0));
    const int b = index_of(list, square({150.0, 100.0}, 18.0));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // If the groups were built anew in each frame, beta would be met first and drawn first. A
    // lasting order keeps overlapping enemies from swapping places between frames.
    EXPECT_LT(a, b);
}

// --- Pickups, remote heroes and shots -----------------------------------------------

TEST_F(EntityViewTest, APickupOfAnUnknownKindIsAnOrbInItsColourWithItsTwinkle) {
    make_view();
    Pick p;
    // With x and t both 0 the bob and the twinkle start at phase 0, which makes the rectangles
    // below exact.
    p.pos = {0.0, 100.0};
    p.kind = "mystery";
    p.color = {0.2, 0.4, 0.9};
    p.t = 0.0;
    // The world gets a copy of p, so the later change of t has to go through world.picks().
    world.picks().push_back(p);
    const DrawList& list = draw();
    const TextureRef orb = run_art->strip("orb", p.color, 10);
    const auto drawn = with(list, orb);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].rect, square({0.0, 99.0}, 10.0));  // bob 0, lifted one pixel
    EXPECT_EQ(drawn[0].src, (Rect2{0.0, 0.0, 10.0, 10.0}));
    const auto shadows = with(list, run_art->shadow());
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_DOUBLE_EQ(shadows[0].rect.size.x, 8.0);
    const auto twinkle = with(list, run_art->sparkle());
    ASSERT_EQ(twinkle.size(), 1u);  // tw = 0 at x = 0
    EXPECT_EQ(twinkle[0].rect, square({3.5, 95.5}, 7.0));

    // Out of its twinkle window: tw = frac(0.9 * 0.5) = 0.45.
    world.picks()[0].t = 0.5;
    EXPECT_TRUE(with(draw(), run_art->sparkle()).empty());
}

TEST_F(EntityViewTest, ARemoteHeroFacesDownFirstThenItsLastMoveAndIdlesAfterAPause) {
    // Four columns of directions by five rows of 16-pixel frames. Rows 0 to 3 are the walk, with
    // row 0 also used for idling.
    image("assets/heroes/critters/fox_dirs.png", 64, 80);
    make_view();
    RemotePeer peer;
    peer.pos = {100.0, 100.0};
    peer.sprite = "hero_fox";
    world.remotes()[2] = peer;
    const TextureRef sheet = run_art->hero_sheet_id("hero_fox");
    ASSERT_NE(sheet, nullptr);
    // Each call is a new frame for the view, which compares the hero's position with the one it
    // saw before. The steps below therefore build on each other and can't be reordered. The
    // default command keeps a failed count from reading an empty vector.
    auto frame = [&] {
        const auto drawn = with(draw(), sheet);
        EXPECT_EQ(drawn.size(), 1u);
        return drawn.empty() ? DrawCommand{} : drawn[0];
    };

    msec = 10450;  // idle clock on an even half-beat: row 0, not the alternate idle row
    DrawCommand c = frame();
    // 32 pixels square, centred on x = 100 and 2 pixels above the hero's y.
    EXPECT_EQ(c.rect, (Rect2{84.0, 82.0, 32.0, 32.0}));
    EXPECT_EQ(c.src, (Rect2{0.0, 0.0, 16.0, 16.0}));  // down, idle

    // The move happens with the clock unchanged. 10.45 x 8 is 83.6, and 83 mod 4 is 3, hence the
    // fourth row.
    world.remotes()[2].pos = {90.0, 100.0};
    c = frame();
    EXPECT_EQ(c.src.position.x, 32.0);      // left
    EXPECT_EQ(c.src.position.y, 16.0 * 3);  // walking: floor(10.45 x 8) mod 4

    // Standing still ends the walk but keeps the last direction: the column stays at 32 while the
    // row returns to 0.
    msec = 10600;  // still 0.15 s later
    c = frame();
    EXPECT_EQ(c.src, (Rect2{32.0, 0.0, 16.0, 16.0}));  // left, idle
    EXPECT_DOUBLE_EQ(c.color.a, 1.0);

    world.remotes()[2].down = true;
    EXPECT_DOUBLE_EQ(frame().color.a, 0.5);
    // Remote heroes are never culled.
    world.remotes()[2].pos = {-5000.0, 100.0};
    // The check is inside frame(), which still expects one draw this far outside the view.
    frame();
}

TEST_F(EntityViewTest, ShotsTurnWithTheirFlightAndSpinOrSitSquare) {
    image("assets/sprites/bolt.png", 16, 8);
    make_view();
    Proj straight;
    straight.pos = {100.0, 100.0};
    // The flight goes straight down the screen, a quarter turn from the sprite's rest direction
    // along x.
    straight.vel = {0.0, 50.0};
    straight.sprite = "bolt";
    // With rot off and no spin the shot is drawn unturned, whatever its velocity.
    straight.rot = false;
    straight.color = {1.0, 0.5, 0.5};
    Proj turned = straight;
    turned.pos = {200.0, 100.0};
    turned.rot = true;
    turned.size = 10.0;
    Proj spun = straight;
    spun.pos = {300.0, 100.0};
    // rot is still off here; spin alone is enough to turn the shot.
    spun.spin = 2.0;
    spun.age = 0.5;
    Proj gone = straight;
    // Outside the view, so only three of the four shots are drawn.
    gone.pos = {900.0, 100.0};
    world.projs() = {straight, turned, spun, gone};
    const auto drawn = with(draw(), sprites->tex("bolt"));
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].rect, square({100.0, 100.0}, 16.0));  // the texture's width
    EXPECT_EQ(drawn[0].color, straight.color);
    // Turned along the flight (a quarter turn), 10 wide and half as high.
    EXPECT_EQ(drawn[1].rect, (Rect2{-5.0, -5.0, 10.0, 5.0}));
    // The turned rectangle is given around the origin and the transform carries it to the shot.
    // Its front end, 5 along x, must land 5 below (200, 100).
    const Vec2 tip = drawn[1].transform.xform({5.0, 0.0});
    EXPECT_NEAR(tip.x, 200.0, 1e-9);
    EXPECT_NEAR(tip.y, 105.0, 1e-9);
    // Spin x age adds a radian to the flight's quarter turn.
    const Vec2 spun_tip = drawn[2].transform.xform({1.0, 0.0}) - Vec2{300.0, 100.0};
    EXPECT_NEAR(spun_tip.angle(), std::numbers::pi / 2.0 + 1.0, 1e-9);
    EXPECT_EQ(drawn[2].color, straight.color);
}

}  // namespace
}  // namespace fw
