/*
 * Sends navigate events to the router, Main, and checks which screen it then holds. Screens are
 * registered with the loader as factories for ArgScreen, which remembers the path it was made for,
 * so a test can tell them apart by path. start() puts the overlay and then Main into the tree, and
 * Main asks for the title screen at once, so a test that wants a home screen registers it before
 * start(). With the headless overlay the new screen is current as soon as emit() returns. The last
 * test loads on the real thread instead and runs frames until the result appears.
 */
#include "ui/router.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "contracts/events.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "ui/loading_overlay.hpp"
#include "ui/placeholder_screen.hpp"

namespace fw {
namespace {

using namespace std::chrono_literals;

// A screen that notes what its arguments held when it became ready.
class ArgScreen : public Node, public ScreenArgs {
public:
    explicit ArgScreen(std::string registered_at) : Node("Screen"), path(std::move(registered_at)) {}
    std::string path;
    bool had_back_at_ready = false;
    // A second handle to the same dictionary, not a copy of its contents, so a test can compare
    // identity.
    Var args_at_ready;

protected:
    void _ready() override {
        // Looks at args inside _ready() because that is the moment a real screen would use them;
        // filling them in later would be too late.
        had_back_at_ready = args.has("back");
        args_at_ready = args;
    }
};

// A background preparation held back until the test opens it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    ScenePrepare prepare() {
        // The job runs on the loader's thread and uses this Gate through the captured pointer, so
        // the Gate has to outlive it.
        return [this](LoadJob& job) {
            // The wait below wakes every millisecond because a cancellation does not notify cv.
            // Without that, a load cancelled before release() would block its thread for good.
            std::unique_lock lock(m);
            while (!open && !job.cancelled()) cv.wait_for(lock, 1ms);
            return true;
        };
    }
    void release() {
        // Setting the flag under the same mutex keeps the waiting thread from missing the change
        // between its test and its wait.
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
};

class RouterTest : public ::testing::Test {
protected:
    void register_screen(const std::string& path, ScenePrepare prepare = nullptr) {
        // The factory runs later, so it needs a copy of its own and not a reference to the
        // parameter.
        std::string name = path;
        loader.register_scene(
            path, [name] { return std::make_unique<ArgScreen>(name); }, std::move(prepare));
    }
    // Starts the overlay and the router; a headless overlay loads every screen at once.
    void start(bool headless = true) {
        LoadingOverlayOptions o;
        o.headless = headless;
        // The overlay comes first because Main is constructed with a reference to it. The tree's
        // root owns both, and the fixture keeps plain pointers.
        overlay = tree.root()->add_child(std::make_unique<LoadingOverlay>(events, loader, o));
        main = tree.root()->add_child(std::make_unique<Main>(events, *overlay, loader));
    }
    void frame() { tree.frame(1.0 / 60.0, 1.0 / 60.0); }
    // The path the current screen was registered at; "" for none or the placeholder.
    std::string current_name() const {
        // A cast from null gives null, so having no screen and having one of another type both end
        // in "".
        auto* c = dynamic_cast<ArgScreen*>(main->current());
        return c ? c->path : std::string();
    }
    // Frames until `done` holds, with a bound so that a hang fails.
    template <class F>
    bool frames_until(F done) {
        // Up to 2000 rounds of at least one millisecond each, so a hang fails after some seconds
        // at the earliest two.
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            frame();
            // Gives the loader's thread real time to work; frames alone would use up the bound
            // almost at once.
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }

