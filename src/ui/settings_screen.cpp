/*
 * Shows the game's settings in four tabs, whose sliders, toggles and choices come from static row
 * tables, while key bindings and account buttons are built in code. _build() sets up the tab strip
 * and the scroll area, and _tab() empties and refills that area on a tab change and after edits
 * that need a redraw. Controls write to the settings as soon as they are used; there is no apply
 * step. A pressed binding slot leaves a callback with the bindings service, so a waiting capture
 * is cancelled before its button goes away. Leaving for another screen while embedded ends the run
 * first.
 */
#include "ui/settings_screen.hpp"

#include <algorithm>
#include <cmath>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/settings.hpp"
#include "engine/log/log.hpp"
#include "engine/render/utf8.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/slider.hpp"
#include "monetize/ads.hpp"
#include "online/online.hpp"
#include "ui/controls.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/scroll_cover.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

using Kind = SettingsScreen::Kind;
using Row = SettingsScreen::Row;

Row slider(std::string caption, std::string key, double fallback, double min = 0.0, double max = 1.0,
           double step = 0.05) {
    return Row{std::move(caption), std::move(key), Kind::SLIDER, Var(fallback), min, max, step, {}};
}
// The range and step are placeholders here: add_row() reads them for sliders alone.
Row toggle(std::string caption, std::string key, bool fallback) {
    return Row{std::move(caption), std::move(key), Kind::TOGGLE, Var(fallback), 0.0, 1.0, 1.0, {}};
}
Row choice(std::string caption, std::string key, Var fallback, std::vector<SettingsScreen::Option> options) {
    return Row{std::move(caption), std::move(key), Kind::CHOICE, std::move(fallback), 0.0, 1.0, 1.0,
               std::move(options)};
}

// Choices compare as text, so a stored 60 matches the option 60 whatever
// number type the file gave it.
std::string as_text(const Var& v) {
    if (v.is_bool()) return v.as_bool() ? "true" : "false";
    if (v.is_number()) {
        const double d = v.as_real();
        // Whole numbers print without a fraction, so 60 and 60.0 both become "60". The 1e15 bound
        // keeps the cast to int64_t in range, and the finite test keeps infinities and NaN away
        // from it.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return std::to_string(static_cast<int64_t>(d));
    }
    return v.to_text();
}

// Booleans and numbers can count as on; text and null read as off, whatever the text says.
bool truthy(const Var& v) {
    if (v.is_bool()) return v.as_bool();
    if (v.is_number()) return v.as_real() != 0.0;
    return false;
}

const std::vector<std::pair<std::string_view, std::string_view>>& lang_names() {
    static const std::vector<std::pair<std::string_view, std::string_view>> names = {
        {"en", "English"},  {"es", "Español"},   {"de", "Deutsch"},
        {"fr", "Français"}, {"pt", "Português"}, {"ru", "Русский"},
    };
    return names;
}

// The binding rows hold three slots each: the kit's full-size buttons would
// not fit a row of the 640 x 360 canvas.
std::unique_ptr<Button> small_button(std::unique_ptr<Button> b) {
    b->add_theme_font_size_override("font_size", 14);
    b->set_custom_minimum_size({0.0, SettingsScreen::SLOT_HEIGHT});
    return b;
}

}  // namespace

// The order is a contract: rows() and _tab() refer to these tabs by index, so moving a name means
// changing the cases there, including the 2 for bindings and the 3 for the account.
const std::vector<std::string>& SettingsScreen::TAB_NAMES() {
    static const std::vector<std::string> names = {"Audio", "Display", "Controls", "Account"};
    return names;
}

