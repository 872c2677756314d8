#pragma once
// HouseAdLayer: draws the stand-in advertising network's house adverts and
// its consent form, above every other layer (96).
//
// It follows `LocalAds` frame by frame: when an advert starts it covers the
// screen with the advert, its countdown, the child settings the advert was
// requested with, and Close (an interstitial's only once it can be skipped);
// Close ends the advert through `LocalAds::close`, which alone decides
// whether the reward was earned. While no advert shows and the consent form
// is waiting, it asks for personalised or non-personalised adverts.
//
// It keeps working while the tree is paused (a revive advert is watched
// during the death pause).

#include "engine/core/object.hpp"
#include "engine/scene/canvas_item.hpp"
#include "monetize/local_ads.hpp"
#include "ui/confirm_dialog.hpp"

namespace fw {

class Button;
class Control;
class Label;

class HouseAdLayer : public CanvasLayer {
public:
    static constexpr int LAYER = 96;

    // `ads` must outlive the layer.
    HouseAdLayer(LocalAds& ads, DialogEnv env);
    ~HouseAdLayer() override;

    // The advert's element ("HouseAd") and its parts, or null.
    Control* advert() const;
    Button* close_button() const { return _close.get(); }
    Label* countdown() const { return _countdown.get(); }
    // The consent form's element ("AdConsent"), or null.
    Control* consent() const;
    Button* personalised_button() const { return _yes.get(); }
    Button* non_personalised_button() const { return _no.get(); }

    // Brings the layer in line with the plugin; the frame does it by itself.
    void sync();

protected:
    void _process(double dt) override;

private:
    void _build_advert();
    void _build_consent();
    void _update_advert();
    static void _remove(Control* c);
    void focus_later(WeakRef<Button> button);

    LocalAds& _ads;
    DialogEnv _env;
    LocalAds::Format _shown = LocalAds::Format::NONE;
    WeakRef<Control> _advert;
    WeakRef<Button> _close;
    WeakRef<Label> _countdown;
    WeakRef<Control> _consent;
    WeakRef<Button> _yes;
    WeakRef<Button> _no;
};

}  // namespace fw
