// The smoke flow's result line and exit status.

#include "tools/smoke_flow.hpp"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(SmokeReportTest, TheResultLineCountsAndNamesTheFailuresAndTheExitStatusIsTheirNumber) {
    SmokeReport pass;
    // check() prints its line at once, so stdout is captured around the calls. "ok" is padded to
    // the width of "FAIL", which lines the labels up.
    testing::internal::CaptureStdout();
    pass.check(true, "boot shows a real screen");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SMOKE ok   boot shows a real screen\n");
    EXPECT_EQ(pass.result_line(), "SMOKE RESULT PASS (0 failures)");
    EXPECT_EQ(pass.exit_code(), 0);

    SmokeReport two;
    testing::internal::CaptureStdout();
    two.check(false, "service Offers exists");
    two.check(true, "lobby has PLAY button");
    two.check(false, "age gate service exists");
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "SMOKE FAIL service Offers exists\nSMOKE ok   lobby has PLAY button\nSMOKE FAIL age gate service exists\n");
    EXPECT_EQ(two.result_line(), "SMOKE RESULT FAIL (2 failures): service Offers exists; age gate service exists");
    EXPECT_EQ(two.exit_code(), 2);

    // The status stays a status: at most 255.
    SmokeReport many;
    // The names go straight into failed, past check(), so 300 lines are not printed. A raw 300
    // would not fit the eight bits of a POSIX exit status, where 256 would even read as success.
    for (int i = 0; i < 300; ++i) many.failed.push_back("x");
    EXPECT_EQ(many.exit_code(), 255);
}

}  // namespace
}  // namespace fw
