/*
 * Draws the market stall from the shop service's current data and keeps it up to date while it is
 * shown. Building the screen lays out the fixed parts, renders the data at hand and starts a
 * fetch; when that ends, render rebuilds the cards and the countdown targets. The per-frame step
 * then writes the countdowns and starts the next fetch, either once the daily target has passed or
 * after an idle wait when there is none. Button presses run as detached coroutines that await the
 * shop and then render again.
 */
#include "shop/ui/shop_screen.hpp"

#include <algorithm>

#include "contracts/events.hpp"
#include "cosmetics/kit.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "meta/profile_values.hpp"
#include "shop/shop.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/scroll_cover.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

using namespace meta_values;

MarketStallScreen::MarketStallScreen(RunUiServices& services, Shop& shop, const Kit* hub)
    : UIScreen(services.events, run_screen_services(services), "MarketStallScreen"),
      _s(services),
      _shop(shop),
      _hub(hub) {}

// Negative input counts as 0, so a passed target reads 0:00:00. 90000 seconds give "1d 1h", 86399
// give "23:59:59" and 3725 give "1:02:05".
std::string MarketStallScreen::time_left(int64_t seconds) {
    const long long n = std::max<int64_t>(0, seconds);
    if (n >= 86400) return format("%lldd %lldh", n / 86400, (n % 86400) / 3600);
    return format("%lld:%02lld:%02lld", n / 3600, (n % 3600) / 60, n % 60);
}

std::unique_ptr<Label> MarketStallScreen::_plain(const std::string& line, const Color& color, HAlign align) const {
    // Item names and countdowns are made here, not translation keys.
    auto l = _s.kit.label(line, 14, color, align);
    l->set_auto_translate(false);
    return l;
}

std::string MarketStallScreen::_tr(const std::string& key) const {
    return _s.translations ? _s.translations->tr(key) : key;
}

void MarketStallScreen::_setup() {
    title_text = TITLE;
    const Var& back = args.get("back");
    // A missing, empty or non-text "back" argument leads back to the hub.
    back_to = back.is_string() && !back.as_string().empty() ? back.as_string() : "hub";
}

void MarketStallScreen::_build() {
    const UiKit& kit = _s.kit;
    auto scroll = kit.scroll();
    scroll->set_size_flags_vertical(SIZE_EXPAND_FILL);
    auto column = kit.vbox(8);
    column->set_size_flags_horizontal(SIZE_EXPAND_FILL);

    auto top = kit.hbox(8);
    countdown_label = top->add_child(_plain("", UiTheme::DIM, HAlign::LEFT));
    countdown_label->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // The press callbacks hold the screen weakly, so one that runs after the screen is gone does
    // nothing.
    WeakRef<MarketStallScreen> self(this);
    auto refresh = kit.button("Refresh (ad)",
                              [self] {
                                  if (MarketStallScreen* s = self.get()) s->_refresh().detach();
                              },
                              "YellowButton", {120.0, 30.0});
    refresh->set_name("Refresh");
    // The row takes ownership of the button; the field keeps a borrowed pointer for render and
    // _refresh.
    refresh_button = top->add_child(std::move(refresh));
    column->add_child(std::move(top));

    auto g = kit.grid(3, 8);
    g->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    grid = column->add_child(std::move(g));

    auto weekly = kit.hbox(8);
    auto heading = kit.label("Weekly featured", 16, UiTheme::GOLD);
    heading->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    weekly->add_child(std::move(heading));
    weekly_label = weekly->add_child(_plain("", UiTheme::DIM, HAlign::RIGHT));
    column->add_child(std::move(weekly));
    featured_row = column->add_child(kit.hbox(8));

    scroll->add_child(std::move(column));
    // The renderer does not clip: the scrolled cards would draw over the header.
    cover_above_scroll(*this, *content->add_child(std::move(scroll)), {header});
    // Must follow the layout above, since render writes into the labels, the grid and the row
    // created there.
    render();
    set_process(true);
    _fetch().detach();
}

void MarketStallScreen::render() {
    // render is public, so a call before _build has made the containers is ignored.
    if (!grid || !featured_row) return;
    clear(*grid);
    clear(*featured_row);
    const Var& d = _shop.data();
    const int64_t now = _shop.now();
    // A countdown only toward a reset the server named: with none (a closed
    // stall, a copy whose time ran out) the screen would fetch every second.
    const int64_t daily = whole(d.get("resets_in"));
    const int64_t weekly = whole(d.get("featured_resets_in"));
    // Seconds left become a moment on the shop's clock, from which _process subtracts the current
    // time: 3600 left at 1000000 gives 1003600.
    _daily = daily > 0 ? std::optional<int64_t>(now + daily) : std::nullopt;
    _weekly = weekly > 0 ? std::optional<int64_t>(now + weekly) : std::nullopt;
    _idle_s = 0.0;
    refresh_button->set_visible(_shop.can_refresh());
    const Var& slots = d.get("slots");
    if (!slots.is_array() || slots.empty()) {
        grid->add_child(_s.kit.wrap(CLOSED, 14, UiTheme::DIM));
    } else {
        for (const Var& s : slots.as_array()) grid->add_child(_card(s));
    }
    const Var& featured = d.get("featured");
    if (featured.is_array())
        for (const Var& s : featured.as_array()) featured_row->add_child(_card(s));
    // Wiped first, because _process leaves a label alone when it has no target and an old
    // countdown would stay. The call with 0.0 then fills the labels at once without adding idle
    // time.
    countdown_label->set_text("");
    weekly_label->set_text("");
    _process(0.0);
}

