#pragma once
// A small world for the modes service: mode data written into a temporary
// packaged root and the services of the start-up (catalogue, profile,
// progression, run state, offline gateway, advertising), all on one fake
// clock.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "online/online.hpp"
#include "online/remote_flags.hpp"
#include "support/service_stack.hpp"
#include "support/test_folder.hpp"

namespace fw::modes_test {

// 2024-01-06 (a Saturday) 12:00:00 UTC.
constexpr int64_t SATURDAY_NOON = 1704542400;
constexpr int64_t DAY = 86400;

// Three maps in file order unlike their play order, a boss each.
inline const char* THREE_MAPS = R"([
  {"id": "shore", "name_key": "MAP_SHORE", "order": 3, "boss": "b3", "biome": {"music": "m3"}},
  {"id": "meadow", "name_key": "MAP_MEADOW", "order": 1, "boss": "b1", "minibosses": ["mb1", "mb2"],
   "biome": {"music": "m1", "palette": ["#112233"]}},
  {"id": "mushroom", "name_key": "MAP_MUSHROOM", "order": 2, "boss": "b2", "difficulty": 1.5, "biome": {"music": "m2"}}
])";

class ModesFixture : public ::testing::Test, protected test::ServiceStack {
protected:
    ModesFixture() {
        set_log_echo(false);
        _log = add_log_observer([this](LogLevel level, std::string_view m) {
            if (level != LogLevel::INFO) warnings.emplace_back(m);
        });
    }
    ~ModesFixture() override {
        shut_down();
        files.reset();
        remove_log_observer(_log);
        set_log_echo(true);
    }

    // A file under data/, e.g. write("modes/maps.json", "[...]"). Before boot().
    void write(const std::string& rel, const std::string& json) { _folder.write_data(rel, json); }

    // Creates the services on a fresh profile; `setup` also starts Modes.
    void boot(bool setup = true) {
        files = std::make_unique<Files>(packaged_root.empty() ? _dir / "root" : packaged_root, _dir / "user");
        const Start start{events, tree, *files, [this] { return now; }, [this] { return online.is_host(); }};
        boot_progression(start);
        Ads::Options o;
        o.platform = "Linux";
        o.clock = [this] { return static_cast<double>(now); };
        o.seed = 7;
        boot_ads(events, flags, o);
        boot_modes(start, online, translations, setup);
    }

    // Profile edits for a test's starting point.
    Var modes_rec() {
        Var p = save->profile();
        if (!p.get("modes").is_dict()) p["modes"] = Var::dict();
        return p["modes"];
    }
    void set_cleared(const std::string& map, int64_t level) {
        Var p = save->profile();
        p["cleared_maps"][map] = level;
    }
    void finish_tutorial() { modes_rec()["tutorial_done"] = true; }
    Var cleared() const { return save->profile().get("cleared_maps"); }

    Var cfg(const std::string& mode, const std::string& map = "", int64_t heat = -1) {
        Var sel = Var::dict({{"mode", mode}});
        if (!map.empty()) sel["map"] = map;
        if (heat >= 0) sel["heat"] = heat;
        return modes->config_for(sel);
    }

    std::shared_ptr<const StageDef> stage(const std::string& id) const { return data->stage(id); }
    static Var json(const std::string& text) { return Var::parse(text).value(); }

    int64_t now = SATURDAY_NOON;
    std::filesystem::path packaged_root;  // the temporary one when empty
    std::vector<std::string> warnings;
    Events events;
    SceneTree tree;
    Online online{events};
    RemoteFlags flags;
    Translations translations;
    std::unique_ptr<Files> files;

private:
    test::TestFolder _folder{"fw_modes_test"};
    const std::filesystem::path& _dir = _folder.path();
    int _log = 0;
};

}  // namespace fw::modes_test
