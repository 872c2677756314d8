/*
 * Checks how kill pops and hero trails look and when they run. The shape tests pin the pixel masks
 * and the textures cut from them, and the palette test pins hard colour borders. PopsTest emits
 * kill events on the shared bus and reads the answering emitters back by index, so each pop in a
 * test shifts the index of the next. TrailTest hangs a trail under a hero node and calls step() by
 * hand after each move, because emission and line points depend on the distance since the last
 * step.
 */
#include "core/settings.hpp"
#include "cosmetics/cosmetic_trail.hpp"
#include "cosmetics_fixture.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw::cosmetics_test {

TEST(CosmeticShapes, MasksHaveTheirSizesAndPixelCounts) {
    struct Case {
        const char* shape;
        int w, h, set;
    };
    // The last number counts the '#' cells, so a dot is a 3 x 3 mask with 5 of its 9 cells set.
    const Case cases[] = {{"dot", 3, 3, 5},     {"star", 5, 5, 8}, {"heart", 5, 5, 16}, {"petal", 3, 3, 7},
                          {"bubble", 5, 5, 13}, {"leaf", 4, 4, 9}, {"square", 2, 2, 4}, {"moon", 4, 5, 11}};
    for (const Case& c : cases) {
        const auto& mask = Cosmetics::shape_mask(c.shape);
        ASSERT_EQ(static_cast<int>(mask.size()), c.h) << c.shape;
        int set = 0;
        for (const auto& row : mask) {
            EXPECT_EQ(static_cast<int>(row.size()), c.w) << c.shape;
            set += static_cast<int>(std::count(row.begin(), row.end(), '#'));
        }
        EXPECT_EQ(set, c.set) << c.shape;
        const TextureRef t = Cosmetics::shape_tex(c.shape);
        EXPECT_EQ(t->width(), c.w);
        // Asking twice must give the same texture reference, not an equal copy. The pop test below
        // relies on this when it compares an emitter's texture with shape_tex().
        EXPECT_EQ(t, Cosmetics::shape_tex(c.shape));
    }
    // An unknown shape name falls back to the dot.
    EXPECT_EQ(Cosmetics::shape_tex("nonsense"), Cosmetics::shape_tex("dot"));
}

TEST(CosmeticPalette, EachColourCoversAnEqualStepWithoutBlending) {
    // Three colours get a third each. The samples at 0.32 and 0.34 lie on both sides of 1/3, so a
    // blended border would show up as a mixed colour.
    const Gradient g = Cosmetics::palette({"ff0000", "00ff00", "0000ff"});
    const std::pair<double, const char*> samples[] = {{0.0, "ff0000"},  {0.32, "ff0000"}, {0.34, "00ff00"},
                                                      {0.65, "00ff00"}, {0.67, "0000ff"}, {0.99, "0000ff"}};
    for (const auto& [at, hex] : samples) EXPECT_EQ(g.sample(at).to_hex(false), hex) << at;
}

class PopsTest : public CosmeticsFixture {
protected:
    PopsTest() {
        settings = std::make_unique<Settings>(events, *files);
        // The fixture's own Cosmetics goes first, so that two of them never answer the same kill
        // events.
        cos.reset();
        Cosmetics::Options o;
        o.seed = 5;
        o.settings = settings.get();
        cos = std::make_unique<Cosmetics>(events, *save, o);
    }
    // Cosmetics was handed a raw pointer to settings. Members of this class die before those of
    // the base, so without the reset cos would outlive the Settings it points to.
    ~PopsTest() override { cos.reset(); }
    std::unique_ptr<Settings> settings;
};

TEST_F(PopsTest, CountsFollowStrengthAndReducedMotion) {
    EXPECT_EQ(cos->pop_count("death_fx_confetti", 1.0), 16);
    EXPECT_EQ(cos->pop_count("death_fx_confetti", 2.0), 32);
    // 16 x 0.1 is 1.6, rounded to 2.
    EXPECT_EQ(cos->pop_count("death_fx_confetti", 0.1), 2);
    // A style without particles stays at 0; the minimum of 2 does not lift it.
    EXPECT_EQ(cos->pop_count("death_fx_default", 1.0), 0);
    settings->values["reduced_motion"] = true;
    EXPECT_EQ(cos->pop_count("death_fx_confetti", 1.0), 8);
    EXPECT_EQ(cos->pop_count("death_fx_confetti", 2.0), 16);
    // Halving the small pop would leave fewer than 2, yet 2 are still drawn.
    EXPECT_EQ(cos->pop_count("death_fx_confetti", 0.1), 2);
}