    // Declared before the tree and so destroyed after it, because the overlay and Main in the tree
    // were handed a reference to it.
    Events events;
    // Before the tree, which may lend it to its controls.
    UiContext ctx;
    SceneTree tree;
    ResourceLoader loader;
    LoadingOverlay* overlay = nullptr;
    Main* main = nullptr;
};

TEST_F(RouterTest, TitleResolvesToHomeThenTheCandidatesInOrder) {
    struct Case {
        std::vector<std::string> registered;
        std::optional<std::string> expected;
    };
    // Rows two to four each lack the winner of the row above, so together they pin the whole
    // order.
    const std::vector<Case> cases = {
        {{"scenes/hub/home", "scenes/hub/title", "scenes/ui/title"}, "scenes/hub/home"},
        {{"scenes/hub/title", "scenes/ui/title", "scenes/title/title"}, "scenes/hub/title"},
        {{"scenes/ui/title", "scenes/title/title"}, "scenes/ui/title"},
        {{"scenes/title/title"}, "scenes/title/title"},
        {{"scenes/ui/home"}, std::nullopt},  // home counts only in the hub folder
        {{}, std::nullopt},
    };
    start();
    for (const Case& c : cases) {
        // Clears what the previous row registered, as a leftover path of higher rank would win.
        for (const std::string& p : loader.scene_paths()) loader.unregister_scene(p);
        for (const std::string& p : c.registered) register_screen(p);
        EXPECT_EQ(main->resolve("title", Var::dict()), c.expected) << testing::PrintToString(c.registered);
    }
}

TEST_F(RouterTest, StartsOnTitleAndShowsThePlaceholderForANameWithoutAScreen) {
    register_screen("scenes/hub/home");
    start();
    ASSERT_NE(main->current(), nullptr);
    EXPECT_EQ(current_name(), "scenes/hub/home");
    EXPECT_EQ(main->current_path(), "scenes/hub/home");

    events.navigate.emit("nowhere", Var::dict());
    auto* stub = dynamic_cast<PlaceholderScreen*>(main->current());
    ASSERT_NE(stub, nullptr);
    // The placeholder is not a registered scene, so there is no path to report.
    EXPECT_EQ(main->current_path(), "");
    EXPECT_EQ(stub->screen(), "nowhere");
    EXPECT_EQ(stub->label->text(), "Fernwhisk - nowhere (stub)");
    EXPECT_EQ(stub->label->position(), (Vec2{220.0, 170.0}));
}

TEST_F(RouterTest, ThePlaceholderLeadsBackToTheTitleByButtonEnterAndEscape) {
    register_screen("scenes/hub/home");
    // Focus and key events go through this context, so it is attached before any screen is made.
    tree.set_ui_context(&ctx);
    start();
    std::vector<std::string> asked;
    events.navigate.connect([&asked](const std::string& screen, const Var&) { asked.push_back(screen); });

    struct Case {
        const char* how;
        std::function<void(PlaceholderScreen&)> press;
    };
    auto key = [this](Key k) {
        // A full key stroke, press and release, so no key stays held down for the next case.
        InputEvent down = InputEvent::key(k, true);
        ctx.route(down);
        InputEvent up = InputEvent::key(k, false);
        ctx.route(up);
    };
    const Case cases[] = {
        {"Back button", [](PlaceholderScreen& s) { s.back_button->activate(); }},
        {"Enter on the focused Back", [&key](PlaceholderScreen&) { key(Key::ENTER); }},
        {"Escape", [&key](PlaceholderScreen&) { key(Key::ESCAPE); }},
        {"Escape with the focus elsewhere",
         [&key, this](PlaceholderScreen&) {
             // With no focused control the key cannot reach Back, so the placeholder has to answer
             // Escape by itself.
             ctx.set_focus(nullptr);
             key(Key::ESCAPE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        events.navigate.emit("garden", Var::dict());
        frame();
        auto* stub = dynamic_cast<PlaceholderScreen*>(main->current());
        ASSERT_NE(stub, nullptr);
        ASSERT_NE(stub->back_button, nullptr);
        EXPECT_TRUE(stub->back_button->is_visible_in_tree());
        EXPECT_EQ(ctx.focus_owner(), stub->back_button) << "Back waits for Enter, Space and the pad's A";
        // The listener also heard the "garden" request above. After this, the list holds just what
        // the press caused, and exactly one "title" is expected.
        asked.clear();
        c.press(*stub);
        EXPECT_EQ(asked, std::vector<std::string>{"title"});
        EXPECT_EQ(current_name(), "scenes/hub/home");
        frame();
    }
}

TEST_F(RouterTest, NavigatingToTheShownScreenMakesAFreshOneAndFreesTheOld) {
    register_screen("scenes/hub/home");
    start();
    // A weak reference can be asked after the screen is gone, where a plain pointer would dangle.
    WeakRef<Node> first(main->current());
    events.navigate.emit("title", Var::dict());
    EXPECT_NE(main->current(), first.get());
    // The old screen is checked after a frame and not straight after the event.
    frame();
    EXPECT_FALSE(first.alive());
    EXPECT_EQ(main->get_child_count(), 1u);
}

TEST_F(RouterTest, ArgsAreTheEventsOwnRecordAndArriveBeforeTheScreenIsReady) {
    register_screen("scenes/hub/home");
    register_screen("scenes/hub/shop");
    start();
    Var args = Var::dict({{"back", "home"}});
    events.navigate.emit("shop", args);
    auto* shop = dynamic_cast<ArgScreen*>(main->current());
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->had_back_at_ready);
    // The screen got the very dictionary that was sent, so what it writes there is visible to the
    // sender.
    EXPECT_TRUE(shop->args_at_ready.same_object(args));
}

TEST_F(RouterTest, SceneArgumentGoesFirstExceptForRun) {
    register_screen("scenes/hub/home");
    register_screen("scenes/run/run");
    register_screen("scenes/hub/shop");
    register_screen("scenes/ui/special");
    start();
    // "shop" has a screen of its own, so reaching the special one shows that the argument is tried
    // first.
    events.navigate.emit("shop", Var::dict({{"scene", "scenes/ui/special"}}));
    EXPECT_EQ(current_name(), "scenes/ui/special");
    // A scene that is not registered leaves the normal candidates.
    events.navigate.emit("shop", Var::dict({{"scene", "scenes/ui/missing"}}));
    EXPECT_EQ(current_name(), "scenes/hub/shop");
    // The same registered scene is ignored for "run", which keeps its own screen.
    events.navigate.emit("run", Var::dict({{"scene", "scenes/ui/special"}}));
    EXPECT_EQ(current_name(), "scenes/run/run");
}

TEST_F(RouterTest, UnsafeScenePathsAreRefusedEvenWhenSomethingIsRegisteredThere) {
    // The shapes covered are a leading slash, parent and current folder steps, schemes, a drive
    // letter, backslashes, a doubled slash and the empty path.
    const std::vector<std::string> unsafe = {
        "/scenes/ui/special",       "../scenes/ui/special",
        "scenes/../ui/special",     "scenes/ui/./special",
        "user://scenes/ui/special", "https://example.com/s",
        "C:/scenes/ui/special",     "scenes\\ui\\special",
        "scenes//ui/special",       "",
    };
    register_screen("scenes/hub/home");
    register_screen("scenes/hub/shop");
    // Something is registered at each of these paths, so a refusal must come from the shape of the
    // path and not from a failed lookup.
    for (const std::string& p : unsafe) register_screen(p);
    start();
    for (const std::string& p : unsafe) {
        EXPECT_FALSE(Main::is_safe_scene_path(p)) << p;
        events.navigate.emit("shop", Var::dict({{"scene", p}}));
        // Refusal is not an error: the request goes on to the screen's normal candidates.
        EXPECT_EQ(current_name(), "scenes/hub/shop") << p;
    }
    EXPECT_TRUE(Main::is_safe_scene_path("scenes/ui/special"));
}

TEST_F(RouterTest, OnlyTheNewestRequestActsHoweverTheLoadsFinish) {
    Gate slow_gate;
    register_screen("scenes/hub/home");
    register_screen("scenes/hub/slow", slow_gate.prepare());
    register_screen("scenes/hub/fast");
    // The loader has one thread, held by the slow screen: the fast one is
    // prepared beforehand, so its load ends at once.
    ASSERT_NE(loader.load("scenes/hub/fast"), nullptr);
    start(false);
    ASSERT_TRUE(frames_until([&] { return current_name() == "scenes/hub/home"; }));

    // Both requests in the same frame: the first one is still loading when
    // the second one is shown.
    events.navigate.emit("slow", Var::dict());
    events.navigate.emit("fast", Var::dict());
    ASSERT_TRUE(frames_until([&] { return current_name() == "scenes/hub/fast"; }));
    Node* fast = main->current();

    // Now the older load may finish, after the newer screen is already up.
    slow_gate.release();
    ASSERT_TRUE(frames_until([&] { return loader.load_threaded_get_status("scenes/hub/slow") == LoadStatus::LOADED; }));
    // A few more frames give the late result a chance to replace the screen, which it must not do.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(main->current(), fast);
    EXPECT_EQ(main->get_child_count(), 1u);
    // The title request made at the start, "slow" and "fast": a superseded request still counts.
    EXPECT_EQ(main->request_count(), 3u);
}

}  // namespace
}  // namespace fw
