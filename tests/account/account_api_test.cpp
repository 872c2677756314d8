// The account calls against a real game server started in the test: a
// first device (`live`) and, where an identity moves, a second one.

#include "account/account_api.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "online/online.hpp"
#include "support/live_gateway.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

// A file that cannot be opened reads as an empty string.
std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test starts with one guest device and its AccountApi; tests that need another call
// second_device(). Members are built in the order declared, so the folders, events and files must
// stay above the gateway and saves that take them.
class AccountApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, so no test runs with `api` still null.
        ASSERT_TRUE(live.start());
        save.load_profile();
        AccountApi::Options o;
        o.user_dir = folder.user();
        o.app_version = "1.2.3";
        o.engine = "0.1";
        api = std::make_unique<AccountApi>(events, live.online, save, o);
        api->identity_switched.connect([this] { ++switches; });
    }
    void TearDown() override {
        // api2 was built on *online2, so it goes before it.
        api2.reset();
        online2.reset();
        api.reset();
    }
    template <class T>
    T finish(Task<T> t) {
        return live.finish(std::move(t));
    }
    // Waits for a second device's task, pumping both gateways.
    template <class T>
    T finish2(Task<T> t) {
        live.pump_until([&] {
            online2->pump();
            return t.done();
        });
        // This check is what reports a task that never finished. The T{} below only avoids reading
        // a missing result, and for calls that answer with a text it is "", which equals success.
        EXPECT_TRUE(t.done());
        return t.done() ? *t.result() : T{};
    }
    // A second device on the same server, in a folder of its own.
    void second_device() {
        std::filesystem::create_directories(folder2.user());
        online2 = std::make_unique<Online>(events2);
        // The port is read from the running server, so `live` must have started first.
        const std::string address = "127.0.0.1:" + std::to_string(live.server->port()) + ":http";
        online2->configure([address](std::string_view n) { return n == "FERNWHISK_SERVER" ? address : std::string(); });
        online2->set_user_dir(folder2.user());
        // Signing in as a guest first gives the device an identity of its own, which the tests
        // compare with the one after a switch.
        ASSERT_TRUE(finish2(online2->login_guest()));
        save2.load_profile();
        AccountApi::Options o;
        o.user_dir = folder2.user();
        api2 = std::make_unique<AccountApi>(events2, *online2, save2, o);
        api2->identity_switched.connect([this] { ++switches2; });
    }

    test::TestFolder folder{"fw_account"};
    test::TestFolder folder2{"fw_account2"};
    Events events, events2;
    test::LiveGateway live{events, folder.path(), "account-test-secret-0123456789abcdef"};
    Files files{folder.root(), folder.user()};
    Files files2{folder2.root(), folder2.user()};
    Save save{events, files};
    Save save2{events2, files2};
    std::unique_ptr<AccountApi> api;
    std::unique_ptr<Online> online2;
    std::unique_ptr<AccountApi> api2;
    // Count the identity_switched signals of each device, so a test can tell one switch from none
    // or two.
    int switches = 0, switches2 = 0;
};

TEST_F(AccountApiTest, InfoNameAndTheServersOwnName) {
    Var info = finish(api->info());
    EXPECT_FALSE(info.has("error"));
    EXPECT_EQ(info.get("email").as_string(), "");
    // The argument is the opposite of the expected value, so an answer that fell back to it would
    // fail.
    EXPECT_FALSE(info.get("google").as_bool(true));
    // Another device takes the name first, which forces the collision that turns "Fernling" into
    // "Fernling1".
    live.server->store().device_sign_in("device-account-ann0", "Fernling", true);
    // The server appends a number to a taken name: the gateway shows the
    // server's, the profile keeps the one asked for.
    Var r = finish(api->set_name("  Fernling "));
    EXPECT_EQ(r.get("username").as_string(), "Fernling1");
    EXPECT_EQ(live.online.display_name, "Fernling1");
    EXPECT_EQ(save.get_value("display_name").as_string(), "  Fernling ");
    // One character is under the minimum of 3; the refusal must leave the earlier name in place.
    Var bad = finish(api->set_name("x"));
    EXPECT_EQ(bad.get("error").as_string(), "The name must have 3 to 20 characters");
    EXPECT_EQ(live.online.display_name, "Fernling1");
}

TEST_F(AccountApiTest, ProvidersWithoutASourceAreNotAvailable) {
    // These calls answer with an error text, and "" means success. The fixture sets no provider
    // source, so both linking and signing in stop with the provider's own message.
    EXPECT_EQ(finish(api->link_provider("google")), "Google sign-in is not available on this build");
    EXPECT_EQ(finish(api->login_provider("google")), "Google sign-in is not available on this build");
    EXPECT_EQ(finish(api->login_provider("apple")), "Apple sign-in is not available on this build");
}

