#pragma once
// Two small menu screens: the boot splash (screen "boot") that shows the
// game's name with a filling bar for a little over a second and then opens
// another screen, and the credits (screen "credits"), a scrolling list of
// fixed lines opened from the settings.

#include <memory>
#include <string>
#include <vector>

#include "ui/ui_screen.hpp"

namespace fw {

class Control;
class ProgressBar;
class ResourceLoader;
struct RunUiServices;

class BootScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/boot";
    static constexpr double FADE_TIME = 0.4;
    static constexpr double FILL_TIME = 0.9;
    static constexpr double HOLD_TIME = 0.2;
    static constexpr Vec2 BAR_SIZE{220.0, 10.0};

    explicit BootScreen(RunUiServices& services);

    // Seconds since the screen was built.
    double elapsed() const { return _t; }
    // The screen "next" names ("title" without one).
    const std::string& next() const { return _next; }
    ProgressBar* bar() const { return _bar; }
    Control* column() const { return _column; }

protected:
    void _setup() override;
    void _build() override;
    void _process(double dt) override;

private:
    RunUiServices& _s;
    std::string _next = "title";
    double _t = 0.0;
    bool _left = false;
    ProgressBar* _bar = nullptr;
    Control* _column = nullptr;
};

class CreditsScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/credits";
    // The 13 lines: the title line, then the groups with blank lines between.
    static const std::vector<std::string>& LINES();

    // Room under the title line for one notice (an achievement toast of the
    // run the credits ended, say), so it covers none of the lines.
    static constexpr double NOTICE_BAND = 14.0;
    static constexpr double BLANK_HEIGHT = 4.0;

    explicit CreditsScreen(RunUiServices& services);

    // The header and the title line: notices keep below both.
    double title_area_bottom() const override;

protected:
    void _setup() override;
    void _build() override;

private:
    RunUiServices& _s;
    Control* _title_line = nullptr;
};

void register_boot_credits_scenes(ResourceLoader& scenes, RunUiServices& services);

}  // namespace fw
