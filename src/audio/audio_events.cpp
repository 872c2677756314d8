// The game's events as sounds and music changes, and the stage track.

#include <string>

#include "audio/audio.hpp"
#include "contracts/damage.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/audio/audio_buses.hpp"
#include "engine/io/files.hpp"

namespace fw {

namespace {

// Screens whose arrival brings the menu track back.
bool is_menu_screen(const std::string& screen) {
    // Other screens leave the current track alone. Moving between two of these does not restart
    // the menu track, because play_music ignores a request for the track already chosen.
    return screen == "home" || screen == "hub" || screen == "menu" || screen == "title";
}

}  // namespace

// The biome's own track replaces the one derived from the map id before the file check. If the
// biome's file is missing, the result is therefore "meadow" and not the map's own track. No game
// or an empty map id ends there too.
std::string Audio::stage_track() const {
    std::string track;
    if (_game && !_game->map_id.empty()) {
        track = alias(_game->map_id);
        // The biome may name its own track.
        if (_data) {
            if (auto biome = _data->biome(_game->map_id); biome && !biome->music.empty()) track = alias(biome->music);
        }
    }
    // Only a looping file will do for a stage: a generated tone would play
    // once and leave the stage silent.
    if (!track.empty()) {
        for (const char* ext : {"ogg", "wav"})
            if (_files.exists(std::string(MUSIC_DIR) + track + "." + ext)) return track;
    }
    return "meadow";
}

void Audio::_connect(Events& ev) {
    // Makes a handler that ignores whatever arguments its event carries. It keeps the bare
    // pointer, so the name must be a string literal or live as long as the connection.
    auto sfx = [this](const char* name) { return [this, name](auto&&...) { play_sfx(name); }; };

    ev.sfx_request.connect(this, [this](const std::string& name, Vec2 pos) { play_sfx(name, pos, 1.0); });
    ev.music_request.connect(this, [this](const std::string& name) {
        // Screens ask for "run" and "results" without naming a track.
        if (name == "run") {
            // Remembered so that boss_defeated can bring the stage track back after the boss
            // music.
            _stage_music = stage_track();
            play_music(_stage_music, 1.0);
        } else if (name == "results") {
            play_music("menu", 1.0);
        } else {
            play_music(name, 1.0);
        }
    });
    ev.setting_changed.connect(this, [this](const std::string& key, const Var& value) {
        const double fallback = key == "music" ? 0.8 : 1.0;
        if (key == "music") set_volume(AudioBuses::MUSIC, Settings::volume_level(value, fallback));
        if (key == "sfx") set_volume(AudioBuses::SFX, Settings::volume_level(value, fallback));
        if (key == "ui") set_volume(AudioBuses::UI, Settings::volume_level(value, fallback));
    });

    ev.enemy_killed.connect(this, [this](int64_t, const std::string&, Vec2, const std::string&) {
        // An explicit pitch replaces play_sfx's own spread of 0.95 to 1.05 with a wider one; hits,
        // crits and seeds do the same with their own ranges.
        play_sfx("enemy_die", {}, rng.randf_range(0.9, 1.15));
    });
    ev.enemy_damaged.connect(this, [this](int64_t, const DamageInfo& info, double) {
        play_sfx(info.crit ? "crit" : "hit", {}, rng.randf_range(0.92, 1.08));
    });
    ev.player_damaged.connect(this, sfx("player_hurt"));
    ev.player_died.connect(this, [this] {
        play_sfx("player_die");
        // A track requested during these 1.5 s takes over at once, since play_music kills the
        // running fade.
        stop_music(1.5);
    });
    ev.player_healed.connect(this, sfx("heal"));
    ev.level_up.connect(this, sfx("levelup"));
    ev.levelup_picked.connect(this, sfx("ui_accept"));
    ev.levelup_rerolled.connect(this, sfx("reroll"));
    ev.weapon_evolved.connect(this, sfx("evolve"));
    ev.container_opened.connect(this, sfx("container_open"));
    ev.container_failed.connect(this, sfx("container_fail"));
    ev.seed_collected.connect(this, [this](int64_t, Vec2) { play_sfx("seed", {}, rng.randf_range(1.0, 1.4)); });
    ev.pickup_collected.connect(this, sfx("pickup"));
    ev.boss_spawned.connect(this, [this](const std::string&, int64_t id) {
        // A failed spawn announces an id of 0 or less: there is no boss to meet.
        if (id <= 0) return;
        play_sfx("boss_intro");
        play_music("boss", 0.8);
    });
    ev.elite_killed.connect(this, sfx("elite_die"));
    ev.xp_gained.connect(this, [this](int64_t, int64_t, int64_t) { _xp_chime(); });
    ev.boss_defeated.connect(this, [this](const std::string&) {
        play_sfx("boss_die");
        play_sfx("victory");
        // Without a remembered stage track the boss music simply plays on.
        if (!_stage_music.empty()) play_music(_stage_music, 1.5);
    });
    ev.miniboss_defeated.connect(this, sfx("victory"));
    ev.stage_started.connect(this, [this](int64_t) {
        // Worked out again at the start of a stage, because the map may have changed since the
        // last one.
        _stage_music = stage_track();
        play_music(_stage_music, 1.5);
    });
    ev.stage_cleared.connect(this, sfx("stage_clear"));
    ev.run_ended.connect(this, [this](const Var& result) {
        // The outcome may come under either key; "win" decides when both are present.
        const bool won = result.has("win") ? result.get("win").as_bool() : result.get("won").as_bool();
        // When a boss defeat and a won run arrive within 0.04 s of each other, the repeat gap lets
        // "victory" sound once.
        play_sfx(won ? "victory" : "gameover");
        play_music("menu", 2.0);
    });
    ev.revived.connect(this, sfx("revive"));
    ev.achievement_unlocked.connect(this, sfx("achievement"));
    ev.navigate.connect(this, [this](const std::string& screen, const Var&) {
        if (is_menu_screen(screen)) play_music("menu", 1.0);
    });
}

}  // namespace fw
