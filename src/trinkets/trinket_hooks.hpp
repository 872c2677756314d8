#pragma once
// Trinket hooks: small behaviours a trinket record may name in `script_path`
// (kill_heal, kill_nova, slow_aura, thorns). Each reaches the local hero and
// the run world through Game every time it triggers and does nothing while
// either is missing; its counters and timers keep going meanwhile.
//
// Nothing attaches a hook in a run today: trinkets act through their stat
// modifiers. A hook becomes live once an owner keeps it and calls attach.

#include <memory>
#include <string>
#include <string_view>

#include "contracts/defs.hpp"
#include "core/stats.hpp"
#include "engine/core/object.hpp"

namespace fw {

class Events;
class Game;
class HeroLoadout;
class SceneTree;
class WorldAPI;

enum class TrinketHookKind { NONE, KILL_HEAL, KILL_NOVA, SLOW_AURA, THORNS };

// The kind a script path names: its file name without folder or extension
// ("kill_heal", "hooks/kill_heal.hook"); NONE for empty or unknown names.
TrinketHookKind hook_kind_of(std::string_view script_path);

class TrinketHook : public Object {
public:
    // A hook of that kind, not yet set up; null for NONE.
    static std::unique_ptr<TrinketHook> create(TrinketHookKind kind);

    std::shared_ptr<const TrinketDef> def;
    int64_t level = 1;
    StatBlockRef stats;

    void setup(std::shared_ptr<const TrinketDef> d, int64_t lvl, StatBlockRef block);
    void level_up() { ++level; }

    // Starts listening: enemy_killed, player_damaged and the tree's frames,
    // each bound to this hook's lifetime. `game` must outlive the hook.
    void attach(Game& game, Events& events, SceneTree& tree);

    // The triggers; attach routes the events here.
    virtual void on_enemy_killed() {}
    virtual void on_player_damaged() {}
    virtual void on_frame(double /*dt*/) {}

    // "trinket:" + the trinket id: the damage source of the hook's hits.
    std::string damage_source() const;

protected:
    HeroLoadout* hero() const;
    WorldAPI* world() const;
    double lv() const { return static_cast<double>(level); }

private:
    Game* _game = nullptr;
};

// Heals the hero 2 x level every max(25 - 3 x level, 8) kills.
class KillHealHook : public TrinketHook {
public:
    void on_enemy_killed() override;
    int64_t kills_needed() const;
    int64_t count = 0;
};

// Every 20 kills, damage 10 x level to every enemy within 70 + 8 x level px.
class KillNovaHook : public TrinketHook {
public:
    static constexpr int64_t KILLS = 20;
    void on_enemy_killed() override;
    int64_t count = 0;
};

// Every 0.5 s, slows every enemy within 50 + 6 x level px for 0.8 s.
class SlowAuraHook : public TrinketHook {
public:
    static constexpr double PERIOD = 0.5;
    void on_frame(double dt) override;
    double timer = 0.0;
};

// Each hit on the hero strikes every enemy within 40 + 6 x level px for 8 x level.
class ThornsHook : public TrinketHook {
public:
    void on_player_damaged() override;
};

}  // namespace fw
