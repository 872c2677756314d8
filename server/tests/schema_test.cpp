// The schema on a database that several nodes start on at once.

#include "store/schema.hpp"

#include <thread>

#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

class SchemaTest : public ::testing::TestWithParam<std::string> {};
FWS_BACKEND_TESTS(SchemaTest);

// Nodes of one set-up are started together: on a fresh database each must
// come up, not only the first to create the tables.
TEST_P(SchemaTest, NodesStartingTogetherOnAFreshDatabaseAllComeUp) {
    if (GetParam() != "postgresql") GTEST_SKIP() << "several nodes need PostgreSQL";
    for (int round = 0; round < 3; ++round) {
        const auto dir = scratch_dir("schema");
        TestDatabase db(GetParam(), dir);
        if (db.url.empty()) GTEST_SKIP() << "needs FWS_TEST_PG_URL (scripts/with_pg.sh starts a throw-away cluster)";
        std::vector<std::unique_ptr<ServerApp>> nodes;
        for (int i = 0; i < 3; ++i) {
            Config c;
            c.host = "127.0.0.1";
            c.port = 0;
            c.data_dir = (dir / ("node" + std::to_string(i))).string();
            c.db_url = db.url;
            c.secret = TEST_SECRET;
            c.content_dir = FW_SOURCE_ROOT;
            c.log_level = "error";
            c.io_threads = 1;
            c.workers = 2;
            nodes.push_back(std::make_unique<ServerApp>(c));
        }
        std::vector<std::string> errors(nodes.size());
        std::vector<char> started(nodes.size(), 0);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < nodes.size(); ++i)
            threads.emplace_back([&, i] { started[i] = nodes[i]->start(&errors[i]); });
        for (auto& t : threads) t.join();
        for (size_t i = 0; i < nodes.size(); ++i) EXPECT_TRUE(started[i]) << "round " << round << ": " << errors[i];
        EXPECT_EQ(schema_version(nodes[0]->context().store.pool()), schema_version_latest());
        nodes.clear();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

}  // namespace
}  // namespace fw::server::test
