#pragma once
// The spectacle service in a scene tree of its own, over the feedback hub's
// fixture (settings without a file, a run state, a world double) plus the
// packaged catalogue and a hero outside the tree for the rig and the light.

#include <memory>

#include "contracts/data.hpp"
#include "fx/fx_fixture.hpp"
#include "perf/perf.hpp"
#include "player/player.hpp"
#include "spectacle/spectacle.hpp"

namespace fw::test {

class SpectacleTest : public FxTest {
protected:
    SpectacleTest() {
        data = std::make_unique<Data>(*files);
        make_fx();
    }

    Spectacle& make_spectacle(std::function<Node*()> screen = {}) {
        SpectacleServices s(events, *settings, *game);
        s.fx = fx;
        s.data = data.get();
        s.perf = perf.get();
        s.viewport = [] { return Vec2{640.0, 360.0}; };
        s.current_screen = std::move(screen);
        spectacle = tree.root()->add_child(std::make_unique<Spectacle>(std::move(s)));
        return *spectacle;
    }
    // make_spectacle, then a run announced and the frame ended.
    Spectacle& started(const std::string& map = "meadow") {
        game->map_id = map;
        make_spectacle();
        spectacle->start();
        return *spectacle;
    }

    Player& make_hero(Vec2 pos = {}) {
        hero = std::make_unique<Player>(PlayerServices(events, *game, rng));
        hero->set_position(pos);
        game->set_player(WeakRef<Player>(hero.get()));
        return *hero;
    }

    // Game seconds at 1/60 s a frame whatever the time scale (Fx slows
    // time down when a boss falls).
    void play(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) tree.frame(1.0 / 60.0, 1.0 / 60.0);
    }

    std::unique_ptr<Data> data;
    std::unique_ptr<Perf> perf;
    Spectacle* spectacle = nullptr;
    Rng rng;
    std::unique_ptr<Player> hero;
};

}  // namespace fw::test
