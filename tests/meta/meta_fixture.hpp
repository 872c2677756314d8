#pragma once
// A small world for the progression rules: a catalogue written into a
// temporary packaged root, a profile store and Meta, both on one fake clock.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "meta/meta.hpp"
#include "support/test_folder.hpp"

namespace fw::meta_test {

// 2024-01-06 (a Saturday) 12:00:00 UTC.
constexpr int64_t SATURDAY_NOON = 1704542400;
constexpr int64_t DAY = 86400;
constexpr int64_t HOUR = 3600;

class MetaFixture : public ::testing::Test {
protected:
    MetaFixture() { set_log_echo(false); }
    ~MetaFixture() override {
        meta.reset();
        save.reset();
        data.reset();
        files.reset();
        set_log_echo(true);
    }

    // A catalogue file, e.g. write("heroes/fox.json", "{...}"). Before boot().
    void write(const std::string& rel, const std::string& json) { _folder.write_data(rel, json); }

    // Reads the catalogue and creates the services on a fresh default profile.
    void boot() {
        files = std::make_unique<Files>(_dir / "root", _dir / "user");
        data = std::make_unique<Data>(*files);
        save = std::make_unique<Save>(events, *files, [this] { return now; });
        meta = std::make_unique<Meta>(events, *data, *save, [this] { return now; });
        meta->start();
    }

    Var profile() const { return save->profile(); }
    // A profile value by a '/'-separated path of record keys.
    Var at(const std::string& path) const {
        Var v = save->profile();
        size_t start = 0;
        while (start <= path.size()) {
            const size_t slash = path.find('/', start);
            const std::string key = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            v = v.get(key);
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return v;
    }
    static Var json(const std::string& text) { return Var::parse(text).value(); }
    std::filesystem::path user_file(const std::string& name) const { return _dir / "user" / name; }

    int64_t now = SATURDAY_NOON;
    Events events;
    std::unique_ptr<Files> files;
    std::unique_ptr<Data> data;
    std::unique_ptr<Save> save;
    std::unique_ptr<Meta> meta;

private:
    test::TestFolder _folder{"fw_meta_test"};
    const std::filesystem::path& _dir = _folder.path();
};

}  // namespace fw::meta_test
