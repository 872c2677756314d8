/*
 * Builds a card from an offer's data and settles it at most once. The price label and take() both
 * read the price through costs(), so the amounts shown are the amounts charged. take() checks the
 * balance, pays, grants, saves and then reports the outcome, while not_now() only reports. Both
 * set _answered, which makes later presses do nothing while the card waits to be freed.
 */
#include "ui/offer_card.hpp"

#include "contracts/defs.hpp"
#include "core/save.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "meta/meta.hpp"
#include "meta/profile_values.hpp"
#include "monetize/offer_event.hpp"
#include "monetize/offers.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

using namespace meta_values;

namespace {

// The price's currencies with a positive whole amount, in a fixed order.
std::vector<std::pair<std::string, int64_t>> costs(const OfferDef& offer) {
    std::vector<std::pair<std::string, int64_t>> out;
    // A price that is not a dictionary gives an empty list, which means free. Gems come before
    // gold whatever the data's order, and other keys are ignored.
    if (!offer.price.is_dict()) return out;
    for (const char* kind : {"gems", "gold"}) {
        const int64_t n = whole(offer.price.get(kind));
        if (n > 0) out.emplace_back(kind, n);
    }
    return out;
}

}  // namespace

OfferCard::OfferCard(Services services, std::shared_ptr<const OfferDef> offer)
    : PanelContainer("OfferCard"), _s(std::move(services)), _offer(std::move(offer)) {
    const UiKit& kit = _s.kit;
    auto box = kit.vbox(6);
    const std::string key = _offer->name_key.empty() ? _offer->id : _offer->name_key;
    std::string title = _s.translations ? _s.translations->tr(key) : key;
    // Getting the key back means no translation was found, so the title falls back to the offer's
    // id with its first letter capitalized, even when the key was a separate name_key.
    if (title == key) title = capitalized_first(_offer->id);
    auto heading = kit.label(title, 20, UiTheme::GOLD, HAlign::CENTER, true);
    heading->set_auto_translate(false);
    box->add_child(std::move(heading));
    auto rewards = kit.label(rewards_text(*_offer), 16, UiTheme::TEXT, HAlign::CENTER);
    rewards->set_auto_translate(false);
    box->add_child(std::move(rewards));
    auto price = kit.label(price_text(*_offer), 14, UiTheme::GEM, HAlign::CENTER);
    price->set_auto_translate(false);
    box->add_child(std::move(price));
    auto row = kit.hbox(8);
    row->set_alignment(BoxAlignment::CENTER);
    // The button callbacks hold the card weakly, so a press that outlives it finds null and does
    // nothing.
    WeakRef<OfferCard> self(this);
    take_button = row->add_child(kit.button("Take",
                                            [self] {
                                                if (OfferCard* c = self.get()) c->take();
                                            },
                                            "GreenButton", {90.0, 32.0}));
    take_button->set_name("Take");
    not_now_button = row->add_child(kit.button("Not now",
                                               [self] {
                                                   if (OfferCard* c = self.get()) c->not_now();
                                               },
                                               "GreyButton", {90.0, 32.0}));
    not_now_button->set_name("NotNow");
    box->add_child(std::move(row));
    add_child(std::move(box));
}

std::unique_ptr<OfferCard> OfferCard::pick(const Services& services, std::string_view context) {
    auto offer = services.offers.pick_offer(context);
    if (!offer) return nullptr;
    return std::make_unique<OfferCard>(services, std::move(offer));
}

std::string OfferCard::price_text(const OfferDef& offer) {
    std::string out;
    // A price of 200 gold and 40 gems reads "40 gems + 200 gold".
    for (const auto& [kind, n] : costs(offer)) out += (out.empty() ? "" : " + ") + std::to_string(n) + " " + kind;
    return out.empty() ? "Free" : out;
}

std::string OfferCard::rewards_text(const OfferDef& offer) {
    std::string out;
    // Skips empty parts, so a record that yields no text leaves no stray comma.
    auto add = [&out](const std::string& part) {
        if (!part.empty()) out += (out.empty() ? "" : ", ") + part;
    };
    if (!offer.reward.is_array()) return out;
    for (const Var& r : offer.reward.as_array()) {
        if (!r.is_dict()) continue;
        // A record with a type is described by reward_text(); one without is read as a bundle, so
        // {seeds: 60, gold: 1500} adds gold first, then seeds.
        if (!text(r.get("type")).empty()) {
            add(reward_text(r));
            continue;
        }
        // A bundle record: one part per currency it carries.
        for (const char* kind : {"gold", "gems", "seeds"})
            if (const int64_t n = whole(r.get(kind)); n > 0) add(std::to_string(n) + " " + kind);
    }
    return out;
}

bool OfferCard::take() {
    if (_answered) return false;
    const auto price = costs(*_offer);
    // Every currency is checked before any is spent. With 50 gems and 100 gold against a price of
    // 40 gems and 200 gold, the gems pass, the gold fails, and no gems are lost. _answered stays
    // false, so the player can try again or decline.
    for (const auto& [kind, n] : price)
        if (_s.save.get_currency(kind) < n) {
            if (_s.toast) _s.toast("Not enough " + kind);
            return false;
        }
    for (const auto& [kind, n] : price) _s.save.spend_currency(kind, n);
    if (_offer->reward.is_array())
        for (const Var& r : _offer->reward.as_array())
            if (r.is_dict()) _s.meta.grant_reward(r);
    // Saved after both the payment and the rewards, so that this write holds the whole trade.
    _s.save.save_profile();
    _answered = true;
    _s.offers.record_outcome(_offer->id, true);
    // Called for free offers too, as the rewards alone may have changed the balance.
    if (_s.paid) _s.paid();
    queue_free();
    return true;
}

// Nothing is spent or granted here, so unlike take() it does not save the profile.
void OfferCard::not_now() {
    if (_answered) return;
    _answered = true;
    _s.offers.record_outcome(_offer->id, false);
    queue_free();
}

}  // namespace fw
