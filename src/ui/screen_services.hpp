#pragma once
// What a menu screen takes from the in-run interface services, and the
// hero names the screens show.

#include <string>

#include "ui/ui_screen.hpp"

namespace fw {

struct RunUiServices;

// What a screen of the run interface takes from its services: the profile,
// translations, theme, back key and safe margins. `services` must outlive
// the screen.
ScreenServices run_screen_services(RunUiServices& services);
// A hero's display name from the catalogue, else its id in capitalised words.
std::string hero_display_name(const RunUiServices& services, const std::string& hero_id);

}  // namespace fw
