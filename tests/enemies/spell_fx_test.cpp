// Short-lived spell effects: where they go and how long they live.

#include "enemies/spell_fx.hpp"

#include <sstream>

#include "enemies/telegraph.hpp"
#include "enemies_fixture.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/scene/scene_tree.hpp"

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

// What a player sees of one effect: where it is and what it draws.
std::string looks(CanvasItem& item) {
    item.queue_redraw();
    item.update_draw_list();
    std::ostringstream out;
    out.precision(12);
    const Transform2D t = item.transform();
    out << t.x.x << ' ' << t.x.y << ' ' << t.y.x << ' ' << t.y.y << ' ' << t.origin.x << ' ' << t.origin.y << " z"
        << item.z_index() << " v" << item.visible() << " m" << item.modulate().a << item.self_modulate().r << '\n';
    const DrawList& list = item.draw_list();
    for (const DrawCommand& c : list.commands()) {
        out << static_cast<int>(c.op) << ' ' << c.color.r << ' ' << c.color.g << ' ' << c.color.b << ' ' << c.color.a
            << ' ' << c.rect.position.x << ' ' << c.rect.position.y << ' ' << c.rect.size.x << ' ' << c.rect.size.y
            << ' ' << c.width << ':';
        for (const Vec2& p : list.points(c)) out << ' ' << p.x << ',' << p.y;
        out << '\n';
    }
    return out.str();
}

// Finished warnings and bursts go back to their world once the frame ends and
// the next of their kind is made from them: it must look exactly like a new one.
TEST(ReusedEffectsTest, AFinishedWarningOrEffectComesBackAsTheNextOneAndDrawsAsANewOne) {
    SceneTree tree;
    auto* world = static_cast<WorldAPI*>(tree.root()->add_child(std::make_unique<WorldAPI>()));
    SceneTree other_tree;
    auto* fresh_world = static_cast<WorldAPI*>(other_tree.root()->add_child(std::make_unique<WorldAPI>()));

    // A turned, wide line ends; the circle after it is the same node.
    int effects = 0;
    Telegraph* line = Telegraph::show_line(*world, {10, 0}, {0, 1}, 120.0, 30.0, 0.2, [&] { ++effects; });
    const std::string line_name = line->name();
    line->step(0.3);
    EXPECT_EQ(effects, 1);
    EXPECT_EQ(world->spare_nodes().size(), 0u) << "not before the frame ends";
    tree.flush();
    EXPECT_EQ(world->get_child_count(), 0u);
    EXPECT_EQ(world->spare_nodes().size(), 1u);
    Telegraph* circle = Telegraph::show_circle(*world, {5, 5}, 25.0, 0.8);
    EXPECT_EQ(static_cast<Node*>(circle), static_cast<Node*>(line));
    EXPECT_EQ(world->spare_nodes().size(), 0u);
    Telegraph* new_circle = Telegraph::show_circle(*fresh_world, {5, 5}, 25.0, 0.8);
    circle->step(0.2);
    new_circle->step(0.2);
    EXPECT_FALSE(circle->finished());
    EXPECT_EQ(looks(*circle), looks(*new_circle));
    EXPECT_NE(circle->name(), line_name) << "named as a new warning";
    // It runs its own effect, not the line's.
    circle->step(1.0);
    EXPECT_EQ(effects, 1);

    // A line effect ends; the ring after it is the same node.
    SpellFx* streak = SpellFx::line(world, nullptr, nullptr, {0, 0}, {30, 40}, Color{0.2, 0.9, 0.4, 1.0});
    streak->step(SpellFx::TTL);
    tree.flush();
    SpellFx* ring = SpellFx::ring(world, nullptr, nullptr, {3, 4}, 30.0, Color::WHITE);
    EXPECT_EQ(static_cast<Node*>(ring), static_cast<Node*>(streak));
    EXPECT_EQ(ring->key, "spark");
    SpellFx* new_ring = SpellFx::ring(fresh_world, nullptr, nullptr, {3, 4}, 30.0, Color::WHITE);
    ring->step(0.1);
    new_ring->step(0.1);
    EXPECT_EQ(looks(*ring), looks(*new_ring));
    EXPECT_EQ(ring->end, new_ring->end);
}

}  // namespace
}  // namespace fw::testing
