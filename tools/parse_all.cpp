// ParseAll: loads every content file of the packaged tree once, so that a file
// that does not parse is reported, then quits with status 0. It prints nothing
// of its own beyond the loader's report for each broken file.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "engine/data/var.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "tools/tool.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

bool skipped_folder(const std::string& name, bool at_root) {
    if (name.empty() || name[0] == '.') return true;
    if (name == "addons" || name == "asset-sources" || name == "builds") return true;
    // Our own build trees sit in the source root during development.
    if (at_root && (name == "android" || name.rfind("build", 0) == 0)) return true;
    return false;
}

void walk(const fs::path& dir, bool at_root) {
    std::vector<fs::path> folders, files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec)) {
            if (!it->is_symlink(type_ec) && !skipped_folder(it->path().filename().string(), at_root))
                folders.push_back(it->path());
        } else if (it->path().extension() == ".json") {
            files.push_back(it->path());
        }
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : folders) walk(f, false);
    for (const fs::path& f : files) {
        auto text = read_file(f);
        if (!text) {
            log_error(format("ParseAll: cannot read %s", f.string().c_str()));
            continue;
        }
        if (!Var::parse(*text)) log_error(format("ParseAll: %s does not parse as JSON", f.string().c_str()));
    }
}

}  // namespace

int tool_parse_all(App& app, const ToolArgs&) {
    walk(app.files().root(), true);
    return 0;
}

}  // namespace fw
