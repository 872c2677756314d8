#include "player/player_scene.hpp"

#include <string_view>

#include "engine/input/input_map.hpp"
#include "engine/scene/resource_loader.hpp"

namespace fw {

namespace {

constexpr double STICK_DEADZONE = 0.2;

struct Binding {
    std::string_view action;
    Key key1;
    Key key2;
    JoyButton pad;
    JoyAxis axis;
    double axis_dir;
};

}  // namespace

void register_player_actions(InputMap& map) {
    static const Binding MOVES[] = {
        {"move_up", Key::W, Key::UP, JoyButton::DPAD_UP, JoyAxis::LEFT_Y, -1.0},
        {"move_down", Key::S, Key::DOWN, JoyButton::DPAD_DOWN, JoyAxis::LEFT_Y, 1.0},
        {"move_left", Key::A, Key::LEFT, JoyButton::DPAD_LEFT, JoyAxis::LEFT_X, -1.0},
        {"move_right", Key::D, Key::RIGHT, JoyButton::DPAD_RIGHT, JoyAxis::LEFT_X, 1.0},
    };
    for (const Binding& b : MOVES) {
        if (map.has_action(b.action)) continue;
        map.add_action(b.action, STICK_DEADZONE);
        map.action_add_event(b.action, InputEvent::physical_key(b.key1));
        map.action_add_event(b.action, InputEvent::physical_key(b.key2));
        map.action_add_event(b.action, InputEvent::joy_button(b.pad));
        map.action_add_event(b.action, InputEvent::joy_axis(b.axis, b.axis_dir));
    }
    if (!map.has_action("skill")) {
        map.add_action("skill", STICK_DEADZONE);
        map.action_add_event("skill", InputEvent::physical_key(Key::E));
        map.action_add_event("skill", InputEvent::physical_key(Key::SHIFT));
        map.action_add_event("skill", InputEvent::joy_button(JoyButton::LEFT_SHOULDER));
    }
}

std::unique_ptr<Player> make_player(const PlayerServices& services) {
    return std::make_unique<Player>(services);
}

bool register_player_scene(ResourceLoader& loader, const PlayerServices& services) {
    return loader.register_scene(PLAYER_SCENE, [services]() -> std::unique_ptr<Node> { return make_player(services); });
}

}  // namespace fw
