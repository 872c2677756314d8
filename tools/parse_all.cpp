// ParseAll: loads every content file of the packaged tree once through the
// game's own loaders (JSON, PNG, WAVE, configuration files), so that a file that
// does not load is reported. It prints nothing of its own beyond the loaders'
// report for each broken file, and exits 1 when anything failed to load.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "engine/audio/wav.hpp"
#include "engine/data/var.hpp"
#include "engine/io/config_file.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/sdl/image_io.hpp"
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

// One file through the loader its kind has; false when it did not load.
bool load_one(const fs::path& f) {
    const std::string ext = f.extension().string();
    if (ext == ".png") return load_png(f).has_value();  // the loader reports its own failure
    auto text = read_file(f);
    if (!text) {
        log_error(format("ParseAll: cannot read %s", f.string().c_str()));
        return false;
    }
    if (ext == ".json") {
        if (Var::parse(*text)) return true;
        log_error(format("ParseAll: %s does not parse as JSON", f.string().c_str()));
        return false;
    }
    if (ext == ".wav") return read_wav(*text, f.string()).has_value();
    if (ext == ".cfg") {
        ConfigFile cfg;
        if (cfg.parse(*text)) return true;
        log_error(format("ParseAll: %s has lines that do not parse", f.string().c_str()));
        return false;
    }
    return true;
}

bool loadable(const fs::path& f) {
    const std::string ext = f.extension().string();
    return ext == ".json" || ext == ".png" || ext == ".wav" || ext == ".cfg";
}

void walk(const fs::path& dir, bool at_root, int& failures) {
    std::vector<fs::path> folders, files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec)) {
            if (!it->is_symlink(type_ec) && !skipped_folder(it->path().filename().string(), at_root))
                folders.push_back(it->path());
        } else if (loadable(it->path())) {
            files.push_back(it->path());
        }
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : folders) walk(f, false, failures);
    for (const fs::path& f : files)
        if (!load_one(f)) ++failures;
}

}  // namespace

int tool_parse_all(App& app, const ToolArgs&) {
    int failures = 0;
    walk(app.files().root(), true, failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace fw
