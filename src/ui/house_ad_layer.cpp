/*
 * Mirrors the state of LocalAds on the screen by polling it. Each frame sync compares the format
 * now showing with the one last drawn, removes or builds the advert, refreshes its countdown and
 * then decides on the consent form. The buttons only report to LocalAds; the elements go away when
 * a later sync sees the changed state. The scene tree owns the elements, so this class keeps weak
 * references to them.
 */
#include "ui/house_ad_layer.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/text_format.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

namespace {

std::string yes_no(const DialogEnv& env, bool on) {
    return env.tr(on ? "AD_YES" : "AD_NO");
}

}  // namespace

HouseAdLayer::HouseAdLayer(LocalAds& ads, DialogEnv env)
    : CanvasLayer(LAYER, "HouseAdLayer"), _ads(ads), _env(std::move(env)) {
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
}

HouseAdLayer::~HouseAdLayer() = default;

// An element queued for deletion counts as gone, so sync can build its successor in the same pass.
Control* HouseAdLayer::advert() const {
    Control* c = _advert.get();
    return c && !c->is_queued_for_deletion() ? c : nullptr;
}

Control* HouseAdLayer::consent() const {
    Control* c = _consent.get();
    return c && !c->is_queued_for_deletion() ? c : nullptr;
}

// Hides at once because queue_free deletes only later. Null is accepted, so sync can pass advert()
// unchecked.
void HouseAdLayer::_remove(Control* c) {
    if (!c) return;
    c->hide();
    c->queue_free();
}

void HouseAdLayer::_process(double dt) {
    (void)dt;
    sync();
}

void HouseAdLayer::sync() {
    const LocalAds::Format now = _ads.showing();
    // The second condition rebuilds an element that was freed while its advert is still showing.
    if (now != _shown || (now != LocalAds::Format::NONE && !advert())) {
        _remove(advert());
        // Set before the build, because _build_advert and _update_advert read the format from
        // _shown.
        _shown = now;
        if (now != LocalAds::Format::NONE) _build_advert();
    }
    if (advert()) _update_advert();

    // The form waits while an advert covers the screen.
    const bool want_form = _ads.consent_form_open() && now == LocalAds::Format::NONE;
    if (want_form && !consent()) _build_consent();
    // An advert that starts while the form is up removes it; the form is built anew afterwards if
    // LocalAds still reports it open.
    if (!want_form && consent()) _remove(consent());
}

void HouseAdLayer::_build_advert() {
    const UiKit& kit = *_env.kit;
    const bool rewarded = _shown == LocalAds::Format::REWARDED;
    auto body = kit.vbox(UiTokens::SPACE_3);
    body->set_name("Body");
    body->add_child(kit.wrap(_env.tr("AD_HOUSE_BODY"), UiTokens::TYPE_BODY, UiTokens::INK));
    auto countdown = kit.label("", UiTokens::TYPE_BODY, UiTokens::ACCENT);
    countdown->set_name("Countdown");
    _countdown = WeakRef<Label>(countdown.get());
    body->add_child(std::move(countdown));
    // The settings the advert was asked for, so a tester can see them.
    const std::string settings = fill_texts(
        _env.tr("AD_SETTINGS"), {yes_no(_env, _ads.child_directed()), yes_no(_env, _ads.non_personalized()),
                                 _ads.request_configuration().get("max_ad_content_rating").as_string_view("-")});
    auto line = kit.wrap(settings, UiTokens::TYPE_CAPTION);
    line->set_name("Settings");
    body->add_child(std::move(line));

    WeakRef<HouseAdLayer> self(this);
    std::vector<std::unique_ptr<Button>> buttons;
    buttons.push_back(dialog_button(
        _env, "UI_CLOSE",
        [self] {
            if (HouseAdLayer* l = self.get()) l->_ads.close();
        },
        "ghost", "Close"));
    _close = WeakRef<Button>(buttons.back().get());
    // The advert owns the whole screen: an opaque backdrop under the panel.
    auto root = std::make_unique<Control>("HouseAd");
    root->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // The root takes the pointer input for the whole screen, so presses beside the panel do not
    // reach what lies beneath.
    root->set_mouse_filter(MouseFilter::STOP);
    auto backdrop = std::make_unique<ColorRect>(UiTokens::BASE_DEEP, "Backdrop");
    backdrop->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    backdrop->set_mouse_filter(MouseFilter::IGNORE);
    root->add_child(std::move(backdrop));
    Control* placed = add_child(std::move(root));
    kit.modal(*placed, _env.tr(rewarded ? "AD_HOUSE_TITLE" : "AD_HOUSE_BREAK"), std::move(body), std::move(buttons));
    _env.dress(*placed);
    _advert = WeakRef<Control>(placed);
    _update_advert();
    focus_later(_close);
}

// The reference is weak because the dialog may be removed before the deferred call runs. When the
// call cannot be deferred, the focus is set at once.
void HouseAdLayer::focus_later(WeakRef<Button> button) {
    // Keys and pads reach the dialog once the frame's layout is done.
    auto focus = [button] {
        if (Button* b = button.get()) b->grab_focus();
    };
    if (!call_deferred(focus)) focus();
}

void HouseAdLayer::_update_advert() {
    // Rounding up keeps the count from ending early: 0.2 s left still reads 1, and the ready text
    // comes only at 0.
    const int left = static_cast<int>(std::ceil(_ads.remaining()));
    std::string text;
    if (_shown == LocalAds::Format::REWARDED) {
        text = left > 0 ? fill_numbers(_env.tr("AD_REWARD_IN"), {left}) : _env.tr("AD_REWARD_READY");
    } else {
        // Counts down to SKIP_AFTER_S in the same way: 1.3 s short of it reads 2.
        const int skip = static_cast<int>(std::ceil(LocalAds::SKIP_AFTER_S - _ads.elapsed()));
        text = skip > 0 ? fill_numbers(_env.tr("AD_SKIP_IN"), {skip}) : _env.tr("AD_SKIP_READY");
    }
    if (Label* l = _countdown.get()) l->set_text(text);
    // Close follows can_close and not the number on the screen, so LocalAds alone decides when the
    // advert may end.
    if (Button* b = _close.get()) b->set_disabled(!_ads.can_close());
}

void HouseAdLayer::_build_consent() {
    const UiKit& kit = *_env.kit;
    auto body = kit.wrap(_env.tr("AD_CONSENT_MSG"), UiTokens::TYPE_BODY, UiTokens::INK);
    body->set_name("Body");
    WeakRef<HouseAdLayer> self(this);
    auto answer = [self](bool personalised) {
        if (HouseAdLayer* l = self.get()) l->_ads.answer_consent(personalised);
    };
    std::vector<std::unique_ptr<Button>> buttons;
    buttons.push_back(dialog_button(
        _env, "AD_CONSENT_NO", [answer] { answer(false); }, "ghost", "NonPersonalised"));
    _no = WeakRef<Button>(buttons.back().get());
    buttons.push_back(dialog_button(
        _env, "AD_CONSENT_YES", [answer] { answer(true); }, "primary", "Personalised"));
    _yes = WeakRef<Button>(buttons.back().get());
    Control* dialog = kit.modal(*this, _env.tr("AD_CONSENT_TITLE"), std::move(body), std::move(buttons));
    dialog->set_name("AdConsent");
    _env.dress(*dialog);
    _consent = WeakRef<Control>(dialog);
    // The focus starts on the non-personalised answer, so confirming straight away picks that one.
    focus_later(_no);
}

}  // namespace fw
