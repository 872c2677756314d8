#pragma once
// RunUiServices: what the in-run interface (overlay host, HUD, level-up
// chooser, results screen, input bindings, run icons, entity drawing) is
// handed by the App. The three references are required; every pointer may be
// null in a test or a tool, and each piece skips what it cannot reach.
//
// The platform facts (display, touchscreen, millisecond clock) are functions
// so that the interface never asks the platform layer itself and tests can
// fake a phone or move the clock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data/var.hpp"
#include "ui/ui_text.hpp"

namespace fw {

class Ads;
class ArtLib;
class Control;
class Controls;
class CosmeticMenus;
class Data;
class Elevation;
class Events;
class Fx;
class Game;
class Input;
class InputRouter;
class Meta;
class Modes;
class Online;
class Overlay;
class ResourceLoader;
class RunArt;
class RunIcons;
class Save;
class Settings;
class Translations;
class UiKit;

struct RunUiServices {
    RunUiServices(Events& events_, Game& game_, UiKit& kit_) : events(events_), game(game_), kit(kit_) {}

    Events& events;
    Game& game;
    // Theme, tokens, factories and tr_or.
    UiKit& kit;

    Settings* settings = nullptr;
    const Data* data = nullptr;
    const Translations* translations = nullptr;
    const Save* save = nullptr;
    Meta* meta = nullptr;
    Modes* modes = nullptr;
    Ads* ads = nullptr;
    Online* online = nullptr;
    // Action states ("ui_left", "move_left", ...) and the key map.
    Input* input = nullptr;
    // The early input pass ("input" stage) for global keys, the stick, the chooser.
    InputRouter* input_router = nullptr;
    // Packaged screens by path ("scenes/ui/hud", "scenes/ui/levelup", ...).
    ResourceLoader* scenes = nullptr;
    RunIcons* icons = nullptr;
    RunArt* run_art = nullptr;
    ArtLib* art_lib = nullptr;
    Elevation* elevation = nullptr;
    Fx* fx = nullptr;
    // The cosmetics' drop card and wardrobe.
    CosmeticMenus* cosmetics = nullptr;
    // Set once the App has made them.
    Overlay* overlay = nullptr;
    Controls* controls = nullptr;

    // Platform facts; empty means a desktop without a touchscreen.
    std::function<DisplayFacts()> display_facts;
    std::function<bool()> has_touchscreen;
    // Milliseconds of a steady clock that keeps running while the game is
    // paused; empty reads the process's steady clock.
    std::function<int64_t()> msec_clock;
    // The lowest screen y of the shown screen's title area (0 without one),
    // which notices keep clear of; empty: nothing to keep clear of.
    std::function<double()> title_area_bottom;
    // The operating system's URL opener; true when the page was handed on.
    // Empty: nothing opens (a headless run, a test).
    std::function<bool(const std::string&)> open_url;
    // Whether the router resolves a screen name with these arguments to a
    // screen (not its placeholder); empty: every name counts as present.
    std::function<bool(const std::string& screen, const Var& args)> screen_exists;
    // The social service's run share: the saved card's path, "" on failure.
    // Empty: the results screen's Share button is disabled.
    std::function<std::string(const Var& result)> share_run;
    // The other players of the co-op room as (user id, display name).
    std::function<std::vector<std::pair<std::string, std::string>>()> coop_peers;
    // The safety dialog's report button for a player in a context; empty
    // (or a null answer): the row shows the name alone.
    std::function<std::unique_ptr<Control>(const std::string& user_id, const std::string& name,
                                           const std::string& context)>
        report_button;
    // The emote bar of a co-op room with that many columns, collapsed;
    // empty: the lobby and the run HUD have none.
    std::function<std::unique_ptr<Control>(int columns)> emote_bar;
    // Makes `control` open that player's profile card when tapped, with the
    // context of the list it stands in; empty: names are not links.
    std::function<void(Control& control, const std::string& user_id, const std::string& name,
                       const std::string& context)>
        link_profile;
    // The card of an offer the targeting picks for a context ("menu",
    // "run_end"); null when it picks none. Empty: no offers are made.
    std::function<std::unique_ptr<Control>(std::string_view context)> offer_card;

    DisplayFacts display() const { return display_facts ? display_facts() : DisplayFacts{}; }
    bool touchscreen() const { return has_touchscreen && has_touchscreen(); }
    int64_t msec() const;
    double title_bottom() const { return title_area_bottom ? title_area_bottom() : 0.0; }
};

}  // namespace fw
