#pragma once
// HeroSpellHud: the fallback spell controls of a run without the main HUD.
// Three spell buttons and an ultimate button in the bottom corner (the left
// one for left-handed play), on screen layer 12, over a full-screen root that
// lets the pointer pass. Keys 1, 2 and 3 cast the slots, 4 and R the
// ultimate, wherever the input bindings leave those keys free.
//
// Casts act only while the run is in play: a key or a tap while a level-up
// or the pause menu is open does nothing, as with the bindings and the main
// HUD. A cast the hero accepts asks for a light haptic pulse.
//
// It lives as a child of its hero and does nothing once the hero is gone.

#include <array>
#include <string>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Control;
class HeroSpellButton;
class InputEvent;
class Player;
struct RunUiServices;

class HeroSpellHud : public CanvasLayer {
public:
    static constexpr const char* NAME = "HeroSpellHud";
    static constexpr int LAYER = 12;
    static constexpr double INSET = 46.0;
    static constexpr double SPELL_RADIUS = 22.0;
    static constexpr double ULT_RADIUS = 30.0;
    static constexpr int SLOTS = 3;

    // `services` must outlive the HUD.
    HeroSpellHud(RunUiServices& services, Player& player);

    // The ultimate button's centre, and spell slot i's centre about it.
    static Vec2 anchor(Vec2 viewport, bool left_handed);
    static Vec2 slot_centre(int slot, Vec2 anchor, bool left_handed);
    // 1 - clamp(cooldown left / max(cooldown x skill_cd stat, 0.01), 0, 1).
    static double readiness(Player& player, int slot);

    // What the buttons and keys call; false when nothing was cast.
    bool cast_spell(int slot);
    bool cast_ultimate();

    // Borrows, present once the HUD entered the tree.
    Control* root = nullptr;
    std::array<HeroSpellButton*, SLOTS> spell_buttons{};
    HeroSpellButton* ult_button = nullptr;

protected:
    void _ready() override;
    void _process(double dt) override;

private:
    bool _in_play() const;
    void _on_key(InputEvent& event);
    void _update(Player& player);
    void _label(HeroSpellButton& button, const Var& record);

    RunUiServices& _s;
    WeakRef<Player> _player;
};

}  // namespace fw
