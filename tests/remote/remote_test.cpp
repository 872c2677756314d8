/*
 * Drives Remote without a server: a configuration is handed straight to accept(), or left in the
 * cache file before start(), and the results are read back through Remote's getters and the shared
 * RemoteFlags. The fixture's clock stands still at 1,000,000, so an accepted configuration shows
 * up as exactly that fetch time, while 0 means nothing was fetched. A configuration replaces the
 * one before it as a whole, and several tests rely on that by accepting one after another on the
 * same object.
 */
#include "remote/remote.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "contracts/events.hpp"
#include "engine/io/files.hpp"
#include "online/online.hpp"
#include "online/remote_flags.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

class RemoteTest : public ::testing::Test {
protected:
    // Builds and starts a new Remote over the same files, which acts as a restart of the app. The
    // clock is set after the options are passed in, so a caller's own clock is overwritten. A
    // reference from an earlier make() is dead once this returns.
    Remote& make(Remote::Options o = {}) {
        o.clock = [this] { return now; };
        remote = std::make_unique<Remote>(events, online, flags, files, o);
        remote->start();
        return *remote;
    }
    double now = 1'000'000.0;
    test::TestFolder folder{"fw_remote"};
    Files files{folder.root(), folder.user()};
    Events events;
    Online online{events};
    RemoteFlags flags;
    std::unique_ptr<Remote> remote;
};

