#pragma once
// Developer tools: started by name from the game binary (`--tool=NAME -- key=value ...`)
// with the game's services present. Each returns the process exit code.

#include <string>
#include <string_view>
#include <vector>

#include "engine/data/var.hpp"

namespace fw {

class App;

// key=value arguments of a tool, read with a fallback for each.
class ToolArgs {
public:
    explicit ToolArgs(Var args = Var::dict()) : _args(std::move(args)) {}
    bool has(std::string_view key) const { return _args.has(key); }
    std::string text(std::string_view key, std::string_view fallback = {}) const;
    int64_t integer(std::string_view key, int64_t fallback = 0) const;
    double real(std::string_view key, double fallback = 0.0) const;
    bool flag(std::string_view key, bool fallback = false) const;
    const Var& all() const { return _args; }

private:
    Var _args;
};

using ToolFn = int (*)(App& app, const ToolArgs& args);

struct ToolInfo {
    const char* name;
    const char* summary;
    ToolFn run;
};

const std::vector<ToolInfo>& tool_list();
const ToolInfo* find_tool(std::string_view name);

}  // namespace fw