TEST_F(AccountApiTest, AnUnknownEmailFailsAndKeepsTheGuest) {
    const std::string guest = live.online.user_id;
    // A recognisable amount: if the failed sign-in replaced or wiped the profile, 77 would be
    // gone.
    save.set_value("gold", 77);
    EXPECT_EQ(finish(api->login_email("nobody@example.org", "whatever1")),
              "The e-mail address or the password is wrong");
    EXPECT_EQ(live.online.user_id, guest);
    EXPECT_TRUE(live.online.is_online());
    EXPECT_EQ(save.get_value("gold").as_int(0), 77);
    EXPECT_EQ(switches, 0);
}

TEST_F(AccountApiTest, SigningInElsewhereAdoptsTheAccountAndRenewalsStayThere) {
    // Spaces and capitals are there on purpose: the address is stored trimmed and in lower case,
    // and the second device later signs in with yet another spelling.
    ASSERT_EQ(finish(api->register_email(" Fern@Example.org ", "password1")), "");
    EXPECT_EQ(finish(api->info()).get("email").as_string(), "fern@example.org");
    const std::string account = live.online.user_id;
    ASSERT_TRUE(finish(live.online.cloud_push()));

    second_device();
    const std::string old_guest = online2->user_id;
    const std::string old_device = read_text(folder2.user() / Online::DEVICE_FILE);
    // Queued before the switch, so it belongs to the old guest. The report counts below show under
    // which identity it was sent.
    online2->log_events(Var::dict({{"event", "queued_for_the_guest"}}));
    std::vector<std::string> signed_in;
    // Connected after the guest sign-in, so the list holds only what login_email announces: the
    // account, exactly once.
    events2.auth_done.connect([&](bool ok, const std::string& id) {
        if (ok) signed_in.push_back(id);
    });
    ASSERT_EQ(finish2(api2->login_email("FERN@example.org", "password1")), "");
    EXPECT_EQ(online2->user_id, account);
    EXPECT_EQ(signed_in, std::vector<std::string>{account});
    EXPECT_EQ(switches2, 1);
    // The guest's queued record went out as the guest, not as the account.
    EXPECT_TRUE(online2->queued_events().empty());
    EXPECT_EQ(live.server->store().count_reports("analytics_events", old_guest), 1);
    EXPECT_EQ(live.server->store().count_reports("analytics_events", account), 0);
    const std::string new_device = read_text(folder2.user() / Online::DEVICE_FILE);
    EXPECT_NE(new_device, old_device);
    // The new id is 24 characters, one more, and then as many digits as the current time in
    // seconds has: a ten-digit time makes 35.
    EXPECT_EQ(new_device.size(), 24u + 1u + std::to_string(std::time(nullptr)).size());

    // The session runs out: the renewal by device reaches the adopted account.
    online2->_session->expires_at = 0;
    Var info = finish2(api2->info());
    EXPECT_FALSE(info.has("error"));
    EXPECT_EQ(online2->user_id, account);
    EXPECT_EQ(info.get("email").as_string(), "fern@example.org");
}

TEST_F(AccountApiTest, AnUnwritableDeviceFileRefusesTheSwitchAndTakesTheLinkBack) {
    ASSERT_EQ(finish(api->register_email("moss@example.org", "password1")), "");
    const std::string account = live.online.user_id;
    // Counted before the second device exists. The same number at the end shows that the refused
    // switch left no extra device linked to the account.
    const size_t devices = live.server->store().devices(account).size();
    second_device();
    const std::string guest = online2->user_id;
    // A folder where the file should be: it cannot be replaced.
    std::filesystem::remove(folder2.user() / Online::DEVICE_FILE);
    // The file has to go first, because a directory cannot be created over it. The child "x" keeps
    // the folder from being empty, so a plain remove or rename cannot put a file in its place.
    std::filesystem::create_directories(folder2.user() / Online::DEVICE_FILE / "x");
    EXPECT_EQ(finish2(api2->login_email("moss@example.org", "password1")), AccountApi::DEVICE_FILE_TEXT);
    EXPECT_EQ(online2->user_id, guest);
    EXPECT_EQ(switches2, 0);
    EXPECT_EQ(live.server->store().devices(account).size(), devices);
}

