// The online drivers' folders: which user folders a tool may write, and the
// hand-over files of the co-op drivers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/io/scratch_folder.hpp"
#include "online/online.hpp"
#include "tools/coop_exchange.hpp"
#include "tools/online_tool.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
    // A file that cannot be opened reads as an empty string, so a missing file and an empty one
    // look the same here.
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the next call reads it. Older content is replaced.
    std::ofstream(p, std::ios::binary) << text;
}

TEST(ToolFolderTest, OnlyANewOrEmptyFolderOrTheToolsOwnIsClaimed) {
    ScratchFolder scratch("tool_folder");
    ASSERT_TRUE(scratch.ok());
    const fs::path root = scratch.path();
    // A player's folder: a guest account in its device file, no marker.
    write(root / "player" / Online::DEVICE_FILE, "device-of-a-player");
    // The marker names a different tool than the one claiming below, which is enough for a
    // refusal.
    write(root / "other" / online_tool::MARKER_FILE, "BackendSmoke\n");
    fs::create_directories(root / "empty");
    struct Case {
        const char* folder;
        bool claimed;
    };
    const Case cases[] = {{"new/deeper", true}, {"empty", true}, {"player", false}, {"other", false}};
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(online_tool::claim_folder(root / c.folder, "OnlineSmoke", &why), c.claimed) << c.folder;
        // The reason is filled in exactly when the claim is refused; a successful claim leaves it
        // empty.
        EXPECT_EQ(why.empty(), c.claimed) << c.folder << ": " << why;
    }
    // Claimed once, the folder stays the tool's with its files in it...
    write(root / "empty" / Online::DEVICE_FILE, "device-of-the-tool");
    // The folder now holds a device file just as the refused "player" one does; what differs is
    // the earlier claim by the same tool. The reason pointer may be null.
    EXPECT_TRUE(online_tool::claim_folder(root / "empty", "OnlineSmoke", nullptr));
    // ...and the refused ones are left as they were.
    EXPECT_EQ(read_all(root / "player" / Online::DEVICE_FILE), "device-of-a-player");
    EXPECT_FALSE(fs::exists(root / "player" / online_tool::MARKER_FILE));
    EXPECT_EQ(read_all(root / "other" / online_tool::MARKER_FILE), "BackendSmoke\n");
}

TEST(ToolFolderTest, TheServerIsTheDevelopersOwnUnlessNamedAndNeverSignsInAtStart) {
    auto env_of = [](std::string server) {
        // The server is captured by value because the returned lambda outlives this call. Every
        // other name reads as empty, like an unset variable.
        return [server](std::string_view n) { return n == "FERNWHISK_SERVER" ? server : std::string(); };
    };
    EXPECT_EQ(online_tool::server_address(env_of("")), "localhost:8444:http");
    EXPECT_EQ(online_tool::server_address(env_of("10.0.0.2:9000:https")), "10.0.0.2:9000:https");
    // The gateway's lookup wraps the given one: it fills in the default server and the
    // no-autologin flag, and the server key still comes back empty.
    const Online::EnvLookup gateway = online_tool::gateway_env(env_of(""));
    EXPECT_EQ(gateway("FERNWHISK_SERVER"), "localhost:8444:http");
    EXPECT_FALSE(gateway("FERNWHISK_NO_AUTOLOGIN").empty());
    EXPECT_TRUE(gateway("FERNWHISK_SERVER_KEY").empty());  // the shipped key stays
}

TEST(CoopExchangeTest, ARoleClearsOnlyItsOwnFilesAndReadsItsPartnersValues) {
    ScratchFolder scratch("coop_exchange");
    ASSERT_TRUE(scratch.ok());
    const fs::path dir = scratch.path();
    // What an earlier run left: the host's old code and the client's reply.
    write(dir / "host.code", "\"OLD123\"");
    write(dir / "host.jsonl", "{}\n");
    write(dir / "client.user", "{\"id\": \"c\"}");
    CoopExchange host(dir, "host");
    // Files are named role.name, so clearing by role removes host.code and host.jsonl but spares
    // client.user. Without it the client could take OLD123 for this run's code.
    host.clear_own();
    EXPECT_FALSE(fs::exists(dir / "host.code"));
    EXPECT_FALSE(fs::exists(dir / "host.jsonl"));
    EXPECT_TRUE(fs::exists(dir / "client.user"));

    CoopExchange client(dir, "client");
    EXPECT_FALSE(client.peek("host", "code").has_value());
    int steps = 0;
    // The code is not there yet, so the wait runs out after 0.05 seconds with no value. The
    // callback runs meanwhile, which lets a driver keep its own work going while it waits.
    EXPECT_FALSE(client.wait("host", "code", 0.05, [&] { ++steps; }).has_value());
    EXPECT_GT(steps, 0);
    ASSERT_TRUE(host.put("code", Var("ABC234")));
    // The value is already written, so the wait returns it, and a null callback is accepted.
    auto code = client.wait("host", "code", 1.0, nullptr);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->as_string(), "ABC234");
    EXPECT_EQ(host.peek("client", "user")->get("id").as_string(), "c");

    testing::internal::CaptureStdout();
    host.record("party", Var::dict({{"ok", true}}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "E2E host party {\"ok\":true}\n");
    // The whole file parses as one value only because clear_own removed the earlier {} line before
    // this record was written.
    auto line = Var::parse(read_all(dir / "host.jsonl"));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->get("k").as_string(), "party");
    EXPECT_TRUE(line->get("v").get("ok").as_bool());
    // Only the type of w is checked, while k and v must match what was recorded.
    EXPECT_TRUE(line->get("w").is_number());
}

}  // namespace
}  // namespace fw
