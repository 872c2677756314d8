#pragma once
// Shared pieces of the tools that drive the online code against a running
// game server (OnlineSmoke, BackendSmoke, CoopE2E): which server, which user
// folders they may write, and one line per check.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/task/task.hpp"
#include "online/online.hpp"

namespace fw::online_tool {

// The developer's own server, where FERNWHISK_SERVER names none.
inline constexpr const char* DEFAULT_SERVER = "localhost:8444:http";

// FERNWHISK_SERVER ("host[:port[:scheme]]") or DEFAULT_SERVER.
std::string server_address(const Online::EnvLookup& env = &Online::process_env);
// The lookup a gateway is configured with: the server above, the key of
// FERNWHISK_SERVER_KEY (the shipped key when unset), never an automatic sign-in.
Online::EnvLookup gateway_env(const Online::EnvLookup& env = &Online::process_env);

// The file that marks a user folder as a tool's own.
inline constexpr const char* MARKER_FILE = "fernwhisk_tool_folder.txt";

// Claims `dir` for `tool`: a folder that does not exist yet or is empty is
// made the tool's own (the marker written); one whose marker names `tool`
// stays its own. Any other folder may be a player's (its device file is a
// guest account that cannot be recovered) and is refused with the reason
// in `why`.
bool claim_folder(const std::filesystem::path& dir, std::string_view tool, std::string* why);

// Counts checks and prints "[PASS] name info" or "[FAIL] name info".
class Checks {
public:
    bool check(bool ok, std::string_view name, std::string_view info = {});
    int fails() const { return _fails; }
    // The exit status: the failed checks, at most 255.
    int exit_code() const;

private:
    int _fails = 0;
};

// Calls `step` (one frame, or a pump) until `done()` holds or `seconds` of
// wall-clock time pass, sleeping `sleep_ms` between calls; whether it held.
bool wait_for(const std::function<bool()>& done, const std::function<void()>& step, double seconds, int sleep_ms = 2);

// The task's value once it is done, calling `step` (sleeping 1 ms between
// calls) for at most `seconds`; none when it did not finish in time.
template <class T>
std::optional<T> finish(Task<T> t, const std::function<void()>& step, double seconds) {
    wait_for([&] { return !t.pending(); }, step, seconds, 1);
    return t.done() ? *t.result() : std::optional<T>();
}

// Milliseconds of the steady clock since `start`.
inline int64_t ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace fw::online_tool
