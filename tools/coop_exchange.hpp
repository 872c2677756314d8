#pragma once
// The hand-over folder of CoopE2E's processes: each role writes its values
// to "<folder>/<role>.<name>" and its records to "<folder>/<role>.jsonl", and
// reads its partners' values from their files. A role clears its own files
// when it starts, so that nothing an earlier run left passes for the
// partner's answer of this one.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/data/var.hpp"

namespace fw {

class CoopExchange {
public:
    CoopExchange(std::filesystem::path folder, std::string role);

    // Removes this role's hand-over files and records (the partners' stay).
    void clear_own() const;
    // Writes a value for the partners (whole or not at all: written beside,
    // then renamed into place).
    bool put(const std::string& name, const Var& value) const;
    // The value `role` wrote under `name`, if it is there yet.
    std::optional<Var> peek(const std::string& role, const std::string& name) const;
    // Waits for `role`'s value, calling `step` between looks, for at most
    // `seconds` of wall-clock time.
    std::optional<Var> wait(const std::string& role, const std::string& name, double seconds,
                            const std::function<void()>& step) const;

    // Prints "E2E <role> <key> <json>" and appends {"k", "w", "v"} to the records.
    void record(const std::string& key, const Var& value) const;

    const std::filesystem::path& folder() const { return _folder; }
    const std::string& role() const { return _role; }

private:
    std::filesystem::path file(const std::string& role, const std::string& name) const;

    std::filesystem::path _folder;
    std::string _role;
    std::chrono::steady_clock::time_point _start;
};

}  // namespace fw
