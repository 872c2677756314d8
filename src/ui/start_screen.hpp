#pragma once
// StartScreen: the game's name, the selected hero and a Play button that
// starts a solo run of that hero. Play is the screen's main action: it has
// the focus, and Enter, Space and the pad's A press it. It answers "title" until the home screen
// exists, and also "stage_select" (the results screen's Play Again), where
// the hero named in the arguments is the one played.

#include <memory>
#include <string>

#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Label;
class ResourceLoader;
struct RunUiServices;

class StartScreen : public UIScreen {
public:
    static constexpr const char* TITLE_PATH = "scenes/ui/title";
    static constexpr const char* STAGE_SELECT_PATH = "scenes/ui/stage_select";
    static constexpr const char* GAME_NAME = "Fernwhisk";

    // `services` must outlive the screen.
    explicit StartScreen(RunUiServices& services);

    // Opens the run screen for a solo run of `hero`.
    void play();
    // Opens the wardrobe over the screen.
    void open_wardrobe();
    // Opens the hero loadout screen, which leads back here or on to the
    // stage selection.
    void open_heroes();

    // Set for the title screen, which offers the wardrobe.
    bool is_title = false;

    // The hero Play starts: the argument "hero", else the profile's selected
    // hero, else the default hero.
    std::string hero;

    // Borrows, set once the screen is built.
    Label* name_label = nullptr;
    Label* hero_label = nullptr;
    Button* play_button = nullptr;
    Button* style_button = nullptr;
    Button* heroes_button = nullptr;

protected:
    void _setup() override;
    void _build() override;

private:
    RunUiServices& _s;
};

// What a screen of the run interface takes from its services: the profile,
// translations, theme, back key and safe margins. `services` must outlive
// the screen.
ScreenServices run_screen_services(RunUiServices& services);
// A hero's display name from the catalogue, else its id in capitalised words.
std::string hero_display_name(const RunUiServices& services, const std::string& hero_id);

// Registers the screen under both StartScreen::TITLE_PATH and
// StartScreen::STAGE_SELECT_PATH.
void register_start_scene(ResourceLoader& scenes, RunUiServices& services);

}  // namespace fw
