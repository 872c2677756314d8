#pragma once
// MarketStallScreen (screen "shop" with the stall's scene): the day's slots
// in a grid of three columns, the week's featured row, the countdowns to
// the next daily and weekly stock and "Refresh (ad)". It shows the service's
// data at once, then fetches and shows it again.
//
// A countdown runs only toward a reset the server named ("resets_in" above
// 0). A closed stall, or one whose countdown ran out, is fetched again at most
// once a minute while the screen is shown.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/data/var.hpp"
#include "engine/render/color.hpp"
#include "engine/task/task.hpp"
#include "engine/ui/label.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class GridContainer;
class HBoxContainer;
class Kit;
class Label;
class ResourceLoader;
class Shop;
struct RunUiServices;

class MarketStallScreen : public UIScreen {
public:
    static constexpr const char* TITLE = "Market Stall";
    static constexpr const char* CLOSED = "The stall is closed - connect to see today's stock.";
    static constexpr double REFETCH_S = 60.0;

    // `hub` draws the cosmetics' icons; null shows lettered squares for them too.
    MarketStallScreen(RunUiServices& services, Shop& shop, const Kit* hub);

    // "%dd %dh" with a day or more left, else "%d:%02d:%02d".
    static std::string time_left(int64_t seconds);

    // The frame's parts, present once built (borrows).
    Label* countdown_label = nullptr;
    Label* weekly_label = nullptr;
    Button* refresh_button = nullptr;
    GridContainer* grid = nullptr;
    HBoxContainer* featured_row = nullptr;
    // Unix seconds of the next daily and weekly stock; none without one.
    std::optional<int64_t> daily_target() const { return _daily; }
    std::optional<int64_t> weekly_target() const { return _weekly; }
    // Fetches started by the screen itself (the first, then the refetches).
    int fetches() const { return _fetches; }

    void render();

protected:
    void _setup() override;
    void _build() override;
    void _process(double dt) override;

private:
    std::unique_ptr<Control> _card(const Var& slot);
    std::unique_ptr<Control> _icon(const Var& slot);
    Task<void> _fetch();
    Task<void> _buy(Var slot);
    Task<void> _refresh();
    std::string _tr(const std::string& key) const;
    std::unique_ptr<Label> _plain(const std::string& line, const Color& color, HAlign align) const;

    RunUiServices& _s;
    Shop& _shop;
    const Kit* _hub;
    std::optional<int64_t> _daily;
    std::optional<int64_t> _weekly;
    // Seconds shown since the last fetch of a stall with no countdown.
    double _idle_s = 0.0;
    bool _fetching = false;
    int _fetches = 0;
};

void register_shop_scene(ResourceLoader& scenes, RunUiServices& services, Shop& shop, const Kit* hub);

}  // namespace fw
