/*
 * Gives a test its scratch folder, its database and a blocking HTTP client built on Beast's
 * asynchronous calls. Client hands each request to its Connection, which connects when it holds no
 * stream, writes and reads under run_for's limits, and keeps the stream for the next call. A
 * failure drops the stream and leads to one more try on a new one. Folder and database names come
 * from the process id and a counter, so test programs running side by side don't meet.
 */
#include "server_fixture.hpp"

#include <unistd.h>

#include <atomic>
#include <boost/asio/ssl.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdlib>
#include <pqxx/pqxx>

#include "test_wait.hpp"

namespace fw::server::test {

TestTls test_tls_trusting(const std::string& ca_file) {
    auto tls = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
    tls->load_verify_file(ca_file);
    tls->set_verify_mode(boost::asio::ssl::verify_peer);
    // A trusted issuer is not enough: OpenSSL now also wants this address in the certificate, as
    // an IP entry and not as a host name.
    X509_VERIFY_PARAM_set1_ip_asc(SSL_CTX_get0_param(tls->native_handle()), "127.0.0.1");
    return tls;
}

struct Client::Connection {
    Connection(int port, TestTls tls) : _port(port), _tls(std::move(tls)) {}
    Reply request(const std::string& method, const std::string& path, const std::string& body,
                  const std::string& token) {
        namespace http = boost::beast::http;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                // connect() stores the stream before it is connected, so the reset() in the catch
                // is what keeps a failed one from being used here.
                if (!_stream && !_secure) connect();
                http::request<http::string_body> req(method == "GET" ? http::verb::get : http::verb::post, path, 11);
                req.set(http::field::host, "127.0.0.1");
                req.set(http::field::content_type, "application/json");
                if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
                req.body() = body;
                // Derives Content-Length from the body, so it has to come after the body is set.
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
                // Parsed without exceptions: a throw in here would count as a broken connection
                // and send the request a second time.
                r.body = Json::parse(r.text, nullptr, false);
                if (r.body.is_discarded()) r.body = nullptr;
                if (!res.keep_alive()) reset();
                return r;
            } catch (const std::exception&) {
                reset();  // the server closed a kept connection: once more on a new one
            }
        }
        // Two failed tries give status 0, which no HTTP answer carries, so a check of the status
        // fails in the test.
        return Reply{};
    }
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
    // Declared before the streams that use it: members are destroyed in reverse order, so the
    // streams go first.
    boost::asio::io_context _ioc;
    std::unique_ptr<boost::beast::tcp_stream> _stream;
    std::unique_ptr<boost::beast::ssl_stream<boost::beast::tcp_stream>> _secure;
};

Client::Client(int port, TestTls tls) : _c(std::make_unique<Connection>(port, std::move(tls))) {}
Client::~Client() = default;

Reply Client::request(const std::string& method, const std::string& path, const std::string& body,
                      const std::string& token) {
    return _c->request(method, path, body, token);
}

std::filesystem::path scratch_dir(const std::string& tag) {
    static std::atomic<int> n{0};
    // The second call in process 4711, with tag "wal", gives fws_wal_4711_1. Process ids come
    // round again, so a leftover folder of that name is removed first.
    auto p = std::filesystem::temp_directory_path() /
             ("fws_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

TestDatabase::TestDatabase(const std::string& backend, const std::filesystem::path& dir) {
    if (backend == "sqlite") {
        url = (dir / "test.db").string();
        return;
    }
    const char* admin = std::getenv("FWS_TEST_PG_URL");
    // url and _name both stay empty: tests skip on the first, the destructor does nothing on the
    // second.
    if (!admin || !*admin) return;
    _admin = admin;
    static std::atomic<int> n{0};
    _name = "fws_t" + std::to_string(::getpid()) + "_" + std::to_string(n++);
    pqxx::connection c(_admin);
    // PostgreSQL refuses to create or drop a database inside a transaction block, so each
    // statement runs on its own.
    pqxx::nontransaction tx(c);
    tx.exec("DROP DATABASE IF EXISTS " + _name);
    tx.exec("CREATE DATABASE " + _name);
    // The admin URL ends in "/postgres"; the test's database replaces it.
    url = _admin.substr(0, _admin.rfind('/') + 1) + _name;
}
TestDatabase::~TestDatabase() {
    if (_name.empty()) return;
    try {
        pqxx::connection c(_admin);
        pqxx::nontransaction tx(c);
        // FORCE ends sessions still open on the database, which would make the drop fail. An
        // exception must not leave a destructor, hence the catch.
        tx.exec("DROP DATABASE IF EXISTS " + _name + " WITH (FORCE)");
    } catch (const std::exception&) {
    }
}

}  // namespace fw::server::test
