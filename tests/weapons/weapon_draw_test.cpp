/*
 * Checks what CombatWeapon draws by counting the commands in a DrawList, without rendering pixels.
 * Two cases fire a single shot with art services and compare the projectile texture with the
 * strip; the last draws an aura weapon with no art at all.
 */
#include <gtest/gtest.h>

#include "art/art_fixture.hpp"
#include "art/run_art.hpp"
#include "weapon_fixture.hpp"

using namespace fw;

namespace {

class WeaponDraw : public fw::testing_art::ArtFixture {
protected:
    // A projectile weapon with one shot in flight, drawn into a fresh list.
    DrawList draw_one_shot(const std::string& sprite) {
        RunArt run_art(*art);
        fw::test::WeaponRig rig;
        // The target stands 200 away, so the shot is still in flight after one short frame.
        rig.world.add({200.0, 0.0});
        auto s = rig.services();
        s.art = &run_art;
        s.art_lib = art.get();
        CombatWeapon w(s);
        w.setup(fw::test::weapon_def(R"({"id": "dewbow", "projectile_sprite": ")" + sprite + R"("})"), 1, rig.stats);
        // A timer at zero makes the next update fire, so one frame is enough.
        w.set_fire_timer(0.0);
        w.update(1.0 / 60.0);
        EXPECT_EQ(w.shot_count(), 1u);
        // Kept in the fixture because the weapon is destroyed on return and the test compares
        // these handles afterwards.
        texture = w.texture();
        strip = w.strip();
        DrawList list;
        w.draw_into(list);
        return list;
    }
    // A null texture counts as zero uses, so a handle should be known to be set before its count
    // means anything.
    static int uses(const DrawList& list, const TextureRef& t) {
        int n = 0;
        for (const auto& c : list.commands()) n += (c.op == DrawOp::TEXTURE_RECT && t && c.texture == t);
        return n;
    }

    TextureRef texture, strip;
};

}  // namespace

TEST_F(WeaponDraw, ShotsUseTheProjectileSpriteElseTheStripWithItsTrail) {
    image("assets/sprites/drop.png", 6, 6);
    const DrawList with_sprite = draw_one_shot("drop");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(uses(with_sprite, texture), 1);
    EXPECT_EQ(uses(with_sprite, strip), 0);

    // A missing sprite falls back to the strip; a dart style draws three
    // afterimages behind the shot.
    const DrawList fallback = draw_one_shot("nothing_here");
    EXPECT_EQ(texture, nullptr);
    ASSERT_NE(strip, nullptr);
    // One for the shot plus three afterimages.
    EXPECT_EQ(uses(fallback, strip), 4);
}

TEST_F(WeaponDraw, DrawsPlainShapesWithoutArtServices) {
    fw::test::WeaponRig rig;
    rig.world.add({30.0, 0.0});
    auto& w = rig.make(R"({"id": "w", "kind": "aura"})");
    rig.arm();
    rig.frames(1);
    // Makes sure there is something to draw before the list is inspected.
    ASSERT_FALSE(w.effects().empty());
    DrawList list;
    w.draw_into(list);
    EXPECT_FALSE(list.empty());
    for (const auto& c : list.commands()) EXPECT_NE(c.op, DrawOp::TEXTURE_RECT);
    ASSERT_NE(w.layer(), nullptr);
    EXPECT_TRUE(w.layer()->top_level());
    EXPECT_EQ(w.layer()->z_index(), CombatWeapon::DRAW_ORDER);
}
