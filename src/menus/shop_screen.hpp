#pragma once
// ShopScreen (screen "shop"): gems into gold on the "Gold" tab, and the free
// rewards (an advert for gems, the daily spin, the login gift) on "Free".
// While a rewarded advert is awaited every button of the list stays off, so
// a second press cannot pay twice.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/task/task.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class VBoxContainer;
struct MenuServices;

class ShopScreen : public UIScreen {
public:
    static constexpr const char* PATH = "scenes/ui/shop";
    static constexpr int64_t FREE_GEMS = 5;

    struct Exchange {
        int64_t gems;
        int64_t gold;
    };
    static const std::vector<Exchange>& EXCHANGES();

    explicit ShopScreen(MenuServices& services);

    // The list's buttons, in row order (borrows, rebuilt with each tab).
    std::vector<Button*> row_buttons() const;
    VBoxContainer* list = nullptr;
    bool ad_pending() const { return _ad_pending; }

    // Spends the gems of exchange i for its gold; false when they do not suffice.
    bool exchange(size_t i);
    // The "Watch" row: a rewarded advert that pays FREE_GEMS.
    Task<void> watch_for_gems();

protected:
    void _setup() override;
    void _build() override;

private:
    void fill(int tab);
    void add_row(const std::string& title, const std::string& subtitle, const std::string& button,
                 std::function<void()> action);
    void set_rows_enabled(bool on);

    MenuServices& _m;
    int _tab = 0;
    bool _ad_pending = false;
};

}  // namespace fw
