#pragma once
// A scratch folder for one test: a packaged root (root/, with root/data/) and
// a user folder (user/), removed again when the test ends.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace fw::test {

// A temporary path no other test and no other run of the suite uses at the
// same time ("<tag>_<process>_<n>"); nothing is created.
inline std::filesystem::path unique_temp_path(const std::string& tag) {
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() /
           (tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
}

class TestFolder {
public:
    explicit TestFolder(const std::string& tag = "fw_test") {
        _dir = unique_temp_path(tag);
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir / "root" / "data");
        std::filesystem::create_directories(_dir / "user");
    }
    ~TestFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return _dir; }
    std::filesystem::path root() const { return _dir / "root"; }
    std::filesystem::path user() const { return _dir / "user"; }

    // A packaged catalogue file, e.g. write_data("heroes/fox.json", "{...}").
    void write_data(const std::string& rel, const std::string& text) const {
        const auto p = root() / "data" / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }

private:
    std::filesystem::path _dir;
};

}  // namespace fw::test