// The tables are built once and live until the program ends, so the returned reference stays valid
// across redraws. The account tab, like any unknown index, gets an empty table.
const std::vector<Row>& SettingsScreen::rows(int tab) {
    static const std::vector<Row> audio = {
        slider("Master volume", "master", 1.0), slider("Music", "music", 0.8),      slider("Sound effects", "sfx", 1.0),
        slider("Interface sounds", "ui", 1.0),  toggle("Haptics", "haptics", true),
    };
    // The language row has no options here because they depend on the loaded translations;
    // add_row() fills them in.
    static const std::vector<Row> display = {
        choice("Language", "language", Var("en"), {}),
        choice("FPS cap", "fps_cap", Var(60), {{Var(30), "30"}, {Var(60), "60"}, {Var(120), "120"}}),
        choice("Graphics quality", "quality", Var("auto"),
               {{Var("auto"), "Auto"}, {Var("low"), "Low"}, {Var("high"), "High"}}),
        toggle("Battery saver (30 fps)", "battery_saver", false),
        toggle("Damage numbers", "show_damage_numbers", true),
        toggle("Reduced flashing / motion", "reduced_motion", false),
        toggle("Reduced effects", "reduced_effects", false),
        slider("Screen shake", "screenshake", 1.0, 0.0, 1.0, 0.1),
    };
    static const std::vector<Row> controls = {
        choice("Joystick", "joystick_fixed", Var(false), {{Var(false), "Floating"}, {Var(true), "Fixed"}}),
        slider("Joystick size", "joystick_size", 1.0, 0.6, 1.6, 0.1),
        slider("Joystick opacity", "joystick_opacity", 0.8, 0.2, 1.0, 0.05),
        toggle("Left-handed layout", "left_handed", false),
    };
    static const std::vector<Row> none;
    switch (tab) {
        case 0:
            return audio;
        case 1:
            return display;
        case 2:
            return controls;
        default:
            return none;
    }
}

std::string SettingsScreen::lang_name(std::string_view code) {
    for (const auto& [c, name] : lang_names())
        if (c == code) return std::string(name);
    // A code without a listed name is shown in capitals, so "it" becomes "IT". The cast to
    // unsigned char matters because toupper is undefined for negative char values.
    std::string upper(code);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return upper;
}

SettingsScreen::SettingsScreen(RunUiServices& services)
    : UIScreen(services.events, run_screen_services(services), "SettingsScreen"),
      _s(services),
      _controls(services.controls) {}

void SettingsScreen::cancel_pending_capture() {
    // The bindings service may already be gone when the whole tree is torn down.
    if (Controls* c = _controls.get(); c && c->capturing()) c->cancel_capture(false);
}

SettingsScreen::~SettingsScreen() {
    // A capture still waiting must not call back into a screen that is gone.
    cancel_pending_capture();
}

std::string SettingsScreen::tr_or(std::string_view key, std::string_view fallback) const {
    if (!_s.translations) return std::string(fallback);
    return UiText(*_s.translations).tr_or(key, fallback);
}

void SettingsScreen::_setup() {
    title_text = tr_or("UI_SETTINGS", "Settings");
    show_currency = false;
    // Present means taken, empty text included (embedded); absent keeps
    // whatever the opener set (the pause window sets it empty).
    if (args.is_dict() && args.has("back")) back_to = args.get("back").to_text();
}

void SettingsScreen::_build() {
    _cur = 0;
    auto tab_row = tabs(
        TAB_NAMES(), [this](int i) { _tab(i); }, 0);
    // The first _tab ran before the area existed; it draws once the area is in.
    Control* tab_ptr = content->add_child(std::move(tab_row));
    auto scroll = _s.kit.scroll();
    scroll->set_name("TabScroll");
    auto area = _s.kit.vbox(6);
    area->set_name("TabArea");
    area->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // The raw pointer is taken before ownership moves into the scroll container. From here on
    // _tab() can draw, because a set _area is its sign that the layout exists.
    _area = area.get();
    scroll->add_child(std::move(area));
    cover_above_scroll(*this, *content->add_child(std::move(scroll)), {header, tab_ptr});
    _tab(_cur);
}

void SettingsScreen::_tab(int i) {
    // Stored before the _area check, so a call that comes too early to draw still records the tab.
    // Out-of-range indices go to the nearest tab: -1 becomes 0 and 9 becomes 3.
    _cur = std::clamp(i, 0, static_cast<int>(TAB_NAMES().size()) - 1);
    if (!_area) return;
    // A redraw while a slot waits would leave the wait on a freed button.
    cancel_pending_capture();
    clear(*_area);
    for (const Row& row : rows(_cur)) add_row(row);
    if (_cur == 2) add_bindings();
    if (_cur == 3) add_account();
}

std::unique_ptr<Label> SettingsScreen::caption_label(std::string text) const {
    auto caption = _s.kit.label(std::move(text), 16);
    caption->set_custom_minimum_size({CAPTION_MIN_WIDTH, 0.0});
    caption->set_vertical_alignment(VAlign::CENTER);
    caption->set_auto_translate(false);
    return caption;
}

// Gives the row's fallback when there is no settings service or the stored value is null. The type
// is not checked here; each kind of row in add_row() handles an unexpected type itself.
Var SettingsScreen::stored(const Row& row) const {
    if (!_s.settings) return row.fallback;
    Var v = _s.settings->get_value(row.key, row.fallback);
    return v.is_null() ? row.fallback : v;
}

