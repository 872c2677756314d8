// The hero effects: style table, motif shapes, the emitter pool by tier,
// casts and the puff gaps.

#include "fx/hero_vfx.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contracts/damage.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/particles_2d.hpp"
#include "fx/fx_fixture.hpp"
#include "perf/perf.hpp"

namespace fw {
namespace {

using test::FxTest;

class Body : public Node, public EffectBody {
public:
    Vec2 pos;
    std::string hero = "fox";
    std::string weapon;
    double area = 1.0;
    const Object* body_object() const override { return this; }
    Vec2 body_pos() const override { return pos; }
    std::string body_hero() const override { return hero; }
    std::string body_start_weapon() const override { return weapon; }
    double body_area() const override { return area; }
};

// Builds the dict that cast takes: {"effects": [...]}, with one entry per wanted effect, in list
// order.
Var effects(std::initializer_list<Var> list) {
    return Var::dict({{"effects", Var::array(list)}});
}
Var effect(const std::string& type) {
    return Var::dict({{"type", type}});
}

class HeroVfxTest : public FxTest {
protected:
    // Dereferences the fixture's hub pointer, which is null until make_fx has run, so a test calls
    // make_fx first.
    HeroVfx& hv() { return *fx->hero_vfx(); }
    // Kinds in list order, oldest effect first, so one comparison checks both what a cast made and
    // in which order.
    std::vector<HeroVfx::Kind> kinds() {
        std::vector<HeroVfx::Kind> k;
        for (const auto& e : hv().effects()) k.push_back(e.k);
        return k;
    }
    int live_particles() {
        int n = 0;
        for (int i = 0; i < HeroVfx::POOL; ++i) n += hv().pool(i)->amount() * (hv().pool(i)->emitting() ? 1 : 0);
        return n;
    }
    Body body;
};

TEST(HeroStyle, UnknownHeroFallsBackToFoxAndColoursComeFromTheTable) {
    EXPECT_EQ(HeroVfx::style_of("nobody").id, "fox");
    EXPECT_EQ(HeroVfx::style_of("").id, "fox");
    EXPECT_EQ(HeroVfx::style_of("owl").b.to_rgba8(), Color::from_hex("e0c8ff").to_rgba8());
    EXPECT_EQ(HeroVfx::style_of("snail").shape, "shell");
    EXPECT_EQ(HeroVfx::style_of("mouse").ring, "gear");
}

TEST(HeroShapes, PolygonsHaveTheirVertexCountsAndOrientation) {
    const struct {
        const char* shape;
        size_t n;
    } cases[] = {{"hex", 6},  {"heart", 16}, {"flame", 14}, {"drop", 14}, {"spike", 4},
                 {"star", 8}, {"rune", 4},   {"shell", 10}, {"other", 10}};
    // Streams the shape name on failure, since the vertex count alone would not tell which case
    // broke.
    for (const auto& c : cases) EXPECT_EQ(HeroVfx::poly(c.shape).size(), c.n) << c.shape;
    // The hexagon has a vertex straight up and straight down (y down).
    const auto& hex = HeroVfx::poly("hex");
    // Vertices 1 and 4 are three 60 degree steps apart, half a turn, so they must be opposite
    // points. An off-by-one start angle or a flipped y would show here.
    EXPECT_NEAR(hex[1].x, 0.0, 1e-9);
    EXPECT_NEAR(hex[1].y, 1.0, 1e-9);
    EXPECT_NEAR(hex[4].y, -1.0, 1e-9);
    // The spike points up; the star's inner vertices sit at 0.36.
    EXPECT_EQ(HeroVfx::poly("spike")[0], Vec2(0.0, -1.0));
    EXPECT_NEAR(HeroVfx::poly("star")[1].length(), 0.36, 1e-9);
    // The flame is drawn wider at 0.8 as a drop.
    EXPECT_GT(HeroVfx::poly("drop")[3].x, HeroVfx::poly("flame")[3].x);
}

TEST(HeroShapes, TexturesOutlineTheShapeWithAHighlightAndAreCached) {
    const TextureRef& t = HeroVfx::tex("rune");
    ASSERT_TRUE(t);
    // Compares addresses, not contents: the second call has to return the very same stored
    // reference. Two equal textures built separately would fail.
    EXPECT_EQ(&t, &HeroVfx::tex("rune"));
    const Image& img = t->image();
    ASSERT_EQ(img.width(), 11);
    ASSERT_EQ(img.height(), 11);
    // Corners lie outside the diamond.
    EXPECT_EQ(img.get_rgba8(0, 0).a, 0);
    EXPECT_EQ(img.get_rgba8(10, 10).a, 0);
    // The centre is grey fill; the diamond's edge is the outline colour
    // lightened; an inner pixel on the upper-left rim is white.
    const Rgba8 centre = img.get_rgba8(5, 5);
    EXPECT_EQ(centre.a, 255);
    // 219 is about 0.86 of full white; the tolerance of one step allows for rounding to 8 bits.
    EXPECT_NEAR(centre.r, 219, 1);
    const Rgba8 top = img.get_rgba8(5, 1);
    EXPECT_EQ(top.a, 255);
    EXPECT_EQ(top, HeroVfx::OUTLINE.lerp(Color::WHITE, 0.25).to_rgba8());
    // Any pure white pixel will do, so the highlight's exact place is not fixed. The grey fill at
    // 219 cannot pass for it.
    bool white = false;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) white = white || img.get_rgba8(x, y) == Rgba8{255, 255, 255, 255};
    EXPECT_TRUE(white);
}

TEST_F(HeroVfxTest, EmitCountsScaleWithTheTierAndSkipBelowOne) {
    Perf perf(events, *settings);
    // Overrides the factor by hand, so the counts below do not depend on which quality tier Perf
    // picked.
    perf.particles = 0.35;
    make_fx(&perf);
    // Counts are cut down, not rounded: 6 x 0.35 = 2.1 gives 2, 10 gives 3.5 and so 3, 12 gives
    // 4.2 and so 4. 2 x 0.35 = 0.7 falls below one and gives no burst, unlike the hub's own hit
    // sparks, which keep at least one particle.
    const struct {
        double n;
        int want;  // -1: no burst
    } cases[] = {{6, 2}, {10, 3}, {2, -1}, {12, 4}};
    for (const auto& c : cases) {
        Particles2D* p = hv().emit({}, c.n, 10.0, 0.5, {}, 180.0, 1.0, Color::WHITE);
        if (c.want < 0) {
            EXPECT_EQ(p, nullptr) << c.n;
        } else {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->amount(), c.want) << c.n;
        }
    }
    // The pool is used in turn and wraps after 16.
    for (int i = 0; i < 20; ++i) hv().emit({}, 10, 10.0, 0.5, {}, 180.0, 1.0, Color::WHITE);
    // Three of the four cases took an emitter; the skipped one must not advance the index. With 20
    // more that is 23, which wraps to 7 in a pool of 16.
    EXPECT_EQ(hv().next_pool(), (3 + 20) % HeroVfx::POOL);
    // The hub's sparks take the hero's light colour.
    EXPECT_EQ(fx->hero_col("b").to_rgba8(), Color::from_hex("ffd27a").to_rgba8());
}

