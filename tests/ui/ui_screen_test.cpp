/*
 * Runs UIScreen through a probe subclass inside a live SceneTree. The fixture wires one Events,
 * InputRouter and Save, kept over a temporary folder, into the services that make() hands to a
 * screen. show() then adds the screen to the tree and lays it out, and by its return the hooks
 * have run. Tests therefore set args and the probe's fields between make() and show(). Results are
 * read from the probe, from geometry and theme constants, and from the screen names collected off
 * events.navigate.
 */
#include "ui/ui_screen.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/input/input_router.hpp"
#include "engine/io/files.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

// Notes what the base had built when each of its hooks ran.
class ProbeScreen : public UIScreen {
public:
    using UIScreen::UIScreen;
    std::vector<std::string> calls;
    bool content_at_setup = true;
    bool content_at_build = false;
    // Stays empty when args has no "back"; back_to then keeps the value the base gave it.
    std::string back_arg;
    std::string title = "Shop";
    bool back = true;
    bool currency = true;

protected:
    // Runs before content exists, so the base can still use the title, back and currency choices
    // copied here when it builds the frame.
    void _setup() override {
        calls.push_back("setup");
        content_at_setup = content != nullptr;
        back_arg = args.get("back").as_string();
        title_text = title;
        show_back = back;
        show_currency = currency;
        if (!back_arg.empty()) back_to = back_arg;
    }
    void _build() override {
        calls.push_back("build");
        content_at_build = content != nullptr;
    }
};