void SettingsScreen::add_row(const Row& row) {
    UiKit& kit = _s.kit;
    auto line = kit.hbox(8);
    line->set_name("Row_" + row.key);
    line->add_child(caption_label(row.caption));
    const Var value = stored(row);
    Settings* settings = _s.settings;
    // Copied for the callbacks below, which run long after this call has returned.
    const std::string key = row.key;

    switch (row.kind) {
        case Kind::SLIDER: {
            // Text or a boolean in a slider's key falls back to the default, and so does a
            // non-finite number, which could not be cast to an integer for the percentage.
            double v = value.is_number() ? value.as_real() : row.fallback.as_real();
            if (!std::isfinite(v)) v = row.fallback.as_real();
            // The small addend makes up for binary rounding before the floor: 0.29 * 100 comes out
            // just under 29 and would show as 28%. The slider's callback must use the same
            // formula, or the label would jump on the first move.
            auto percent =
                kit.label(fill_numbers("%d%%", {static_cast<int64_t>(std::floor(v * 100.0 + 1e-9))}), 14, UiTheme::DIM);
            percent->set_name("Value");
            percent->set_vertical_alignment(VAlign::CENTER);
            // The slider's callback needs the label, so the label is made first although it stands
            // to the right of the slider. Both belong to the same row and are removed with it,
            // which keeps this raw pointer usable for the callback.
            Label* pl = percent.get();
            auto s = kit.slider(v, row.min, row.max, row.step, [settings, key, pl](double nv) {
                if (settings) settings->set_value(key, Var(nv));
                pl->set_text(fill_numbers("%d%%", {static_cast<int64_t>(std::floor(nv * 100.0 + 1e-9))}));
            });
            s->set_name("Slider");
            s->set_custom_minimum_size({160.0, 24.0});
            line->add_child(std::move(s));
            line->add_child(std::move(percent));
            break;
        }
        case Kind::TOGGLE: {
            const bool on = truthy(value);
            auto b = kit.button(tr_or(on ? "UI_ON" : "UI_OFF", on ? "On" : "Off"), {},
                                on ? "GreenButton" : "GreyButton", TOGGLE_SIZE);
            b->set_name("Toggle");
            b->set_toggle_mode(true);
            // Sets the initial state without a signal, so building the row neither writes the
            // setting nor asks for a vibration.
            b->set_pressed_no_signal(on);
            Button* bp = b.get();
            // Restyles the button in place instead of redrawing the tab, so the text and the style
            // chosen above have to be repeated here for the new state.
            b->toggled.connect(this, [this, settings, key, bp](bool now) {
                if (settings) settings->set_value(key, Var(now));
                bp->set_text(tr_or(now ? "UI_ON" : "UI_OFF", now ? "On" : "Off"));
                bp->set_theme_type_variation(now ? "GreenButton" : "GreyButton");
                // Gives the player a sample when haptics are switched on. The request follows
                // set_value(), so the new value is already stored by then.
                if (now && key == "haptics") _events.haptic_request.emit("medium");
            });
            line->add_child(std::move(b));
            break;
        }
        case Kind::CHOICE: {
            // Works on a copy: adding the languages to the static table would make it longer with
            // each redraw.
            std::vector<Option> options = row.options;
            if (row.key == "language")
                for (const std::string& code : _langs()) options.push_back({Var(code), lang_name(code)});
            // If the stored value matches no option, all buttons stay grey and none is corrected
            // until the player picks one.
            const std::string current = as_text(value);
            for (const Option& o : options) {
                const bool on = as_text(o.value) == current;
                // The callback keeps its own copy, since the local options vector is gone by the
                // time of a click. The redraw that follows moves the green highlight to the new
                // choice.
                Var ov = o.value;
                auto b = kit.button(
                    o.caption,
                    [this, settings, key, ov] {
                        if (settings) settings->set_value(key, ov);
                        _tab(_cur);
                    },
                    on ? "GreenButton" : "GreyButton", CHOICE_SIZE);
                b->set_name("Choice_" + as_text(o.value));
                // Captions such as language names must appear exactly as written, not looked up as
                // translation keys.
                b->set_auto_translate(false);
                line->add_child(std::move(b));
            }
            break;
        }
    }
    _area->add_child(std::move(line));
}

// Lists each loaded locale once, in load order. The fallback locale is put in front when it is
// missing, so the result is never empty, even without a translations service.
std::vector<std::string> SettingsScreen::_langs() const {
    std::vector<std::string> out;
    if (_s.translations) {
        for (const std::string& code : _s.translations->loaded_locales())
            if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
    }
    if (std::find(out.begin(), out.end(), Translations::FALLBACK_LOCALE) == out.end())
        out.insert(out.begin(), Translations::FALLBACK_LOCALE);
    return out;
}

