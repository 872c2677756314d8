/*
 * Packs the run's shared services into the bundle a menu screen is built from, and turns a hero id
 * into a name to display.
 */
#include "ui/screen_services.hpp"

#include "contracts/data.hpp"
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
    // Asks for the display at each call, so the margins follow changes made after the screen was
    // created.
    out.safe_margins = [&services](Vec2 viewport) { return safe_margins(services.display(), viewport.x); };
    return out;
}

std::string hero_display_name(const RunUiServices& services, const std::string& hero_id) {
    const std::string plain = capitalized_words(hero_id);
    if (!services.data || !services.translations) return plain;
    return UiText(*services.translations).def_name(services.data->hero(hero_id).get(), plain);
}

}  // namespace fw
