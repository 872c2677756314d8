/*
 * Lays out one column per pass tier, with a free cell above a premium one, and hands claims to
 * Meta. _build creates the widgets and then calls refresh_cells, which finds each button again by
 * name and sets its text and state from Meta and the save. Tier indexes count from 0 in the
 * widgets but from 1 in Meta's claim call and the saved lists, so both crossings add 1. Meta and
 * the save may be null, and the screen then falls back to defaults.
 */
#include "menus/battle_pass_screen.hpp"

#include <algorithm>

#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/text/text_format.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "menus/menu_services.hpp"
#include "meta/meta.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

// The one link between a button made in _build and its lookup in cell_button, so names must stay
// unique within the screen. Index 4 on the premium track gives "Premium_4".
std::string cell_name(int64_t tier, bool premium) {
    return std::string(premium ? "Premium_" : "Free_") + std::to_string(tier);
}

// A missing list counts as nothing claimed, and entries that are not numbers are ignored.
bool list_has(const Var& list, int64_t tier) {
    if (!list.is_array()) return false;
    for (size_t i = 0; i < list.size(); ++i)
        if (list.at(i).is_number() && list.at(i).as_int(-1) == tier) return true;
    return false;
}

std::unique_ptr<Label> plain(const UiKit& kit, std::string text, int size, const Color& c, HAlign align = HAlign::LEFT,
                             bool hd = false) {
    auto l = kit.label(std::move(text), size, c, align, hd);
    // Numbers and reward wording, never translation keys.
    l->set_auto_translate(false);
    return l;
}

}  // namespace

BattlePassScreen::BattlePassScreen(MenuServices& services)
    : UIScreen(services.ui.events, run_screen_services(services.ui), "BattlePassScreen"), _m(services) {}

Var BattlePassScreen::placeholder_tiers() {
    Var out = Var::array();
    for (int64_t i = 0; i < Meta::BP_DEFAULT_TIERS; ++i) {
        // Every third tier, at index 2, 5, 8 and so on, has 10 gems on the premium track; the
        // others have gold that grows with the index. Index 4 gives 50 + 40 = 90 gold free and 150
        // + 80 = 230 premium.
        const Var premium = i % 3 == 2 ? Var::dict({{"type", "gems"}, {"amount", 10}})
                                       : Var::dict({{"type", "gold"}, {"amount", 150 + 20 * i}});
        out.push_back(
            Var::dict({{"free", Var::dict({{"type", "gold"}, {"amount", 50 + 10 * i}})}, {"premium", premium}}));
    }
    return out;
}

// A record whose tiers are missing, empty or not an array is treated like no record. _build and
// refresh_cells both take their tier count from here, so they agree on the columns.
Var BattlePassScreen::tiers() const {
    const auto def = _m.ui.meta ? _m.ui.meta->bp_def() : nullptr;
    if (def && def->tiers.is_array() && !def->tiers.empty()) return def->tiers;
    return placeholder_tiers();
}

int64_t BattlePassScreen::xp_per_tier() const {
    const auto def = _m.ui.meta ? _m.ui.meta->bp_def() : nullptr;
    // A pass written with 0 experience per tier must not divide by zero.
    return std::max<int64_t>(def ? def->xp_per_tier : Meta::BP_DEFAULT_XP_PER_TIER, 1);
}

void BattlePassScreen::_setup() {
    title_text = "Battle Pass";
    // An empty or non-string "back" leaves back_to as it was.
    const Var& back = args.get("back");
    if (back.is_string() && !back.as_string().empty()) back_to = back.as_string();
}

