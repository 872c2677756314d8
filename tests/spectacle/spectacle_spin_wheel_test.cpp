// The animated prize wheel: its staging (turns, near misses, wobble), its
// countdown, and the wheel in a tree with the progression rules, adverts and
// the accessibility switches.

#include "spectacle/spectacle_spin_wheel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/save.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/rng/rng.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "meta/meta.hpp"
#include "monetize/ads.hpp"
#include "online/remote_flags.hpp"
#include "spectacle/spectacle_fixture.hpp"

namespace fw {
namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

TEST(SpinWheelPlanTest, EveryPrizeRestsOnItsSlotAtLeastSevenTurnsPastThePullBack) {
    for (int n : {1, 6, 8, 15}) {
        for (double angle : {0.0, 2.0, -7.5, 123.4}) {
            for (int jackpot : {-1, n - 1}) {
                for (int idx = 0; idx < n; ++idx) {
                    for (double r : {0.0, 0.5, 0.999}) {
                        SCOPED_TRACE(::testing::Message() << n << " " << angle << " " << jackpot << " " << idx);
                        const auto p = SpectacleSpinWheel::plan(angle, idx, n, jackpot, r);
                        EXPECT_DOUBLE_EQ(p.wind, angle - 0.3);
                        EXPECT_GE(p.final, p.wind + 7.0 * TAU - 1e-9);
                        EXPECT_LT(p.final, p.wind + 8.0 * TAU + 1e-9);
                        EXPECT_EQ(SpectacleSpinWheel::slot_under(p.final, n), idx);
                        // The turn ends exactly there, and starts at the pull-back.
                        EXPECT_DOUBLE_EQ(SpectacleSpinWheel::angle_at(p, 0.0), p.wind);
                        EXPECT_DOUBLE_EQ(SpectacleSpinWheel::angle_at(p, p.duration + p.wobble + 0.01), p.final);
                    }
                }
            }
        }
    }
}

TEST(SpinWheelPlanTest, NearMissesOnBothSidesOfTheJackpotAndNoneWithoutOne) {
    const int n = 8;
    const double seg = TAU / n;
    const int jackpot = 5;
    // Approach side: the pointer creeps 0.12 of a slot into the jackpot, then
    // wobbles 1.5 s back to rest 0.12 of a slot short of it.
    auto p = SpectacleSpinWheel::plan(1.0, 6, n, jackpot, 0.5);
    EXPECT_NEAR(p.over - p.final, 0.24 * seg, 1e-9);
    EXPECT_EQ(SpectacleSpinWheel::slot_under(p.over, n), jackpot);
    EXPECT_EQ(SpectacleSpinWheel::slot_under(p.final, n), 6);
    EXPECT_DOUBLE_EQ(p.wobble, 1.5);
    EXPECT_DOUBLE_EQ(p.duration, 5.4);
    // The far side: crawls out of the jackpot, stops 0.08 of a slot past its edge.
    p = SpectacleSpinWheel::plan(1.0, 4, n, jackpot, 0.5);
    EXPECT_NEAR(p.over - p.final, 0.03 * seg, 1e-9);
    EXPECT_NEAR(std::fmod(-p.final / seg + 0.5 - 4.0 + 8.0 * n, 1.0), 0.92, 1e-9);
    EXPECT_DOUBLE_EQ(p.wobble, 0.7);
    EXPECT_DOUBLE_EQ(p.power, 4.5);
    // On the jackpot itself: the longer, slower finish.
    p = SpectacleSpinWheel::plan(1.0, jackpot, n, jackpot, 0.5);
    EXPECT_DOUBLE_EQ(p.duration, 6.0);
    EXPECT_DOUBLE_EQ(p.power, 4.5);
    // No jackpot: the plain finish, wherever the prize lies.
    for (int idx : {4, 5, 6}) {
        p = SpectacleSpinWheel::plan(1.0, idx, n, -1, 0.5);
        EXPECT_NEAR(p.over - p.final, 0.06 * seg, 1e-9);
        EXPECT_DOUBLE_EQ(p.duration, 4.8);
        EXPECT_DOUBLE_EQ(p.wobble, 0.7);
    }
}

TEST(SpinWheelPlanTest, TheCountdownRunsToMidnightUtc) {
    EXPECT_EQ(SpectacleSpinWheel::countdown(1704585600 - 30), (std::array<int64_t, 3>{0, 0, 30}));
    EXPECT_EQ(SpectacleSpinWheel::countdown(1704585600), (std::array<int64_t, 3>{24, 0, 0}));
    EXPECT_EQ(SpectacleSpinWheel::countdown(1704585600 - 3723), (std::array<int64_t, 3>{1, 2, 3}));
    Var slots = Var::array({Var::dict({{"reward", Var::dict({{"jackpot", true}})}}), Var::dict(),
                            Var::dict({{"jackpot", true}}), Var::dict()});
    EXPECT_EQ(SpectacleSpinWheel::jackpot_slot(slots), 2);
    EXPECT_EQ(SpectacleSpinWheel::jackpot_slot(Var::array({Var::dict()})), -1);
}

class SpectacleSpinWheelTest : public test::SpectacleTest {
protected:
    SpectacleSpinWheelTest() {
        save = std::make_unique<Save>(events, *files, [this] { return now; });
        save->load_profile();
        meta = std::make_unique<Meta>(events, *data, *save, [this] { return now; });
        // The prize roll is seeded at random in the game; here every run wins
        // the same plain slot (one spin in fifty would hit the jackpot).
        meta->rng().seed(PRIZE_SEED);
        events.navigate.connect([this](const std::string& s, const Var&) { screens.push_back(s); });
        events.haptic_request.connect([this](const std::string& k) { haptics.push_back(k); });
    }
    ~SpectacleSpinWheelTest() override {
        if (wheel) tree.root()->remove_child(wheel);
    }
    SpectacleSpinWheel& open(std::string platform = "Linux", double ad_delay = 0.0) {
        Ads::Options o;
        o.platform = std::move(platform);
        o.no_plugin_delay_s = ad_delay;
        o.tree = &tree;
        o.seed = 3;
        ads = std::make_unique<Ads>(events, flags, o);
        make_spectacle();
        SpinWheelServices s(events, *meta);
        s.ads = ads.get();
        s.fx = fx;
        s.spectacle = spectacle;
        s.clock = [this] { return now; };
        auto w = std::make_unique<SpectacleSpinWheel>(std::move(s));
        w->args = Var::dict({{"embedded", true}});
        wheel = tree.root()->add_child(std::move(w));
        wheel->set_size({640.0, 320.0});
        return *wheel;
    }
    // Plays until the wheel rests (at most 12 s).
    void until_rest() {
        for (int i = 0; i < 720 && wheel->spinning(); ++i) tree.frame(1.0 / 60.0, 1.0 / 60.0);
    }
    void use_spins(int free_used, int ad_used) {
        save->set_value("spin", Var::dict({{"day", meta->today()}, {"used", free_used}, {"ad_used", ad_used}}));
    }

