#pragma once
// The services under the interface, created in the App's start-up order:
// catalogue, profile store, progression and its run adapter, run state,
// adverts and modes. Fixtures boot the part they need instead of wiring each
// service by hand, so a new service joins the start-up in one place.
//
//   class MyFixture : public ::testing::Test, protected test::ServiceStack {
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
#include "engine/text/translations.hpp"
#include "meta/meta.hpp"
#include "meta/meta_progression.hpp"
#include "modes/modes.hpp"
#include "monetize/ads.hpp"
#include "online/online.hpp"
#include "online/remote_flags.hpp"

namespace fw::test {

class ServiceStack {
public:
    ServiceStack() = default;
    ServiceStack(const ServiceStack&) = delete;
    ServiceStack& operator=(const ServiceStack&) = delete;
    virtual ~ServiceStack() { shut_down(); }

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

    // Adverts; they need only the events and the remote flags.
    void boot_ads(Events& events, const RemoteFlags& flags, Ads::Options options) {
        ads = std::make_unique<Ads>(events, flags, std::move(options));
    }

    // The modes service over the booted progression; `setup` reads its data.
    void boot_modes(const Start& s, Online& online, Translations& translations, bool setup = true) {
        modes = std::make_unique<Modes>(s.events, *data, *save, *game, *meta, online, translations, s.files, ads.get(),
                                        s.clock);
        if (setup) modes->setup();
    }

    // Destroys the services, last created first.
    void shut_down() {
        modes.reset();
        ads.reset();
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
    std::unique_ptr<Ads> ads;
    std::unique_ptr<Modes> modes;
};

}  // namespace fw::test