TEST_F(HeroVfxTest, CastsMakeTheirEffectsWithTheirLifetimes) {
    make_fx();
    // The glow comes first though no entry asks for it; each listed effect then follows in order.
    // No frame runs before the checks, so the lifetimes are still whole.
    hv().cast(&body, effects({effect("shield"), effect("heal")}), false);
    ASSERT_EQ(kinds(), (std::vector{HeroVfx::Kind::GLOW, HeroVfx::Kind::SHIELD, HeroVfx::Kind::AURA}));
    EXPECT_DOUBLE_EQ(hv().effects()[0].ttl, 0.4);
    EXPECT_DOUBLE_EQ(hv().effects()[0].r, 24.0);
    EXPECT_DOUBLE_EQ(hv().effects()[1].ttl, 0.9);
    EXPECT_DOUBLE_EQ(hv().effects()[2].ttl, 0.7);

    // An ultimate: bigger glow, longer shield, and the moment opens once.
    std::vector<std::string> opened;
    // Set after the plain cast, so the single entry expected below comes from the ultimate. The
    // view is copied into a string because it need not outlive the call.
    hv().open_moment = [&](std::string_view h, Vec2) { opened.emplace_back(h); };
    body.area = 2.0;
    // The hero named in the call, "owl", wins over the body's own "fox".
    hv().cast(&body,
              effects({effect("shield"), Var::dict({{"type", "nova"}, {"radius", 50}}), effect("screen"),
                       effect("weapon"), effect("buff"), effect("mystery")}),
              true, "owl");
    const auto& e = hv().effects();
    // Three effects from the first cast, then the glow and one each for shield, nova, screen,
    // weapon and buff. The unknown type "mystery" adds nothing and does not stop the cast. The new
    // ones therefore start at index 3.
    ASSERT_EQ(e.size(), 9u);
    EXPECT_DOUBLE_EQ(e[3].r, 34.0);
    EXPECT_DOUBLE_EQ(e[3].ttl, 0.5);
    EXPECT_EQ(e[3].h, "owl");
    EXPECT_DOUBLE_EQ(e[4].ttl, 1.4);
    EXPECT_DOUBLE_EQ(e[5].r, 100.0) << "nova radius x area";
    EXPECT_DOUBLE_EQ(e[6].r, 360.0);
    EXPECT_DOUBLE_EQ(e[6].w, 3.0);
    EXPECT_DOUBLE_EQ(e[7].r, 60.0);
    EXPECT_EQ(e[8].k, HeroVfx::Kind::AURA);
    EXPECT_EQ(opened, std::vector<std::string>{"owl"});
    // A cast with no body does nothing.
    hv().cast(nullptr, effects({effect("shield")}), true);
    // Not even the glow is added, though the call asks for an ultimate.
    EXPECT_EQ(hv().effects().size(), 9u);
}

