#pragma once
// SettingsScreen: the stored settings on four tabs (Audio, Display, Controls,
// Account), the key and pad bindings, and the way to the account, support
// and credits screens.
//
// It lives in two places. As a menu screen its back control opens the "back"
// argument ("title" by default). Inside the pause window its back target is
// empty ("embedded"): back takes the screen away and the pause content shows
// again, and leaving for another screen first ends the run as a quit.
//
// Every change is stored at once through the settings service (which
// announces and writes it); there is no apply or cancel step. The shown tab
// survives redrawing within one visit and starts on Audio on every visit.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/var.hpp"
#include "ui/overlay_parts.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Controls;
class Label;
class ResourceLoader;
class VBoxContainer;
struct RunUiServices;

class SettingsScreen : public UIScreen, public InnerScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/settings";
    static constexpr const char* ACCOUNT_SCENES = "src/account/account_screen";
    static constexpr const char* SUPPORT_SCENES = "src/account/support_screen";
    static constexpr const char* PRIVACY_PAGE = "/privacy.html";
    static constexpr double CAPTION_MIN_WIDTH = 190.0;
    static constexpr Vec2 TOGGLE_SIZE{90.0, 32.0};
    static constexpr Vec2 CHOICE_SIZE{80.0, 32.0};
    static constexpr double SLOT_MIN_WIDTH = 110.0;
    static constexpr double SLOT_HEIGHT = 28.0;
    static constexpr size_t PLAYER_ID_CHARS = 12;

    enum class Kind { SLIDER, TOGGLE, CHOICE };
    struct Option {
        Var value;
        std::string caption;
    };
    // One row of a tab: what it shows, the key it stores, its range or options.
    struct Row {
        std::string caption;
        std::string key;
        Kind kind = Kind::SLIDER;
        Var fallback;
        double min = 0.0, max = 1.0, step = 0.05;
        std::vector<Option> options;  // choices; empty for "language" (the loaded locales)
    };

    static const std::vector<std::string>& TAB_NAMES();
    // The rows of tab 0..2 in display order; empty for the Account tab.
    static const std::vector<Row>& rows(int tab);
    // Language captions by locale code.
    static std::string lang_name(std::string_view code);

    // `services` must outlive the screen.
    explicit SettingsScreen(RunUiServices& services);
    ~SettingsScreen() override;

    // An empty back target: the screen sits inside the pause window.
    bool embedded() const { return back_to.empty(); }
    int current_tab() const { return _cur; }
    // Draws tab i (remembered as the current one).
    void _tab(int i);
    // The loaded locales in the translation service's order, "en" first when
    // it is missing, duplicates dropped.
    std::vector<std::string> _langs() const;
    // Opens another screen with {"back": "settings"} and the first candidate
    // layout that exists; embedded, the run is ended as a quit first.
    void _route(const std::string& screen, const std::vector<std::string>& candidates);
    // The account site's privacy page on the gateway's server, empty offline.
    std::string privacy_url() const;

    void go_back() override;
    void close_inner() override;

    // The tab's scrolling content (a borrow), present once built.
    VBoxContainer* area() const { return _area; }

protected:
    void _setup() override;
    void _build() override;

private:
    void add_row(const Row& row);
    void add_account();
    void add_bindings();
    void press_slot(Button* slot, const std::string& action, const std::string& kind, int slot_index);
    Var stored(const Row& row) const;
    // The navigation arguments of a route: back to the settings and the first
    // packaged candidate layout as "scene".
    Var route_args(const std::vector<std::string>& candidates) const;
    bool can_route(const std::string& screen, const std::vector<std::string>& candidates) const;
    std::unique_ptr<Label> caption_label(std::string text) const;
    std::string tr_or(std::string_view key, std::string_view fallback) const;

    void cancel_pending_capture();

    RunUiServices& _s;
    // A weak hold: the bindings service is a node of the tree as well.
    WeakRef<Controls> _controls;
    int _cur = 0;
    VBoxContainer* _area = nullptr;
};

void register_settings_scene(ResourceLoader& scenes, RunUiServices& services);

}  // namespace fw