// --- Key bindings ----------------------------------------------------------------

void SettingsScreen::add_bindings() {
    UiKit& kit = _s.kit;
    auto head = kit.hbox(8);
    head->set_name("BindingsHeader");
    head->add_child(kit.heading("Key bindings", 18, UiTheme::GOLD));
    head->add_child(kit.spacer());
    auto reset = small_button(kit.btn(
        "Reset to defaults",
        [this] {
            // The service is looked up again at the click because it may have gone since the row
            // was built. The tab is redrawn in any case, so the slots show the current bindings.
            if (Controls* c = _controls.get()) c->reset_bindings();
            toast("Controls reset");
            _tab(_cur);
        },
        "ghost"));
    reset->set_name("ResetBindings");
    head->add_child(std::move(reset));
    _area->add_child(std::move(head));
    _area->add_child(
        kit.wrap("Tap a slot, then press a key or gamepad button. Keys already in use swap. "
                 "Left stick and touch controls are fixed.",
                 14));
    // ORDER and LABELS are read with the same index, so both must keep the same length and order.
    for (size_t a = 0; a < Controls::ORDER.size(); ++a) {
        const std::string action(Controls::ORDER[a]);
        auto line = kit.hbox(6);
        line->set_name("Bind_" + action);
        line->add_child(caption_label(std::string(Controls::LABELS[a])));
        // Without the service the rows still appear with the default bindings, but press_slot()
        // then ignores the clicks.
        const Var binding = _controls.get() ? _controls.get()->binding(action) : Controls::default_binding(action);
        // Each action has two key slots and one gamepad slot. The number is the position within
        // that kind's list, so the gamepad slot starts again at 0.
        const std::pair<const char*, int> slots[] = {{"k", 0}, {"k", 1}, {"p", 0}};
        for (const auto& [kind, slot] : slots) {
            const int64_t code = binding.get(kind).at(static_cast<size_t>(slot)).as_int();
            const std::string k(kind);
            auto b = small_button(kit.btn(Controls::code_name(k, code), {}, k == "k" ? "secondary" : "ghost"));
            b->set_name(action + "_" + k + std::to_string(slot));
            // Replaces the zero minimum width set by small_button(), so the slots line up in
            // columns even with short key names.
            b->set_custom_minimum_size({SLOT_MIN_WIDTH, SLOT_HEIGHT});
            b->set_auto_translate(false);
            Button* bp = b.get();
            const int idx = slot;
            b->pressed.connect(this, [this, bp, action, k, idx] { press_slot(bp, action, k, idx); });
            line->add_child(std::move(b));
        }
        _area->add_child(std::move(line));
    }
}

// Turns the slot into a prompt and starts waiting for input. The prompt stays until the capture
// answers and _tab() rebuilds the row with the binding's name.
void SettingsScreen::press_slot(Button* slot, const std::string& action, const std::string& kind, int slot_index) {
    Controls* controls = _controls.get();
    if (!controls) return;
    slot->set_text(
        tr_or(kind == "k" ? "SET_PRESS_KEY" : "SET_PRESS_BTN", kind == "k" ? "Press a key" : "Press a button"));
    WeakRef<Node> self(this);
    controls->capture(action, kind, slot_index, [self, this](const std::optional<std::string>& lost) {
        // The capture may answer after the screen left the tree.
        if (!self.get() || self.get()->is_queued_for_deletion()) return;
        // The answer carries the action that held the input before, if there was one. Without it
        // no message appears, but the tab is still redrawn to replace the prompt.
        if (lost && !lost->empty()) toast(fill_texts("Swapped with %s", {Controls::label(*lost)}));
        _tab(_cur);
    });
}

// --- Account -------------------------------------------------------------------------

