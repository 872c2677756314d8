/*
 * Makes, ages and draws short effects placed in a world or next to an owner node. The ring, line
 * and burst factories each get an object from _make, fill in their own fields and pass it to
 * _place, which hands it to the scene. From then on step ages it until ttl is reached, while _draw
 * turns the share of life used into size and fading. A finished effect returns to the pool of the
 * world that placed it, or is freed if there was none.
 */
#include "enemies/spell_fx.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "art/run_art.hpp"
#include "contracts/world_api.hpp"
#include "enemies/renew_canvas.hpp"
#include "engine/render/draw_list.hpp"

namespace fw {

std::unique_ptr<SpellFx> SpellFx::_make(WorldAPI* world) {
    std::unique_ptr<SpellFx> fx = world ? world->spare_nodes().take<SpellFx>() : nullptr;
    if (!fx) return std::make_unique<SpellFx>();
    // A pooled object still carries its last use, and a factory sets only what it needs: burst
    // leaves end alone, line leaves radius alone. kind and key need no reset because all three
    // factories assign them.
    renew_canvas(*fx, "burst");
    fx->radius = DEFAULT_RADIUS;
    fx->color = Color::WHITE;
    fx->end = {};
    fx->age = 0.0;
    fx->ttl = TTL;
    return fx;
}

SpellFx* SpellFx::_place(WorldAPI* world, Node* owner, RunArt* art, std::unique_ptr<SpellFx> fx, Vec2 pos) {
    fx->_pool = world ? &world->spare_nodes() : nullptr;
    fx->_art = art;
    fx->set_position(pos);
    // Has to come after _make, where renew_canvas puts a pooled object's z index back to 0.
    fx->set_z_index(DRAW_ORDER);
    fx->set_process(true);
    if (world) return static_cast<SpellFx*>(world->add_to_layer(std::move(fx), WorldAPI::LAYER_FX));
    Node* parent = owner ? owner->get_parent() : nullptr;
    // The unique_ptr still owns the effect here, so it is destroyed on return.
    if (!parent) return nullptr;
    return parent->add_child(std::move(fx));
}

SpellFx* SpellFx::ring(WorldAPI* world, Node* owner, RunArt* art, Vec2 pos, double radius, const Color& color,
                       std::string_view key) {
    std::unique_ptr<SpellFx> fx = _make(world);
    fx->kind = Kind::RING;
    fx->radius = radius;
    fx->color = color;
    fx->key.assign(key);
    return _place(world, owner, art, std::move(fx), pos);
}

SpellFx* SpellFx::line(WorldAPI* world, Node* owner, RunArt* art, Vec2 from, Vec2 to, const Color& color,
                       std::string_view key) {
    std::unique_ptr<SpellFx> fx = _make(world);
    fx->kind = Kind::LINE;
    // Drawing is relative to the node, which stands at the start: from (10, 0) to (30, 0) stores
    // (20, 0).
    fx->end = to - from;
    fx->color = color;
    fx->key.assign(key);
    return _place(world, owner, art, std::move(fx), from);
}

SpellFx* SpellFx::burst(WorldAPI* world, Node* owner, RunArt* art, Vec2 pos, std::string_view key, const Color& color,
                        double size) {
    std::unique_ptr<SpellFx> fx = _make(world);
    fx->kind = Kind::BURST;
    fx->radius = size;
    fx->color = color;
    fx->key.assign(key);
    return _place(world, owner, art, std::move(fx), pos);
}

double SpellFx::progress() const {
    // A ttl of zero or less counts as finished, which also avoids dividing by zero.
    return ttl > 0.0 ? std::clamp(age / ttl, 0.0, 1.0) : 1.0;
}

void SpellFx::step(double dt) {
    if (is_queued_for_deletion()) return;
    age += dt;
    queue_redraw();
    if (age < ttl) return;
    if (_pool)
        queue_recycle(*_pool);
    else
        queue_free();
}

void SpellFx::_draw(DrawList& list) {
    const double k = progress();
    const double a = 1.0 - k;
    const Color light = color.lightened(0.4);
    switch (kind) {
        case Kind::BURST:
            // Without art a burst draws nothing, though it still ages and ends as usual.
            if (_art) _art->draw_fx(list, key, {}, k, radius, 0.0, light);
            break;
        case Kind::RING: {
            if (_art) _art->draw_fx(list, key, {}, k, std::min(2.0 * radius, 96.0), 0.0, light.with_alpha(a));
            // Starts at a quarter of the radius and grows quickly, then slows: a radius of 40
            // gives 10 at k = 0, about 34.7 at k = 0.5 and 40 at k = 1. The art frame above is
            // capped at 96 instead.
            const double r = radius * (0.25 + 0.75 * (1.0 - std::pow(1.0 - k, 2.5)));
            list.circle({}, r, color.with_alpha(0.18 * a));
            list.arc({}, r, 0.0, 2.0 * std::numbers::pi, 32, color.with_alpha(0.9 * a), 1.0 + 3.0 * a);
            break;
        }
        case Kind::LINE:
            // The stroke thins from 8 to 1 while its alpha falls from 0.7 to 0.
            list.line({}, end, color.with_alpha(0.7 * a), 1.0 + 7.0 * a);
            if (_art) _art->draw_fx(list, key, end, k, 40.0, end.angle(), light.with_alpha(a));
            break;
    }
}

}  // namespace fw
