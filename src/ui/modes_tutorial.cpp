/*
 * Steps through a list of tutorial hints, showing one at a time in a panel at the top of the
 * window. _ready() builds the panel, subscribes to the events the steps name and enters the first
 * step. After that, on_event() and _process() drive the tutorial: both may call advance(), which
 * resets the per-step clock and origin and either prepares the next step or calls finish(). A step
 * is either hidden, waiting for its trigger, or shown, waiting for its end, and _shown tells
 * which.
 */
#include "ui/modes_tutorial.hpp"

#include <algorithm>
#include <set>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "modes/modes.hpp"
#include "player/player.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

std::string text_of(const Var& v) {
    return v.is_string() ? v.as_string() : std::string();
}

}  // namespace

ModesTutorial::ModesTutorial(RunUiServices& services, Modes& modes)
    : CanvasLayer(LAYER, "ModesTutorial"), _s(services), _modes(modes) {
    set_process_mode(ProcessMode::ALWAYS);
}

// finish() only queues the deletion, so events, frames and button presses can still arrive
// afterwards; their handlers ask this first.
bool ModesTutorial::gone() const {
    return is_queued_for_deletion() || !is_inside_tree();
}

void ModesTutorial::_ready() {
    // Data that is not an array becomes an empty list, and the advance() at the end of this method
    // then finishes the tutorial at once.
    _steps = _modes.tutorial_steps.is_array() ? _modes.tutorial_steps : Var::array();

    UiKit& kit = _s.kit;
    // A full-width strip that only holds the panel, centred at the top.
    auto strip = std::make_unique<Control>("Strip");
    strip->set_mouse_filter(MouseFilter::IGNORE);
    strip->set_anchors_and_offsets_preset(LayoutPreset::TOP_WIDE);
    strip->set_offset(Side::TOP, PANEL_TOP);
    auto center = std::make_unique<CenterContainer>("Center");
    center->set_mouse_filter(MouseFilter::IGNORE);
    center->set_anchors_and_offsets_preset(LayoutPreset::TOP_WIDE);
    auto panel = kit.panel("InnerPanel");
    panel->set_name("HintPanel");
    panel->set_custom_minimum_size({PANEL_MIN_WIDTH, 0.0});
    auto box = kit.vbox(4);
    // Dark ink: the inner panel is light brown.
    auto hint = kit.wrap("", 16, color_of("2b1d12"), HAlign::CENTER);
    hint->set_name("Hint");
    hint->set_custom_minimum_size({PANEL_MIN_WIDTH - 24.0, 0.0});
    _hint = hint.get();
    box->add_child(std::move(hint));
    auto row = kit.hbox(4);
    row->add_child(kit.spacer());
    auto skip = kit.button(UiText(*_s.translations).tr_or("TUT_SKIP", "Skip tutorial"),
                           [this] {
                               if (!gone()) finish();
                           },
                           "GreyButton", {0.0, 26.0});
    skip->set_name("Skip");
    // The arrows and Space steer the hero: the hint never takes the focus.
    skip->set_focus_mode(FocusMode::NONE);
    _skip = skip.get();
    row->add_child(std::move(skip));
    box->add_child(std::move(row));
    panel->add_child(std::move(box));
    _panel = panel.get();
    center->add_child(std::move(panel));
    strip->add_child(std::move(center));
    add_child(std::move(strip));
    _panel->hide();

    // Every event a step names, heard once whatever its arguments.
    std::set<std::string> names;
    for (const Var& s : _steps.as_array())
        for (const char* field : {"trigger", "until"}) {
            const std::string n = text_of(s.get(field));
            // "moved" is no bus event: _process() measures it. The set matters because a name
            // connected twice would call on_event() twice per emission, which could show a step
            // and end it in one go.
            if (!n.empty() && n != "moved") names.insert(n);
        }
    for (const std::string& n : names)
        _s.events.connect_by_name(
            n, [this, n] { on_event(n); }, this);

    set_process(true);
    // Takes _index from -1 to 0, and comes last because showing a step needs the label built
    // above.
    advance();
}

// Clamps from below only, so callers must first make sure _index is less than the number of steps.
const Var& ModesTutorial::step() const {
    return _steps.at(static_cast<size_t>(std::max(0, _index)));
}

void ModesTutorial::advance() {
    ++_index;
    _clock = 0.0;
    _has_origin = false;
    if (_index >= static_cast<int>(_steps.size())) {
        _shown = false;
        if (_panel) _panel->hide();
        finish();
        return;
    }
    // A step without a trigger shows immediately; one with a trigger stays hidden for now.
    _shown = text_of(step().get("trigger")).empty();
    update_panel();
}

void ModesTutorial::finish() {
    // Records the tutorial as done; Modes takes away the overlay it made, and
    // one made by anyone else leaves as well.
    _modes.skip_tutorial();
    if (!is_queued_for_deletion()) queue_free();
}

void ModesTutorial::update_panel() {
    if (!_panel) return;
    _panel->set_visible(_shown);
    if (!_shown) return;
    const std::string key = text_of(step().get("text_key"));
    const Translations* t = _s.translations;
    std::string text = t ? t->tr(key) : key;
    // On a touchscreen a key such as "HINT" uses "HINT_TOUCH" when that translation exists,
    // otherwise the plain text.
    if (t && _s.touchscreen() && t->has_translation(key + "_TOUCH")) text = t->tr(key + "_TOUCH");
    _hint->set_text(text);
    _s.events.tutorial_step.emit(text_of(step().get("id")));
    // With no player in the tree yet, the origin stays unset and _process() takes it from the
    // first position it can read.
    Vec2 at;
    if (player_position(at)) {
        _origin = at;
        _has_origin = true;
    }
}

bool ModesTutorial::player_position(Vec2& out) const {
    Player* p = _s.game.player();
    if (!p || !p->is_inside_tree()) return false;
    out = p->global_position();
    return true;
}

void ModesTutorial::on_event(const std::string& name) {
    if (gone() || _index < 0 || _index >= static_cast<int>(_steps.size())) return;
    // One call makes at most one transition, so a step whose trigger and end share a name needs
    // that event twice.
    if (!_shown && text_of(step().get("trigger")) == name) {
        _shown = true;
        // Time spent waiting for the trigger does not count against the hint's own timeout.
        _clock = 0.0;
        update_panel();
    } else if (_shown && text_of(step().get("until")) == name) {
        advance();
    }
}

void ModesTutorial::_process(double dt) {
    if (gone() || _index < 0 || _index >= static_cast<int>(_steps.size())) return;
    _clock += dt;
    if (_shown && text_of(step().get("until")) == "moved") {
        Vec2 at;
        if (player_position(at)) {
            if (!_has_origin) {
                _origin = at;
                // The distance is a straight line and must exceed 40: going from (0, 0) to (24,
                // 32) is exactly 40 and does not end the step.
                _has_origin = true;
            } else if ((at - _origin).length() > MOVED_DISTANCE) {
                advance();
                // After the last step advance() leaves _index past the end, where the step() call
                // below would be out of range.
                return;
            }
        }
    }
    const Var& timeout = step().get("timeout");
    // A missing, non-numeric, zero or negative timeout means 15 seconds. A hidden step that
    // reaches its 90-second limit is passed over without ever being shown.
    const double limit =
        _shown ? (timeout.is_number() && timeout.as_real() > 0.0 ? timeout.as_real() : DEFAULT_TIMEOUT) : TRIGGER_WAIT;
    if (_clock >= limit) advance();
}

}  // namespace fw
