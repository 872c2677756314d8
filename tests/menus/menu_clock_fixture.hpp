#pragma once
// The run interface services with the menu services over a scratch profile
// whose clock the test moves (days for the login gift, hours for the harvest).

#include <memory>
#include <string>
#include <vector>

#include "core/save.hpp"
#include "menus/menu_services.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw::test {

inline constexpr int64_t DAY = 86400;

class MenuClockFixture : public test::RunScreenFixture {
protected:
    MenuClockFixture() {
        events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
    }
    ~MenuClockFixture() override { clear_tree(); }

    // The run services, then the profile and progression again on a clock
    // the test moves.
    void start(std::string platform = "Linux", double ad_delay_s = 0.0) {
        boot(platform, platform, ad_delay_s);
        game.reset();
        progression.reset();
        meta.reset();
        save.reset();
        boot_progression({events, tree, files, [this] { return now; }});
        make_services(platform);
        menus = std::make_unique<MenuServices>(*services);
        menus->save = save.get();
    }
    template <class T>
    T* open(Var args = Var::dict()) {
        return show(std::make_unique<T>(*menus), std::move(args));
    }
    void close(Node* s) { tree.root()->remove_child(s); }

    int64_t now = 1704542400;  // 2024-01-06 12:00 UTC
    std::unique_ptr<MenuServices> menus;
    std::vector<std::string> toasts;
};

}  // namespace fw::test
