#pragma once
// LoadoutPicker: the screen on which the player prepares one hero before a
// run: name, level and experience, the portrait in the equipped skin, the
// passive and the ultimate; three of the hero's spells to choose; the skins
// to equip or buy; Back and Start. The hero kit service holds every rule;
// the screen shows them and forwards the player's choices, and rebuilds its
// content from scratch after every change.
//
// Arguments: "hero" (else the selected hero, else "hedgehog"; a hero the
// catalogue lacks shows the catalogue's first), "back" (default
// "hero_select"), "next" (default "stage_select"); the others go on to the
// next screen unchanged.
//
// Start is disabled for a hero the player has not unlocked and shows its
// price instead, so the next screen never plays a hero for free; spells and
// skins stay browsable.

#include <array>
#include <string>
#include <vector>

#include "engine/data/var.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Heroes;
class Label;
class ResourceLoader;
struct RunUiServices;

// The candidate layouts of the hero screen, tried in this order.
inline constexpr std::array<const char*, 3> HERO_ROUTES = {"src/heroes/heroes", "scenes/heroes/heroes",
                                                           "scenes/ui/heroes"};

class LoadoutPicker : public UIScreen {
public:
    static constexpr const char* SCENE = "scenes/heroes/heroes";
    static constexpr const char* DEFAULT_HERO = "hedgehog";
    static constexpr int COLUMNS = 4;

    // Both must outlive the screen.
    LoadoutPicker(RunUiServices& services, Heroes& heroes);

    std::string hero_id;
    std::vector<std::string> sel;
    std::string back_screen = "hero_select";
    std::string next_screen = "stage_select";

    // The player's actions, as the buttons call them.
    void toggle_spell(const std::string& spell_id);
    void choose_skin(const std::string& skin_id);
    void start();
    void go_back() override;
    bool hero_unlocked() const;

    // A skin's price text by its unlock type.
    std::string price_text(const Var& unlock) const;

    // Borrows into the current content (rebuilt on every change).
    Button* start_button = nullptr;
    Label* header_label = nullptr;
    Label* pick_label = nullptr;
    Label* info_label = nullptr;
    std::vector<Button*> spell_buttons;
    std::vector<Button*> skin_buttons;

protected:
    void _setup() override;
    void _build() override;

private:
    void _rebuild();
    void _fill();
    std::string _tr(const std::string& key) const;
    std::string _tr_num(const std::string& key, int64_t n) const;

    RunUiServices& _s;
    Heroes& _heroes;
};

void register_loadout_picker(ResourceLoader& scenes, RunUiServices& services, Heroes& heroes);

}  // namespace fw