void BattlePassScreen::_build() {
    UiKit& kit = _m.ui.kit;
    const Var shown = tiers();
    const int64_t count = static_cast<int64_t>(shown.size());
    const int64_t per = xp_per_tier();
    const int64_t reached = _m.ui.meta ? _m.ui.meta->bp_tier() : 0;
    const Var bp = _m.ui.save ? _m.ui.save->get_value("bp") : Var();
    // Raised to at least 0 so that the remainder taken below cannot be negative.
    const int64_t xp = std::max<int64_t>(bp.get("xp").as_int(0), 0);

    auto head = kit.hbox(10);
    head->set_name("Header");
    tier_label = head->add_child(
        plain(kit, fill_numbers("Tier %d / %d", {reached, count}), 20, UiTheme::GOLD, HAlign::LEFT, true));
    tier_label->set_name("TierText");
    // The bar shows progress within the current tier only: with 100 experience per tier, 250 in
    // total fills it to 50 of 100. The tier number beside it comes from Meta, not from this sum.
    xp_bar =
        head->add_child(kit.bar(static_cast<double>(xp % per), static_cast<double>(per), UiTheme::GEM, {160.0, 14.0}));
    xp_bar->set_name("XpBar");
    xp_bar->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    xp_label = head->add_child(plain(kit, fill_numbers("%d / %d XP", {xp % per, per}), 14, UiTheme::DIM));
    xp_label->set_name("XpText");
    head->add_child(kit.spacer())->set_size_flags_vertical(SIZE_FILL);
    // The button callbacks hold a weak reference, so a press that arrives after the screen is gone
    // does nothing.
    WeakRef<BattlePassScreen> self(this);
    claim_all_button = head->add_child(kit.button("Claim all",
                                                  [self] {
                                                      if (BattlePassScreen* s = self.get()) s->claim_all();
                                                  },
                                                  "GreenButton", {100.0, 32.0}));
    claim_all_button->set_name("ClaimAll");
    content->add_child(std::move(head));

    auto scroll = kit.scroll(true);
    scroll->set_name("Tiers");
    auto row = kit.hbox(6);
    row->set_name("TierRow");
    for (int64_t i = 0; i < count; ++i) {
        auto col = kit.vbox(4);
        col->set_custom_minimum_size({COLUMN_W, 0.0});
        col->add_child(plain(kit, std::to_string(i + 1), 16, UiTheme::GOLD, HAlign::CENTER, true));
        for (bool premium : {false, true}) {
            auto cell = kit.panel();
            auto inner = kit.vbox(2);
            inner->add_child(
                plain(kit, premium ? "PREMIUM" : "FREE", 10, premium ? UiTheme::GEM : UiTheme::DIM, HAlign::CENTER));
            auto text = plain(kit, reward_text(shown.at(static_cast<size_t>(i)).get(premium ? "premium" : "free")), 12,
                              UiTheme::TEXT, HAlign::CENTER);
            // 88 - 12 = 76 units, which leaves room for the panel around the text within the
            // column's width. Longer reward texts wrap at words.
            text->set_custom_minimum_size({COLUMN_W - 12.0, 0.0});
            text->set_autowrap_mode(AutowrapMode::WORD_SMART);
            inner->add_child(std::move(text));
            auto b = kit.button("Claim",
                                [self, i, premium] {
                                    if (BattlePassScreen* s = self.get()) s->claim(i, premium);
                                },
                                "GreenButton", {0.0, 28.0});
            b->set_name(cell_name(i, premium));
            inner->add_child(std::move(b));
            cell->add_child(std::move(inner));
            col->add_child(std::move(cell));
        }
        row->add_child(std::move(col));
    }
    scroll->add_child(std::move(row));
    content->add_child(std::move(scroll));
    // Must come after the row is attached, since the buttons are looked up among this screen's
    // children. Until then they have neither their final text nor their disabled state.
    refresh_cells();
    // The handler ignores which tier was claimed and reads everything again, so one claim or many
    // in a row are treated alike.
    _events.battlepass_claimed.connect(this, [this](int64_t, bool) { refresh_cells(); });
}

// Also null when the name belongs to something other than a Button.
Button* BattlePassScreen::cell_button(int64_t tier, bool premium) const {
    return dynamic_cast<Button*>(find_child(cell_name(tier, premium)));
}

void BattlePassScreen::refresh_cells() {
    const int64_t reached = _m.ui.meta ? _m.ui.meta->bp_tier() : 0;
    const Var bp = _m.ui.save ? _m.ui.save->get_value("bp") : Var();
    const int64_t count = static_cast<int64_t>(tiers().size());
    for (int64_t i = 0; i < count; ++i) {
        for (bool premium : {false, true}) {
            Button* b = cell_button(i, premium);
            // The tier count is read anew here, so it may differ from the number of columns built;
            // an index without a button is passed over.
            if (!b) continue;
            const bool taken = list_has(bp.get(premium ? "claimed_premium" : "claimed_free"), i + 1);
            // With 3 tiers reached, indexes 0 to 2 qualify. If "claimed_free" holds 1 and 2, only
            // index 2 stays open on the free track. The test is the same for both tracks and looks
            // at nothing but tier and claims; Meta has the last word when the button is pressed.
            const bool open = i < reached && !taken;
            b->set_text(taken ? "Taken" : "Claim");
            b->set_disabled(!open);
            b->set_theme_type_variation(open ? "GreenButton" : "GreyButton");
        }
    }
}

void BattlePassScreen::claim(int64_t tier, bool premium) {
    // Without Meta the claim counts as refused. The screen is rebuilt after a refusal too, which
    // brings the buttons back in line with the save.
    const bool ok = _m.ui.meta && _m.ui.meta->claim_bp_tier(tier + 1, premium);
    toast(ok ? "Claimed!" : "Not available yet");
    rebuild();
}

void BattlePassScreen::claim_all() {
    const int64_t n = _m.ui.meta ? _m.ui.meta->claim_all_bp() : 0;
    toast(fill_numbers("Claimed %d rewards", {n}));
    rebuild();
}

void BattlePassScreen::rebuild() {
    // With its own arguments, so "back" survives the rebuild.
    nav("battle_pass", args.is_dict() ? args : Var::dict());
}

}  // namespace fw
