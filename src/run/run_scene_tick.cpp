// RunScene: the host tick and the frame work.

#include <cmath>
#include <optional>

#include "art/ground_view.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "engine/core/time_step.hpp"
#include "engine/scene/camera_2d.hpp"
#include "fx/fx.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"

namespace fw {

void RunScene::_refresh_player_pos() {
    if (Player* p = _live_player()) _player_pos = p->position();
}

void RunScene::tick(double dt) {
    Game& g = _s.game;
    // Every peer, in every state: the terrain follows the run and stage.
    std::optional<Vec2> hero_at;
    if (_live_player()) hero_at = _player_pos;
    // The ground layer's biome is the terrain's: a tool that forces a biome
    // on the ground moves the terrain with it.
    const GroundView* ground = _ground.get();
    _s.elevation.sync(g.run_seed, g.stage, ground ? ground->biome_id() : _biome, hero_at, &enemies());

    if (_coop_client()) {
        _client_tick(dt);
        return;
    }
    if (_ended) return;
    const Game::State state = g.state();
    if (state != Game::State::RUN && !(_coop() && state == Game::State::LEVELUP)) return;
    Player* p = _live_player();
    if (!p || (p->dead && !_coop())) return;

    ++_ticks;
    _refresh_player_pos();
    g.run_time += dt;
    g.stage_time += dt;
    g.settle_xp();
    _sim.set_player({_player_pos, true, p->dead, p->env_hidden});

    if (_coop()) {
        _host_peers(dt, *p);
        if (_ended || g.state() == Game::State::ENDED) return;
    }

    if (_phase == Phase::PLAY) {
        _director.update(dt);
        _containers.update_spawning(dt, _player_pos, _cont_params);
        if (_director.stage_over()) _begin_clear();
    } else {
        _phase_t -= dt;
        if (time_up(_phase_t)) {
            _finish_clear();
            // A won run is over: nothing more may pay into it.
            if (_ended) return;
        }
    }

    _sim.rebuild_hash();
    _sim.update(dt, _ticks);
    _proj_pool.update(dt, _player_pos, _queries, p);
    _pickups.update(dt, _player_pos);
    _containers.update(dt, _player_pos);
    _bloom.update(dt);
    _hazards.update(dt, _player_pos, p);

    if (_coop() && _ticks % SNAPSHOT_EVERY == 0) broadcast();
}

void RunScene::frame(double dt) {
    _refresh_player_pos();
    Camera2D* cam = _cam.get();
    if (!cam) return;
    const Vec2 at = cam->position();
    if (at.distance_squared_to(_player_pos) < CAMERA_JUMP_D2) {
        const double k = 1.0 - std::exp(-CAMERA_FOLLOW * dt);
        cam->set_position(at + (_player_pos - at) * k);
    } else {
        cam->set_position(_player_pos);
    }
    // Fx owns the shake (scaled by the player's setting); the run camera shows it.
    _shake_shown = _s.fx ? _s.fx->shake_offset() : Vec2{};
    cam->set_shake(_shake_shown);
    // Look-ahead is added to the offset anew every frame.
    cam->set_offset({});
    for (const char* name : {"ground", "entities"})
        if (auto* item = dynamic_cast<CanvasItem*>(layer(name))) item->queue_redraw();
}

}  // namespace fw
