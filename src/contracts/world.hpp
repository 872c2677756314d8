#pragma once
// The run world's contracts in one include: the world interface and enemy
// behaviour base, the enemy record and its pool, the hit record, and the
// records of peers, pickups, containers and projectiles.

#include "contracts/damage.hpp"
#include "contracts/enemy_state.hpp"
#include "contracts/world_api.hpp"
#include "contracts/world_records.hpp"
