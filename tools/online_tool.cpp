/*
 * Gives the online tools their server settings, a user folder of their own, and the means to wait
 * for results and count them. A tool claims its folder before a gateway writes there, and
 * configures the gateway with the lookup from gateway_env(). wait_for() is the loop under the
 * finish() template: it drives the caller's step function until a condition holds or time runs
 * out. Outcomes go to Checks, whose count becomes the exit status.
 */
#include "tools/online_tool.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace fw::online_tool {

namespace fs = std::filesystem;

std::string server_address(const Online::EnvLookup& env) {
    std::string s = env("FERNWHISK_SERVER");
    return s.empty() ? std::string(DEFAULT_SERVER) : s;
}

Online::EnvLookup gateway_env(const Online::EnvLookup& env) {
    const std::string address = server_address(env);
    const std::string key = env("FERNWHISK_SERVER_KEY");
    // Address and key are captured by copy, so the lookup does not depend on `env` afterwards.
    // Other names give an empty string.
    return [address, key](std::string_view name) -> std::string {
        if (name == "FERNWHISK_SERVER") return address;
        if (name == "FERNWHISK_SERVER_KEY") return key;
        if (name == "FERNWHISK_NO_AUTOLOGIN") return "1";
        return std::string();
    };
}

bool claim_folder(const fs::path& dir, std::string_view tool, std::string* why) {
    auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    std::error_code ec;
    const fs::path marker = dir / MARKER_FILE;
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir, ec)) return refuse(dir.string() + " is not a folder");
        if (fs::exists(marker, ec)) {
            // The name is compared without its line end: "OnlineSmoke\n" matches OnlineSmoke,
            // while an empty marker matches no named tool.
            std::ifstream in(marker, std::ios::binary);
            std::string owner((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            while (!owner.empty() && (owner.back() == '\n' || owner.back() == '\r')) owner.pop_back();
            if (owner == tool) return true;
            return refuse(dir.string() + " belongs to the tool '" + owner + "'");
        }
        // A partner's marker on its way in does not make the folder anyone else's.
        bool foreign = false;
        // rfind() at position 0 is a prefix test, so it accepts the marker and names such as the
        // marker's with ".part123" added.
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().filename().string().rfind(MARKER_FILE, 0) != 0) foreign = true;
        // A folder that cannot be listed looks empty to the loop, so the error counts as a refusal
        // too.
        if (foreign || ec)
            return refuse(dir.string() + " holds files and no marker of " + std::string(tool) +
                          ": it may be a player's folder");
    } else if (!fs::create_directories(dir, ec) || ec) {
        return refuse("cannot make " + dir.string());
    }
    // Written beside and renamed into place, so that a partner process
    // claiming the same folder never reads half a marker.
    const fs::path part = dir / (std::string(MARKER_FILE) + ".part" + std::to_string(::getpid()));
    {
        // The block closes the stream, and so flushes it, before the rename.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << tool << "\n";
        if (!out) return refuse("cannot write " + marker.string());
    }
    fs::rename(part, marker, ec);
    if (ec) return refuse("cannot write " + marker.string());
    return true;
}

bool Checks::check(bool ok, std::string_view name, std::string_view info) {
    std::printf("[%s] %.*s %.*s\n", ok ? "PASS" : "FAIL", static_cast<int>(name.size()), name.data(),
                static_cast<int>(info.size()), info.data());
    std::fflush(stdout);
    if (!ok) ++_fails;
    return ok;
}

int Checks::exit_code() const {
    // An exit status keeps 8 bits on POSIX, so 256 failures would otherwise read as 0, a success.
    return std::min(_fails, 255);
}

bool wait_for(const std::function<bool()>& done, const std::function<void()>& step, double seconds, int sleep_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        // One last test at the deadline, for a condition met during the final sleep. A slow step
        // can overrun the time, as it is not interrupted.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        step();
        if (!done() && sleep_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
    }
    return true;
}

}  // namespace fw::online_tool