void SettingsScreen::add_account() {
    UiKit& kit = _s.kit;
    std::string id = _s.online ? _s.online->user_id : std::string();
    // The id is looked for in order: the online user, the guest id in the saved profile, then the
    // word "guest", so the label always has something to show.
    if (id.empty() && _s.save) id = _s.save->profile().get("guest_id").to_text();
    if (id.empty()) id = "guest";
    auto player = kit.label(fill_texts("Player: %s", {utf8_prefix(id, PLAYER_ID_CHARS)}), 16, UiTheme::GEM);
    player->set_name("Player");
    _area->add_child(std::move(player));

    // Returns the added button so that callers can disable it in the same statement. Capturing by
    // reference is fine because the helper is used within this function alone; the click callbacks
    // capture `this` instead.
    auto add_button = [&](std::string text, std::string variant, std::string name, std::function<void()> cb) {
        auto b = kit.button(std::move(text), std::move(cb), std::move(variant), {220.0, 34.0});
        b->set_name(std::move(name));
        b->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
        return _area->add_child(std::move(b));
    };
    // A screen the router has no screen for would open its placeholder,
    // which has no way back here: such buttons wait, disabled.
    add_button("Account", "YellowButton", "Account", [this] {
        _route("account", {ACCOUNT_SCENES});
    })->set_disabled(!can_route("account", {ACCOUNT_SCENES}));
    add_button("Support / FAQ", "", "Support", [this] {
        _route("support", {SUPPORT_SCENES});
    })->set_disabled(!can_route("support", {SUPPORT_SCENES}));
    add_button("Manage ad consent", "", "AdConsent", [this] {
        if (_s.ads) _s.ads->manage_consent();
    });
    add_button("Privacy policy", "GreyButton", "Privacy", [this] {
        const std::string url = privacy_url();
        // Three cases end here: no address is known, no opener is set, or the opener reports
        // failure. The message then shows the address for the player to copy by hand, or "offline"
        // when there is none.
        if (url.empty() || !_s.open_url || !_s.open_url(url)) {
            log_warning(format("Settings: could not open the privacy page \"%s\"", url.c_str()));
            toast("Privacy policy: " + (url.empty() ? std::string("offline") : url));
        }
    });
    // Has no candidate scenes, so the router gets just the screen's name and the way back.
    add_button("Credits", "GreyButton", "Credits", [this] { _route("credits", {}); });
}

std::string SettingsScreen::privacy_url() const {
    // An empty result means that no server is known; the privacy button turns it into the
    // "offline" message.
    if (!_s.online || _s.online->host.empty()) return {};
    return format("%s://%s:%d%s", _s.online->scheme.c_str(), _s.online->host.c_str(), _s.online->port, PRIVACY_PAGE);
}

// The candidates are in order of preference and the first that exists wins. When none does,
// "scene" is left out and the router receives "back" alone.
Var SettingsScreen::route_args(const std::vector<std::string>& candidates) const {
    Var nav_args = Var::dict({{"back", "settings"}});
    for (const std::string& c : candidates)
        if (_s.scenes && _s.scenes->scene_exists(c)) {
            nav_args["scene"] = c;
            break;
        }
    return nav_args;
}

bool SettingsScreen::can_route(const std::string& screen, const std::vector<std::string>& candidates) const {
    // Asks with the same arguments _route() would send, so a button is enabled exactly for what a
    // click would request. Without a hook to ask, every screen counts as available.
    return !_s.screen_exists || _s.screen_exists(screen, route_args(candidates));
}

void SettingsScreen::_route(const std::string& screen, const std::vector<std::string>& candidates) {
    // Everything the navigation needs is read now: ending the run frees the
    // pause window and this screen with it.
    const Var nav_args = route_args(candidates);
    // Held as a local reference so that the emit at the end does not read a member of this screen
    // after it may have been freed.
    Events& events = _events;
    if (embedded()) {
        // The embedded screen sits in the pause window, so the tree is unpaused before the run
        // ends; otherwise the next screen would start in a paused tree.
        if (SceneTree* t = get_tree()) t->set_pause(false);
        if (_s.game.in_run()) _s.game.end_run("quit");
    }
    // The newer request: it wins over the results screen the run's end asked for.
    events.navigate.emit(screen, nav_args);
}

void SettingsScreen::go_back() {
    // Inside the pause window, going back removes just this screen and leaves the run paused
    // beneath it. As a full screen it follows the usual back navigation.
    if (embedded()) {
        close_inner();
        return;
    }
    UIScreen::go_back();
}

void SettingsScreen::close_inner() {
    // queue_free() deletes later, so the capture is ended now; waiting for the destructor would
    // let a key press in between still change a binding.
    cancel_pending_capture();
    queue_free();
}

// The factory makes a new screen at each load and keeps a reference to `services`, which must
// therefore outlive the registration.
void register_settings_scene(ResourceLoader& scenes, RunUiServices& services) {
    scenes.register_scene(SettingsScreen::SCENE_PATH, [&services]() -> std::unique_ptr<Node> {
        return std::make_unique<SettingsScreen>(services);
    });
}

}  // namespace fw
