#pragma once
// What the feedback hub and the hit feel ask of the effect layers and of the
// art services that come later: each is an interface whose absence the
// callers handle (nothing happens, or a fallback stands in), so the hub works
// with none of them.

#include <memory>
#include <string>
#include <string_view>

#include "contracts/defs.hpp"
#include "engine/core/object.hpp"
#include "engine/core/vec2.hpp"
#include "engine/render/color.hpp"
#include "engine/render/texture.hpp"

namespace fw {

// The current hero's effect colours ("a", "b", "c").
class HeroStyleSource {
public:
    virtual ~HeroStyleSource() = default;
    virtual Color col(std::string_view key) const = 0;
};

// The combat effects' crit star.
class CritStarSink {
public:
    virtual ~CritStarSink() = default;
    virtual void crit_star(Vec2 pos) = 0;
};

// The sprite of an enemy kind for kill pops, and its drawn size in pixels.
class KillSpriteSource {
public:
    virtual ~KillSpriteSource() = default;
    // Null when the kind has no sprite.
    virtual TextureRef tex(const EnemyDef& def, const Color& tint) = 0;
    virtual double enemy_px(const EnemyDef& def) = 0;
};

// Whatever a landed melee swing kicks back: the wielder's drawing offset.
class RecoilTarget {
public:
    virtual ~RecoilTarget() = default;
    virtual void set_recoil(Vec2 offset) = 0;
};

// What the hero effects read of the hero they decorate: where it stands, its
// hero, its starting weapon and its area stat. The player implements it; the
// effect layers follow it while `body_object` lives.
class EffectBody {
public:
    virtual ~EffectBody() = default;
    virtual const Object* body_object() const = 0;
    virtual Vec2 body_pos() const = 0;
    virtual std::string body_hero() const = 0;
    virtual std::string body_start_weapon() const = 0;
    virtual double body_area() const = 0;
};

}  // namespace fw
