/*
 * Exchanges values between processes through files named by role and key. put() writes under the
 * object's own role, and peek() builds the same path from the partner's role, so both sides must
 * agree on the names. wait() polls peek(), while record() appends a timed log beside the values.
 * clear_own() must run before the first put() or record(), since it deletes those too.
 */
#include "tools/coop_exchange.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace fw {

namespace fs = std::filesystem;

CoopExchange::CoopExchange(fs::path folder, std::string role)
    : _folder(std::move(folder)), _role(std::move(role)), _start(std::chrono::steady_clock::now()) {}

fs::path CoopExchange::file(const std::string& role, const std::string& name) const {
    return _folder / (role + "." + name);
}

void CoopExchange::clear_own() const {
    std::error_code ec;
    const std::string prefix = _role + ".";
    for (const auto& e : fs::directory_iterator(_folder, ec)) {
        const std::string n = e.path().filename().string();
        // The dot in the prefix matters: role "a" removes "a.pos" but leaves "ab.pos".
        if (n.rfind(prefix, 0) == 0) fs::remove(e.path(), ec);
    }
}

bool CoopExchange::put(const std::string& name, const Var& value) const {
    const fs::path target = file(_role, name);
    // The process id keeps two processes with the same role from writing to one part file.
    const fs::path part = _folder / (".part_" + std::to_string(::getpid()) + "_" + _role + "." + name);
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << value.dump();
        if (!out) return false;
    }
    std::error_code ec;
    // The block above has closed the stream, so buffered text is written out before the name
    // becomes visible to peek().
    fs::rename(part, target, ec);
    return !ec;
}

std::optional<Var> CoopExchange::peek(const std::string& role, const std::string& name) const {
    std::ifstream in(file(role, name), std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Var::parse(text);
}

std::optional<Var> CoopExchange::wait(const std::string& role, const std::string& name, double seconds,
                                      const std::function<void()>& step) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Looking before checking the deadline gives even zero seconds one try, and catches a
        // value that arrived during the last sleep.
        if (auto v = peek(role, name)) return v;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        if (step) step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void CoopExchange::record(const std::string& key, const Var& value) const {
    const std::string json = value.dump();
    std::printf("E2E %s %s %s\n", _role.c_str(), key.c_str(), json.c_str());
    std::fflush(stdout);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - _start).count();
    // Counted from construction, so a record made 1.5 s later carries "w" 1500.
    std::ofstream out(file(_role, "jsonl"), std::ios::binary | std::ios::app);
    out << Var::dict({{"k", key}, {"w", static_cast<int64_t>(ms)}, {"v", value}}).dump() << "\n";
}

}  // namespace fw