    static constexpr uint64_t PRIZE_SEED = 7;
    int64_t now = 1704585600 - 30;  // 30 s before midnight UTC
    RemoteFlags flags;
    std::unique_ptr<Save> save;
    std::unique_ptr<Meta> meta;
    std::unique_ptr<Ads> ads;
    SpectacleSpinWheel* wheel = nullptr;
    std::vector<std::string> screens, haptics;
};

TEST_F(SpectacleSpinWheelTest, ASpinPaysFirstIgnoresASecondPressAndCelebrates) {
    SpectacleSpinWheel& w = open();
    EXPECT_EQ(w.face()->size(), Vec2(288.0, 288.0));
    EXPECT_FALSE(w.spin_button->disabled());
    int spins = 0;
    Var won;
    events.spin_done.connect([&spins, &won](const Var& r) {
        ++spins;
        won = r;
    });
    w.spin_button->activate();
    EXPECT_EQ(spins, 1);
    // A plain prize: the jackpot's celebration reads otherwise (its own test).
    ASSERT_NE(won.get("index").as_int(-1), w.jackpot());
    EXPECT_TRUE(w.spinning());
    EXPECT_EQ(w.mode(), 1);
    EXPECT_TRUE(w.spin_button->disabled());
    w.spin(false).detach();
    w.ad_spin().detach();
    EXPECT_EQ(spins, 1);
    const double from = w.angle();
    double top_blur = 0.0;
    for (int i = 0; i < 720 && w.spinning(); ++i) {
        tree.frame(1.0 / 60.0, 1.0 / 60.0);
        top_blur = std::max(top_blur, w.blur());
    }
    EXPECT_FALSE(w.spinning());
    EXPECT_EQ(w.mode(), 2);
    EXPECT_GE(w.angle(), from - 0.3 + 7.0 * TAU - 1e-6);
    // The face was blurred while it turned fast, and never past 0.9.
    EXPECT_GT(top_blur, 0.5);
    EXPECT_LE(top_blur, 0.9);
    EXPECT_EQ(w.result->text().rfind("+", 0), 0u);
    EXPECT_GT(w.burst_count(), 0u);
    EXPECT_FALSE(haptics.empty());
    // No free spin now: the texts change and the countdown runs.
    EXPECT_EQ(w.spin_button->text(), "Come back tomorrow");
    EXPECT_TRUE(w.spin_button->disabled());
    EXPECT_EQ(w.ad_button->text(), "Spin again (ad)");
    tree.frame(1.0 / 60.0, 1.0 / 60.0);
    EXPECT_EQ(w.countdown_label->text(), "Next free spin in 0 h 0 min 30 s");
}

TEST_F(SpectacleSpinWheelTest, AnAdvertSpinIgnoresPressesWhileTheAdvertPlays) {
    use_spins(1, 0);
    SpectacleSpinWheel& w = open("Linux", 1.0);
    ASSERT_TRUE(w.ad_button->visible());
    EXPECT_FALSE(w.ad_button->disabled());
    int spins = 0;
    events.spin_done.connect([&spins](const Var&) { ++spins; });
    w.ad_button->activate();
    EXPECT_TRUE(w.spinning());
    EXPECT_TRUE(w.ad_button->disabled());
    w.ad_spin().detach();
    w.spin(true).detach();
    EXPECT_EQ(spins, 0);
    play(1.2);
    EXPECT_EQ(spins, 1);
    until_rest();
    EXPECT_FALSE(w.spinning());
}

TEST_F(SpectacleSpinWheelTest, WithoutAdvertsTheAdButtonIsHiddenAndTheCancelAsksForTheHub) {
    use_spins(1, 3);
    SpectacleSpinWheel& w = open("Web");
    EXPECT_FALSE(w.ad_button->visible());
    EXPECT_TRUE(w.spin_button->disabled());
    // Refused by the rules: the wheel stays still.
    w.spin(false).detach();
    EXPECT_FALSE(w.spinning());
    EXPECT_EQ(w.mode(), 0);
    w.cancel();
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back(), "hub");
}

