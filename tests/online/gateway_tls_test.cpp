// TLS: the server speaks it with a certificate, and the game's client
// verifies the certificate and the host name before it sends anything.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "contracts/events.hpp"
#include "online/online.hpp"
#include "server_app.hpp"
#include "support/test_folder.hpp"
#include "support/test_server.hpp"

namespace fw {
namespace {

// Each test gets its own server and its own throw-away key pair, so the single certificate the
// client may trust is known exactly.
class GatewayTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto cert = folder.path() / "cert.pem";
        const auto key = folder.path() / "key.pem";
        // A certificate for "localhost" only.
        const std::string cmd =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost"
            " -addext subjectAltName=DNS:localhost -keyout '" +
            key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
        // Skipping here also skips the test body, so `app` stays null and nothing later uses it.
        if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "the openssl command is needed to make a test certificate";
        server::Config c = test::test_server_config(folder.path(), "tls-test-secret-0123456789abcdef0123");
        c.tls_cert = cert.string();
        c.tls_key = key.string();
        app = std::make_unique<server::ServerApp>(c);
        std::string error;
        ASSERT_TRUE(app->start(&error)) << error;
        cert_file = cert.string();
    }
    // The variable belongs to the whole process, so a later test would inherit this trust setting
    // if it stayed.
    void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }

    // A guest sign-in over https to `host`, trusting `trust` ("" for the system's store).
    bool sign_in(const std::string& host, const std::string& trust) {
        // The trust setting is in place before the gateway exists, so whenever the client loads
        // its certificates it finds this choice.
        if (trust.empty())
            ::unsetenv("SSL_CERT_FILE");
        else
            ::setenv("SSL_CERT_FILE", trust.c_str(), 1);
        Online o(events);
        o.host = host;
        o.port = app->port();
        o.scheme = "https";
        o.set_user_dir(folder.user());
        auto t = o.login_guest();
        // The task advances through `pump`, so the loop alternates pumping with 1 ms sleeps, up to
        // 10000 rounds or at least 10 s.
        for (int i = 0; i < 10000 && !t.done(); ++i) {
            o.pump();
            if (!t.done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A sign-in still pending after the loop counts as failed, and its result is not read.
        return t.done() && *t.result();
    }

    // Declared before `app`, so it is destroyed after the server that uses its files.
    test::TestFolder folder{"fw_tls"};
    std::unique_ptr<server::ServerApp> app;
    Events events;
    std::string cert_file;
};

TEST_F(GatewayTlsTest, SignsInOnlyWithATrustedCertificateForTheHost) {
    // The control case: the two refusals below each change one thing, first the trust, then the
    // host name.
    EXPECT_TRUE(sign_in("localhost", cert_file));
    EXPECT_FALSE(sign_in("localhost", "")) << "a certificate nobody vouches for";
    EXPECT_FALSE(sign_in("127.0.0.1", cert_file)) << "a certificate for another name";
}

}  // namespace
}  // namespace fw