std::unique_ptr<Control> MarketStallScreen::_icon(const Var& slot) {
    const std::string type = text(slot.get("type"));
    // Without a hub kit a cosmetic falls through to the coloured square, like the other types.
    if (type == "cosmetic" && _hub) return _hub->icon(text(slot.get("id")));
    const Color c = text(slot.get("currency")) == "gold" ? UiTheme::GOLD : UiTheme::GEM;
    const std::string name = _shop.item_name(slot);
    return _s.kit.swatch(c, {48.0, 48.0}, name.empty() ? std::string() : name.substr(0, 1));
}

std::unique_ptr<Control> MarketStallScreen::_card(const Var& slot) {
    const UiKit& kit = _s.kit;
    auto card = kit.panel();
    card->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    card->set_name("Slot_" + text(slot.get("slot")));
    auto box = kit.vbox(4);
    std::string tag;
    // A personal slot shows "For you" even when it also has a discount; otherwise a discount of 25
    // becomes "-25%". The fixed phrase stays translatable, the made-up percentage does not.
    if (flag(slot.get("personal"))) {
        tag = "For you";
    } else if (const int64_t off = whole(slot.get("discount")); off > 0) {
        tag = format("-%lld%%", static_cast<long long>(off));
    }
    auto tag_label = kit.label(tag, 12, UiTheme::GOLD, HAlign::CENTER);
    if (!flag(slot.get("personal"))) tag_label->set_auto_translate(false);
    // An empty tag keeps its line, so every card's icon sits at one height.
    tag_label->set_custom_minimum_size({0.0, 14.0});
    box->add_child(std::move(tag_label));
    auto icon_row = kit.hbox(0);
    icon_row->set_alignment(BoxAlignment::CENTER);
    icon_row->set_custom_minimum_size({0.0, 48.0});
    icon_row->add_child(_icon(slot));
    box->add_child(std::move(icon_row));
    box->add_child(_plain(_shop.item_name(slot), UiTheme::TEXT, HAlign::CENTER));
    // Either sign is enough: the slot's own "bought" mark or the shop's ownership check. The
    // button is then disabled and has no callback.
    const bool done = flag(slot.get("bought")) || _shop.owned(slot);
    std::unique_ptr<Button> price;
    if (done) {
        price = kit.button("Owned", {}, "GreyButton", {0.0, 28.0});
        price->set_disabled(true);
    } else {
        WeakRef<MarketStallScreen> self(this);
        // The callback keeps its own deep copy, because the slot belongs to the shop's data, which
        // a fetch may replace while this card is still on screen.
        Var copy = slot.deep_copy();
        price = kit.button(Shop::price_text(slot),
                           [self, copy] {
                               if (MarketStallScreen* s = self.get()) s->_buy(copy).detach();
                           },
                           "GreenButton", {0.0, 28.0});
        price->set_auto_translate(false);
    }
    price->set_name("Price");
    box->add_child(std::move(price));
    card->add_child(std::move(box));
    return card;
}

void MarketStallScreen::_process(double dt) {
    if (!countdown_label) return;
    const int64_t now = _shop.now();
    if (!_daily) {
        // Nothing counts down: a closed stall is asked for again now and then.
        _idle_s += dt;
        if (_idle_s >= REFETCH_S && !_fetching) {
            _idle_s = 0.0;
            _fetch().detach();
        }
        return;
    }
    const std::string line = fill_texts(_tr("SHOP_NEW_STOCK"), {time_left(*_daily - now)});
    // This runs per frame but the line changes about once a second, so the label is touched on a
    // real change.
    if (countdown_label->text() != line) countdown_label->set_text(line);
    if (_weekly) {
        const std::string week = fill_texts(_tr("SHOP_ENDS_IN"), {time_left(*_weekly - now)});
        if (weekly_label->text() != week) weekly_label->set_text(week);
    }
    // Waits one second past the target before asking for the new stock. Clearing the target sends
    // later frames to the idle branch until render sets a new one, so the same reset does not
    // start a fetch per frame.
    if (now >= *_daily + 1 && !_fetching) {
        _daily.reset();
        _fetch().detach();
    }
}

Task<void> MarketStallScreen::_fetch() {
    // Raised before the await so that _process starts no second fetch while this one is pending.
    _fetching = true;
    ++_fetches;
    // The returned data is not needed here: render reads what the shop has in use.
    co_await _shop.fetch();
    // Bound to the screen: a screen left meanwhile never resumes here.
    _fetching = false;
    render();
}

// The slot is taken by value, since a render during the await removes the card whose button held
// it.
Task<void> MarketStallScreen::_buy(Var slot) {
    const bool ok = co_await _shop.buy(std::move(slot));
    toast(ok ? "Thank you!" : "Purchase cancelled");
    _refresh_currency();
    render();
}

Task<void> MarketStallScreen::_refresh() {
    // Disabled for the length of the advert and the server call, so a second press cannot start
    // another refresh. Whether the button stays visible afterwards is decided in render.
    refresh_button->set_disabled(true);
    const bool ok = co_await _shop.refresh();
    if (ok) toast("Fresh stock!");
    refresh_button->set_disabled(false);
    render();
}

// The factory captures the services and the shop by reference and the kit as a plain pointer, so
// they must outlive the scene's registration and the screens made from it.
void register_shop_scene(ResourceLoader& scenes, RunUiServices& services, Shop& shop, const Kit* hub) {
    scenes.register_scene(Shop::SCENE, [&services, &shop, hub]() -> std::unique_ptr<Node> {
        return std::make_unique<MarketStallScreen>(services, shop, hub);
    });
}

}  // namespace fw
