/*
 * Builds a tabbed list of rows, each with one action button, and carries out the gem trades and
 * the advert reward behind them. Choosing a tab empties the list and fills it again through
 * add_row, while row_buttons finds the buttons again by name so they can be switched together. The
 * _ad_pending flag links the two halves: while an advert is awaited it keeps the rows disabled,
 * refuses trades and stops a second advert from starting.
 */
#include "menus/shop_screen.hpp"

#include "core/save.hpp"
#include "engine/text/text_format.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "menus/menu_services.hpp"
#include "monetize/ads.hpp"
#include "monetize/offer_event.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

const std::vector<ShopScreen::Exchange>& ShopScreen::EXCHANGES() {
    static const std::vector<Exchange> e = {{10, 1000}, {55, 5000}, {120, 10000}};
    return e;
}

ShopScreen::ShopScreen(MenuServices& services)
    : UIScreen(services.ui.events, run_screen_services(services.ui), "ShopScreen"), _m(services) {}

void ShopScreen::_setup() {
    title_text = "Shop";
    const Var& back = args.get("back");
    // A missing, empty or non-string argument leaves back_to as it was.
    if (back.is_string() && !back.as_string().empty()) back_to = back.as_string();
}

void ShopScreen::_build() {
    UiKit& kit = _m.ui.kit;
    auto scroll = kit.scroll();
    scroll->set_name("List");
    auto col = kit.vbox(6);
    col->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // Taken before the move below, which hands ownership to the scroll; list is only a borrow from
    // then on.
    list = col.get();
    scroll->add_child(std::move(col));
    WeakRef<ShopScreen> self(this);
    // The tab row fills the list at once, so the list comes first.
    auto row = tabs({"Gold", "Free"}, [self](int tab) {
        if (ShopScreen* s = self.get()) s->fill(tab);
    });
    content->add_child(std::move(row));
    content->add_child(std::move(scroll));
}

// Relies on add_row naming each button "Action"; with another name a row would be skipped here and
// stay enabled during an advert.
std::vector<Button*> ShopScreen::row_buttons() const {
    std::vector<Button*> out;
    if (!list) return out;
    for (size_t i = 0; i < list->get_child_count(); ++i)
        if (auto* b = dynamic_cast<Button*>(list->get_child(i)->find_child("Action"))) out.push_back(b);
    return out;
}

void ShopScreen::add_row(const std::string& title, const std::string& subtitle, const std::string& button,
                         std::function<void()> action) {
    UiKit& kit = _m.ui.kit;
    auto panel = kit.panel();
    panel->set_name("Row_" + std::to_string(list->get_child_count()));
    auto h = kit.hbox(10);
    h->add_child(kit.swatch(UiTheme::GEM, {32.0, 32.0}, title.substr(0, 1)))
        ->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    auto texts = kit.vbox(2);
    texts->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    texts->add_child(kit.label(title, 16, UiTheme::TEXT))->set_name("Title");
    texts->add_child(kit.label(subtitle, 12, UiTheme::DIM))->set_name("Subtitle");
    h->add_child(std::move(texts));
    auto b = kit.button(button, std::move(action), "GreenButton", {90.0, 34.0});
    b->set_name("Action");
    b->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    h->add_child(std::move(b));
    panel->add_child(std::move(h));
    list->add_child(std::move(panel));
}

void ShopScreen::fill(int tab) {
    // The list exists only once _build has made it.
    if (!list) return;
    _tab = tab;
    clear(*list);
    WeakRef<ShopScreen> self(this);
    if (tab == 0) {
        for (size_t i = 0; i < EXCHANGES().size(); ++i) {
            const Exchange& e = EXCHANGES()[i];
            add_row(fill_numbers("%d gold", {e.gold}), fill_numbers("Costs %d gems", {e.gems}),
                    fill_numbers("%d gems", {e.gems}), [self, i] {
                        // Captures the index, not the entry, so exchange can check the range and
                        // read the price itself.
                        if (ShopScreen* s = self.get()) s->exchange(i);
                    });
        }
    } else {
        add_row("Free gems", "Watch a short ad", "Watch", [self] {
            if (ShopScreen* s = self.get()) s->watch_for_gems().detach();
        });
        add_row("Daily spin", "Spin the wheel", "Open", [self] {
            if (ShopScreen* s = self.get()) s->nav("spin_wheel");
        });
        add_row("Daily reward", "Claim your login gift", "Open", [self] {
            if (ShopScreen* s = self.get()) s->nav("daily_login");
        });
    }
    // Freshly made rows know nothing of a running advert, so changing tabs during one has to
    // disable them again.
    set_rows_enabled(!_ad_pending);
}

void ShopScreen::set_rows_enabled(bool on) {
    for (Button* b : row_buttons()) b->set_disabled(!on);
}

// Returns true only when the trade went through. A bad index, a missing save or an awaited advert
// fails silently, before anything is spent; too few gems also shows a message. Index 1 takes 55
// gems and then adds 5000 gold.
bool ShopScreen::exchange(size_t i) {
    if (i >= EXCHANGES().size() || !_m.save || _ad_pending) return false;
    const Exchange& e = EXCHANGES()[i];
    if (!_m.save->spend_currency("gems", e.gems)) {
        toast("Not enough gems");
        return false;
    }
    _m.save->add_currency("gold", e.gold);
    // Gems were spent: the trade is written at once, never left to the autosave.
    _m.save->save_profile();
    toast(fill_numbers("+%d gold", {e.gold}));
    return true;
}

// The screen may be destroyed during the await, so what is needed afterwards is copied into locals
// first, and the members are reached again only through the weak reference. The save itself must
// outlive the wait.
Task<void> ShopScreen::watch_for_gems() {
    if (_ad_pending || !_m.ui.ads) co_return;
    WeakRef<ShopScreen> self(this);
    Ads* ads = _m.ui.ads;
    Save* save = _m.save;
    // Set before the await, so a second press returns at the check above.
    _ad_pending = true;
    set_rows_enabled(false);
    const bool watched = co_await ads->show_rewarded(OfferEvent::PLACEMENT_FREE_CHEST);
    // A watched advert pays even when the player has left the shop meanwhile.
    if (watched && save) {
        save->add_currency("gems", FREE_GEMS);
        save->save_profile();
    }
    ShopScreen* s = self.get();
    if (!s) co_return;
    // Cleared whether or not the advert was watched to the end, or an abandoned one would leave
    // the shop locked.
    s->_ad_pending = false;
    s->set_rows_enabled(true);
    if (watched && save) s->toast(fill_numbers("+%d gems", {FREE_GEMS}));
}

}  // namespace fw
