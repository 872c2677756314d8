#pragma once
// The configuration of a game server started inside a test: a free loopback
// port, its data and SQLite file in the test's folder, the packaged content
// of this checkout, and only errors in its log.

#include <filesystem>
#include <string>

#include "server_app.hpp"

namespace fw::test {

inline server::Config test_server_config(const std::filesystem::path& folder, const std::string& secret) {
    server::Config c;
    c.host = "127.0.0.1";
    c.port = 0;
    c.data_dir = (folder / "server").string();
    c.db_url = (folder / "server" / "test.db").string();
    c.secret = secret;
    c.content_dir = FW_SOURCE_ROOT;
    c.log_level = "error";
    return c;
}

}  // namespace fw::test
