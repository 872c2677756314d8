// fernwhisk: the game, and its developer tools started by name.

#include <cstdio>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "tools/tool.hpp"

int main(int argc, char** argv) {
    fw::CommandLine cl = fw::parse_command_line(argc, argv);
    if (cl.help) {
        std::fputs(fw::usage_text().c_str(), stdout);
        std::fputs("\nTools (--tool=NAME -- key=value ...):\n", stdout);
        for (const fw::ToolInfo& t : fw::tool_list()) std::printf("  %-16s  %s\n", t.name, t.summary);
        return 0;
    }
    if (!cl.errors.empty()) {
        for (const auto& e : cl.errors) std::fprintf(stderr, "fernwhisk: %s\n", e.c_str());
        std::fputs("Try 'fernwhisk --help'.\n", stderr);
        return 2;
    }
    const fw::ToolInfo* tool = nullptr;
    if (!cl.tool.empty()) {
        tool = fw::find_tool(cl.tool);
        if (!tool) {
            std::fprintf(stderr, "fernwhisk: no tool named '%s' (see --help)\n", cl.tool.c_str());
            return 2;
        }
    }

    fw::AppOptions options;
    // Tools run without a window or sound device.
    options.headless = cl.headless || tool != nullptr;
    fw::App app(options, fw::Files::from_environment(argc > 0 ? argv[0] : nullptr));
    if (tool) return tool->run(app, fw::ToolArgs(cl.tool_args));
    return app.run(cl.frames);
}
