// Crash reports grouped by fault for `admin crashes`, on both backends.

#include <sstream>

#include "admin.hpp"
#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

// Sends an error and a crash from one player and the same error from another, then reads the
// grouped text of the admin command. The counts build on that order, and the pruning near the end
// empties the store for the last query.
class CrashesTest : public ServerTest {
protected:
    std::string admin_crashes() { return admin_output({"crashes"}); }
};
FWS_BACKEND_TESTS(CrashesTest);

TEST_P(CrashesTest, ReportsAreGroupedByFaultWithTheLogTail) {
    Json a = device("device-crash-aaaa", "Ann");
    Json b = device("device-crash-bbbb", "Bo");
    // Both players send this same value, so its two reports fold into one fault. Three reports
    // thus make two faults: the error with 2 reports from 2 players, the crash with 1 from 1.
    const Json error = {{"kind", "error"}, {"message", "texture missing"}, {"stack", "src/a.cpp:3 @ f()\nmore"}};
    const Json crash = {{"kind", "crash"},
                        {"message", "abnormal exit in previous session 1f2e"},
                        {"stack", ""},
                        {"log", std::string(6000, 'x') + "\nlast line before the end\n"}};
    ASSERT_EQ(rpc(a["token"], "crash_report", {{"reports", {error, crash}}}).status, 200);
    ASSERT_EQ(rpc(b["token"], "crash_report", {{"reports", {error}}}).status, 200);
    const std::string out = admin_crashes();
    EXPECT_NE(out.find("2 faults in the last 90 days"), std::string::npos) << out;
    EXPECT_NE(out.find("2 reports from 2 players"), std::string::npos) << out;
    EXPECT_NE(out.find("[error] texture missing\n    at src/a.cpp:3 @ f()\n"), std::string::npos) << out;
    EXPECT_NE(out.find("1 reports from 1 players"), std::string::npos) << out;
    EXPECT_NE(out.find("    | last line before the end\n"), std::string::npos) << out;
    // Reports older than the keep time go.
    EXPECT_EQ(app->store().prune_crash_reports(app->store().now_ms() + 1), 3);
    // The cutoff above is one millisecond past now, so even a report stored in this very
    // millisecond counts as older.
    EXPECT_NE(admin_crashes().find("0 faults"), std::string::npos);
    std::ostringstream out2, err2;
    // A window of zero days is refused with exit code 2.
    EXPECT_EQ(run_admin(
                  {"crashes", "--days=0", "--db=" + config.db_url}, [](std::string_view) { return std::string(); },
                  out2, err2),
              2);
}

}  // namespace
}  // namespace fw::server::test
