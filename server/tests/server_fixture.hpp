#pragma once
// A real server started in-process on a free port, on SQLite in a scratch
// folder or on a fresh database of the PostgreSQL cluster named by
// FWS_TEST_PG_URL (scripts/with_pg.sh starts a throw-away one), and a small
// blocking HTTP client to talk to it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <pqxx/pqxx>
#include <sstream>
#include <string>

#include "admin.hpp"
#include "server_app.hpp"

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

// Runs one asynchronous operation on a stream to its end or to its deadline,
// whichever comes first: a stream's deadline holds only for asynchronous
// operations, and a test must fail, not hang, when an answer never comes.
template <class Start>
boost::system::error_code run_for(boost::asio::io_context& ioc, boost::beast::tcp_stream& lowest,
                                  std::chrono::milliseconds timeout, Start start) {
    boost::system::error_code result = boost::asio::error::timed_out;
    lowest.expires_after(timeout);
    start([&result](boost::system::error_code ec, auto&&...) { result = ec; });
    ioc.restart();
    ioc.run();
    return result;
}
template <class Start>
boost::system::error_code run_for(boost::asio::io_context& ioc, boost::beast::tcp_stream& lowest, int seconds,
                                  Start start) {
    return run_for(ioc, lowest, std::chrono::milliseconds(seconds * 1000), std::move(start));
}

// What a test's clients trust when the server speaks TLS (none: plain).
using TestTls = std::shared_ptr<boost::asio::ssl::context>;

// A client context that trusts the certificates in `ca_file` and checks the
// server's certificate for 127.0.0.1, the address the tests reach it at.
inline TestTls test_tls_trusting(const std::string& ca_file) {
    auto tls = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
    tls->load_verify_file(ca_file);
    tls->set_verify_mode(boost::asio::ssl::verify_peer);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_CTX_get0_param(tls->native_handle()), "127.0.0.1");
    return tls;
}

// One HTTP/1.1 exchange per call, on a connection kept open; no call waits
// longer than a few seconds.
class Client {
public:
    explicit Client(int port, TestTls tls = nullptr) : _port(port), _tls(std::move(tls)) {}
    Reply request(const std::string& method, const std::string& path, const std::string& body,
                  const std::string& token = "") {
        namespace http = boost::beast::http;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (!_stream && !_secure) connect();
                http::request<http::string_body> req(method == "GET" ? http::verb::get : http::verb::post, path, 11);
                req.set(http::field::host, "127.0.0.1");
                req.set(http::field::content_type, "application/json");
                if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
                req.body() = body;
                req.prepare_payload();
                boost::beast::flat_buffer buf;
                http::response<http::string_body> res;
                auto exchange = [&](auto& stream) {
                    auto& lowest = boost::beast::get_lowest_layer(stream);
                    auto ec = run_for(_ioc, lowest, 10, [&](auto done) { http::async_write(stream, req, done); });
                    if (!ec)
                        ec = run_for(_ioc, lowest, 10, [&](auto done) { http::async_read(stream, buf, res, done); });
                    return ec;
                };
                auto ec = _secure ? exchange(*_secure) : exchange(*_stream);
                if (ec) throw boost::system::system_error(ec);
                Reply r;
                r.status = static_cast<int>(res.result_int());
                r.text = res.body();
                r.body = Json::parse(r.text, nullptr, false);
                if (r.body.is_discarded()) r.body = nullptr;
                if (!res.keep_alive()) reset();
                return r;
            } catch (const std::exception&) {
                reset();  // the server closed a kept connection: once more on a new one
            }
        }
        return Reply{};
    }
    Reply post(const std::string& path, const Json& body, const std::string& token = "") {
        return request("POST", path, body.dump(), token);
    }
    Reply get(const std::string& path) { return request("GET", path, ""); }

private:
    void connect() {
        const boost::asio::ip::tcp::endpoint at(boost::asio::ip::make_address("127.0.0.1"),
                                                static_cast<unsigned short>(_port));
        if (!_tls) {
            _stream = std::make_unique<boost::beast::tcp_stream>(_ioc);
            _stream->connect(at);
            return;
        }
        _secure = std::make_unique<boost::beast::ssl_stream<boost::beast::tcp_stream>>(_ioc, *_tls);
        boost::beast::get_lowest_layer(*_secure).connect(at);
        auto ec = run_for(_ioc, boost::beast::get_lowest_layer(*_secure), 5,
                          [&](auto done) { _secure->async_handshake(boost::asio::ssl::stream_base::client, done); });
        if (ec) throw boost::system::system_error(ec);
    }
    void reset() {
        _stream.reset();
        _secure.reset();
    }
    int _port;
    TestTls _tls;
    boost::asio::io_context _ioc;
    std::unique_ptr<boost::beast::tcp_stream> _stream;
    std::unique_ptr<boost::beast::ssl_stream<boost::beast::tcp_stream>> _secure;
};

inline std::filesystem::path scratch_dir(const std::string& tag) {
    static std::atomic<int> n{0};
    auto p = std::filesystem::temp_directory_path() /
             ("fws_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

// A database for one test: a SQLite file in the scratch folder, or a new
// database on the test cluster, dropped again afterwards.
class TestDatabase {
public:
    TestDatabase(const std::string& backend, const std::filesystem::path& dir) {
        if (backend == "sqlite") {
            url = (dir / "test.db").string();
            return;
        }
        const char* admin = std::getenv("FWS_TEST_PG_URL");
        if (!admin || !*admin) return;
        _admin = admin;
        static std::atomic<int> n{0};
        _name = "fws_t" + std::to_string(::getpid()) + "_" + std::to_string(n++);
        pqxx::connection c(_admin);
        pqxx::nontransaction tx(c);
        tx.exec("DROP DATABASE IF EXISTS " + _name);
        tx.exec("CREATE DATABASE " + _name);
        // The admin URL ends in "/postgres"; the test's database replaces it.
        url = _admin.substr(0, _admin.rfind('/') + 1) + _name;
    }
    ~TestDatabase() {
        if (_name.empty()) return;
        try {
            pqxx::connection c(_admin);
            pqxx::nontransaction tx(c);
            tx.exec("DROP DATABASE IF EXISTS " + _name + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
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