TEST_F(PopsTest, KillsPopInTheEquippedStyleOnEmittersReusedInTurn) {
    // The default "Sparkle Pop" draws nothing.
    events.enemy_killed.emit(1, "slime", Vec2{10, 10}, "");
    EXPECT_FALSE(cos->pop_emitter(0)->emitting());

    ASSERT_TRUE(cos->equip("death_fx", "death_fx_hearts"));
    events.enemy_killed.emit(1, "slime", Vec2{10, 20}, "");
    Particles2D* first = cos->pop_emitter(0);
    EXPECT_TRUE(first->emitting());
    EXPECT_EQ(first->amount(), 8);
    EXPECT_EQ(first->position(), (Vec2{10, 20}));
    EXPECT_EQ(first->texture(), Cosmetics::shape_tex("heart"));
    // An elite shows two pops: strength 1 and strength 2.
    events.enemy_killed.emit(2, "elite", Vec2{50, 50}, "");
    // The kill event has already taken emitter 1 at strength 1, and this one takes emitter 2 at
    // strength 2: 8 and 16 hearts.
    events.elite_killed.emit("elite", Vec2{50, 50});
    EXPECT_EQ(cos->pop_emitter(1)->amount(), 8);
    EXPECT_EQ(cos->pop_emitter(2)->amount(), 16);

    // The 33rd pop restarts the first emitter.
    for (int i = 3; i < Cosmetics::POOL; ++i) cos->death_pop({0, 0}, 1.0, "death_fx_moonburst");
    // Emitters 0 to 2 are used up by the kills above, so the loop starts at 3 and stops at the
    // last unused one. The first emitter must still hold its old pop.
    EXPECT_EQ(first->position(), (Vec2{10, 20}));
    cos->death_pop({99, 98}, 1.0, "death_fx_moonburst");
    EXPECT_EQ(first->position(), (Vec2{99, 98}));
    EXPECT_EQ(first->amount(), 10);
    EXPECT_EQ(first->texture(), Cosmetics::shape_tex("moon"));
}

class TrailTest : public CosmeticsFixture {
protected:
    CanvasItem* spawn_hero() {
        hero = tree.root()->add_child(std::make_unique<CanvasItem>("Hero"));
        return hero;
    }
    // Looked up anew on each call, because attach_trail() may have replaced the child. The result
    // is null when the hero has no trail.
    CosmeticTrail* trail() const { return dynamic_cast<CosmeticTrail*>(hero->find_child("CosmeticTrail", false)); }
    SceneTree tree;
    CanvasItem* hero = nullptr;
};

TEST_F(TrailTest, AttachedReplacedAndNoneForTheDefault) {
    spawn_hero();
    cos->attach_trail(hero);
    EXPECT_EQ(trail(), nullptr);  // "No Trail"
    cos->attach_trail(hero, "trail_sparkle");
    ASSERT_NE(trail(), nullptr);
    ASSERT_NE(trail()->emitter(), nullptr);
    EXPECT_EQ(trail()->emitter()->amount(), 10);
    EXPECT_FALSE(trail()->emitter()->emitting());
    // A new spawn replaces it at once: one trail child, the new style.
    ASSERT_TRUE(cos->equip("trail", "trail_moonbeam"));
    cos->attach_trail(hero);
    int trails = 0;
    // find_child() would stop at the first match and hide a leftover trail, so the children are
    // counted one by one.
    for (size_t i = 0; i < hero->get_child_count(); ++i)
        trails += hero->get_child(i)->name() == "CosmeticTrail" ? 1 : 0;
    EXPECT_EQ(trails, 1);
    EXPECT_TRUE(trail()->is_line());
    EXPECT_TRUE(trail()->show_behind_parent());
    cos->attach_trail(nullptr);  // nothing to dress
}

TEST_F(TrailTest, ParticlesFlowOnlyWhileMoving) {
    spawn_hero();
    cos->attach_trail(hero, "trail_leaves");
    CosmeticTrail* t = trail();
    ASSERT_NE(t, nullptr);
    t->step();
    EXPECT_FALSE(t->emitter()->emitting());
    hero->set_position({5, 0});
    t->step();
    EXPECT_TRUE(t->emitter()->emitting());
    // The emitter sits 4 pixels below the hero's position.
    EXPECT_EQ(t->emitter()->position(), (Vec2{5, 4}));
    hero->set_position({5.4, 0});  // under half a pixel: standing
    t->step();
    EXPECT_FALSE(t->emitter()->emitting());
}

TEST_F(TrailTest, LineKeepsEighteenPointsAndMeltsOnceStill) {
    spawn_hero();
    cos->attach_trail(hero, "trail_rainbow");
    CosmeticTrail* t = trail();
    ASSERT_NE(t, nullptr);
    for (int i = 1; i <= 30; ++i) {
        hero->set_position({10.0 * i, 0});
        t->step();
    }
    ASSERT_EQ(t->points().size(), CosmeticTrail::MAX_POINTS);
    // World coordinates: the newest point is where the hero is.
    EXPECT_EQ(t->points().back(), (Vec2{300, 0}));
    // 18 points at 10 pixels apart reach back 17 steps from 300, which gives 130.
    EXPECT_EQ(t->points().front(), (Vec2{130, 0}));
    // Each step without movement drops one point, so 17 steps leave one of the 18 and the next
    // step empties the line.
    for (int i = 0; i < 17; ++i) t->step();
    EXPECT_EQ(t->points().size(), 1u);
    t->step();
    EXPECT_TRUE(t->points().empty());
}

}  // namespace fw::cosmetics_test
