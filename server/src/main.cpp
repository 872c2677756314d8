// fernwhisk-server: the game server. With no arguments it serves on
// 0.0.0.0:8444 with a SQLite database in the user's data folder.

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "admin.hpp"
#include "server_app.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto env = [](std::string_view name) {
        const char* v = std::getenv(std::string(name).c_str());
        return std::string(v ? v : "");
    };
    if (!args.empty() && args[0] == "admin")
        return fw::server::run_admin(std::vector<std::string>(args.begin() + 1, args.end()), env, std::cout, std::cerr);
    auto parsed = fw::server::parse_args(args, env);
    if (!parsed.config) {
        (parsed.status == 0 ? std::cout : std::cerr) << parsed.message << "\n";
        return parsed.status;
    }
    // Each player holds an HTTP connection and a socket: allow as many open
    // files as the system lets this process have.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    return fw::server::run_server(*parsed.config, ec ? std::string() : exe.parent_path().string());
}
