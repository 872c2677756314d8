/*
 * Turns the program's arguments into a CommandLine and supplies the help text. The argc/argv
 * overload drops the program name and passes the rest to the vector overload, which makes one pass
 * from left to right. Bad arguments don't stop that pass: each adds a message to the errors list,
 * so the caller has to look there before acting on the result.
 */
#include "app/command_line.hpp"

#include <charconv>

#include "growth/links.hpp"

namespace fw {

namespace {
bool starts_with(const std::string& s, std::string_view p) {
    // A string shorter than the prefix compares unequal here; compare clips its length and doesn't
    // throw.
    return s.compare(0, p.size(), p) == 0;
}
}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    bool tool_part = false;
    for (const std::string& a : args) {
        if (tool_part) {
            // The first '=' splits, so "a=b=c" stores "b=c" under "a", and "a=" stores an empty
            // value. A repeated key keeps its last value.
            size_t eq = a.find('=');
            if (eq == 0 || a.empty()) {
                cl.errors.push_back("tool arguments are key=value or a bare flag, got '" + a + "'");
                continue;
            }
            // A bare word is a flag of its own ("save-theme").
            if (eq == std::string::npos)
                cl.tool_args[a] = "true";
            else
                cl.tool_args[a.substr(0, eq)] = a.substr(eq + 1);
        } else if (a == "--") {
            // Nothing resets this, so a later "--headless" becomes a tool flag.
            tool_part = true;
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (starts_with(a, "--frames=")) {
            std::string_view v = std::string_view(a).substr(9);
            uint64_t n = 0;
            // Parsing must consume the whole value: "60x" stops at the x and is refused, as are a
            // sign, a space or a number beyond 64 bits. Zero is refused too, since App::run takes
            // 0 as no limit.
            auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || ptr != v.data() + v.size() || n == 0)
                cl.errors.push_back("--frames needs a positive whole number, got '" + std::string(v) + "'");
            else
                cl.frames = n;
        } else if (starts_with(a, "--tool=")) {
            cl.tool = a.substr(7);
            if (cl.tool.empty()) cl.errors.push_back("--tool needs a name");
        } else if (Links::is_app_link(a)) {
            // The desktop entry hands the link over as an argument of its own.
            if (cl.launch_link.empty()) cl.launch_link = a;
        } else {
            cl.errors.push_back("unknown option '" + a + "'");
        }
    }
    return cl;
}

CommandLine parse_command_line(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse_command_line(args);
}

std::string usage_text() {
    // Written by hand, so a new option in the parser needs its line here.
    return "Usage: fernwhisk [options] [fernwhisk://LINK] [--tool=NAME -- key=value ...]\n"
           "\n"
           "Options:\n"
           "  --headless        no window and no sound device; frames in lockstep (1/60 s, no waiting)\n"
           "  --frames=N        quit with status 0 after N frames\n"
           "  --tool=NAME       run a developer tool with the game's services present\n"
           "  --help            show this help and the tools\n"
           "  fernwhisk://...   an invite link to open (a friend's code, a co-op room, a clan)\n"
           "\n"
           "Environment:\n"
           "  FERNWHISK_ROOT          the packaged root (the folder holding data/ and assets/)\n"
           "  FERNWHISK_USER_DIR      the user data folder (profile, settings, snapshots)\n"
           "  FERNWHISK_SERVER        the game server, host[:port[:scheme]]\n"
           "  FERNWHISK_SERVER_KEY    the game server's key\n"
           "  FERNWHISK_NO_AUTOLOGIN  set: no sign-in at start-up\n"
           "  FERNWHISK_AUTOLOGIN     set: sign in at start-up when headless too\n";
}

}  // namespace fw
