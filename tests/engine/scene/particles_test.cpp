/*
 * Sets up a particle emitter, starts it with restart() and moves its clock on with advance(), then
 * reads back the slots, the live count, the finished signal or the drawn result. Most tests step a
 * bare emitter by hand; those about pausing and drawing put it in a SceneTree, where frame() does
 * the stepping. Settings that shape births go in before restart() or tree entry. Random values are
 * checked by bounds or by replaying a seed, not by fixed numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/render/render_test_util.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

constexpr double PI = std::numbers::pi;

// Dead slots stay in particles(), so they are filtered out here. Slot order is kept, which lets ==
// compare two results particle by particle.
std::vector<Vec2> live_positions(const Particles2D& p) {
    std::vector<Vec2> out;
    for (const auto& q : p.particles()) {
        if (q.alive) out.push_back(q.position);
    }
    return out;
}

struct CountCase {
    const char* name;
    bool one_shot;
    double explosiveness;
    std::vector<std::pair<double, int>> counts;  // (seconds since restart, live particles)
};

TEST(ParticlesTest, LiveCountFollowsEmissionTimesAndLifetimes) {
    // Ten slots, one second of life: slot i is born at 0.1 i (1 - explosiveness).
    const std::vector<CountCase> cases{
        {"continuous, spread over the cycle", false, 0.0, {{0.25, 3}, {0.95, 10}, {1.55, 10}, {3.05, 10}}},
        {"one-shot, spread over the cycle", true, 0.0, {{0.25, 3}, {0.95, 10}, {1.55, 4}, {2.05, 0}}},
        {"one-shot, all at once", true, 1.0, {{0.01, 10}, {0.95, 10}, {1.05, 0}}},
        {"half explosive", false, 0.5, {{0.26, 6}, {0.49, 10}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Particles2D p;
        p.set_amount(10);
        p.set_lifetime(1.0);
        p.set_one_shot(tc.one_shot);
        p.set_explosiveness(tc.explosiveness);
        p.restart();
        double t = 0.0;
        for (auto [at, want] : tc.counts) {
            p.advance(at - t);
            t = at;
            EXPECT_EQ(p.active_count(), want) << "at " << at << " s";
        }
    }
}

TEST(ParticlesTest, OneShotStopsAndFinishesOnceThenCanRunAgain) {
    Particles2D p;
    p.set_amount(4);
    p.set_lifetime(0.5);
    p.set_one_shot(true);
    p.set_explosiveness(1.0);
    int finished = 0;
    p.finished.connect([&] { ++finished; });
    p.restart();
    p.advance(0.1);
    EXPECT_EQ(p.active_count(), 4);
    EXPECT_EQ(finished, 0);
    p.advance(0.5);
    EXPECT_FALSE(p.emitting());
    EXPECT_EQ(p.active_count(), 0);
    // Idle time after the end must not raise the signal again, so the count is read only after
    // this extra second.
    p.advance(1.0);
    EXPECT_EQ(finished, 1);

    p.set_emitting(true);
    p.advance(0.05);
    EXPECT_EQ(p.active_count(), 4);
    p.advance(1.0);
    EXPECT_EQ(finished, 2);
}

TEST(ParticlesTest, ContinuousEmitterStoppedLetsParticlesFinish) {
    Particles2D p;
    p.set_amount(10);
    p.set_lifetime(1.0);
    int finished = 0;
    p.finished.connect([&] { ++finished; });
    p.restart();
    p.advance(1.5);
    p.set_emitting(false);
    // Particles born between 0.95 s and the stop at 1.5 s are still alive at 1.95 s; by 2.55 s the
    // last of them is past its one second. The signal waits for that, not for the stop.
    p.advance(0.45);
    EXPECT_GT(p.active_count(), 0);
    EXPECT_EQ(finished, 0);
    p.advance(0.6);
    EXPECT_EQ(p.active_count(), 0);
    EXPECT_EQ(finished, 1);
}

void configure_random(Particles2D& p, uint64_t seed) {
    p.set_seed(seed);
    p.set_amount(16);
    p.set_lifetime(2.0);
    p.set_explosiveness(1.0);
    p.set_spread(PI);
    p.set_initial_speed(10.0, 40.0);
    p.set_emission_shape(Particles2D::EmissionShape::DISC);
    p.set_emission_radius(6.0);
    p.set_spin(-3.0, 3.0);
    p.set_scale_range(0.5, 1.5);
}

TEST(ParticlesTest, SameSeedGivesSameParticlesAndRestartReplaysThem) {
    Particles2D a, b, c;
    configure_random(a, 42);
    configure_random(b, 42);
    configure_random(c, 43);
    for (Particles2D* p : {&a, &b, &c}) {
        p->restart();
        p->advance(0.3);
    }
    const auto first = live_positions(a);
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first, live_positions(b));
    EXPECT_NE(first, live_positions(c));

    // Runs on past the snapshot, so the replay matches only if restart() rewinds the random
    // sequence as well as the clock.
    a.advance(0.5);
    a.restart();
    a.advance(0.3);
    EXPECT_EQ(live_positions(a), first);
}

TEST(ParticlesTest, RandomnessShortensLivesWithinItsFraction) {
    Particles2D p;
    p.set_amount(32);
    p.set_lifetime(1.0);
    p.set_randomness(0.5);
    p.set_explosiveness(1.0);
    p.set_one_shot(true);
    p.restart();
    p.advance(0.01);
    double lo = 1.0, hi = 0.0;
    for (const auto& q : p.particles()) {
        lo = std::min(lo, q.life);
        hi = std::max(hi, q.life);
    }
    EXPECT_GE(lo, 0.5);
    EXPECT_LE(hi, 1.0);
    EXPECT_GT(hi - lo, 0.2);
    // Nobody outlives its own life: by 0.75 s only the long-lived remain.
    p.advance(0.74);
    int longer = 0;
    // q.life is the span drawn at birth, not the time left, so it can be compared with the clock,
    // which now stands at 0.01 + 0.74 = 0.75 s.
    for (const auto& q : p.particles()) longer += q.life > 0.75 ? 1 : 0;
    EXPECT_EQ(p.active_count(), longer);
}

TEST(ParticlesTest, GravityAndDampingMoveParticles) {
    Particles2D fall;
    fall.set_amount(1);
    fall.set_lifetime(5.0);
    fall.set_gravity({0.0, 100.0});
    fall.restart();
    fall.advance(1.0);
    const auto& q = fall.particles()[0];
    ASSERT_TRUE(q.alive);
    EXPECT_DOUBLE_EQ(q.position.x, 0.0);
    // Position summed in steps of h seconds can miss the exact 50 by about 50 h px, for example
    // 0.8 px at 1/60 s, which the tolerance allows. Velocity is a plain sum, so only rounding
    // separates it from 100.
    EXPECT_NEAR(q.position.y, 50.0, 1.5);  // half g t^2
    EXPECT_NEAR(q.velocity.y, 100.0, 1e-9);

    // 50 px/s losing 100 px/s each second stops after 0.5 s, 12.5 px on.
    Particles2D slow;
    slow.set_amount(1);
    slow.set_lifetime(5.0);
    slow.set_initial_speed(50.0, 50.0);
    slow.set_damping(100.0, 100.0);
    slow.restart();
    slow.advance(2.0);
    const auto& s = slow.particles()[0];
    EXPECT_NEAR(s.position.x, 12.5, 0.5);
    // Damping has to stop at zero: carried on for the whole 2 s it would give 50 - 200 = -150 px/s
    // and drive the particle backwards.
    EXPECT_DOUBLE_EQ(s.velocity.length(), 0.0);
}

TEST(ParticlesTest, DirectionAndSpreadFollowTheEmitterRotation) {
    Particles2D p;
    p.set_amount(24);
    p.set_lifetime(2.0);
    p.set_explosiveness(1.0);
    p.set_initial_speed(10.0, 10.0);
    p.set_direction({0.0, -1.0});     // up
    p.set_spread(20.0 * PI / 180.0);  // within 20 degrees of up
    p.set_rotation(PI / 2);           // the emitter turned a quarter clockwise: up becomes right
    p.restart();
    p.advance(0.01);
    for (const auto& q : p.particles()) {
        // Rotating (0, -1) by PI / 2 gives (1, 0), so the middle of the cone lies at angle 0 and
        // the absolute angle is the deviation to either side.
        const double off = std::abs(q.velocity.angle());  // 0 is +x
        EXPECT_LE(off, 20.0 * PI / 180.0 + 1e-9);
    }
}

// Upper bounds alone would pass if the particles all sat on the emitter, so min_reach adds a lower
// one: half the radius or half the x extent. A point has nothing to reach and uses 0.
struct ShapeCase {
    const char* name;
    Particles2D::EmissionShape shape;
    double max_dx, max_dy;  // bounds of the offsets from the emitter
    double min_reach;       // some particle must get at least this far on x
};

TEST(ParticlesTest, EmissionShapesStayInsideTheirBounds) {
    const Vec2 at{100.0, 50.0};
    const std::vector<ShapeCase> cases{
        {"point", Particles2D::EmissionShape::POINT, 0.0, 0.0, 0.0},
        {"disc of radius 5", Particles2D::EmissionShape::DISC, 5.0, 5.0, 2.5},
        {"box of half-extents 8 x 3", Particles2D::EmissionShape::BOX, 8.0, 3.0, 4.0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Particles2D p;
        p.set_position(at);
        p.set_amount(64);
        p.set_explosiveness(1.0);
        p.set_emission_shape(tc.shape);
        p.set_emission_radius(5.0);
        p.set_emission_extents({8.0, 3.0});
        p.restart();
        p.advance(0.001);
        double reach = 0.0;
        for (Vec2 q : live_positions(p)) {
            const Vec2 d = q - at;
            EXPECT_LE(std::abs(d.x), tc.max_dx + 1e-9);
            EXPECT_LE(std::abs(d.y), tc.max_dy + 1e-9);
            // An offset of (4, 4) meets both axis bounds but is 5.66 long, so the disc needs its
            // length checked too.
            if (tc.shape == Particles2D::EmissionShape::DISC) {
                EXPECT_LE(d.length(), 5.0 + 1e-9);
            }
            reach = std::max(reach, std::abs(d.x));
        }
        EXPECT_GE(reach, tc.min_reach);
    }
}

TEST(ParticlesTest, PreprocessStartsAContinuousEffectFull) {
    Particles2D p;
    p.set_amount(12);
    p.set_lifetime(4.0);
    p.set_preprocess(4.0);
    p.set_initial_speed(2.0, 8.0);
    p.set_spread(PI);
    p.restart();
    EXPECT_EQ(p.active_count(), 12);
    double young = 4.0, old = 0.0;
    for (const auto& q : p.particles()) {
        young = std::min(young, q.age);
        old = std::max(old, q.age);
    }
    // Twelve births over 4 s lie 0.33 s apart, so the oldest should be about 11 x 0.33 = 3.67 s
    // older than the youngest.
    EXPECT_GT(old - young, 3.0);  // a swarm of every age, not one burst
}

TEST(ParticlesTest, StepsWithTheTreeAndHoldsWhilePaused) {
    SceneTree tree;
    auto p = std::make_unique<Particles2D>();
    p->set_amount(10);
    p->set_lifetime(1.0);
    p->set_preprocess(0.25);
    // The settings precede this call because entering the tree starts the emitter without
    // restart(): births at 0, 0.1 and 0.2 s make 3 by 0.25 s. The frame below reaches 0.45 s and
    // adds two more.
    auto* raw = tree.root()->add_child(std::move(p));
    EXPECT_EQ(raw->active_count(), 3);  // preprocess on entry
    tree.frame(0.2, 0.2);
    EXPECT_EQ(raw->active_count(), 5);
    tree.set_pause(true);
    for (int i = 0; i < 10; ++i) tree.frame(0.2, 0.2);
    EXPECT_EQ(raw->active_count(), 5);
}

TEST(ParticlesTest, ColourRampsAndScaleCurveShapeEachParticle) {
    Particles2D p;
    p.set_amount(32);
    p.set_lifetime(1.0);
    p.set_explosiveness(1.0);
    p.set_color({1.0, 1.0, 1.0, 0.5});
    const Color red{1, 0, 0}, blue{0, 0, 1};
    // Two hard halves: each particle takes one colour or the other.
    p.set_color_initial_ramp(Gradient({{0.0, red}, {0.5, red}, {0.5, blue}, {1.0, blue}}));
    p.set_color_ramp(Gradient::between(Color::WHITE, Color::WHITE.with_alpha(0.0)));
    p.set_scale_range(2.0, 2.0);
    p.set_scale_curve(LifeCurve::between(1.0, 0.0));
    p.restart();
    // Half of the life is gone: the fade gives alpha 0.5, which times the base alpha 0.5 makes
    // 0.25, and scale 2.0 times curve value 0.5 makes 1.0.
    p.advance(0.5);
    int reds = 0, blues = 0;
    for (const auto& q : p.particles()) {
        ASSERT_TRUE(q.alive);
        const Color c = p.particle_color(q);
        reds += c.r == 1.0 && c.b == 0.0;
        blues += c.b == 1.0 && c.r == 0.0;
        EXPECT_NEAR(c.a, 0.25, 1e-9);  // 0.5 x half-way through the fade
        EXPECT_NEAR(p.particle_scale(q), 1.0, 1e-9);
    }
    EXPECT_EQ(reds + blues, 32);
    EXPECT_GT(reds, 0);
    EXPECT_GT(blues, 0);
}

TEST(ParticlesTest, DrawsOneCommandOrOneBatchPerEmitter) {
    auto r = test::headless(64, 64);
    ASSERT_NE(r, nullptr);
    SceneTree tree;
    auto* plain = tree.root()->add_child(std::make_unique<Particles2D>());
    auto* textured = tree.root()->add_child(std::make_unique<Particles2D>());
    for (Particles2D* p : {plain, textured}) {
        p->set_amount(20);
        p->set_explosiveness(1.0);
        p->set_spread(PI);
        p->set_initial_speed(10.0, 30.0);
        p->set_position({32, 32});
        p->restart();
    }
    textured->set_texture(Texture::from_image(Image::create(4, 4, Color::WHITE)));
    tree.frame(0.1, 0.1);
    Canvas canvas{{64, 64}};
    canvas.draw(*tree.root(), *r);

    // The untextured emitter packs 20 squares into one triangle list, at two triangles or 6
    // vertices a square. The textured one records a command per particle, and the renderer merges
    // those into a single draw call.
    ASSERT_EQ(plain->draw_list().size(), 1u);
    EXPECT_EQ(plain->draw_list().commands()[0].op, DrawOp::TRIANGLES);
    EXPECT_EQ(plain->draw_list().commands()[0].count, 20u * 6u);
    EXPECT_EQ(textured->draw_list().size(), 20u);
    EXPECT_EQ(r->stats().draw_calls, 2u);  // one per emitter

    plain->set_draw_shape(Particles2D::DrawShape::CIRCLE);
    // No canvas draws from here on, so the list is marked stale and rebuilt by hand. A circle
    // takes 8 triangles, hence 20 x 24 = 480 vertices.
    plain->queue_redraw();
    plain->update_draw_list();
    ASSERT_EQ(plain->draw_list().size(), 1u);
    EXPECT_EQ(plain->draw_list().commands()[0].count, 20u * 8u * 3u);
}

TEST(ParticlesTest, PixelsStayWhereParticlesWereBornWhenTheEmitterMoves) {
    auto r = test::headless(32, 32);
    ASSERT_NE(r, nullptr);
    SceneTree tree;
    auto* p = tree.root()->add_child(std::make_unique<Particles2D>());
    p->set_amount(1);
    p->set_lifetime(10.0);
    p->set_one_shot(true);
    p->set_particle_size(6.0);
    p->set_color({0.0, 1.0, 0.0});
    p->set_position({16, 16});
    p->restart();
    tree.frame(0.02, 0.02);
    Canvas canvas{{32, 32}};
    canvas.draw(*tree.root(), *r);
    auto img = r->read_pixels();
    ASSERT_TRUE(img);
    const Rgba8 green{0, 255, 0, 255}, black{0, 0, 0, 255};
    // A 6 px square centred on (16, 16) covers 13 to 19, so (14, 14) lies inside it and (20, 16)
    // just outside.
    EXPECT_TRUE(test::pixel_near(*img, 16, 16, green));
    EXPECT_TRUE(test::pixel_near(*img, 14, 14, green));
    EXPECT_TRUE(test::pixel_near(*img, 20, 16, black));

    // The one particle was born at the old place and lives for 10 s. Drawn relative to the
    // emitter, its square would now show up at (4, 4).
    p->set_position({4, 4});
    tree.frame(0.02, 0.02);
    canvas.draw(*tree.root(), *r);
    img = r->read_pixels();
    ASSERT_TRUE(img);
    EXPECT_TRUE(test::pixel_near(*img, 16, 16, green));
    EXPECT_TRUE(test::pixel_near(*img, 4, 4, black));
}

}  // namespace
}  // namespace fw
