#pragma once
// OfferCard: an offer the targeting picked, shown as a card with Take and
// Not now. Take pays the price in game currency (no money is ever taken),
// grants every reward record and tells the targeting it was accepted; Not
// now tells it it was dismissed. Either way the card goes.

#include <functional>
#include <memory>
#include <string>

#include "engine/ui/containers.hpp"

namespace fw {

class Button;
class Label;
class Meta;
class OfferDef;
class Offers;
class Save;
class Translations;
class UiKit;

class OfferCard : public PanelContainer {
public:
    struct Services {
        const UiKit& kit;
        Offers& offers;
        Save& save;
        Meta& meta;
        const Translations* translations = nullptr;
        // Announces a short notice ("Not enough gems").
        std::function<void(const std::string&)> toast;
        // After Take paid: the screen shows the new balance.
        std::function<void()> paid;
    };

    OfferCard(Services services, std::shared_ptr<const OfferDef> offer);

    // Asks the targeting for an offer in `context` ("menu", "run_end");
    // null when it picks none.
    static std::unique_ptr<OfferCard> pick(const Services& services, std::string_view context);

    // "Free", or the price as "40 gems" (several currencies joined by " + ").
    static std::string price_text(const OfferDef& offer);
    // The rewards as "1500 gold, 60 seeds".
    static std::string rewards_text(const OfferDef& offer);

    // Pays and grants; false (nothing changed, the card stays) when the
    // balance does not cover the price.
    bool take();
    void not_now();
    bool answered() const { return _answered; }

    Button* take_button = nullptr;
    Button* not_now_button = nullptr;

private:
    Services _s;
    std::shared_ptr<const OfferDef> _offer;
    bool _answered = false;
};

}  // namespace fw
