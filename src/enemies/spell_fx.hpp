#pragma once
// SpellFx: a short-lived ring, line or burst drawn in the world: the hero's
// spells draw their areas and dashes with it, and enemy shots their hits.
// It grows old with the frames and frees itself after TTL seconds.

#include <memory>
#include <string>
#include <string_view>

#include "enemies/serial_name.hpp"
#include "engine/core/vec2.hpp"
#include "engine/render/color.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/node_pool.hpp"

namespace fw {

class RunArt;
class WorldAPI;

class SpellFx : public CanvasItem {
public:
    enum class Kind { RING = 0, LINE = 1, BURST = 2 };
    static constexpr double TTL = 0.35;
    static constexpr int DRAW_ORDER = 6;

    SpellFx() : CanvasItem(serial_name("burst")) {}

    // Each makes one effect in the world's "fx" layer, or beside `owner`
    // without a world; none when neither exists. `art` may be null (the
    // effect frames are then left out).
    static SpellFx* ring(WorldAPI* world, Node* owner, RunArt* art, Vec2 pos, double radius, const Color& color,
                         std::string_view key = "spark");
    static SpellFx* line(WorldAPI* world, Node* owner, RunArt* art, Vec2 from, Vec2 to, const Color& color,
                         std::string_view key = "spirit");
    static SpellFx* burst(WorldAPI* world, Node* owner, RunArt* art, Vec2 pos, std::string_view key, const Color& color,
                          double size = 24.0);

    void step(double dt);
    double progress() const;

    Kind kind = Kind::RING;
    static constexpr double DEFAULT_RADIUS = 40.0;
    double radius = DEFAULT_RADIUS;
    Color color = Color::WHITE;
    Vec2 end;  // the line's end, relative to its start
    double age = 0.0;
    double ttl = TTL;
    std::string key;

protected:
    void _process(double dt) override { step(dt); }
    void _draw(DrawList& list) override;

private:
    // A burst kept by the world's pool, reset as if new, or a new one.
    static std::unique_ptr<SpellFx> _make(WorldAPI* world);
    static SpellFx* _place(WorldAPI* world, Node* owner, RunArt* art, std::unique_ptr<SpellFx> fx, Vec2 pos);

    RunArt* _art = nullptr;
    // The pool of the world that placed this effect (none beside an owner);
    // it goes back there when done.
    NodePool* _pool = nullptr;
};

}  // namespace fw
