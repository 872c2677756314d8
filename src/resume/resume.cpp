/*
 * Decides when a solo run is saved, checked at start-up, offered and deleted; the writing itself
 * is done by the RunScene that is the current world. Frames first count toward a single check,
 * which either discards an unusable file or keeps the parsed record in _offer, and frames of play
 * also drive the periodic save. _offer and _prompt_open change together, set by the check and
 * reset by _close_prompt(). Discarding or ending a run deletes the file, while accepting leaves it
 * in place and asks for the run screen.
 */
#include "resume/resume.hpp"

#include <cstdio>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/text/translations.hpp"
#include "run/run_scene.hpp"
#include "ui/ui_text.hpp"

namespace fw {

Resume::Resume(Events& events, Game& game, const Files& files, const Data* data, const Translations* translations)
    : _events(events), _game(game), _files(files), _data(data), _tr(translations) {
    _events.run_ended.connect(this, [this](const Var&) { clear(); });
    // A run started by any route closes the offer; the file is not touched here.
    _events.run_started.connect(this, [this](const std::string&, const std::string&, int64_t) { _close_prompt(); });
}

void Resume::frame(double dt) {
    if (!_checked) {
        _since_start += dt;
        if (_since_start >= CHECK_DELAY) {
            // Set before the check, which has several early returns, so it runs once whatever it
            // finds.
            _checked = true;
            _startup_check();
        }
    }
    // Only play counts: paused and level-up time leave the timer alone.
    if (_game.state() != Game::State::RUN || _game.mode == "coop") return;
    _timer += dt;
    if (_timer >= EVERY) {
        // Reset to zero, not reduced by EVERY: a frame of 0.5 at 9.9 gives 10.4, saves once and
        // drops the extra 0.4.
        _timer = 0.0;
        save();
    }
}

void Resume::save() {
    if (_game.mode == "coop") return;
    const Game::State st = _game.state();
    // Wider than the timer's condition in frame(), because leaving the foreground also saves a
    // paused or level-up run.
    if (st != Game::State::RUN && st != Game::State::PAUSED && st != Game::State::LEVELUP) return;
    // A null world or one of another class gives a null cast, and nothing is saved.
    if (auto* scene = dynamic_cast<RunScene*>(_game.world())) scene->save_snapshot();
}

void Resume::clear() {
    _timer = 0.0;
    if (_files.user_exists(SNAP_PATH)) _files.remove_user(SNAP_PATH);
}

void Resume::on_app_paused() {
    _leave_foreground(false);
}
void Resume::on_focus_lost() {
    _leave_foreground(false);
}
void Resume::on_close_request() {
    _leave_foreground(true);
}

void Resume::_leave_foreground(bool closing) {
    // Saving comes first, so the early returns below skip just the pause popup.
    save();
    if (closing || _game.mode == "coop") return;
    const Game::State st = _game.state();
    // A level-up is saved but gets no pause popup.
    if (st != Game::State::RUN && st != Game::State::PAUSED) return;
    // With a modal already up, no pause popup is requested over it.
    if (modal_open && modal_open()) return;
    _events.popup_requested.emit("pause", Var::dict());
}

void Resume::_startup_check() {
    // A run begun within the first 1.5 seconds may own this file, so it is neither offered nor
    // deleted.
    if (_game.state() == Game::State::RUN || !_files.user_exists(SNAP_PATH)) return;
    auto text = _files.read_user(SNAP_PATH);
    auto parsed = text ? Var::parse(*text) : std::nullopt;
    // A co-op run is never offered (its peers are gone); anything else that
    // is not a run record is said before it goes, so a lost run is explained.
    const bool record = parsed && parsed->is_dict();
    // A record without a mode counts as solo.
    if (record && parsed->get("mode").as_string("solo") == "coop") {
        _files.remove_user(SNAP_PATH);
        return;
    }
    // `!record` has to come first: it keeps an empty `parsed` from being dereferenced.
    if (!record || !parsed->get("hero").is_string() || parsed->get("hero").as_string().empty()) {
        log_warning(format("Resume: %s is unreadable or names no hero; it is discarded", SNAP_PATH));
        _files.remove_user(SNAP_PATH);
        return;
    }
    if (const std::string why = RunScene::snapshot_problem(*parsed); !why.empty()) {
        log_warning(format("Resume: %s cannot be resumed (%s); it is discarded", SNAP_PATH, why.c_str()));
        _files.remove_user(SNAP_PATH);
        return;
    }
    // An unknown hero costs a warning, not the run: the offer is still made.
    if (const std::string hero = parsed->get("hero").as_string(); _data && !_data->hero(hero))
        log_warning(format("Resume: %s names the hero \"%s\", which the catalogue lacks; a resume plays %s", SNAP_PATH,
                           hero.c_str(), Save::DEFAULT_HERO));
    _offer = *parsed;
    _prompt_open = true;
}

void Resume::_close_prompt() {
    _prompt_open = false;
    _offer = Var();
}

std::string Resume::_text(const char* key, const char* fallback) const {
    return (_tr && _tr->has_translation(key)) ? _tr->tr(key) : std::string(fallback);
}

std::string Resume::prompt_title() const {
    return _text("UI_RESUME_RUN", "Unfinished run");
}
std::string Resume::discard_text() const {
    return _text("UI_DISCARD", "Discard");
}
std::string Resume::resume_text() const {
    return _text("UI_RESUME", "Resume");
}

// The hero's id stands in until the catalogue, a name key and the translations together give a
// name. Mistyped numbers read as stage 1, no time and no kills. Stage 3 after 125 seconds with 120
// kills shows "Stage 3", "2:05" and "120 kills" after the name.
std::string Resume::prompt_line() const {
    const std::string id = _offer.get("hero").as_string();
    std::string name = id;
    if (_data)
        if (auto hero = _data->hero(id); hero && _tr && !hero->name_key.empty()) name = _tr->tr(hero->name_key);
    const Var& stage = _offer.get("stage");
    const Var& kills = _offer.get("kills");
    const Var& time = _offer.get("run_time");
    char buf[256];
    // The two escaped bytes are the middle dot in UTF-8. A long name is cut to fit the buffer, not
    // written past it.
    std::snprintf(buf, sizeof buf, "%s  \xC2\xB7  Stage %lld  \xC2\xB7  %s  \xC2\xB7  %lld kills", name.c_str(),
                  static_cast<long long>(stage.is_number() ? stage.as_int(1) : 1),
                  fmt_time(time.is_number() ? time.as_real(0.0) : 0.0).c_str(),
                  static_cast<long long>(kills.is_number() ? kills.as_int(0) : 0));
    return buf;
}

void Resume::discard() {
    if (_files.user_exists(SNAP_PATH)) _files.remove_user(SNAP_PATH);
    _close_prompt();
}

void Resume::accept() {
    // Closed before the request goes out, so listeners already find no open offer. The request
    // carries a flag, not the record.
    _close_prompt();
    _events.navigate.emit("run", Var::dict({{"resume", Var(true)}}));
}

}  // namespace fw