TEST_F(SpectacleSpinWheelTest, ReducedMotionAndFlashCalmTheOpeningAndTheCelebration) {
    set("reduced_motion", true);
    SpectacleSpinWheel& w = open();
    EXPECT_DOUBLE_EQ(w.pop(), 1.0);  // no opening pop
    w.spin_button->activate();
    until_rest();
    play(1.0 / 60.0);
    EXPECT_LE(w.flash_alpha(), 0.15 + 1e-9);
    // The button does not pulse.
    EXPECT_EQ(w.spin_button->scale(), Vec2(1.0, 1.0));
}

TEST_F(SpectacleSpinWheelTest, TheOpeningPopsWithFullMotion) {
    SpectacleSpinWheel& w = open();
    EXPECT_DOUBLE_EQ(w.pop(), 0.2);
    play(0.8);
    EXPECT_DOUBLE_EQ(w.pop(), 1.0);
}

TEST_F(SpectacleSpinWheelTest, TheJackpotSlotIsCelebratedWithRaysAndAHeavyBuzz) {
    SpectacleSpinWheel& w = open();
    ASSERT_GE(w.jackpot(), 0) << "the packaged wheel has a jackpot slot";
    const Var slots = meta->_wheel();
    double total = 0.0;
    for (const Var& slot : slots.as_array()) total += std::max(slot.get("weight").as_real(1.0), 0.0);
    bool rigged = false;
    for (uint64_t seed = 1; seed < 100000 && !rigged; ++seed) {
        Rng roll;
        roll.seed(seed);
        if (Meta::wheel_slot_for(slots, roll.randf() * total) != w.jackpot()) continue;
        meta->rng().seed(seed);
        rigged = true;
    }
    ASSERT_TRUE(rigged);
    w.spin(false).detach();
    until_rest();
    EXPECT_EQ(SpectacleSpinWheel::slot_under(w.angle(), w.slot_count()), w.jackpot());
    ASSERT_FALSE(haptics.empty());
    EXPECT_EQ(haptics.back(), "heavy");
    play(0.7);
    EXPECT_DOUBLE_EQ(w.rays(), 1.0);
    EXPECT_NE(w.result->text().find("JACKPOT"), std::string::npos);
    // The rays add light behind the wheel in rows of whole pixels: all round
    // the face out to the disc's edge, then fourteen rays with dark between
    // them, and nothing where the face hides them.
    auto* rays = dynamic_cast<CanvasItem*>(w.find_child("Rays", false));
    ASSERT_NE(rays, nullptr);
    EXPECT_TRUE(rays->visible());
    EXPECT_TRUE(rays->show_behind_parent());
    rays->queue_redraw();
    rays->update_draw_list();
    const DrawList& list = rays->draw_list();
    ASSERT_FALSE(list.empty());
    for (const DrawCommand& c : list.commands()) {
        ASSERT_EQ(c.op, DrawOp::RECT);
        EXPECT_EQ(c.blend, BlendMode::ADDITIVE);
        EXPECT_DOUBLE_EQ(c.rect.size.y, 1.0);
        EXPECT_DOUBLE_EQ(c.rect.position.x, std::round(c.rect.position.x));
        EXPECT_DOUBLE_EQ(c.rect.position.y, std::round(c.rect.position.y));
        EXPECT_DOUBLE_EQ(c.rect.size.x, std::round(c.rect.size.x));
    }
    const auto lit = [&list](Vec2 p) {
        int n = 0;
        const Vec2 px(std::floor(p.x) + 0.5, std::floor(p.y) + 0.5);
        for (const DrawCommand& c : list.commands())
            if (c.rect.has_point(px)) ++n;
        return n;
    };
    // The embedded wheel's centre, and its face's radius at this size.
    const Vec2 centre(w.size().x / 2.0 - 120.0, w.size().y / 2.0);
    const double s = std::clamp((w.size().y - 16.0) / (2.0 * SpectacleSpinWheel::R + 48.0), 0.6, 1.0);
    // Points round the centre on the screen (the rays stop at its edges):
    // how many are lit, of how many, in how many separate arcs.
    struct Around {
        int on = 0, seen = 0, arcs = 0;
    };
    const auto around = [&](double radius) {
        Around r;
        bool was = false;
        for (int i = 0; i < 720; ++i) {
            const Vec2 p = centre + Vec2::from_angle(i * TAU / 720.0) * radius;
            if (p.x < 0.0 || p.y < 0.0 || p.x >= 640.0 || p.y >= 360.0) {
                was = false;
                continue;
            }
            const bool now_lit = lit(p) > 0;
            ++r.seen;
            r.on += now_lit;
            r.arcs += now_lit && !was;
            was = now_lit;
        }
        return r;
    };
    EXPECT_EQ(lit(centre), 0);
    const Around under = around((SpectacleSpinWheel::R + 6.0) * s - 4.0);
    EXPECT_EQ(under.seen, 720);
    EXPECT_EQ(under.on, 0) << "under the face";
    const Around ring = around((SpectacleSpinWheel::R + 30.0) * s);
    EXPECT_EQ(ring.on, 720) << "the disc round the face";
    // Beyond the disc: rays a fifth of a radian wide, dark between them.
    const Around rays_out = around(20.0 + (SpectacleSpinWheel::R + 40.0) * s);
    ASSERT_GT(rays_out.seen, 360);
    EXPECT_GE(rays_out.arcs, 7);
    EXPECT_NEAR(static_cast<double>(rays_out.on) / rays_out.seen, 14 * 0.2 / TAU, 0.08);
    // The light is added once, or twice where a ray crosses the disc.
    EXPECT_LE(lit(centre + Vec2((SpectacleSpinWheel::R + 30.0) * s, 0.0)), 2);
}

}  // namespace
}  // namespace fw
