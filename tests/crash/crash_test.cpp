/*
 * Checks the crash reporter from collecting a report to sending it. Reports go through add(),
 * which drops repeats and enforces a limit per run, into a queue kept in a file that the next
 * start() reads. A separate flag file tells the next run whether the last one ended properly.
 * CrashTest works offline with a fixed seed and clock; CrashServerTest flushes the queue to a live
 * gateway in batches.
 */
#include "crash/crash.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "contracts/events.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "online/online.hpp"
#include "support/live_gateway.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

class CrashTest : public ::testing::Test {
protected:
    Crash& make(bool hook = false) {
        Crash::Options o;
        o.user_dir = folder.user();
        o.seed = 0x1234;
        o.clock = [] { return int64_t{0x10}; };
        o.hook_log = hook;
        // The new object is built before the assignment destroys the old one, and start() runs
        // after that. Tests that need the old run gone first call crash.reset() themselves.
        crash = std::make_unique<Crash>(online, o);
        crash->start();
        return *crash;
    }
    // The default stack is the same for each report, so tests can vary the message alone.
    static Var report(const std::string& message, const std::string& stack = "a.cpp:1 @ f()") {
        return Var::dict({{"kind", "error"}, {"message", message}, {"stack", stack}});
    }
    // Members die in reverse order: crash goes first, while the Online it refers to and the folder
    // it writes to still exist.
    test::TestFolder folder{"fw_crash"};
    Events events;
    Online online{events};
    std::unique_ptr<Crash> crash;
};

TEST_F(CrashTest, SameErrorOncePerRunAndTwentyAtMost) {
    Crash& c = make();
    // Seed and clock are fixed to make the id predictable: 0x1234 xor 0x10 is 0x1224.
    EXPECT_EQ(c.session(), "1224");
    EXPECT_TRUE(c.add(report("boom")));
    EXPECT_FALSE(c.add(report("boom")));
    // Same message, other first stack line: another fault.
    EXPECT_TRUE(c.add(report("boom", "b.cpp:2 @ g()\nmore")));
    // Two reports are already in, so this adds 18 more, each with a new message, up to the limit
    // of 20.
    for (int i = 0; c.queue().size() < Crash::MAX_PER_SESSION; ++i) EXPECT_TRUE(c.add(report("e" + std::to_string(i))));
    EXPECT_FALSE(c.add(report("one too many")));
    const Var& first = c.queue().front();
    EXPECT_EQ(first.get("session").as_string(), "1224");
    // The caller passed neither session nor version; both are stamped on while the report is
    // queued.
    EXPECT_EQ(first.get("version").as_string(), "dev");
    EXPECT_EQ(first.get("kind").as_string(), "error");
}

TEST_F(CrashTest, QueueFileKeepsTheNewestThirtyAcrossRuns) {
    for (int run = 0; run < 2; ++run) {
        Crash& c = make();
        // The limit counts per Crash object, so each run may add its full 20. The run number in
        // the message keeps the two sets apart.
        for (int i = 0; i < Crash::MAX_PER_SESSION; ++i) c.add(report(std::to_string(run) + ":" + std::to_string(i)));
    }
    Crash& c = make();
    ASSERT_EQ(c.queue().size(), Crash::QUEUE_MAX);
    // 40 reports went in and 30 stay, so 0:0 to 0:9 are gone.
    EXPECT_EQ(c.queue().front().get("message").as_string(), "0:10");
    EXPECT_EQ(c.queue().back().get("message").as_string(), "1:19");
    // Valid JSON of the wrong type must give an empty queue, not a failed start.
    ASSERT_TRUE(write_file_atomic(folder.user() / Crash::FOLDER / Crash::QUEUE_FILE, "{\"not\": \"an array\"}"));
    crash.reset();
    EXPECT_TRUE(make().queue().empty());
}

TEST_F(CrashTest, MessagesAndStacksAreCutBetweenCodePoints) {
    Crash& c = make();
    std::string message, stack;
    for (int i = 0; i < 3000; ++i) message += "\xe2\x82\xac";  // three bytes each
    for (int i = 0; i < 5000; ++i) stack += "\xc3\xa9";
    ASSERT_TRUE(c.add(report(message, stack)));
    // The limit counts code points, not bytes: each kept character still has all three of its
    // bytes.
    EXPECT_EQ(c.queue().back().get("message").as_string().size(), Crash::MESSAGE_MAX * 3);
    EXPECT_EQ(c.queue().back().get("stack").as_string().size(), Crash::STACK_MAX * 2);
}

