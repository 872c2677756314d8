/*
 * Drives a bloom meter by hand, kill by kill and tick by tick, and checks how it fills, stays
 * active, fades and reports. The meter's value and active flag live in game, where the tests read
 * them, while the chain count is asked of the meter itself. The fixture records the announcements
 * and change reports, and connects its handlers before start().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bloom_meter.hpp"
#include "core/run_rules_fixture.hpp"

namespace fw {
namespace {

constexpr double DT = 1.0 / 60.0;

class BloomTest : public testing::RunRulesTest {
protected:
    BloomTest() : bloom(*game, events) {
        events.announce.connect([this](const std::string& text) { announced.push_back(text); });
        events.bloom_changed.connect([this](double v, bool active) { reports.push_back({v, active}); });
        start();
    }
    void kills(int n) {
        for (int i = 0; i < n; ++i) bloom.on_kill();
    }
    struct Report {
        double value;
        bool active;
    };
    BloomMeter bloom;
    std::vector<std::string> announced;
    std::vector<Report> reports;
};

TEST_F(BloomTest, AChainFillsTheMeterAndIsCheered) {
    // A kill is worth 3, so 33 kills stop at 99. The 34th would make 102, but the value is capped
    // at 100 and the meter turns active.
    kills(33);
    EXPECT_DOUBLE_EQ(game->bloom, 99.0);
    EXPECT_FALSE(game->bloom_active);
    EXPECT_EQ(announced, (std::vector<std::string>{"Lovely!", "Blooming!"}));
    kills(1);
    EXPECT_DOUBLE_EQ(game->bloom, 100.0);
    EXPECT_TRUE(game->bloom_active);
    EXPECT_EQ(announced.back(), "DREAMY!");
    EXPECT_DOUBLE_EQ(game->bloom_mult(), 2.0);

    kills(26);  // kills add nothing while active; the 60th is cheered
    EXPECT_DOUBLE_EQ(game->bloom, 100.0);
    EXPECT_EQ(bloom.chain(), 60);
    EXPECT_EQ(announced, (std::vector<std::string>{"Lovely!", "Blooming!", "DREAMY!", "DREAMY!"}));
}

TEST_F(BloomTest, AnActiveMeterLastsTenSeconds) {
    kills(34);
    // 590 ticks are about 9.83 seconds, which leaves roughly 1.7 at a drain of 10 per second. The
    // 11 ticks below reach 601, one past ten seconds, so rounding in the summed steps cannot
    // decide the result.
    for (int i = 0; i < 590; ++i) {
        bloom.update(DT);
        if (i % 60 == 0) bloom.on_kill();  // kills keep the chain, not the meter
    }
    EXPECT_TRUE(game->bloom_active);
    EXPECT_NEAR(game->bloom, 100.0 - 590.0 * DT * 10.0, 1e-6);
    for (int i = 0; i < 11; ++i) bloom.update(DT);
    EXPECT_FALSE(game->bloom_active);
    EXPECT_DOUBLE_EQ(game->bloom, 0.0);
}

TEST_F(BloomTest, AnIdleMeterFadesAndTheChainBreaksAfterTwoSeconds) {
    kills(10);
    for (int i = 0; i < 119; ++i) bloom.update(DT);  // just under 2 s
    EXPECT_EQ(bloom.chain(), 10);
    EXPECT_NEAR(game->bloom, 30.0, 1e-9);
    // This step crosses the two-second mark: the chain drops to 0 and the meter loses 6.
    bloom.update(0.5);
    EXPECT_EQ(bloom.chain(), 0);
    EXPECT_NEAR(game->bloom, 24.0, 1e-6);
    bloom.update(10.0);
    EXPECT_DOUBLE_EQ(game->bloom, 0.0);
}

TEST_F(BloomTest, ReportsEveryTenthOfASecondFromTheFirstTick) {
    kills(2);
    for (int i = 0; i < 60; ++i) bloom.update(DT);
    ASSERT_EQ(reports.size(), 10u) << "ticks 1, 7, 13, ... of one second";
    EXPECT_DOUBLE_EQ(reports[0].value, 6.0);
    EXPECT_FALSE(reports[0].active);
    // The step spans more than three report intervals, but missed reports are not made up for.
    bloom.update(0.35);  // one long tick reports once
    EXPECT_EQ(reports.size(), 11u);
}

}  // namespace
}  // namespace fw
