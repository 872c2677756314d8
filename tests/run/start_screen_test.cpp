/*
 * Tests the start screen alone and then behind the router. Opened alone, it shows which hero it
 * picked, and pressing play is checked through the navigation the fixture records. With
 * start_router() the same press goes through the loader to a real run scene, and the game's state
 * shows which hero and mode arrived. boot() has to come first, since the profile and the services
 * come from it.
 */
#include "ui/start_screen.hpp"

#include <gtest/gtest.h>

#include "core/elevation.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/resource_loader.hpp"
#include "run/run_scene.hpp"
#include "ui/loading_overlay.hpp"
#include "ui/router.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw {
namespace {

class StartScreenTest : public test::RunScreenFixture {
protected:
    // The tree belongs to the base fixture, but its nodes use the loader, elevation and rng
    // declared here, which are destroyed before the base destructor runs. Clearing the tree now
    // removes the nodes while those still exist.
    ~StartScreenTest() override { clear_tree(); }

    StartScreen* open(Var args = Var::dict()) { return show(std::make_unique<StartScreen>(*services), args); }

    // The router over the start screens and the real run scene, as the App wires them.
    void start_router() {
        register_start_scene(loader, *services);
        // The loader calls this when it needs a run scene, so each one gets fresh services built
        // from the fixture's members. The fixture must therefore outlive the loader's use of it.
        loader.register_scene(Main::RUN_SCENE, [this]() -> std::unique_ptr<Node> {
            RunSceneServices rs(events, *game, *data, elevation, rng);
            rs.save = save.get();
            rs.scenes = &loader;
            return std::make_unique<RunScene>(rs);
        });
        LoadingOverlayOptions o;
        o.headless = true;
        // The tree owns the overlay and the router, and the members are plain pointers to them.
        // The router takes the overlay by reference, so the overlay is made first.
        overlay = tree.root()->add_child(std::make_unique<LoadingOverlay>(events, loader, o));
        router = tree.root()->add_child(std::make_unique<Main>(events, *overlay, loader));
        frame();
    }

    Elevation elevation;
    Rng rng;
    ResourceLoader loader;
    LoadingOverlay* overlay = nullptr;
    Main* router = nullptr;
};

TEST_F(StartScreenTest, ShowsTheGameAndTheSelectedHero) {
    boot();
    save->set_value("selected_hero", "fox");
    StartScreen* s = open();
    EXPECT_EQ(s->name_label->text(), "Fernwhisk");
    EXPECT_EQ(s->hero, "fox");
    EXPECT_EQ(s->hero_label->text(), "Swift Fox");
    EXPECT_EQ(s->back_button, nullptr);

    s->play_button->activate();
    // No router is running here, so the press leaves just the recorded request.
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].screen, "run");
    EXPECT_EQ(navigations[0].args, Var::dict({{"hero", "fox"}, {"mode", "solo"}}));
}

TEST_F(StartScreenTest, HeroComesFromTheArgumentsElseTheProfileElseTheDefault) {
    boot();
    save->set_value("selected_hero", "fox");
    EXPECT_EQ(open(Var::dict({{"hero", "otter"}}))->hero, "otter");
    // An empty hero in the arguments counts as none given, so the profile's choice is used.
    EXPECT_EQ(open(Var::dict({{"hero", ""}}))->hero, "fox");

    // Without a progression service or a profile the default hero plays.
    services->meta = nullptr;
    services->save = nullptr;
    StartScreen* bare = open();
    EXPECT_EQ(bare->hero, "hedgehog");
    EXPECT_EQ(bare->hero_label->text(), "Hedgehog");
}

TEST_F(StartScreenTest, PlayFromTheTitleAndFromStageSelectStartsARunOfThatHero) {
    boot();
    save->set_value("selected_hero", "fox");
    start_router();

    struct Case {
        const char* screen;
        Var args;
        const char* hero;
    };
    // The title passes no hero and gets the profile's fox. Stage select passes otter, which wins
    // over the profile.
    const Case cases[] = {
        {"title", Var::dict(), "fox"},
        {"stage_select", Var::dict({{"hero", "otter"}}), "otter"},
    };
    for (const Case& c : cases) {
        // On the second pass the router still holds the run from the first, so this also covers
        // leaving a run for a start screen.
        events.navigate.emit(c.screen, c.args);
        frame();
        auto* start = dynamic_cast<StartScreen*>(router->current());
        ASSERT_NE(start, nullptr) << c.screen;
        start->play_button->activate();
        frame();
        // The router has changed scenes, so current() is asked again and `start` is not used past
        // this point.
        ASSERT_NE(dynamic_cast<RunScene*>(router->current()), nullptr) << c.screen;
        EXPECT_EQ(game->state(), Game::State::RUN);
        EXPECT_EQ(game->hero_id, c.hero);
        EXPECT_EQ(game->mode, "solo");
    }
}

}  // namespace
}  // namespace fw
