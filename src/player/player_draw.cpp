// The hero's drawing: shadow, body (direction sheet, texture or disc) with
// its hit tint and material, and the protection ring.
//
// The body's material carries the skin's palette swap and, when the effects
// hub is there, the hit flash: the white phase of a hit is an over-bright
// tint (red above 2) that the flash turns into a white silhouette with the
// sprite's alpha. One material does both so neither writer loses the other.

#include <cmath>
#include <numbers>

#include "art/run_art.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/fx.hpp"
#include "fx/hit_feel.hpp"
#include "player/player.hpp"

namespace fw {

namespace {

constexpr Color RING_COLOR{0.6, 0.9, 1.0, 0.8};
constexpr Color FLASH_WHITE{2.4, 2.4, 2.4};
constexpr Color FLASH_RED{2.0, 0.6, 0.6};
constexpr double BLINK_SLICE = 0.06;
const Rect2 BODY_RECT{-16.0, -18.0, 32.0, 32.0};

}  // namespace

void Player::_process(double dt) {
    _clock += dt;
    queue_redraw();
}

Color Player::_body_tint(double clock) const {
    Color tint = Color::WHITE;
    if (_flash_left > 0.0) {
        const double elapsed = HIT_FLASH - _flash_left;
        tint = elapsed < HitFeel::FLASH ? FLASH_WHITE : FLASH_RED;
    }
    if (iframes_left > 0.0) {
        const auto slice = static_cast<int64_t>(std::floor(clock / BLINK_SLICE));
        tint.a = slice % 2 == 0 ? 0.5 : 1.0;
    }
    return tint;
}

MaterialRef Player::_body_draw_material() {
    const HitFeel* feel = _services.fx ? _services.fx->hit_feel() : nullptr;
    if (!feel) return _body_mat;
    if (!_body_mat) return feel->material();
    if (_body_mat->flash()) return _body_mat;
    if (!_body_flash_mat) {
        auto both = std::make_shared<Material>(*_body_mat);
        both->set_flash(true);
        _body_flash_mat = std::move(both);
    }
    return _body_flash_mat;
}

void Player::_draw(DrawList& list) {
    if (dead) return;
    const double clock = get_tree() ? get_tree()->process_time() : _clock;
    list.push_transform(Transform2D::make(recoil, 0.0, {1.0, 1.0}));

    if (RunArt* art = _services.art) art->draw_shadow(list, {0.0, 13.0}, 20.0);

    const bool juiced = _juice && !_juice_life.expired();
    if (juiced) list.push_transform(_juice->body_transform({}));

    const Color tint = _body_tint(clock);
    const MaterialRef material = _body_draw_material();
    if (material) list.set_material(material);
    TextureRef sheet = _services.art && _body_tex ? _services.art->hero_sheet(_body_tex) : nullptr;
    if (sheet) {
        const Rect2 src = RunArt::hero_rect(*sheet, facing, velocity.length_squared() > 4.0, clock);
        list.texture_rect(sheet, BODY_RECT, src, tint);
    } else if (_body_tex) {
        list.texture_rect(_body_tex, BODY_RECT, {}, tint);
    } else {
        // The white phase is drawn as the tint itself: scaled by a dark hero
        // colour it would fall below the flash threshold.
        Color body = tint;
        if (tint.r <= Material::FLASH_RED_THRESHOLD) {
            body.r *= _color.r;
            body.g *= _color.g;
            body.b *= _color.b;
        }
        body.a *= _color.a;
        list.circle({}, 7.0, body);
        list.circle(facing * 3.0 + Vec2{0.0, -1.0}, 2.0, Color(0.0, 0.0, 0.0, tint.a));
    }

    if (material) list.set_material(nullptr);
    if (juiced) list.pop_transform();

    if (shield > 0.0 || invuln_left > 0.0 || reflect_left > 0.0) {
        list.arc({0.0, -2.0}, 18.0, 0.0, 2.0 * std::numbers::pi, 40, RING_COLOR, 1.5);
    }
    list.pop_transform();
}

}  // namespace fw
