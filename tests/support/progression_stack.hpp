#pragma once
// The services of the start-up up to the run state, created in the App's
// order: catalogue, profile store, progression and its run adapter, run
// state. Fixtures boot them instead of wiring each service by hand, so a new
// service joins the start-up in one place; ServiceStack adds the services
// above (adverts, modes).
//
//   class MyFixture : public ::testing::Test, protected test::ProgressionStack {
//       ~MyFixture() override { shut_down(); }   // before events and tree go
//       ...  boot_progression({events, tree, files, [this] { return now; }});
//
// The services borrow the fixture's events, tree and files, which a base
// class outlives; so a fixture calls shut_down() in its own destructor.

#include <cstdint>
#include <functional>
#include <memory>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "engine/scene/scene_tree.hpp"
#include "meta/meta.hpp"
#include "meta/meta_progression.hpp"

namespace fw::test {

class ProgressionStack {
public:
    ProgressionStack() = default;
    ProgressionStack(const ProgressionStack&) = delete;
    ProgressionStack& operator=(const ProgressionStack&) = delete;
    virtual ~ProgressionStack() { ProgressionStack::shut_down(); }

    struct Start {
        Events& events;
        SceneTree& tree;
        Files& files;
        // Seconds since the epoch for the profile store and the progression.
        std::function<int64_t()> clock;
        // Whether this device hosts the co-op room; none means it does.
        std::function<bool()> hosts_room = nullptr;
    };

    // Catalogue, profile (loaded), progression (started), its run adapter and
    // the run state, which reads the catalogue as in the game.
    void boot_progression(const Start& s) {
        data = std::make_unique<Data>(s.files);
        save = std::make_unique<Save>(s.events, s.files, s.clock);
        save->load_profile();
        meta = std::make_unique<Meta>(s.events, *data, *save, s.clock);
        meta->start();
        progression = std::make_unique<MetaProgression>(*meta);
        game = std::make_unique<Game>(s.events, s.tree, *progression, s.hosts_room, data.get());
    }

    // Destroys the services, last created first.
    virtual void shut_down() {
        game.reset();
        progression.reset();
        meta.reset();
        save.reset();
        data.reset();
    }

    std::unique_ptr<Data> data;
    std::unique_ptr<Save> save;
    std::unique_ptr<Meta> meta;
    std::unique_ptr<MetaProgression> progression;
    std::unique_ptr<Game> game;
};

}  // namespace fw::test
