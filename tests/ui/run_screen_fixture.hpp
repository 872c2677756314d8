#pragma once
// A set of run interface services over a scratch profile: catalogue, profile
// store, progression, adverts (on a fake clock), a run state and the shared
// interface kit, for the screens that start and close runs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "contracts/events.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "online/remote_flags.hpp"
#include "support/service_stack.hpp"
#include "support/test_folder.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_kit_rig.hpp"

namespace fw::test {

struct Navigation {
    std::string screen;
    Var args;
};

class RunScreenFixture : public ::testing::Test, protected UiKitRig, protected ServiceStack {
protected:
    RunScreenFixture() : UiKitRig("fw_run_screen") {
        folder.write_data("heroes/h.json", R"([{"id": "hedgehog", "name_key": "HERO_HEDGEHOG"},
                                               {"id": "fox", "name_key": "HERO_FOX"}, {"id": "otter"}])");
        translations.add_table("en", Var::dict({{"HERO_FOX", "Swift Fox"},
                                                {"RES_GOLD", "Gold +%d"},
                                                {"RES_HERO_XP", "Hero XP +%d"},
                                                {"RES_DOUBLED", "Doubled!"}}));
        translations.set_locale("en");
        events.navigate.connect([this](const std::string& screen, const Var& a) {
            navigations.push_back({screen, a});
        });
        events.music_request.connect([this](const std::string& name) { music.push_back(name); });
    }
    ~RunScreenFixture() override {
        clear_tree();
        services.reset();
        shut_down();
    }

    // The screens go before the services they borrow; a fixture that adds
    // services of its own calls this in its destructor.
    void clear_tree() {
        Node* root = tree.root();
        while (root->get_child_count() > 0) root->remove_child(root->get_child(root->get_child_count() - 1));
    }

    // Creates the services; `platform` is what the display reports, and the
    // adverts' own platform (so "Web" switches them off too).
    void boot(std::string platform = "Linux", std::string ads_platform = "Linux", double ad_delay_s = 0.0) {
        boot_progression({events, tree, files, [] { return int64_t{1704542400}; }});
        Ads::Options o;
        o.platform = std::move(ads_platform);
        o.clock = [this] { return clock_s; };
        o.no_plugin_delay_s = ad_delay_s;
        o.tree = &tree;
        o.seed = 7;
        boot_ads(events, flags, std::move(o));
        ads->set_targeting({{}, [this](std::string_view name, const Var&) { ad_log.push_back(std::string(name)); }});
        make_services(platform);
    }
    // The screens' services over the current game, profile, progression and
    // adverts (again after a test rebuilds any of them).
    void make_services(const std::string& platform) {
        services = std::make_unique<RunUiServices>(events, *game, kit);
        services->data = data.get();
        services->translations = &translations;
        services->save = save.get();
        services->meta = meta.get();
        services->ads = ads.get();
        services->display_facts = [platform] {
            DisplayFacts d;
            d.platform = platform;
            return d;
        };
    }

    // Adds the screen to the tree (which builds it) and lays it out.
    template <class T>
    T* show(std::unique_ptr<T> screen, Var args = Var::dict()) {
        screen->args = std::move(args);
        screen->set_context(&ctx);
        T* s = tree.root()->add_child(std::move(screen));
        s->update_layout();
        return s;
    }
    void frame(double seconds = 0.05) {
        clock_s += seconds;
        tree.frame(seconds, seconds);
    }

    RemoteFlags flags;
    double clock_s = 1000.0;

    std::unique_ptr<RunUiServices> services;

    std::vector<Navigation> navigations;
    std::vector<std::string> music;
    std::vector<std::string> ad_log;
};

}  // namespace fw::test
