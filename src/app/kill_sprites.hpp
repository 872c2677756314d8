#pragma once
// The enemy kinds' sprites and drawn sizes for the kill effects (pops of the
// hit feel, explosions of the sprite-sheet effects), over the art services.

#include "art/run_art.hpp"
#include "art/sprites.hpp"
#include "contracts/effect_layers.hpp"
#include "engine/core/object.hpp"

namespace fw {

class KillSprites : public Object, public KillSpriteSource {
public:
    KillSprites(Sprites& sprites, RunArt& art) : _sprites(sprites), _art(art) {}

    TextureRef tex(const EnemyDef& def, const Color& tint) override {
        return _sprites.tex(def.sprite.empty() ? def.id : def.sprite, tint);
    }
    double enemy_px(const EnemyDef& def) override {
        const TextureRef sheet = _art.enemy_sheet(def.sprite.empty() ? def.id : def.sprite);
        const double body = RunArt::body_radius(def.radius, RunArt::tier_flags(def.tier));
        return RunArt::enemy_px(sheet.get(), body);
    }

private:
    Sprites& _sprites;
    RunArt& _art;
};

}  // namespace fw
