#pragma once
// The game's command line: --headless, --frames=N, --tool=NAME -- key=value ...
// and an invite link ("fernwhisk://...") that started the game.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/var.hpp"

namespace fw {

struct CommandLine {
    bool headless = false;
    bool help = false;
    uint64_t frames = 0;  // 0: run until asked to quit
    std::string tool;     // empty: start the game
    // key=value arguments after "--", in order; values are text. A bare word
    // is a flag and reads as "true".
    Var tool_args = Var::dict();
    // The first invite link among the arguments; empty when none.
    std::string launch_link;
    std::vector<std::string> errors;
};

CommandLine parse_command_line(const std::vector<std::string>& args);
CommandLine parse_command_line(int argc, char** argv);

std::string usage_text();

}  // namespace fw