class UIScreenTest : public ::testing::Test {
protected:
    UIScreenTest() {
        std::string tmpl = (fs::temp_directory_path() / "fw_screen_XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so it needs the writable buffer of a std::string
        // and not a literal.
        _dir = fs::path(::mkdtemp(tmpl.data()));
        fs::create_directories(_dir / "user");
        files = std::make_unique<Files>(_dir / "root", _dir / "user");
        // A fixed clock keeps anything the save derives from time the same on each run. Files has
        // to exist first, as it is dereferenced here.
        save = std::make_unique<Save>(events, *files, [] { return int64_t{1700000000}; });
        events.navigate.connect([this](const std::string& screen, const Var&) { navigated.push_back(screen); });
    }
    ~UIScreenTest() override {
        std::error_code ec;
        // The error_code overload reports failure without throwing, and an exception leaving a
        // destructor would end the whole test program.
        fs::remove_all(_dir, ec);
    }
    std::unique_ptr<ProbeScreen> make() {
        ScreenServices s;
        s.save = save.get();
        s.input_router = &router;
        // Reads the member at call time, so a test can change margins after the screen is shown.
        s.safe_margins = [this](Vec2) { return margins; };
        return std::make_unique<ProbeScreen>(events, s);
    }
    ProbeScreen* show(std::unique_ptr<ProbeScreen> screen, Node* parent = nullptr) {
        // The tree takes ownership; the raw pointer is good only while the screen stays alive
        // there.
        ProbeScreen* s = (parent ? parent : tree.root())->add_child(std::move(screen));
        s->update_layout();
        return s;
    }
    void back_request() {
        InputEvent e = InputEvent::back_request();
        router.route(e);
    }

    Events events;
    SceneTree tree;
    InputRouter router;
    std::unique_ptr<Files> files;
    std::unique_ptr<Save> save;
    SafeMargins margins;
    std::vector<std::string> navigated;

private:
    fs::path _dir;
};

TEST_F(UIScreenTest, BuildsTheFrameAroundSetupAndBuildOnce) {
    auto screen = make();
    screen->args = Var::dict({{"back", "heroes"}});
    ProbeScreen* s = show(std::move(screen));
    EXPECT_EQ(s->calls, (std::vector<std::string>{"setup", "build"}));
    EXPECT_FALSE(s->content_at_setup);
    EXPECT_TRUE(s->content_at_build);
    EXPECT_EQ(s->back_arg, "heroes");
    ASSERT_NE(s->header, nullptr);
    ASSERT_NE(s->back_button, nullptr);
    EXPECT_EQ(s->back_button->text(), "< Back");
    EXPECT_NE(s->gold_label, nullptr);

    // The screen fills the viewport; content takes the height below the header.
    Vec2 vp = s->context()->viewport_size();
    EXPECT_EQ(s->size(), vp);
    EXPECT_GT(s->content->global_rect().position.y, s->header->global_rect().position.y);
    // With no safe-area insets the content ends one pad above the viewport's bottom edge; half a
    // pixel is allowed for rounding.
    EXPECT_NEAR(s->content->global_rect().end().y, vp.y - UIScreen::SAFE_AREA_PAD, 0.5);

    // Entering the tree again builds nothing more.
    std::unique_ptr<Node> out = tree.root()->remove_child(s);
    tree.root()->add_child(std::move(out));
    EXPECT_EQ(s->calls.size(), 2u);
}

TEST_F(UIScreenTest, WithoutTitleOrBackThereIsNoHeaderAndNoCounters) {
    auto screen = make();
    screen->title = "";
    screen->back = false;
    screen->currency = false;
    ProbeScreen* s = show(std::move(screen));
    EXPECT_EQ(s->header, nullptr);
    EXPECT_EQ(s->gold_label, nullptr);
    EXPECT_EQ(s->content->global_rect().position.y, UIScreen::SAFE_AREA_PAD);
    save->add_currency("gold", 5);  // nothing to refresh: must not fail
    // A direct call runs the refresh with null labels whether or not the save change above reached
    // the screen.
    s->_refresh_currency();
}

TEST_F(UIScreenTest, CountersFollowTheProfile) {
    ProbeScreen* s = show(make());
    // No translations are loaded here, so the key itself shows in front of the amount.
    EXPECT_EQ(s->gold_label->text(), "UI_GOLD 0");
    save->add_currency("gold", 12500);
    // 12500 / 1000 = 12.5, shown with a "k"; small amounts such as 30 below are written out in
    // full.
    EXPECT_EQ(s->gold_label->text(), "UI_GOLD 12.5k");
    save->add_currency("gems", 30);
    EXPECT_EQ(s->gem_label->text(), "UI_GEMS 30");
}

TEST_F(UIScreenTest, BackRequestNeedsABackButtonAndAVisibleScreen) {
    struct Case {
        const char* what;
        bool show_back;
        bool parent_hidden;
        bool navigates;
    };
    for (const Case& c : {Case{"visible", true, false, true}, Case{"no back button", false, false, false},
                          Case{"parent hidden", true, true, false}}) {
        SCOPED_TRACE(c.what);
        navigated.clear();
        auto holder = std::make_unique<Control>("Holder");
        Control* parent = tree.root()->add_child(std::move(holder));
        // Only the parent is hidden, never the screen itself, so the screen has to judge
        // visibility through its ancestors.
        parent->set_visible(!c.parent_hidden);
        auto screen = make();
        screen->back = c.show_back;
        // All three cases get a target, so a missing navigation cannot be put down to having
        // nowhere to go.
        screen->args = Var::dict({{"back", "heroes"}});
        show(std::move(screen), parent);
        back_request();
        EXPECT_EQ(navigated, c.navigates ? std::vector<std::string>{"heroes"} : std::vector<std::string>{});
        // The returned owner is dropped, which destroys the holder and its screen. Left in the
        // tree, the first case's screen could answer the back requests of the later ones.
        tree.root()->remove_child(parent);
    }
}

TEST_F(UIScreenTest, BackButtonNavsToBackTo) {
    ProbeScreen* s = show(make());
    s->back_button->activate();
    // No "back" argument was given, so this is the default target.
    EXPECT_EQ(navigated, std::vector<std::string>{"title"});
}

TEST_F(UIScreenTest, TabsStartDownAndReportPicks) {
    ProbeScreen* s = show(make());
    std::vector<int> picks;
    auto row = s->tabs(
        {"A", "B", "C"}, [&](int i) { picks.push_back(i); }, 2);
    // The callback has already run once for the starting index, before any press.
    EXPECT_EQ(picks, std::vector<int>{2});
    ASSERT_EQ(row->get_child_count(), 3u);
    auto* third = dynamic_cast<Button*>(row->get_child(2));
    auto* first = dynamic_cast<Button*>(row->get_child(0));
    EXPECT_TRUE(third->is_pressed());
    EXPECT_FALSE(first->is_pressed());
    // The row moves with its children, so the first and third pointers stay valid.
    s->content->add_child(std::move(row));
    first->activate();
    EXPECT_EQ(picks, (std::vector<int>{2, 0}));
    EXPECT_TRUE(first->is_pressed());
    EXPECT_FALSE(third->is_pressed());
}

TEST_F(UIScreenTest, SafeAreaMarginsAreReappliedOnResize) {
    ProbeScreen* s = show(make());
    EXPECT_EQ(s->body->get_theme_constant("margin_top"), 8);
    // Each side is the inset plus the pad of 8, cut to a whole number: 10 + 8 = 18, 30.7 + 8 =
    // 38.7 stored as 38, 0 + 8 = 8, 24 + 8 = 32.
    margins = {10.0, 30.7, 0.0, 24.0};
    s->context()->set_viewport_size({360.0, 640.0});
    s->update_layout();
    EXPECT_EQ(s->body->get_theme_constant("margin_left"), 18);
    EXPECT_EQ(s->body->get_theme_constant("margin_top"), 38);
    EXPECT_EQ(s->body->get_theme_constant("margin_right"), 8);
    EXPECT_EQ(s->body->get_theme_constant("margin_bottom"), 32);
}

TEST_F(UIScreenTest, ClearEmptiesAListAtOnce) {
    ProbeScreen* s = show(make());
    for (int i = 0; i < 3; ++i) s->content->add_child(std::make_unique<Label>("row"));
    // Watches the row without owning it, so the test can tell when it is destroyed.
    WeakRef<Node> row(s->content->get_child(0));
    UIScreen::clear(*s->content);
    EXPECT_EQ(s->content->get_child_count(), 0u);
    // The rows must leave the list at once, but their destruction is only required by the end of a
    // flush.
    tree.flush();
    EXPECT_FALSE(row.alive());
}

}  // namespace
}  // namespace fw
