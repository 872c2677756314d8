/*
 * Opens log files in a test folder and checks what ends up on disk: the place named in error
 * lines, rotation at start, the size cap and the answer for an unusable folder. Log file and echo
 * are shared by the whole process, so the fixture resets both after each test, and tests close the
 * log before they read it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

// Directory iteration has no fixed order, so the names are sorted to let tests compare by index.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class LogFileTest : public ::testing::Test {
protected:
    ~LogFileTest() override {
        // The destructor body runs before members are destroyed, so the log is closed while its
        // folder object still exists.
        close_log_file();
        set_log_echo(true);
    }
    test::TestFolder folder{"fw_logfile"};
};

TEST_F(LogFileTest, ErrorLinesNameTheirPlace) {
    set_log_echo(false);
    ASSERT_TRUE(open_log_file(folder.user() / "logs"));
    log_info("plain line");
    log_error("it broke");
    // Must stay directly below the log_error call, because the expected place is worked out from
    // this line.
    const int line = __LINE__ - 1;
    close_log_file();
    const std::string text = read_file(folder.user() / "logs" / "fernwhisk.log").value_or("");
    EXPECT_NE(text.find("plain line"), std::string::npos);
    const std::string place = "ERROR: tests/engine/log_file_test.cpp:" + std::to_string(line) + " @ ";
    EXPECT_NE(text.find(place), std::string::npos) << text;
    EXPECT_NE(text.find("TestBody"), std::string::npos) << text;
    EXPECT_NE(text.find("it broke"), std::string::npos);
}

TEST_F(LogFileTest, RotatesAtStartKeepingTheNewestFive) {
    const auto dir = folder.user() / "logs";
    std::filesystem::create_directories(dir);
    // Eight earlier logs, oldest first by name.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(write_file_atomic(dir / ("fernwhisk.log.2020010" + std::to_string(i + 1) + "-000000"), "old"));
    ASSERT_TRUE(write_file_atomic(dir / "fernwhisk.log", "the previous run"));
    ASSERT_TRUE(write_file_atomic(dir / "other.txt", "not a log"));
    set_log_echo(false);
    ASSERT_TRUE(open_log_file(dir));
    close_log_file();
    const auto names = names_in(dir);
    // Nine logs are rotated in all, the eight old ones and the previous run's. The newest five
    // stay, and with the new log and other.txt that makes seven. The dates ending in 01 to 04 are
    // gone, so 05 is the oldest left.
    ASSERT_EQ(names.size(), 7u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0], "fernwhisk.log");
    // The previous run's log is the newest rotated one and sorts last.
    EXPECT_EQ(read_file(dir / names[5]).value_or(""), "the previous run");
    EXPECT_EQ(names[1], "fernwhisk.log.20200105-000000");
    EXPECT_EQ(names[6], "other.txt");
}

TEST_F(LogFileTest, CappedWithANote) {
    set_log_echo(false);
    // The cap is 200 bytes, while the fifty lines below hold 1250 bytes of text alone.
    ASSERT_TRUE(open_log_file(folder.user() / "logs", "fernwhisk.log", LogFileOptions{5, 200}));
    for (int i = 0; i < 50; ++i) log_info("a line that fills the log");
    close_log_file();
    const std::string text = read_file(folder.user() / "logs" / "fernwhisk.log").value_or("");
    // The note is written past the cap, so the limit here leaves 60 bytes of room for it.
    EXPECT_LE(text.size(), 260u);
    EXPECT_NE(text.find("log capped at 200 bytes"), std::string::npos) << text;
}

TEST_F(LogFileTest, UnwritableFolderGivesNoFile) {
    // A plain file takes the folder's name, so the folder cannot be created.
    ASSERT_TRUE(write_file_atomic(folder.user() / "logs", "a file, not a folder"));
    EXPECT_FALSE(open_log_file(folder.user() / "logs"));
    EXPECT_TRUE(log_file_path().empty());
}

}  // namespace
}  // namespace fw
