#pragma once
// The smoke flow's report: its check and info lines, the result line and the
// exit status (the number of failed checks, at most 255).

#include <string>
#include <vector>

namespace fw {

struct SmokeReport {
    std::vector<std::string> failed;

    // Prints "SMOKE ok  <text>" or "SMOKE FAIL <text>" and records a failure.
    void check(bool ok, const std::string& text);
    // Prints "SMOKE info <text>".
    static void info(const std::string& text);
    // "SMOKE RESULT PASS (0 failures)", or "FAIL (N failures): a; b".
    std::string result_line() const;
    int exit_code() const;
};

}  // namespace fw
