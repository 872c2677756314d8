#pragma once
// TutorialScreen (screen "tutorial"): six how-to-play pages, then on to the
// screen named by "next" ("hero_select" by default) with this screen's own
// arguments. Finishing marks the profile's top-level "tutorial_done" (apart
// from the tutorial run's own record in Modes).

#include <string>
#include <vector>

#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Label;
class ResourceLoader;
class Save;
struct RunUiServices;

class TutorialScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/tutorial";
    static const std::vector<std::string>& STEPS();

    // Both must outlive the screen.
    TutorialScreen(RunUiServices& services, Save& save);

    int page() const { return _page; }
    Label* page_label() const { return _text; }
    Button* next_button() const { return _next; }
    // The green button's action: the next page, or leaving after the last.
    void advance();

protected:
    void _setup() override;
    void _build() override;

private:
    void show_page();
    std::string tr_or(std::string_view key, std::string_view fallback) const;

    RunUiServices& _s;
    Save& _save;
    int _page = 0;
    bool _left = false;
    Label* _text = nullptr;
    Button* _next = nullptr;
};

void register_tutorial_scene(ResourceLoader& scenes, RunUiServices& services, Save& save);

}  // namespace fw