TEST_F(AccountApiTest, APasswordChangeKeepsThisSessionAndAResetEndsIt) {
    ASSERT_EQ(finish(api->register_email("reed@example.org", "password1")), "");
    // The refused try counts towards the pacing too, hence the wait before the correct one.
    EXPECT_EQ(finish(api->change_password("wrong-one", "password2")), "The current password is wrong");
    // Paced per player: one try every two seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ASSERT_EQ(finish(api->change_password("password1", "password2")), "");
    // The session that made the change still works, unlike after the reset further down.
    EXPECT_FALSE(finish(api->info()).has("error"));

    second_device();
    // The reset is asked for by a device that is only a guest, with spaces round the address that
    // must be trimmed.
    ASSERT_EQ(finish2(api2->reset_request(" reed@example.org ")), "");
    std::string mail;
    // The loop keeps the last file visited, and directory order is unspecified, so the reset mail
    // is expected to be the only one in the outbox.
    for (const auto& e : std::filesystem::directory_iterator(folder.path() / "server" / "outbox"))
        mail = read_text(e.path());
    const size_t at = mail.find("code is ");
    // Without this stop a missing text would give npos, and npos + 8 wraps round to 7, cutting a
    // false code out of the mail.
    ASSERT_NE(at, std::string::npos);
    // "code is " is 8 characters long, so the code starts at `at` + 8; the code itself is 8 long
    // as well.
    const std::string code = mail.substr(at + 8, 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ASSERT_EQ(finish2(api2->reset_confirm("reed@example.org", " " + code + " ", "password3")), "");
    // The first device's session ended; signing in with the new password works.
    BackendReply refused = finish(live.online._client()->rpc(*live.online._session, "account_info", "{}"));
    // The raw call goes past AccountApi, so the refusal leaves the gateway's own state alone; the
    // online check below depends on that.
    EXPECT_EQ(refused.status, 401);
    // A call the server refuses for it drops the session: the game reads
    // offline (the account screen's status) instead of online beside the error.
    ASSERT_TRUE(live.online.is_online());
    // The same refusal through AccountApi is what drops the session.
    EXPECT_TRUE(finish(api->info()).has("error"));
    EXPECT_FALSE(live.online.has_session());
    EXPECT_FALSE(live.online.is_online());
    EXPECT_EQ(finish2(api2->login_email("reed@example.org", "password3")), "");
}

TEST_F(AccountApiTest, SigningOutOfflineStillWipesAndDeletingStartsAFreshGuest) {
    const std::string first = live.online.user_id;
    save.set_value("gold", 500);
    // Offline: no server to reach, so no push and a failed guest sign-in.
    live.online.host.clear();
    // Clearing the host alone does not change the state already reached, so it is set by hand.
    live.online._set_state(Online::State::OFFLINE);
    live.online.log_events(Var::dict({{"event", "never_sent"}}));
    const std::string device = read_text(folder.user() / Online::DEVICE_FILE);
    // The result is not checked, as the guest sign-in at the end cannot succeed here; what counts
    // is the local state afterwards.
    finish(api->sign_out());
    // The fallback of -1 differs from the expected 0, so a wiped profile must really hold 0 gold.
    EXPECT_EQ(save.get_value("gold").as_int(-1), 0);
    EXPECT_TRUE(live.online.user_id.empty());
    EXPECT_FALSE(live.online.is_online());
    // The waiting record is dropped with the old identity, so it cannot go out under the next
    // guest.
    EXPECT_TRUE(live.online.queued_events().empty());
    EXPECT_EQ(switches, 1);
    // The device id is replaced even offline. With the old one, the next guest sign-in would reach
    // the first account again, which the comparison of `second` with `first` rules out.
    EXPECT_NE(read_text(folder.user() / Online::DEVICE_FILE), device);
    EXPECT_EQ(finish(api->info()).get("error").as_string(), "You are offline");
    EXPECT_EQ(finish(api->delete_account()), "You are offline");

    // Back online a new guest signs in; deleting it starts another.
    live.online.configure([this](std::string_view n) {
        return n == "FERNWHISK_SERVER" ? "127.0.0.1:" + std::to_string(live.server->port()) + ":http" : std::string();
    });
    ASSERT_TRUE(finish(live.online.login_guest()));
    const std::string second = live.online.user_id;
    EXPECT_NE(second, first);
    EXPECT_EQ(finish(api->delete_account()), "");
    EXPECT_FALSE(live.server->store().account(second));
    EXPECT_TRUE(live.online.is_online());
    EXPECT_NE(live.online.user_id, second);
    // One switch for signing out and one for deleting; the guest sign-in between them adds none.
    EXPECT_EQ(switches, 2);
}

TEST_F(AccountApiTest, TicketsCarryTheDeviceRecordAndAreListed) {
    Var device = api->device_info();
    EXPECT_EQ(device.get("app_version").as_string(), "1.2.3");
    EXPECT_EQ(device.get("name").as_string(), live.online.display_name);
    // "device" is the caller's own field; it ends up in the stored device record beside the fields
    // that device_info() supplies.
    Var r = finish(api->create_ticket(Var::dict({{"category", "bug"}, {"subject", "Stuck"}, {"device", "Pad"}})));
    ASSERT_FALSE(r.has("error")) << r.dump();
    // The refused ticket must leave no trace: the list below still has one entry.
    Var bad = finish(api->create_ticket(Var::dict({{"category", "spam"}})));
    EXPECT_EQ(bad.get("error").as_string(), "Unknown ticket category spam");
    Var list = finish(api->list_tickets());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.at(0).get("id").as_string(), r.get("id").as_string());
    auto stored = live.server->store().tickets(true, 10);
    ASSERT_EQ(stored.size(), 1u);
    // The record is stored as JSON text, so searching for single pairs keeps the test independent
    // of field order, though not of spacing.
    EXPECT_NE(stored[0].device.find("\"device\":\"Pad\""), std::string::npos);
    EXPECT_NE(stored[0].device.find("\"app_version\":\"1.2.3\""), std::string::npos);
}

}  // namespace
}  // namespace fw
