#pragma once
// UIScreen: the base of every menu screen. The router creates a screen, sets
// its `args` and adds it to the tree; on that first entry the base builds the
// common frame in a fixed order:
//
//   theme and full-screen rect -> _setup() -> background gradient -> body
//   (safe-area margins, re-applied on every resize) -> header (back button,
//   title, currency counters) -> content -> currency subscription -> _build()
//
// `_setup` sets the title and the flags and reads `args`; `_build` fills
// `content`. Both run once, in that order, with `args` already set.
//
// The system back request (a device's back button or gesture), and the
// cancel action (Escape, the pad's cancel button) that nothing else took,
// call `go_back` only on a screen with a back button that is visible along
// with every element containing it.
//
// Keys and pad: every button of the frame takes the focus. A screen names its
// main action in `default_button` while it builds; that button takes the
// focus once the screen is up, and the accept action (Enter, Space, the
// pad's A) presses it whenever no control holds the focus and nothing (an
// offer, a dialog) is drawn over it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/var.hpp"
#include "engine/ui/control.hpp"
#include "fx/ui_vfx.hpp"
#include "ui/router.hpp"
#include "ui/ui_text.hpp"

namespace fw {

class Events;
class Save;
class Translations;
class InputRouter;
class Label;
class MarginContainer;
class VBoxContainer;
class HBoxContainer;
class Button;

// What a screen needs besides the event bus; every part may be left empty
// (a test, a tool without a profile).
struct ScreenServices {
    const Save* save = nullptr;
    const Translations* translations = nullptr;
    // The shared interface theme; null keeps the context's.
    ThemeRef theme;
    // Hears the system back request when given.
    InputRouter* input_router = nullptr;
    // The margins kept clear of notches and bars for a viewport size; none when empty.
    std::function<SafeMargins(Vec2 viewport)> safe_margins;
};

class UIScreen : public Control, public ScreenArgs, public CelebrationLabels {
public:
    static constexpr double SAFE_AREA_PAD = 8.0;
    static constexpr const char* BACK_TEXT = "< Back";

    explicit UIScreen(Events& events, ScreenServices services = {}, std::string name = "UIScreen");
    ~UIScreen() override;

    // Set by `_setup`.
    std::string title_text;
    bool show_back = true;
    bool show_currency = true;
    std::string back_to = "title";

    // The frame, present once the screen was built (borrows).
    MarginContainer* body = nullptr;
    VBoxContainer* content = nullptr;
    Label* gold_label = nullptr;
    Label* gem_label = nullptr;
    HBoxContainer* header = nullptr;
    Button* back_button = nullptr;
    // The main action, set by `_build` (a borrow); none leaves the focus alone.
    Button* default_button = nullptr;

    // The back action; the base navigates to `back_to`.
    virtual void go_back();
    // The system back request; true when it was honoured.
    bool handle_back_request();
    // Presses `default_button` when it can be pressed and nothing covers it;
    // true when it was.
    bool press_default();

    // The lowest screen y of the screen's title area (its header, or what the
    // screen shows as its title), 0 without one: notices keep below it.
    virtual double title_area_bottom() const;

    // Announces navigate(screen, a): the only way a screen changes screens.
    void nav(const std::string& screen, const Var& a = Var::dict());
    // Announces toast(t).
    void toast(const std::string& t);
    // Frees every child of n at once, so a rebuilt list never shows its old rows.
    static void clear(Node& n);
    // A row of exclusive toggle buttons, one per name; pressing button i calls
    // on_pick(i). Button `start` is down and on_pick(start) runs once before
    // the row is returned.
    std::unique_ptr<HBoxContainer> tabs(const std::vector<std::string>& names, std::function<void(int)> on_pick,
                                        int start = 0);
    // The body's margins: the safe margins (whole pixels) plus 8 px each.
    void apply_safe_area();
    // Rewrites the currency counters from the profile when they exist.
    void _refresh_currency();

    bool built() const { return _built; }

    // Where the menu celebrations send coins.
    Label* celebration_gold_label() const override { return gold_label; }
    Label* celebration_gem_label() const override { return gem_label; }

protected:
    virtual void _setup() {}
    virtual void _build() {}

    void _ready() override;

    Events& _events;
    ScreenServices _services;
    // A text key in the player's language (the key itself without tables);
    // toasts are shown as given, so a keyed toast goes through this first.
    std::string tr(const std::string& key) const;

private:
    void build_frame();
    void unhandled_key(InputEvent& e);
    void focus_default();
    std::unique_ptr<HBoxContainer> make_header();

    bool _built = false;
};

}  // namespace fw
