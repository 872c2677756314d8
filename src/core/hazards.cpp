// Hazards: the thorn rule and the player's thorn damage.

#include "core/hazards.hpp"

#include <cmath>

#include "contracts/damage.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "engine/core/time_step.hpp"

namespace fw {

Thorn Hazards::hazard(int64_t cx, int64_t cy, int64_t stage, int64_t seed) {
    if (stage < 2) return {};
    // Products wrap at 64 bits; unsigned arithmetic gives the same bits
    // without the undefined overflow of signed products.
    const auto mul = [](int64_t a, uint64_t k) { return static_cast<uint64_t>(a) * k; };
    const uint64_t mixed = mul(cx, 73856093u) ^ mul(cy, 19349663u) ^ mul(seed, 83492791u) ^ mul(stage, 2654435u);
    const int64_t h = static_cast<int64_t>(mixed & 2147483647u);
    if (h % 100 >= (stage - 1) * 6) return {};
    const double cell = HCELL;
    return {static_cast<double>(cx) * cell + 24.0 + static_cast<double>((h >> 8) % 140),
            static_cast<double>(cy) * cell + 24.0 + static_cast<double>((h >> 16) % 140),
            22.0 + static_cast<double>((h >> 4) % 10)};
}

Hazards::Hazards(Game& game, Elevation& elevation) : _game(game), _elevation(elevation) {}

void Hazards::update(double dt, Vec2 player_pos, HitTarget* player) {
    _cooldown -= dt;
    if (!time_up(_cooldown) || _game.stage < 2) return;
    // Thorns lie on the flat ground only, and a hero up on a plateau or a
    // ramp walks above them.
    if (_elevation.p_hl() != 0) return;
    const auto pcx = static_cast<int64_t>(std::floor(player_pos.x / HCELL));
    const auto pcy = static_cast<int64_t>(std::floor(player_pos.y / HCELL));
    for (int64_t dx = -1; dx <= 1; ++dx) {
        for (int64_t dy = -1; dy <= 1; ++dy) {
            const Thorn t = hazard(pcx + dx, pcy + dy, _game.stage, _game.run_seed);
            if (t.none()) continue;
            const Vec2 centre{t.x, t.y};
            if (_elevation.code_at(centre) != 0) continue;
            const double reach = t.radius + PLAYER_HALF;
            if (centre.distance_squared_to(player_pos) >= reach * reach) continue;
            _cooldown = COOLDOWN;
            if (player) player->take_damage(DamageInfo::make(damage_for(_game.stage), "hazard"));
            return;
        }
    }
}

}  // namespace fw
