/*
 * Resolves relative names against a packaged folder or a user folder, and reads and writes whole
 * files. The `Files` methods that take a relative name pass it through join first and give false,
 * an empty list or nullopt when it is refused. Reads then end in read_file and user writes in
 * write_file_atomic, which fills a temporary file and renames it into place. File system errors
 * are reported through return values, using the `std::error_code` overloads.
 */
#include "engine/io/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fw {

namespace fs = std::filesystem;

namespace {
// An unset variable and one set to nothing both give the empty string, so callers treat them
// alike.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Tries the executable's folder, then the folder of `argv0`, then the working folder, and climbs
// from each one in search of `data`. For /opt/game/bin/app it looks at /opt/game/bin/data, then
// /opt/game/data. With no match the working folder is the answer.
fs::path find_root(const char* argv0) {
    std::vector<fs::path> starts;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) starts.push_back(exe.parent_path());
    if (argv0 && *argv0) starts.push_back(fs::absolute(argv0, ec).parent_path());
    starts.push_back(fs::current_path(ec));
    for (fs::path p : starts) {
        // Six looks for each start: the folder itself and up to five above it.
        for (int depth = 0; depth < 6 && !p.empty(); ++depth) {
            if (fs::is_directory(p / "data", ec)) return p;
            // The parent of "/" is "/" itself, so the climb has to stop there.
            if (p == p.parent_path()) break;
            p = p.parent_path();
        }
    }
    return fs::current_path(ec);
}
}  // namespace

Files::Files(fs::path packaged_root, fs::path user_dir) : _root(std::move(packaged_root)), _user(std::move(user_dir)) {}

Files Files::from_environment(const char* argv0) {
    fs::path root = env("FERNWHISK_ROOT");
    if (root.empty()) root = find_root(argv0);
    fs::path user = env("FERNWHISK_USER_DIR");
    if (user.empty()) {
        std::string xdg = env("XDG_DATA_HOME");
        if (!xdg.empty()) {
            user = fs::path(xdg) / "fernwhisk";
        } else {
            std::string home = env("HOME");
            // Without HOME the user folder is relative, and so depends on the working folder.
            user = home.empty() ? fs::path(".fernwhisk") : fs::path(home) / ".local/share/fernwhisk";
        }
    }
    return Files(root, user);
}

std::optional<fs::path> Files::join(const fs::path& base, std::string_view rel) {
    fs::path r{std::string(rel)};
    // Joining an absolute path with `/` would discard `base` altogether.
    if (r.is_absolute() || r.has_root_name()) return std::nullopt;
    // Whole components are compared, so "a..b" passes, while "a/../b" is refused even though it
    // would stay inside.
    for (const auto& part : r)
        if (part == "..") return std::nullopt;
    return base / r;
}

bool Files::exists(std::string_view rel) const {
    auto p = join(_root, rel);
    std::error_code ec;
    return p && fs::exists(*p, ec);
}

bool Files::is_dir(std::string_view rel) const {
    auto p = join(_root, rel);
    std::error_code ec;
    return p && fs::is_directory(*p, ec);
}

std::vector<std::string> Files::list(std::string_view rel_dir) const {
    std::vector<std::string> out;
    auto p = join(_root, rel_dir);
    std::error_code ec;
    if (!p || !fs::is_directory(*p, ec)) return out;
    // An error while opening or advancing ends the loop, and the names gathered so far are
    // returned.
    for (fs::directory_iterator it(*p, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> Files::read(std::string_view rel) const {
    auto p = join(_root, rel);
    if (!p) return std::nullopt;
    return read_file(*p);
}

// Only joins the path; the file need not exist.
std::optional<fs::path> Files::packaged_path(std::string_view rel) const {
    return join(_root, rel);
}

bool Files::user_exists(std::string_view rel) const {
    auto p = join(_user, rel);
    std::error_code ec;
    return p && fs::exists(*p, ec);
}

std::optional<std::string> Files::read_user(std::string_view rel) const {
    auto p = join(_user, rel);
    if (!p) return std::nullopt;
    return read_file(*p);
}

bool Files::write_user(std::string_view rel, std::string_view content) const {
    auto p = join(_user, rel);
    if (!p) return false;
    return write_file_atomic(*p, content);
}

bool Files::remove_user(std::string_view rel) const {
    auto p = join(_user, rel);
    std::error_code ec;
    // `fs::remove` returns false when there was nothing to delete, so a missing file gives false
    // here.
    return p && fs::remove(*p, ec) && !ec;
}

std::optional<fs::path> Files::user_path(std::string_view rel) const {
    return join(_user, rel);
}

std::optional<std::string> read_file(const fs::path& p) {
    std::error_code ec;
    // On Linux a folder can be opened as a stream, so folders and other special files are turned
    // away first.
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // The check is on `in`, not on `ss`: copying an empty file sets the fail bit of `ss`, yet the
    // result should be an empty string, not nullopt.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

namespace {
// Makes a finished rename durable: without this a power cut shortly after the
// write can bring back the old directory entry on some file systems.
void sync_dir(const fs::path& dir) {
    // A bare file name has an empty parent path, which means the working folder.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened, so a failure here is not reported.
    if (dfd < 0) return;
    ::fsync(dfd);
    ::close(dfd);
}

// Every byte, or false: a short write or an error other than an interrupted
// call gives up.
bool write_all(int fd, std::string_view content) {
    const char* data = content.data();
    size_t left = content.size();
    // Continues after a write that took only part of the data: if 4 of 10 bytes went out, the next
    // call starts at byte 4 with 6 left. Empty content succeeds without any call.
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

bool write_file_atomic(const fs::path& p, std::string_view content) {
    std::error_code ec;
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    fs::path tmp = p;
    // Appended to the full name, so "a.cfg" becomes "a.cfg.tmp" in the same folder; a rename can't
    // cross file systems.
    tmp += ".tmp";
    // Truncation discards whatever an interrupted earlier write left under this name.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write_all(fd, content);
    // Flushed before the rename, or a power cut could leave the final name pointing at data that
    // never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even when writing
    // has failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        // A partial file is worth nothing; the old file is still in place.
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, p, ec);
    if (ec) {
        // Some platforms refuse to rename over an existing file: remove the
        // old one and try once more. Should that fail too, the complete new
        // text stays in the temporary file, where loading looks for it.
        fs::remove(p, ec);
        fs::rename(tmp, p, ec);
        if (ec) return false;
    }
    sync_dir(p.parent_path());
    return true;
}

}  // namespace fw
