#pragma once
// A real server started in-process on a free port, on SQLite in a scratch
// folder or on a fresh database of the PostgreSQL cluster named by
// FWS_TEST_PG_URL (scripts/with_pg.sh starts a throw-away one), and a small
// blocking HTTP client to talk to it. The networking lives in
// server_fixture.cpp: compiled once instead of in every test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "admin.hpp"
#include "server_app.hpp"

namespace boost::asio::ssl {
class context;
}

namespace fw::server::test {

inline const char* TEST_KEY = "e7a04d2f6b18c3e9a5f0d7b2c46e1a83";
inline const char* TEST_SECRET = "test-secret-0123456789abcdef0123456789";

struct Reply {
    int status = 0;
    std::string text;
    Json body;  // the answer parsed (null when it is not JSON)
    std::string code() const {
        return body.is_object() && body.contains("code") ? body["code"].get<std::string>() : "";
    }
};

// What a test's clients trust when the server speaks TLS (none: plain).
using TestTls = std::shared_ptr<boost::asio::ssl::context>;

// A client context that trusts the certificates in `ca_file` and checks the
// server's certificate for 127.0.0.1, the address the tests reach it at.
TestTls test_tls_trusting(const std::string& ca_file);

// One HTTP/1.1 exchange per call, on a connection kept open; no call waits
// longer than a few seconds.
class Client {
public:
    explicit Client(int port, TestTls tls = nullptr);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    Reply request(const std::string& method, const std::string& path, const std::string& body,
                  const std::string& token = "");
    Reply post(const std::string& path, const Json& body, const std::string& token = "") {
        return request("POST", path, body.dump(), token);
    }
    Reply get(const std::string& path) { return request("GET", path, ""); }

private:
    struct Connection;
    std::unique_ptr<Connection> _c;
};

// A fresh folder under the temporary directory, unique to this process.
std::filesystem::path scratch_dir(const std::string& tag);

// A database for one test: a SQLite file in the scratch folder, or a new
// database on the test cluster, dropped again afterwards.
class TestDatabase {
public:
    TestDatabase(const std::string& backend, const std::filesystem::path& dir);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    std::string url;  // empty: the backend is not available here

private:
    std::string _admin;
    std::string _name;
};

// Every backend test is parameterised by the backend's name.
class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        _dir = scratch_dir("srv");
        _db = std::make_unique<TestDatabase>(GetParam(), _dir);
        if (_db->url.empty())
            GTEST_SKIP() << "PostgreSQL tests need FWS_TEST_PG_URL (scripts/with_pg.sh starts a throw-away cluster)";
        config.host = "127.0.0.1";
        config.port = 0;
        config.data_dir = (_dir / "data").string();
        config.db_url = _db->url;
        config.secret = TEST_SECRET;
        config.content_dir = FW_SOURCE_ROOT;
        config.log_level = "error";
        config.io_threads = 2;
        config.workers = 4;
        config.rate = 1000;
        configure(config);
        start();
    }
    void TearDown() override {
        app.reset();
        _db.reset();
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }
    // Tests that need other settings change them here.
    virtual void configure(Config&) {}

    void start() {
        app = std::make_unique<ServerApp>(config);
        std::string error;
        ASSERT_TRUE(app->start(&error)) << error;
        client = std::make_unique<Client>(app->port(), client_tls);
    }
    void restart() {
        client.reset();
        app.reset();
        start();
    }

    // A signed-in device account: {token, user_id, username}.
    Json device(const std::string& device_id, const std::string& name = "") {
        Json body{{"server_key", TEST_KEY}, {"device_id", device_id}};
        if (!name.empty()) body["username"] = name;
        Reply r = client->post("/v1/auth/device", body);
        EXPECT_EQ(r.status, 200) << r.text;
        return r.body;
    }
    Reply rpc(const std::string& token, const std::string& id, const Json& payload = Json::object()) {
        return client->post("/v1/rpc/" + id, payload, token);
    }
    // Runs `fernwhisk-server admin` against the test's database and data
    // folder with no environment; its output, after checking its status.
    std::string admin_output(std::vector<std::string> args, int want = 0) {
        args.push_back("--db=" + config.db_url);
        args.push_back("--data=" + config.data_dir);
        std::ostringstream out, err;
        EXPECT_EQ(run_admin(
                      args, [](std::string_view) { return std::string(); }, out, err),
                  want)
            << err.str();
        return out.str();
    }

    Config config;
    TestTls client_tls;  // set by `configure` for a server that speaks TLS
    std::unique_ptr<ServerApp> app;
    std::unique_ptr<Client> client;
    std::filesystem::path _dir;

private:
    std::unique_ptr<TestDatabase> _db;
};

#define FWS_BACKEND_TESTS(Suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values("sqlite", "postgresql"), \
                             [](const auto& p) { return p.param; })

}  // namespace fw::server::test
