// RunScene: stage clears, the win, the end of a run and the application's
// pause and back requests.

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"

namespace fw {

void RunScene::_begin_clear() {
    Game& g = _s.game;
    _phase = Phase::CLEAR;
    _phase_t = CLEAR_TIME;
    _s.events.stage_cleared.emit(g.stage);
    _s.events.announce.emit(CLEAR_TEXT);
    // The pooled hostile shots go; enemies leave without rewards or kill
    // events; whatever lies on the ground flies to the hero.
    _proj_pool.clear_hostile();
    _sim.despawn_all();
    _pickups.draw_all();
}

void RunScene::_finish_clear() {
    Game& g = _s.game;
    if (g.stage >= Game::STAGE_COUNT) {
        g.score = saturating_add(g.score, WIN_BONUS);
        g.end_run("win");
        _ended = true;
        if (_s.files) clear_snapshot(*_s.files);
        return;
    }
    g.next_stage();
    _load_stage();
    _phase = Phase::PLAY;
    _phase_t = 0.0;
    if (Player* p = _live_player()) p->heal(STAGE_HEAL * p->max_hp);
    _s.events.stage_intro.emit(g.stage, _biome);
}

void RunScene::_on_player_died() {
    if (!_coop()) {
        _s.game.end_run("death");
        return;
    }
    // Co-op: a client waits for the host's end message; the host fights on
    // while a partner stands (one of them may still revive it).
    if (!_s.game.is_host) return;
    for (const auto& [peer, r] : remotes())
        if (!r.down) return;
    _s.game.end_run("death");
}

void RunScene::on_back_request() {
    if (_s.game.state() == Game::State::RUN) _s.events.popup_requested.emit("pause", Var::dict());
}

void RunScene::on_app_paused() {
    if (_s.game.state() != Game::State::RUN) return;
    save_snapshot();
    _s.game.pause();
}

}  // namespace fw
