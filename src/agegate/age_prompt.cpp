/*
 * Builds a modal form that takes a birth year and hands it to the gate. Each edit re-evaluates the
 * button, while Enter and the button both end in confirm(), which checks the text again, stores
 * the year through the gate and then removes the prompt. The tree is paused from entry to exit.
 */
#include "agegate/age_prompt.hpp"

#include <charconv>
#include <memory>

#include "agegate/age_gate.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/widgets.hpp"
#include "ui/blocking_frame.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

AgePrompt::AgePrompt(AgeGate& gate, const UiKit& kit) : CanvasLayer(LAYER, "AgePrompt"), _gate(gate) {
    // The prompt pauses the tree itself, so it has to keep processing during a pause or nobody
    // could answer it.
    set_process_mode(ProcessMode::ALWAYS);
    BlockingFrame frame = blocking_frame(kit, "AgePromptRoot", 340.0, 12);
    VBoxContainer* column = frame.column;
    column->add_child(kit.label("AGE_TITLE", 24, UiTheme::TEXT, HAlign::CENTER, true));
    auto field = std::make_unique<LineEdit>(std::string(), "BirthYear");
    field->set_placeholder_text("AGE_PLACEHOLDER");
    field->set_max_length(FIELD_MAX);
    field->text_changed.connect(this, [this](const std::string&) { _edited(); });
    field->text_submitted.connect(this, [this](const std::string&) { confirm(); });
    _field = column->add_child(std::move(field));
    auto cont = kit.btn("AGE_CONTINUE", [this] { confirm(); });
    cont->set_disabled(true);
    _continue = column->add_child(std::move(cont));
    column->add_child(kit.wrap("AGE_NOTE", 13, UiTheme::DIM, HAlign::CENTER));
    add_child(std::move(frame.root));
}

void AgePrompt::_edited() {
    // Runs on every keystroke, so a half-typed 199 keeps Continue disabled.
    if (_continue) _continue->set_disabled(!AgeGate::accepts_text(_field->text(), _gate.current_year()));
}

bool AgePrompt::confirm() {
    // Enter gets here without passing the disabled button, hence the repeated check; _done turns
    // away a second submit once a year was taken.
    if (_done || !_field || !AgeGate::accepts_text(_field->text(), _gate.current_year())) return false;
    const std::string text = _field->text();
    int year = 0;
    std::from_chars(text.data(), text.data() + text.size(), year);
    // A refusal by the gate leaves the prompt open for another try.
    if (!_gate.set_birth_year(year)) return false;
    _done = true;
    // Leaving the tree lets go of this prompt's own pause, and only that.
    queue_free();
    return true;
}

void AgePrompt::_enter_tree() {
    if (SceneTree* t = get_tree()) t->hold_pause(PAUSE);
}

void AgePrompt::_ready() {
    if (_field) _field->grab_focus();
}

void AgePrompt::_exit_tree() {
    if (SceneTree* t = get_tree()) t->release_pause(PAUSE);
}

}  // namespace fw