TEST_F(CrashTest, AbnormalExitIsReportedWithThePreviousLogsTail) {
    const auto logs = folder.user() / "logs";
    std::filesystem::create_directories(logs);
    std::string long_log(6000, 'x');
    long_log += "last words";
    ASSERT_TRUE(write_file_atomic(logs / "fernwhisk.log.20260101-000000", "older run"));
    // The tail has to come from this log, the newest with a time stamp, and not from the older one
    // or from the log of the current run.
    ASSERT_TRUE(write_file_atomic(logs / "fernwhisk.log.20260102-000000", long_log));
    ASSERT_TRUE(write_file_atomic(logs / "fernwhisk.log", "this run"));
    std::filesystem::create_directories(folder.user() / Crash::FOLDER);
    ASSERT_TRUE(write_file_atomic(folder.user() / Crash::FOLDER / Crash::FLAG_FILE, "beef\n"));
    Crash& c = make();
    ASSERT_EQ(c.queue().size(), 1u);
    const Var& r = c.queue().front();
    EXPECT_EQ(r.get("kind").as_string(), "crash");
    // The line break after the id in the flag file is not carried into the message.
    EXPECT_EQ(r.get("message").as_string(), "abnormal exit in previous session beef");
    EXPECT_EQ(r.get("stack").as_string(), "");
    const std::string tail = r.get("log").as_string();
    EXPECT_EQ(tail.size(), Crash::LOG_TAIL);
    EXPECT_TRUE(tail.ends_with("last words"));
    // The flag now names this run.
    EXPECT_EQ(read_file(folder.user() / Crash::FOLDER / Crash::FLAG_FILE).value_or(""), c.session());
}

TEST_F(CrashTest, EndedInTheBackgroundReportsNothing) {
    // Going to the background must count as a proper end, since on_close() is not called in this
    // run.
    make().on_background();
    crash.reset();
    EXPECT_TRUE(make().queue().empty());
    crash->on_foreground();
    crash->on_close();
    crash.reset();
    EXPECT_TRUE(make().queue().empty());
}

TEST_F(CrashTest, LoggedErrorsBecomeReportsWarningsDoNot) {
    Crash& c = make(true);
    // Keeps the expected errors out of the test output. The switch is global, so it is turned back
    // on below.
    set_log_echo(false);
    for (int frame = 0; frame < 3; ++frame) {
        log_error("the same script error every frame");
        log_warning("only a warning");
        c.frame(0.016);
    }
    set_log_echo(true);
    ASSERT_EQ(c.queue().size(), 1u);
    const std::string stack = c.queue().front().get("stack").as_string();
    // The stack starts at the place that called log_error(). That place is the same in each round,
    // so the three errors count as one.
    EXPECT_TRUE(stack.starts_with("tests/crash/crash_test.cpp:")) << stack;
    EXPECT_NE(stack.find("@ "), std::string::npos) << stack;
}

TEST_F(CrashTest, OfflineFlushKeepsTheQueue) {
    Crash& c = make();
    c.add(report("queued"));
    c.flush().detach();
    EXPECT_FALSE(c.flushing());
    EXPECT_EQ(c.queue().size(), 1u);
}

// Against a real game server started in the test.
class CrashServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(live.start()); }
    Crash& make() {
        Crash::Options o;
        o.user_dir = folder.user();
        o.hook_log = false;
        crash = std::make_unique<Crash>(live.online, o);
        crash->start();
        return *crash;
    }
    // Writes the queue file before Crash starts, which gets past the limit of 20 reports per run.
    void queue_file(int n) {
        Var arr = Var::array();
        for (int i = 0; i < n; ++i)
            arr.push_back(Var::dict({{"kind", "error"}, {"message", "r" + std::to_string(i)}, {"stack", ""}}));
        std::filesystem::create_directories(folder.user() / Crash::FOLDER);
        ASSERT_TRUE(write_file_atomic(folder.user() / Crash::FOLDER / Crash::QUEUE_FILE, arr.dump()));
    }
    test::TestFolder folder{"fw_crash_live"};
    Events events;
    test::LiveGateway live{events, folder.path(), "crash-test-secret-0123456789abcdef0123"};
    std::unique_ptr<Crash> crash;
};

TEST_F(CrashServerTest, BatchesOfTenUntilTheQueueIsEmpty) {
    queue_file(25);
    Crash& c = make();
    live.finish(c.flush());
    EXPECT_EQ(c.queue().size(), 15u);
    EXPECT_EQ(c.queue().front().get("message").as_string(), "r10");
    live.finish(c.flush());
    live.finish(c.flush());
    EXPECT_TRUE(c.queue().empty());
    // The emptied queue must reach the disk too, or the next run would send the same reports
    // again.
    EXPECT_EQ(read_file(folder.user() / Crash::FOLDER / Crash::QUEUE_FILE).value_or(""), "[]");
}

TEST_F(CrashServerTest, AFlushRemovesExactlyWhatItSentWhenTheQueueWasTrimmedMeanwhile) {
    queue_file(30);
    Crash& c = make();
    // The task is kept, not finished, so that the queue can change while the batch of r0 to r9 is
    // under way.
    Task<void> flight = c.flush();
    ASSERT_TRUE(c.flushing());
    // A second flush waits for the first.
    c.flush().detach();
    // Five new reports push the five oldest of the batch out while it flies.
    for (int i = 0; i < 5; ++i)
        c.add(Var::dict({{"kind", "error"}, {"message", "n" + std::to_string(i)}, {"stack", ""}}));
    ASSERT_EQ(c.queue().size(), Crash::QUEUE_MAX);
    live.finish(std::move(flight));
    // The trimming already took r0 to r4, so only r5 to r9 are left to remove: 30 - 5 = 25.
    // Removing ten from the front regardless would also lose r10 to r14, which were never sent.
    ASSERT_EQ(c.queue().size(), 25u);
    EXPECT_EQ(c.queue().front().get("message").as_string(), "r10");
    EXPECT_EQ(c.queue().back().get("message").as_string(), "n4");
}

}  // namespace
}  // namespace fw
