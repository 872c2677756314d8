/*
 * Builds the screen that names the game and the hero and starts a solo run, and registers it under
 * two scene paths. The factories set is_title right after construction, because _build uses it to
 * decide which buttons exist. _setup has to settle the hero before _build puts it in the label,
 * and play reads the same field again at the press. The buttons lead to a navigation or to the
 * cosmetics service.
 */
#include "ui/start_screen.hpp"

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "meta/meta.hpp"
#include "ui/cosmetic_menus.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

ScreenServices run_screen_services(RunUiServices& services) {
    ScreenServices out;
    out.save = services.save;
    out.translations = services.translations;
    out.theme = services.kit.theme();
    out.input_router = services.input_router;
    // Keeps a reference to services and asks for the display at each call, so the margins follow a
    // display that changes while the screen is open.
    out.safe_margins = [&services](Vec2 viewport) { return safe_margins(services.display(), viewport.x); };
    return out;
}

std::string hero_display_name(const RunUiServices& services, const std::string& hero_id) {
    // The capitalised id is both the answer when the catalogue or the translations are absent and
    // the fallback handed to def_name.
    const std::string plain = capitalized_words(hero_id);
    if (!services.data || !services.translations) return plain;
    return UiText(*services.translations).def_name(services.data->hero(hero_id).get(), plain);
}

StartScreen::StartScreen(RunUiServices& services)
    : UIScreen(services.events, run_screen_services(services), "StartScreen"), _s(services) {}

void StartScreen::_setup() {
    title_text.clear();
    // The first screen has nowhere to go back to.
    show_back = false;
    show_currency = true;

    // Each later source is asked while the name is still empty, so the order is the priority. The
    // raw saved value covers a setup without the meta service as well as one whose answer is
    // empty.
    hero = args.get("hero").as_string();
    if (hero.empty() && _s.meta) hero = _s.meta->selected_hero();
    if (hero.empty() && _s.save) hero = _s.save->get_value("selected_hero").as_string();
    if (hero.empty()) hero = Save::DEFAULT_HERO;
}

void StartScreen::_build() {
    const UiKit& kit = _s.kit;
    content->add_child(kit.spacer());
    auto stack = kit.vbox(12);
    name_label = stack->add_child(kit.label(GAME_NAME, 40, UiTheme::GOLD, HAlign::CENTER, true));
    hero_label = stack->add_child(kit.label(hero_display_name(_s, hero), 18, UiTheme::GEM, HAlign::CENTER));

    auto play_row = kit.hbox(0);
    play_row->add_child(kit.spacer());
    // The button callbacks hold the screen weakly, so a press delivered after the screen is gone
    // does nothing.
    WeakRef<StartScreen> self(this);
    // add_child hands back a plain pointer to the button, which stays valid when the row is moved
    // into the stack below, since that move passes on ownership and leaves the nodes in place.
    play_button = play_row->add_child(kit.button("Play",
                                                 [self] {
                                                     if (StartScreen* s = self.get()) s->play();
                                                 },
                                                 "GreenButton", {160.0, 44.0}));
    default_button = play_button;
    play_row->add_child(kit.spacer());
    stack->add_child(std::move(play_row));
    // The title screen dresses the hero; the stage selection only plays.
    if (_s.cosmetics && is_title) {
        // Without cosmetics, or on the stage selection, this block is skipped and style_button
        // stays null, so users of that pointer must test it.
        auto style_row = kit.hbox(0);
        style_row->add_child(kit.spacer());
        style_button = style_row->add_child(kit.button("Style",
                                                       [self] {
                                                           if (StartScreen* s = self.get()) s->open_wardrobe();
                                                       },
                                                       "YellowButton", {160.0, 36.0}));
        style_row->add_child(kit.spacer());
        stack->add_child(std::move(style_row));
    }
    // The hero kit's loadout screen, which goes on to the stage selection.
    if (is_title) {
        auto heroes_row = kit.hbox(0);
        heroes_row->add_child(kit.spacer());
        heroes_button = heroes_row->add_child(kit.button("Heroes",
                                                         [self] {
                                                             if (StartScreen* s = self.get()) s->open_heroes();
                                                         },
                                                         "YellowButton", {160.0, 36.0}));
        heroes_row->add_child(kit.spacer());
        stack->add_child(std::move(heroes_row));
    }
    content->add_child(std::move(stack));
    content->add_child(kit.spacer());
}

void StartScreen::open_wardrobe() {
    // Tested again because this method is public and can be called when no Style button was built.
    if (_s.cosmetics) _s.cosmetics->open_wardrobe(*this);
}

void StartScreen::open_heroes() {
    nav("heroes", Var::dict({{"back", "title"}, {"next", "stage_select"}}));
}

void StartScreen::play() {
    // Reads the field at the press: a hero changed after building is the one played, although the
    // label keeps the earlier name.
    nav("run", Var::dict({{"hero", hero}, {"mode", "solo"}}));
}

void register_start_scene(ResourceLoader& scenes, RunUiServices& services) {
    for (const char* path : {StartScreen::TITLE_PATH, StartScreen::STAGE_SELECT_PATH}) {
        // Compares the text, not the pointers. The result is captured by value because the loop
        // variable is gone when the factory runs, while services is captured by reference and must
        // outlive the registration.
        const bool title = std::string_view(path) == StartScreen::TITLE_PATH;
        scenes.register_scene(path, [&services, title]() -> std::unique_ptr<Node> {
            auto s = std::make_unique<StartScreen>(services);
            s->is_title = title;
            return s;
        });
    }
}

}  // namespace fw
