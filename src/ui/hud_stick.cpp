// The HUD's touch controls: the virtual joystick with its zone, rest and
// drag rules, and the ability presses from the buttons and the number keys.

#include <memory>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/input/input_router.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/widgets.hpp"
#include "player/player.hpp"
#include "ui/hud.hpp"
#include "ui/run_ui_services.hpp"

namespace fw {

namespace {

// The knob's diameter as a share of the base's radius: at radius 60 the base is 120 px wide and
// the knob 54 px.
constexpr double KNOB_SCALE = 0.9;

// A corner radius of half the diameter rounds the square panel into a disc. It ignores the
// pointer, and a border of 0 leaves the rim off.
std::unique_ptr<Panel> round_panel(std::string name, double diameter, const Color& fill, double border) {
    auto box = std::make_shared<StyleBoxFlat>(fill);
    box->set_corner_radius_all(diameter / 2.0);
    box->set_corner_detail(12);
    if (border > 0.0) {
        box->set_border_width_all(border);
        box->set_border_color(Color(1.0, 1.0, 1.0, 0.4));
    }
    auto p = std::make_unique<Panel>(std::move(name));
    p->add_theme_stylebox_override("panel", box);
    p->set_custom_minimum_size({diameter, diameter});
    p->set_size({diameter, diameter});
    p->set_mouse_filter(MouseFilter::IGNORE);
    return p;
}

}  // namespace

void UiHud::_build_stick() {
    const double opacity = _setting_real("joystick_opacity", 0.8);
    auto base = round_panel("StickBase", 2.0 * radius, Color(1.0, 1.0, 1.0, 0.12), 2.0);
    auto knob = round_panel("StickKnob", KNOB_SCALE * radius, Color(1.0, 1.0, 1.0, 0.5), 0.0);
    base->set_modulate(Color(1.0, 1.0, 1.0, opacity));
    knob->set_modulate(Color(1.0, 1.0, 1.0, opacity));
    stick_base = add_child(std::move(base));
    stick_knob = add_child(std::move(knob));
    // Needs both panels to exist already, since it positions them and sets their visibility.
    _rest_stick();

    if (InputRouter* router = _services.input_router) {
        router->add_handler(InputStage::INPUT, *this, [this](InputEvent& e) { _stick_input(e); });
        router->add_handler(InputStage::UNHANDLED, *this, [this](InputEvent& e) { _key_input(e); });
    }
}

bool UiHud::in_zone(Vec2 p) const {
    // On a screen 1280 wide the halves meet at x 640, which belongs to the right one. A press at y
    // 50 is still outside the zone, as the band's edge is excluded.
    const double half = _screen().x / 2.0;
    const bool side = _setting("left_handed", false) ? p.x >= half : p.x < half;
    return side && p.y > ZONE_TOP;
}

// One pointer owns the stick at a time: stick_idx keeps its index, and a second finger neither
// moves nor releases it. Nothing is read while touch is off, a release included, so switching the
// controls off has to drop the stick as well.
void UiHud::_stick_input(InputEvent& event) {
    if (!_touch_on) return;
    if (const auto* t = event.get<TouchInput>()) {
        if (t->pressed) {
            if (stick_idx < 0 && in_zone(t->position)) _stick_press(t->index, t->position);
        } else if (t->index == stick_idx) {
            _release();
        }
        return;
    }
    if (const auto* d = event.get<TouchDragInput>()) {
        if (d->index == stick_idx) _drag(d->position);
        return;
    }
    // The mouse drives the stick only where there is no touchscreen.
    if (_services.touchscreen()) return;
    if (const auto* mb = event.get<MouseButtonInput>()) {
        if (mb->button != MouseButton::LEFT) return;
        if (mb->pressed) {
            if (stick_idx < 0 && in_zone(mb->position)) _stick_press(MOUSE_INDEX, mb->position);
        } else if (stick_idx == MOUSE_INDEX) {
            _release();
        }
        return;
    }
    if (const auto* mm = event.get<MouseMotionInput>()) {
        if (stick_idx == MOUSE_INDEX) _drag(mm->position);
    }
}

void UiHud::_stick_press(int index, Vec2 p) {
    stick_idx = index;
    // A floating stick is centred under the finger, so the drag below starts at zero. A fixed one
    // keeps its rest origin and deflects at once: resting at x 84 with radius 60, a press at x 144
    // on the same height is full right.
    if (!_setting("joystick_fixed", false)) stick_origin = p;
    stick_base->show();
    stick_knob->show();
    _drag(p);
}

void UiHud::_drag(Vec2 p) {
    stick_vec = (p - stick_origin) / radius;
    // Past the rim only the direction counts: 120 px to the right at radius 60 gives (2, 0), cut
    // to (1, 0). Shorter drags stay proportional, 30 px giving 0.5.
    if (stick_vec.length() > 1.0) stick_vec = stick_vec.normalized();
    _place_knob();
    _send_move(stick_vec);
}

void UiHud::_release() {
    // Cleared before _rest_stick, which would otherwise keep a floating stick on screen.
    stick_idx = -1;
    stick_vec = {};
    _send_move({});
    _rest_stick();
}

void UiHud::_rest_stick() {
    const Vec2 screen = _screen();
    const SafeMargins m = _margins();
    const double x = _setting("left_handed", false) ? screen.x - m.right - radius - STICK_REST_PAD
                                                    : m.left + radius + STICK_REST_PAD;
    // Without margins, radius 60 and the pad of 24 put the centre 84 px from the side and from the
    // bottom.
    stick_origin = {x, screen.y - m.bottom - radius - STICK_REST_PAD};
    _place_knob();
    const bool shown = _setting("joystick_fixed", false) || stick_idx >= 0;
    stick_base->set_visible(shown);
    stick_knob->set_visible(shown);
}

void UiHud::_place_knob() {
    stick_base->set_position(stick_origin - stick_base->size() / 2.0);
    stick_knob->set_position(stick_origin + stick_vec * radius - stick_knob->size() / 2.0);
}

void UiHud::_send_move(Vec2 v) {
    if (Player* p = _services.game.player()) p->set_move_vector(v);
}

void UiHud::_key_input(InputEvent& event) {
    const auto* k = event.get<KeyInput>();
    if (!k || !k->pressed || k->echo || event.is_handled()) return;
    if (_services.game.state() != Game::State::RUN) return;
    // Falls back to the key's physical place when the event carries no keycode.
    const Key key = k->keycode != Key::NONE ? k->keycode : k->physical_keycode;
    std::string_view which;
    switch (key) {
        case Key::KEY_1:
            which = "s0";
            break;
        case Key::KEY_2:
            which = "s1";
            break;
        case Key::KEY_3:
            which = "s2";
            break;
        case Key::KEY_4:
        case Key::R:
            which = "ult";
            break;
        default:
            return;
    }
    auto it = btns.find(which);
    // A hidden button or one that is not ready leaves the event unhandled.
    if (it == btns.end() || !it->second->visible() || !it->second->ready()) return;
    _press(which);
    event.set_handled();
}

void UiHud::_press(std::string_view key) {
    Player* p = _services.game.player();
    if (!p) return;
    if (key == "skill") {
        p->use_skill();
    } else if (key == "ult") {
        p->cast_ultimate();
    } else if (key.size() == 2 && key[0] == 's' && key[1] >= '0' && key[1] <= '2') {
        // The digit is the spell slot, so "s2" casts slot 2. An unknown key returns before the
        // haptic.
        p->cast_spell(key[1] - '0');
    } else {
        return;
    }
    _services.events.haptic_request.emit("light");
}

}  // namespace fw
