// The App's own router: it opens on the title and follows navigation to
// screens registered later.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/screen_args.hpp"
#include "menus/home_screen.hpp"
#include "ui/loading_overlay.hpp"
#include "ui/router.hpp"

namespace fw {
namespace {

// A screen that remembers the path it was registered at.
class ArgScreen : public Node, public ScreenArgs {
public:
    explicit ArgScreen(std::string registered_at) : Node("Screen"), path(std::move(registered_at)) {}
    std::string path;
};

TEST(RouterAppTest, TheAppStartsTheRouterOnTheTitle) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "fw_router_app_XXXXXX").string();
    fs::path user(::mkdtemp(tmpl.data()));
    {
        AppOptions options;
        options.headless = true;
        App app(options, Files(FW_SOURCE_ROOT, user));
        // "title" is the home screen, known by its path.
        ASSERT_NE(dynamic_cast<HomeScreen*>(app.router().current()), nullptr);
        EXPECT_EQ(app.router().current_path(), HomeScreen::PATH);
        app.scenes().register_scene("scenes/hub/shop", [] { return std::make_unique<ArgScreen>("shop"); });
        app.events().navigate.emit("shop", Var::dict());
        auto* shop = dynamic_cast<ArgScreen*>(app.router().current());
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->path, "shop");
        EXPECT_EQ(app.router().current_path(), "scenes/hub/shop");
        EXPECT_FALSE(app.loading().is_shown());
    }
    fs::remove_all(user);
}

}  // namespace
}  // namespace fw
