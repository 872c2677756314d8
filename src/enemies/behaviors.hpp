#pragma once
// The thirteen enemy behaviours. Each is one shared object per name and keeps
// everything about one enemy in that enemy's record (`timers`, `data`), so
// init sets every key it relies on (records are pooled and reused).
//
// `param_keys` lists the keys of the def's params a behaviour reads, so the
// packaged content can be checked against what the code understands.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contracts/world_api.hpp"
#include "enemies/enemy_kit.hpp"

namespace fw {

class EnemyRegistry;

class KitBehavior : public EnemyBehavior {
public:
    explicit KitBehavior(const EnemyKit& kit) : _kit(kit) {}
    virtual std::span<const std::string_view> param_keys() const { return {}; }

protected:
    const EnemyKit& _kit;
};

class EBChase : public KitBehavior {
public:
    using KitBehavior::KitBehavior;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
};

class EBSwarm : public KitBehavior {
public:
    using KitBehavior::KitBehavior;
    void init(EnemyState& st, WorldAPI& world) override;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
};

class EBZigzag : public KitBehavior {
public:
    using KitBehavior::KitBehavior;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
    std::span<const std::string_view> param_keys() const override;

private:
    // The last turn worked out. A turn depends only on the enemy's age and
    // its kind's params, and a crowd spawned together shares both, so most
    // enemies find theirs here instead of looking up two params and taking
    // two sines and a cosine. Not part of any enemy's state: a miss works
    // the same turn out again.
    struct Turn {
        std::shared_ptr<const EnemyDef> def;  // held, so that its address names no other kind meanwhile
        bool known = false;
        uint64_t age_bits = 0;
        double cos = 1.0, sin = 0.0;
    };
    Turn _last;
};

class EBCharge : public KitBehavior {
public:
    using KitBehavior::KitBehavior;
    void init(EnemyState& st, WorldAPI& world) override;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
    std::span<const std::string_view> param_keys() const override;
};

class EBRanged : public KitBehavior {
public:
    static constexpr double FIRE_RANGE = 260.0;
    using KitBehavior::KitBehavior;
    void init(EnemyState& st, WorldAPI& world) override;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
    std::span<const std::string_view> param_keys() const override;
};

class EBOrbiter : public KitBehavior {
public:
    using KitBehavior::KitBehavior;
    void init(EnemyState& st, WorldAPI& world) override;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
    std::span<const std::string_view> param_keys() const override;
};

class EBSplitter : public KitBehavior {
public:
    using KitBehavior::KitBehavior;
    void on_death(EnemyState& st, WorldAPI& world) override;
    std::span<const std::string_view> param_keys() const override;
};

class EBSummoner : public KitBehavior {
public:
    using KitBehavior::KitBehavior;
    void init(EnemyState& st, WorldAPI& world) override;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
    std::span<const std::string_view> param_keys() const override;
};

class EBTank : public KitBehavior {
public:
    using KitBehavior::KitBehavior;
    void init(EnemyState& st, WorldAPI& world) override;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
    std::span<const std::string_view> param_keys() const override;
};

class EBTeleporter : public KitBehavior {
public:
    using KitBehavior::KitBehavior;
    void init(EnemyState& st, WorldAPI& world) override;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
    std::span<const std::string_view> param_keys() const override;
};

class EBExploder : public KitBehavior {
public:
    using KitBehavior::KitBehavior;
    void init(EnemyState& st, WorldAPI& world) override;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
    void on_death(EnemyState& st, WorldAPI& world) override;
    std::span<const std::string_view> param_keys() const override;
};

class EBBurrower : public KitBehavior {
public:
    using KitBehavior::KitBehavior;
    void init(EnemyState& st, WorldAPI& world) override;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
    std::span<const std::string_view> param_keys() const override;
    // From the start of its dig to its eruption. Nothing else reads it: hits
    // land and it is drawn as usual.
    static bool underground(const EnemyState& st);
};

// Wraps the registry's behaviour for `base` and adds the kind's `mods`.
class EBElite : public KitBehavior {
public:
    EBElite(const EnemyKit& kit, EnemyRegistry& registry) : KitBehavior(kit), _registry(registry) {}
    void init(EnemyState& st, WorldAPI& world) override;
    void think(EnemyState& st, double dt, WorldAPI& world) override;
    void on_death(EnemyState& st, WorldAPI& world) override;
    std::span<const std::string_view> param_keys() const override;

    // The behaviour name `base` stands for: "chase" when it is empty or names
    // the elite wrapper itself (which would wrap itself forever).
    static std::string base_name(const EnemyState& st);
    static bool has_mod(const EnemyState& st, std::string_view mod);

private:
    // What a kind's params say, read once per kind: the wrapped behaviour and
    // the mods as bits, so a tick does no text lookups.
    struct KindMods {
        EnemyBehavior* base = nullptr;
        unsigned mods = 0;
    };
    const KindMods& _kind_mods(const EnemyState& st) const;
    EnemyRegistry& _registry;
    mutable std::unordered_map<const EnemyDef*, KindMods> _kinds;
};

}  // namespace fw
