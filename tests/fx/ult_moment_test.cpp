// The ultimate moment: opened by an ultimate cast, its clock under hit-stop,
// slow motion and pause, and what reduced motion and effects leave out.

#include "fx/ult_moment.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "fx/fx_fixture.hpp"
#include "fx/hero_vfx.hpp"

namespace fw {
namespace {

class Caster : public Node, public EffectBody {
public:
    const Object* body_object() const override { return this; }
    Vec2 body_pos() const override { return {100.0, 50.0}; }
    std::string body_hero() const override { return "owl"; }
    std::string body_start_weapon() const override { return ""; }
    double body_area() const override { return 1.0; }
};

class UltMomentTest : public test::FxTest {
protected:
    UltMoment* moment() { return dynamic_cast<UltMoment*>(tree.root()->find_child("UltMoment", false)); }
    UltMoment* open() {
        fx->hero_vfx()->cast(&caster, Var::dict({{"effects", Var::array({Var::dict({{"type", "shield"}})})}}), true);
        return moment();
    }
    // Commands of one drawn frame.
    size_t drawn(UltMoment& m) {
        DrawList list;
        m.draw_into(list);
        return list.size();
    }
    Caster caster;
};

TEST_F(UltMomentTest, AnUltimateOpensTheMomentInTheHerosStyleAndItEndsAfterItsTime) {
    make_fx();
    UltMoment* m = open();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->hero(), "owl");
    EXPECT_EQ(m->origin(), Vec2(100.0, 50.0)) << "no camera: the world point as is";
    EXPECT_EQ(m->rain().size(), static_cast<size_t>(UltMoment::RAIN));
    // A normal cast opens none.
    fx->hero_vfx()->cast(&caster, Var(), false);
    run_for(1.0);
    ASSERT_NE(moment(), nullptr);
    run_for(0.1);
    tree.flush();
    EXPECT_EQ(moment(), nullptr);
}

TEST_F(UltMomentTest, RingRadiusAtHalfLife) {
    make_fx();
    UltMoment* m = open();
    ASSERT_NE(m, nullptr);
    run_for(0.55);
    const Vec2 screen{640.0, 360.0};
    EXPECT_NEAR(m->ring_radius(screen) / screen.length(), 0.6 * (1.0 - std::pow(0.5, 2.5)), 0.02);
}

TEST_F(UltMomentTest, HitStopStretchesItWhileSlowMotionAndPauseDoNot) {
    make_fx();
    const struct {
        const char* name;
        double stop, slow;
        bool pause;
        double want;  // age after 0.5 s of real time
    } cases[] = {
        {"plain", 0, 0, false, 0.5},
        {"paused", 0, 0, true, 0.5},
        {"slow motion", 0, 5.0, false, 0.5},
        {"hit-stop", 5.0, 0, false, 0.2},
    };
    for (const auto& c : cases) {
        UltMoment* m = open();
        ASSERT_NE(m, nullptr);
        if (c.stop > 0) fx->hitstop(c.stop);
        if (c.slow > 0) fx->slowmo(0.35, c.slow);
        tree.set_pause(c.pause);
        step();  // the hub sets the scale in force
        const double a0 = m->age();
        run_for(0.5);
        EXPECT_NEAR(m->age() - a0, c.want, 0.03) << c.name;
        // Each case leaves its slow-down running: the later ones outrank it.
        tree.set_pause(false);
        m->queue_free();
        tree.flush();
    }
}

TEST_F(UltMomentTest, ReducedMotionDropsBurstAndLinesAndReducedEffectsTheRain) {
    make_fx();
    UltMoment* m = open();
    ASSERT_NE(m, nullptr);
    step();
    const size_t full = drawn(*m);
    set("reduced_motion", true);
    const size_t calm = drawn(*m);
    // No burst (5 discs) and no speed lines (28).
    EXPECT_EQ(full - calm, 5u + 28u);
    set("reduced_motion", false);
    set("reduced_effects", true);
    m->queue_free();
    tree.flush();
    UltMoment* dry = open();
    ASSERT_NE(dry, nullptr);
    EXPECT_TRUE(dry->rain().empty());
}

}  // namespace
}  // namespace fw
