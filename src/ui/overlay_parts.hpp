#pragma once
// The faces the overlay host sees of the pieces it creates from packaged
// screens. The host loads a screen by path and talks to it through these, so
// a piece that is not packaged yet is simply skipped.

#include "engine/data/var.hpp"

namespace fw {

// The level-up chooser: receives every offer list of a level-up.
class ChoicesView {
public:
    virtual ~ChoicesView() = default;
    virtual void set_choices(const Var& offers) = 0;
};

// A chest reveal: set up with the loot of an opened container.
class LootView {
public:
    virtual ~LootView() = default;
    virtual void set_loot(const Var& loot) = 0;
    // From now on this reveal holds the game's pause and lifts it when it goes.
    virtual void hold_pause() {}
};

// A screen shown inside a modal (the settings screen of the pause menu):
// told to leave through its back action.
class InnerScreen {
public:
    virtual ~InnerScreen() = default;
    virtual void close_inner() = 0;
};

}  // namespace fw
