#pragma once
// EBBoss: the brain of bosses and minibosses. It moves by its phase's mode,
// enters deeper phases as hit points fall (never back), and cycles through
// the phase's attacks, most of them announced by a ground warning that
// carries the hit out when it ends. It is the only writer of its record's
// phase.

#include <span>
#include <string_view>

#include "enemies/behaviors.hpp"

namespace fw {

class BossDef;

class EBBoss : public KitBehavior {
public:
    static constexpr double FIRST_ATK = 2.0;
    static constexpr double PHASE_ATK = 1.2;
    static constexpr double SPIRAL_EVERY = 0.12;
    static constexpr double SPIRAL_TURN = 0.35;
    static constexpr double REPORT_STEP = 0.005;

    using KitBehavior::KitBehavior;
    void init(EnemyState& st, WorldAPI& world) override;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
    void on_death(EnemyState& st, WorldAPI& world) override;
    bool owns_phase() const override { return true; }

    // The keys a phase's params and each attack's params may carry.
    static std::span<const std::string_view> phase_param_keys();
    static std::span<const std::string_view> attack_param_keys(std::string_view attack);
    static std::span<const std::string_view> attack_ids();
    static std::span<const std::string_view> modes();

    static bool spiral_running(const EnemyState& st);
    static double busy(const EnemyState& st);

private:
    void _enter_phase(EnemyState& st, int i, WorldAPI& world);
    void _attack(EnemyState& st, const Var& attack, WorldAPI& world);
    void _spiral_step(EnemyState& st, double dt, WorldAPI& world);
};

}  // namespace fw
