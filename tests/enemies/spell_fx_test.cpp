// Short-lived spell effects: where they go and how long they live.

#include "enemies/spell_fx.hpp"

#include "enemies_fixture.hpp"

namespace fw::testing {
namespace {

using SpellFxTest = EnemiesTest;

TEST_F(SpellFxTest, EffectsGoToTheWorldOrBesideTheirOwnerAndLiveTheirTime) {
    SpellFx* ring = SpellFx::ring(world.get(), nullptr, nullptr, {5, 5}, 30.0, Color::WHITE);
    SpellFx* line = SpellFx::line(world.get(), nullptr, nullptr, {0, 0}, {30, 40}, Color::WHITE);
    ASSERT_TRUE(ring && line);
    EXPECT_EQ(ring->get_parent(), world.get());
    EXPECT_EQ(ring->key, "spark");
    EXPECT_EQ(line->key, "spirit");
    EXPECT_EQ(line->end, (Vec2{30, 40}));
    EXPECT_EQ(ring->z_index(), SpellFx::DRAW_ORDER);

    // No world: beside the owner; neither: nothing is made.
    Node holder;
    Node* owner = holder.add_child(std::make_unique<Node>("owner"));
    SpellFx* side = SpellFx::burst(nullptr, owner, nullptr, {1, 2}, "white", Color::WHITE, 20.0);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->get_parent(), &holder);
    EXPECT_EQ(SpellFx::burst(nullptr, nullptr, nullptr, {1, 2}, "white", Color::WHITE), nullptr);

    ring->step(0.34);
    EXPECT_FALSE(ring->is_queued_for_deletion());
    EXPECT_NEAR(ring->progress(), 0.34 / 0.35, 1e-9);
    ring->step(0.02);
    EXPECT_TRUE(ring->is_queued_for_deletion());
}

}  // namespace
}  // namespace fw::testing