TEST(RemoteVersion, CodesFromVersionTextAndBuild) {
    // The code is major * 1,000,000 + minor * 10,000 + patch * 100 + build, with absent fields
    // counted as 0: "1.4.2" build 7 gives 1,000,000 + 40,000 + 200 + 7. Results that do not fit
    // stop at MAX instead of wrapping, as with 9223372036855 * 1,000,000, which is just past the
    // int64 limit.
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* version;
        int64_t build;
        int64_t code;
    } cases[] = {
        {"1.4.2", 7, 1'040'207},
        {"2", 3, 2'000'003},
        {"0.1.0", 0, 10'000},
        {"1.2.3.9", 0, 1'020'300},    // fields after the third are ignored
        {"1.100.0", 0, 2'000'000},    // a wide minor runs into the major
        {"v1.b4.2rc", 0, 1'040'200},  // each field read from its digits
        {"99999999999999999999.1.0", 0, MAX},
        {"9223372036855.0.0", 0, MAX},
        {"1.0.0", MAX, MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(Remote::version_code(c.version, c.build), c.code) << c.version;
    EXPECT_EQ(Remote::version_code(), Remote::version_code(Remote::APP_VERSION, Remote::APP_BUILD));
}

TEST_F(RemoteTest, AcceptsOnlyAnObjectWithAFlagsObject) {
    Remote& r = make();
    // Each text goes in twice, once parsed and once as a string, because accept() takes both forms
    // and must refuse the same content in either.
    for (const char* bad : {R"({"flags": [1]})", R"({"flags": true})", R"({"ttl": 5})", R"([1, 2])", R"("x")"}) {
        EXPECT_FALSE(r.accept(*Var::parse(bad))) << bad;
        EXPECT_FALSE(r.accept(Var(std::string(bad)))) << bad;
    }
    EXPECT_EQ(r.fetched_at(), 0.0);
    EXPECT_TRUE(r.accept(Var(std::string(R"({"flags": {"ads": 0, "coop": "yes"}})"))));
    // Values need not be booleans: 0 reads as off and the text "yes" as on.
    EXPECT_FALSE(r.flag("ads"));
    EXPECT_TRUE(r.flag("coop"));
    EXPECT_FALSE(flags.is_on(RemoteFlags::ADS));
    // The configuration does not mention this flag, so it stays on.
    EXPECT_TRUE(flags.is_on(RemoteFlags::OFFERS));
    EXPECT_EQ(r.fetched_at(), now);
    // An empty flags object gives every flag its fallback, whole replacement.
    EXPECT_TRUE(r.accept(*Var::parse(R"({"flags": {}})")));
    // The earlier "ads": 0 is forgotten, so the answer is the caller's fallback, which is true
    // when none is given.
    EXPECT_TRUE(r.flag("ads"));
    EXPECT_FALSE(r.flag("ads", false));
    EXPECT_TRUE(flags.is_on(RemoteFlags::ADS));
}

TEST_F(RemoteTest, CacheIsReadAtStartAndWrittenOnAccept) {
    ASSERT_TRUE(files.write_user(Remote::CACHE_FILE, R"({"flags": {"coop": false}, "min_client": 999999999})"));
    Remote& r = make();
    EXPECT_FALSE(flags.is_on(RemoteFlags::COOP));
    EXPECT_TRUE(r.needs_update());
    // A cached configuration takes effect at once but does not count as a fetch, so the time stays
    // 0.
    EXPECT_EQ(r.fetched_at(), 0.0);
    ASSERT_TRUE(r.accept(*Var::parse(R"({"flags": {"coop": true}})")));
    auto text = files.read_user(Remote::CACHE_FILE);
    ASSERT_TRUE(text);
    // Compared as parsed values, so the layout of the written text does not matter.
    EXPECT_EQ(*Var::parse(*text), r.config());

    // The second text carries a min_client that would demand an update if a refused cache were
    // taken in part.
    for (const char* bad : {"not json", R"({"flags": 3, "min_client": 999999999})", "[]"}) {
        ASSERT_TRUE(files.write_user(Remote::CACHE_FILE, bad));
        Remote& again = make();
        EXPECT_FALSE(again.needs_update()) << bad;
        EXPECT_TRUE(again.config().empty()) << bad;
    }
}

TEST_F(RemoteTest, GateAtOneAboveTheAppsCode) {
    Remote::Options o;
    o.version = "1.4.2";
    o.build = 7;
    Remote& r = make(o);
    // Version 1.4.2 build 7 has the code 1040207. A minimum equal to it lets the app through, and
    // one higher does not.
    ASSERT_TRUE(r.accept(*Var::parse(R"({"flags": {}, "min_client": 1040207})")));
    EXPECT_FALSE(r.needs_update());
    ASSERT_TRUE(r.accept(*Var::parse(R"({"flags": {}, "min_client": 1040208})")));
    EXPECT_TRUE(r.needs_update());
    // The same number as text is not taken as a minimum, so the gate opens again.
    ASSERT_TRUE(r.accept(*Var::parse(R"({"flags": {}, "min_client": "1040208"})")));
    EXPECT_FALSE(r.needs_update());
}

TEST_F(RemoteTest, MaintenanceNoticeIsActiveOnlyAndCut) {
    Remote& r = make();
    ASSERT_TRUE(r.accept(*Var::parse(R"({"flags": {}, "maintenance": {"active": false, "message": "x"}})")));
    EXPECT_TRUE(r.maintenance().empty());
    // Active with an empty message still has to tell the player something, so the built-in text is
    // used.
    ASSERT_TRUE(r.accept(*Var::parse(R"({"flags": {}, "maintenance": {"active": true, "message": ""}})")));
    EXPECT_EQ(r.notice_text(), Remote::MAINTENANCE_TEXT);
    // 400 two-byte characters: cut to 300 characters, never inside one.
    std::string long_text;
    for (int i = 0; i < 400; ++i) long_text += "\xc3\xa9";
    Var cfg = *Var::parse(R"({"flags": {}, "maintenance": {"active": true}})");
    cfg["maintenance"]["message"] = long_text;
    ASSERT_TRUE(r.accept(cfg));
    // 300 characters of two bytes each make 600 bytes. A cut counted in bytes would give 300 here.
    EXPECT_EQ(r.notice_text().size(), 600u);
    ASSERT_TRUE(r.accept(*Var::parse(R"({"flags": {}})")));
    EXPECT_TRUE(r.maintenance().empty());
}

TEST_F(RemoteTest, StoreUrlMustBeHttps) {
    Remote::Options o;
    o.store_page = [] { return std::string("https://store.example/fw"); };
    Remote& r = make(o);
    // An address is used only if its scheme is https in either case, something follows the slashes
    // and it holds no space. Otherwise the store page from the options opens.
    struct Case {
        const char* url;
        const char* opens;
    } cases[] = {
        {"https://updates.example/get", "https://updates.example/get"},
        {"HTTPS://updates.example/get", "HTTPS://updates.example/get"},
        {"http://updates.example/get", "https://store.example/fw"},
        {"javascript:alert(1)", "https://store.example/fw"},
        {"file:///etc/passwd", "https://store.example/fw"},
        {"https://a b", "https://store.example/fw"},
        {"https://", "https://store.example/fw"},
    };
    for (const Case& c : cases) {
        Var cfg = *Var::parse(R"({"flags": {}})");
        cfg["store_url"] = std::string(c.url);
        // A refused address does not make the whole configuration fail: accept() still returns
        // true.
        ASSERT_TRUE(r.accept(cfg));
        EXPECT_EQ(r.update_url(), c.opens) << c.url;
    }
}

TEST_F(RemoteTest, TtlDefaultsTo900) {
    Remote& r = make();
    EXPECT_EQ(r.ttl(), Remote::DEFAULT_TTL);
    ASSERT_TRUE(r.accept(*Var::parse(R"({"flags": {}, "ttl": 60})")));
    EXPECT_EQ(r.ttl(), 60.0);
    // A time-to-live that is not a number gives the default, not the 60 accepted just before.
    ASSERT_TRUE(r.accept(*Var::parse(R"({"flags": {}, "ttl": "soon"})")));
    EXPECT_EQ(r.ttl(), Remote::DEFAULT_TTL);
}

}  // namespace
}  // namespace fw
