#pragma once
// HeroSpells: the one interpreter of effect lists. Every hero skill, spell
// and ultimate with "effects", the hero passives and the class-mechanic
// bursts come here.
//
// Effects apply in list order; one with "delay" waits that many seconds from
// the call on a tree timer (running while paused, slowed with the time scale)
// and is skipped when the hero is gone or dead by then. Timed buffs and
// temporary weapons end on the same timers. Without a run world hits and
// target searches do nothing while effects on the hero still apply.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"
#include "player/player.hpp"

namespace fw {

class Events;
class RunArt;
class WorldAPI;

// Draws the visuals of a cast on the hero. Without one nothing is drawn.
class CastVisuals {
public:
    virtual ~CastVisuals() = default;
    virtual void cast(Player& player, const Var& record, bool ultimate) = 0;
};

class HeroSpells : public SpellCaster {
public:
    static constexpr double SCREEN_RING = 420.0;
    static constexpr double DASH_TARGET_RANGE = 220.0;
    static constexpr double WEAPON_TARGET_RANGE = 260.0;
    static constexpr double WEAPON_AHEAD = 50.0;
    static constexpr double WEAPON_LINGER = 2.0;
    static constexpr double DASH_HIT_WIDTH = 18.0;
    static constexpr double HEAL_RING = 26.0;

    explicit HeroSpells(Rng& rng) : _rng(rng) {}

    // Effect frames of the drawn rings and lines; plain shapes without it.
    void set_art(RunArt* art) { _art = art; }
    void set_visuals(CastVisuals* visuals) { _visuals = visuals; }
    // Shows the ultimate cut-in for (hero, record); nothing without it.
    void set_cutin(std::function<void(Player&, const Var&)> cutin) { _cutin = std::move(cutin); }

    void cast(Player& player, const Var& record) override;
    void run_effects(Player& player, const Var& effects, const std::string& source);

private:
    void _apply(Player& player, const Var& effect, const std::string& source);
    void _hit(Player& player, WorldAPI& world, int32_t id, Vec2 origin, const Var& effect, const std::string& source);
    void _buff(Player& player, const Var& effect, const std::string& source);
    void _weapon(Player& player, const Var& effect, const std::string& source);

    Rng& _rng;
    RunArt* _art = nullptr;
    CastVisuals* _visuals = nullptr;
    std::function<void(Player&, const Var&)> _cutin;
    // Per hero and buff name: the number of the latest application, so an
    // earlier buff's end does not cut a refreshed one short.
    std::map<std::pair<ObjectId, std::string>, int64_t> _buff_gen;
};

}  // namespace fw