TEST_F(HeroVfxTest, DashTrailCollectsWhileDashingAndFollowsTheBody) {
    make_fx();
    hv().cast(&body, effects({Var::dict({{"type", "dash"}, {"distance", 80}})}), false);
    // The glow and the trail.
    ASSERT_EQ(hv().effects().size(), 2u);
    // Move 10 px a frame for 0.5 s: points arrive only in the first 0.25 s.
    for (int i = 0; i < 30; ++i) {
        body.pos.x += 10.0;
        step();
    }
    const HeroVfx::Effect* trail = nullptr;
    // The pointer reaches into the live effect list, so it is used only before the next frames
    // run, which may remove the effect.
    for (const auto& e : hv().effects()) trail = e.k == HeroVfx::Kind::TRAIL ? &e : trail;
    ASSERT_NE(trail, nullptr);
    // 0.25 s is 15 frames at 1/60 s, plus the point at the origin laid before the first move. The
    // range leaves room for a frame either way at the cut-off.
    EXPECT_GE(trail->pts.size(), 14u);
    EXPECT_LE(trail->pts.size(), 17u);
    EXPECT_EQ(trail->pts.front(), Vec2());
    EXPECT_DOUBLE_EQ(trail->p.x, 300.0) << "it follows the body";
    // Nine more frames bring the total to 0.65 s, just past the trail's end; the 0.4 s glow went
    // earlier.
    run_for(0.15);
    EXPECT_TRUE(hv().effects().empty()) << "gone after 0.6 s";
}

