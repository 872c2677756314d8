#include "resume/resume_prompt.hpp"

#include <memory>

#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "engine/ui/widgets.hpp"
#include "resume/resume.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

ResumePrompt::ResumePrompt(Resume& resume, const UiKit& kit) : Control("ResumePrompt"), _resume(resume), _kit(kit) {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // The offer can open while the game is paused (it never is at start-up,
    // but a pause modal may be up when a new check runs).
    set_process_mode(ProcessMode::ALWAYS);
    // Resume's only clock: without it there is no start-up check and no
    // periodic save.
    set_process(true);
    set_theme(kit.theme());
    hide();
}

void ResumePrompt::_ready() {
    _build();
    _sync();
}

// The prompt is Resume's place in the tree: it drives the service with the
// frame's real time, which keeps counting while the game is paused.
void ResumePrompt::_process(double dt) {
    const SceneTree* t = get_tree();
    _resume.frame(t ? t->process_delta_real() : dt);
    _sync();
}

void ResumePrompt::_build() {
    auto dim = std::make_unique<ColorRect>(Color(0.0, 0.0, 0.0, DIM_ALPHA), "Dim");
    dim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    dim->set_mouse_filter(MouseFilter::STOP);
    add_child(std::move(dim));

    auto centre = std::make_unique<CenterContainer>("Centre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    centre->set_mouse_filter(MouseFilter::IGNORE);
    auto panel = _kit.panel("DarkPanel");
    auto box = _kit.vbox(10);
    _title = box->add_child(_kit.label({}, 22, UiTheme::GOLD, HAlign::CENTER));
    _line = box->add_child(_kit.label({}, 16, UiTheme::TEXT, HAlign::CENTER));
    auto row = _kit.hbox(12);
    row->set_alignment(BoxAlignment::CENTER);
    auto discard = _kit.button(
        _resume.discard_text(), [this] { _answer(&Resume::discard); }, "GreyButton", Vec2(BUTTON_W, BUTTON_H));
    _discard = row->add_child(std::move(discard));
    auto accept = _kit.btn(
        _resume.resume_text(), [this] { _answer(&Resume::accept); }, "primary");
    accept->set_custom_minimum_size(Vec2(BUTTON_W, BUTTON_H));
    _resume_btn = row->add_child(std::move(accept));
    box->add_child(std::move(row));
    panel->add_child(std::move(box));
    centre->add_child(std::move(panel));
    add_child(std::move(centre));
}

// One answer per offer: a second press before the next frame finds the offer
// closed and does nothing, so the run is not asked for twice. The prompt
// stays up (and keeps the pointer) until that frame, so the second press
// cannot land on the screen below either.
void ResumePrompt::_answer(void (Resume::*action)()) {
    if (!_resume.prompt_open()) return;
    (_resume.*action)();
}

void ResumePrompt::_sync() {
    const bool open = _resume.prompt_open();
    if (open == visible()) return;
    set_visible(open);
    if (open && _title) {
        _title->set_text(_resume.prompt_title());
        _line->set_text(_resume.prompt_line());
    }
    // Over everything the host added since start-up.
    if (Node* host = get_parent(); open && host) host->move_child(this, host->get_child_count() - 1);
    // Hidden, it must not swallow clicks meant for the screens below.
    set_mouse_filter(open ? MouseFilter::STOP : MouseFilter::IGNORE);
    _sync_focus(open);
}

void ResumePrompt::_sync_focus(bool open) {
    UiContext* ctx = context();
    if (!ctx) return;
    Control* owner = ctx->focus_owner();
    if (open) {
        _focus_before = WeakRef<Control>(owner && !is_ancestor_of(owner) ? owner : nullptr);
        if (_resume_btn) _resume_btn->grab_focus();
        return;
    }
    if (owner && !is_ancestor_of(owner)) return;  // someone else took it meanwhile
    Control* before = _focus_before.get();
    _focus_before = {};
    if (before && before->is_visible_in_tree())
        before->grab_focus();
    else if (owner)
        owner->release_focus();
}

}  // namespace fw
