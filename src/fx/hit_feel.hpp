#pragma once
// HitFeel: makes every hit and kill of a run read at a glance. Directional
// sparks, a small shake and (on strong hits) a brief hit-stop per enemy hit;
// the per-frame flash colour of hit enemies, with a budget once the screen is
// crowded; kill pops that squash, stretch and shatter into shards; melee
// swing trails and the wielder's recoil.
//
// Created by the feedback hub as its first child; it takes its emitters from
// the hub's burst ring and asks the hub for hit-stop, shake and texts. Its
// clock counts real time (a hit-stop does not stall it); pops and trails age
// in game time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contracts/effect_layers.hpp"
#include "contracts/enemy_state.hpp"
#include "engine/core/id_map.hpp"
#include "engine/render/material.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Data;
class Events;
class Fx;
class Game;
class Settings;
class WorldAPI;
struct DamageInfo;

class HitFeel : public CanvasItem {
public:
    static constexpr double FLASH = 0.05;
    static constexpr int SPARKS_MIN = 4, SPARKS_MAX = 8;
    static constexpr double CONE_DEG = 18.0;
    static constexpr double SPARK_SPEED = 130.0;
    static constexpr double CRIT_SPEED_MULT = 1.3;
    static constexpr double WINDOW = 0.05;
    static constexpr int SPARKS_PER_WINDOW = 6;
    static constexpr int POPS_PER_WINDOW = 6;
    static constexpr double SHAKE_AMOUNT = 1.5, SHAKE_TIME = 0.08;
    static constexpr double CRIT_SHAKE_MULT = 1.4;
    static constexpr double HITSTOP = 0.045;
    static constexpr double HITSTOP_GAP = 0.25;
    static constexpr double BOSS_KB = 0.1;
    static constexpr double RECOIL = 2.5;
    static constexpr double RECOIL_TIME = 0.08;
    static constexpr double POP_TIME = 0.06;
    static constexpr double POP_SCALE = 1.3;
    static constexpr int POP_CAP = 24;
    static constexpr int POP_SHARDS = 8;
    static constexpr double TRAIL_TIME = 0.1;
    static constexpr int TRAIL_CAP = 6;
    static constexpr int FLASH_CAP = 24;
    static constexpr size_t STRONG_CAP = 256;
    static constexpr Color WHITE{2.4, 2.4, 2.4, 1.0};
    static const Color CRIT_COL;  // "ffd84a"
    static const Color GOLD;      // "fff3a8"
    static constexpr Color PLAYER_COL{1.0, 0.45, 0.5, 1.0};
    static constexpr Color PLAYER_HURT{2.0, 0.6, 0.6, 1.0};

    // The colour of an element or status name; none for names the palette lacks.
    static std::optional<Color> element(std::string_view name);

    HitFeel(Fx& fx, Events& events, Settings& settings, Game& game, const Data* data);
    ~HitFeel() override;

    // 0 with 40 enemies alive or fewer, 1 from 120; refreshed every frame.
    double crowd = 0.0;

    // The colour to draw a visible enemy with this frame.
    Color flash_col(const EnemyState& state, const Color& base);
    // One melee swing. `recoil` (borrowed while `recoil_owner` lives) is the
    // wielder's drawing offset; a landed swing kicks it back.
    void swing(Vec2 from, double angle, double arc, double radius, bool hit, RecoilTarget* recoil = nullptr,
               const Object* recoil_owner = nullptr, const Color& color = Color::WHITE);
    // One spark spray from the hub's ring.
    void spark(Vec2 pos, Vec2 dir, const Color& color, int count, double speed);
    // The cached shard colour of an enemy kind.
    Color _colour(const std::string& kind_id, const TextureRef& texture, const Color& tint);

    // The shared flash material: a draw whose red is above 2 comes out white.
    const MaterialRef& material() const { return _mat; }
    void set_sprites(KillSpriteSource* sprites, const Object* owner);

    // The reactions, also reachable without the bus.
    void on_enemy_damaged(int64_t id, const DamageInfo& info);
    void on_enemy_killed(int64_t id, const std::string& def_id, Vec2 pos);
    void on_player_damaged();

    // Read by tests and tools.
    double clock() const { return _clock; }
    double last_stop() const { return _last_stop; }
    size_t pop_count() const { return _ghosts.size(); }
    size_t trail_count() const { return _trails.size(); }
    size_t strong_count() const { return _strong.size(); }
    int flashes_this_frame() const { return _flash_n; }

protected:
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    struct Ghost {
        Vec2 pos;
        double age = 0.0;
        TextureRef tex;
        double size = 16.0;
        Color shard;
        bool strong = false;
    };
    struct Trail {
        Vec2 from;
        double angle = 0.0;
        double arc = 0.0;
        double radius = 0.0;
        double age = 0.0;
        Color color;
    };
    struct Kick {
        RecoilTarget* target = nullptr;
        std::weak_ptr<const void> life;
        Vec2 offset;
        double age = 0.0;
    };

    void _window();
    void _hitstop_gate();
    bool _strong_def(const EnemyDef* def) const;
    void _shatter(const Ghost& g);
    Vec2 _random_dir();

    Fx& _fx;
    Events& _events;
    Settings& _settings;
    Game& _game;
    const Data* _data;
    MaterialRef _mat;
    std::weak_ptr<const void> _view_life;
    const WorldAPI* _view = nullptr;
    KillSpriteSource* _sprites = nullptr;
    std::weak_ptr<const void> _sprites_life;

    double _clock = 0.0;
    double _win = -1.0;
    int _sparks_n = 0;
    int _pops_n = 0;
    double _last_stop = -9.0;
    IdMap<double> _strong;
    int _flash_n = 0;
    std::vector<Ghost> _ghosts;
    std::vector<Trail> _trails;
    std::vector<Kick> _kicks;
    std::unordered_map<std::string, Color> _cols;
    std::vector<Vec2> _pts;
    std::vector<Color> _pt_cols;
};

}  // namespace fw