TEST_F(HeroVfxTest, TheTwentyFifthEffectDropsTheOldest) {
    make_fx();
    for (int i = 0; i < HeroVfx::FX_CAP; ++i) {
        // An empty Var still makes one glow, so each cast adds exactly one effect, and x marks
        // which cast it came from.
        body.pos.x = i;
        hv().cast(&body, Var(), false);
    }
    ASSERT_EQ(hv().effects().size(), 24u);
    body.pos.x = 99.0;
    hv().cast(&body, Var(), false);
    ASSERT_EQ(hv().effects().size(), 24u);
    // The effect at x = 0 was dropped and the rest kept their order, with the new one at the back.
    EXPECT_DOUBLE_EQ(hv().effects().front().p.x, 1.0);
    EXPECT_DOUBLE_EQ(hv().effects().back().p.x, 99.0);
}

TEST_F(HeroVfxTest, PuffGapsCountRealTimeWhileEffectsSlowDown) {
    make_fx();
    make_world();
    world->add_enemy(5, {30.0, 0.0});
    body.weapon = "quill";
    hv().take_body(body);
    ASSERT_EQ(hv().weapon(), "quill");

    // Lasts 10 s of real time, longer than the whole test, so the quarter speed holds throughout.
    fx->slowmo(0.25, 10.0);
    step();
    hv().cast(&body, Var(), false);  // a 0.4 s glow
    // Read after the cast, so that any emitters the cast itself takes are not counted as puffs.
    const int before = hv().next_pool();
    events.projectile_fired.emit("dewbow", {});  // another weapon: no puff
    EXPECT_EQ(hv().next_pool(), before);
    events.projectile_fired.emit("quill", {});
    EXPECT_EQ(hv().next_pool(), before + 1);
    run_for(0.1);
    events.projectile_fired.emit("quill", {});
    EXPECT_EQ(hv().next_pool(), before + 1) << "inside the 0.12 s gap";
    // Eight frames have now passed since the first puff: 0.133 s real but only 0.033 s of game
    // time, so a gap counted in game time would still block. The refused shot must not restart the
    // gap either.
    run_for(0.03);
    events.projectile_fired.emit("quill", {});
    EXPECT_EQ(hv().next_pool(), before + 2);

    DamageInfo hit;
    hit.source = "quill";
    // No time has passed since the last shot's puff, so this passes only if hits keep a gap
    // separate from shots.
    events.enemy_damaged.emit(5, hit, 1.0);
    EXPECT_EQ(hv().next_pool(), before + 3);
    events.enemy_damaged.emit(5, hit, 1.0);
    EXPECT_EQ(hv().next_pool(), before + 3) << "inside the 0.07 s gap";
    hit.source = "dewbow";
    // Lets the 0.07 s hit gap run out, so that the weapon alone can be the reason for no puff.
    run_for(0.1);
    events.enemy_damaged.emit(5, hit, 1.0);
    EXPECT_EQ(hv().next_pool(), before + 3) << "another weapon's hit";

    // The glow, in game time at a quarter speed, is still there after 1.2 s
    // of real time and gone after 1.7 s.
    run_for(1.0);
    // About 1.23 s real since the cast is 0.31 s of game time, under the glow's 0.4 s; the next
    // half second takes it to 0.43 s.
    EXPECT_FALSE(hv().effects().empty());
    run_for(0.5);
    EXPECT_TRUE(hv().effects().empty());
}

TEST_F(HeroVfxTest, WithoutAStartingWeaponEveryWeaponPuffsAndNoHitDoes) {
    make_fx();
    make_world();
    // With the enemy in place, the missing puff below cannot be put down to a hit without a
    // target.
    world->add_enemy(5, {30.0, 0.0});
    const int before = hv().next_pool();
    // take_body was never called, so there is no starting weapon to compare with: shots then pass
    // under any name, while hits are refused.
    events.projectile_fired.emit("anything", {});
    EXPECT_EQ(hv().next_pool(), before + 1);
    DamageInfo hit;
    hit.source = "anything";
    events.enemy_damaged.emit(5, hit, 1.0);
    EXPECT_EQ(hv().next_pool(), before + 1);
}

}  // namespace
}  // namespace fw
