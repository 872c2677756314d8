/*
 * Draws the player's badge above a grid of avatars or frames and equips the item whose button is
 * pressed. _build creates the preview box, the tab row and the grid, then _render fills preview
 * and grid from the cosmetics service. A tab change goes through show_kind and a press through
 * equip; both end in a full redraw, so ownership and the equipped item are read anew rather than
 * tracked here.
 */
#include "account/avatar_picker.hpp"

#include <algorithm>
#include <memory>

#include "account/account_screen.hpp"
#include "account/account_screens.hpp"
#include "cosmetics/catalog.hpp"
#include "cosmetics/cosmetics.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "online/online.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

AvatarPicker::AvatarPicker(AccountScreenServices& services)
    : UIScreen(services.ui.events, run_screen_services(services.ui), "AvatarPicker"), _s(services) {}

void AvatarPicker::_setup() {
    title_text = "Avatar & Frame";
    show_currency = false;
    // The type is tested before the text is read, so a missing or non-text "back" counts as not
    // coming from the profile.
    _from_profile = args.get("back").is_string() && args.get("back").as_string() == "profile";
}

void AvatarPicker::go_back() {
    if (_from_profile)
        nav("profile", Var::dict({{"back", "title"}}));
    else
        nav("account", Var::dict({{"back", "settings"}, {"scene", AccountScreen::SCENE_PATH}}));
}

void AvatarPicker::_build() {
    const UiKit& kit = _s.ui.kit;
    auto preview = kit.vbox(6);
    preview->set_name("Preview");
    _preview = content->add_child(std::move(preview));
    // The callback can run inside tabs(), while _grid is still null; _render then returns at its
    // first check and only _kind has been set.
    content->add_child(tabs({"Avatars", "Frames"}, [this](int i) { show_kind(i == 1 ? "frame" : "avatar"); }));
    // tabs() picked the first tab before the grid existed: draw it now.
    auto scroll = kit.scroll();
    auto grid = kit.grid(6, 8);
    grid->set_name("Grid");
    grid->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    _grid = scroll->add_child(std::move(grid));
    content->add_child(std::move(scroll));
    _render();
}

void AvatarPicker::show_kind(const std::string& kind) {
    _kind = kind;
    _render();
}

void AvatarPicker::_render() {
    if (!_grid || !_preview) return;
    const UiKit& kit = _s.ui.kit;
    clear(*_preview);
    clear(*_grid);
    Cosmetics* cos = _s.cosmetics;
    if (!cos) {
        _preview->add_child(kit.label("Cosmetics are not available", 16, UiTheme::DIM));
        return;
    }
    std::string name = _s.ui.online ? _s.ui.online->display_name : std::string();
    if (name.empty()) name = "Guardian";
    _preview->add_child(cos->make_badge(name, cos->equipped("frame"), cos->equipped("title"), cos->equipped("avatar")));
    std::vector<std::string> ids = cos->list(_kind);
    // Moves owned items to the front and keeps the order of list() within both groups: a, b, c, d
    // with b and d owned becomes b, d, a, c.
    std::stable_partition(ids.begin(), ids.end(), [cos](const std::string& id) { return cos->owns(id); });
    size_t owned = 0;
    for (const std::string& id : ids) owned += cos->owns(id) ? 1 : 0;
    // The "s" after the last "%s" makes the plural: 3 owned of 12 with kind "avatar" reads "3 / 12
    // avatars owned".
    auto count = kit.label(fill_texts("%d / %d %ss owned", {std::to_string(owned), std::to_string(ids.size()), _kind}),
                           14, UiTheme::DIM);
    count->set_name("Count");
    count->set_auto_translate(false);
    _count = _preview->add_child(std::move(count));

    const std::string on = cos->equipped(_kind);
    for (const std::string& id : ids) {
        const CosmeticItem& item = cos->def(id);
        const bool mine = cos->owns(id);
        auto cell = kit.panel("DarkPanel");
        cell->set_name("Cell");
        auto col = kit.vbox(4);
        if (_kind == "avatar") {
            col->add_child(cos->avatar_icon(id, "", 56));
        } else {
            // A frame is shown around the avatar the player wears now; without a style for it the
            // panel keeps its default look.
            auto framed = std::make_unique<PanelContainer>("Frame");
            if (auto style = cos->frame_style(id)) framed->add_theme_stylebox_override("panel", style);
            framed->set_size_flags_horizontal(SIZE_SHRINK_CENTER);
            framed->add_child(cos->avatar_icon(cos->equipped("avatar"), "", 40));
            col->add_child(std::move(framed));
        }
        // An item without a name is labelled with its id, and one without a rarity gets the plain
        // text colour.
        auto label = kit.label(item.name.empty() ? id : item.name, 12,
                               item.rarity.empty() ? UiTheme::TEXT : UiTokens::rarity(item.rarity), HAlign::CENTER);
        label->set_name("Name");
        col->add_child(std::move(label));
        if (mine) {
            const bool worn = id == on;
            // The id is captured by value because the press comes long after this loop has ended.
            // _kind is read at the press, which fits the cell because show_kind redraws the grid
            // whenever it sets _kind.
            auto b = kit.btn(worn ? "Equipped" : "Equip", [this, cos, id] {
                cos->equip(_kind, id);
                // The grid holds this button: redraw after its press is over.
                if (!call_deferred([this] { _render(); })) _render();
            });
            b->set_name(worn ? "Equipped" : "Equip");
            // The worn item keeps its button, disabled, so it can't be equipped twice.
            b->set_disabled(worn);
            col->add_child(std::move(b));
        } else {
            col->add_child(kit.wrap(cos->source_text(id), 11, UiTheme::DIM));
            // Alpha 0.45 on the cell fades its icon and texts together.
            cell->set_modulate(Color(1.0, 1.0, 1.0, 0.45));
        }
        cell->add_child(std::move(col));
        _grid->add_child(std::move(cell));
    }
}

}  // namespace fw
