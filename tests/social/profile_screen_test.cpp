/*
 * Opens profile cards over a fake account and checks their texts, buttons, toasts and navigation.
 * The fixture gathers toasts from the event signal, and the tests read the card's widgets directly
 * after driving it. Cards are opened both as a full screen and as a popup over another node,
 * because leaving them differs: one navigates, the other only removes itself. The last test needs
 * no fixture and calls the static text helpers.
 */
#include "social/ui/profile_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "engine/input/input_event.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "online/account_info.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw {
namespace {

// Replies to a rename with the asked name plus "7", so a test can tell the server's name from the
// typed one. The coroutines await nothing, so no frame has to pass before the reply.
class RenamingAccount : public AccountInfo {
public:
    std::vector<std::string> names;
    Task<Var> info() override { co_return Var::dict(); }
    Task<Var> set_name(std::string name) override {
        names.push_back(name);
        co_return Var::dict({{"username", name + "7"}});
    }
    Task<Var> call_rpc(std::string, Var) override { co_return Var::dict(); }
};

class ProfileScreenTest : public test::RunScreenFixture {
protected:
    ProfileScreenTest() {
        events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
    }
    // profile.account is not touched here, so a test that wants renaming must set it before this
    // call.
    ProfileScreen* open_card(Var args) {
        profile.data = data.get();
        profile.save = save.get();
        return show(std::make_unique<ProfileScreen>(*services, profile), std::move(args));
    }
    // Looks at direct children only, so the popup has to hang straight from the given root to be
    // counted.
    static int popups(Node& root) {
        int n = 0;
        for (size_t i = 0; i < root.get_child_count(); ++i) n += root.get_child(i)->name() == "ProfilePopup" ? 1 : 0;
        return n;
    }
    ProfileServices profile;
    std::vector<std::string> toasts;
};

TEST_F(ProfileScreenTest, OwnCardOfflineShowsTheDeviceAndNoRenameWithoutTheAccount) {
    boot();
    ProfileScreen* card = open_card(Var::dict());
    ASSERT_TRUE(card->is_mine());
    EXPECT_EQ(card->title_text, "Your Profile");
    EXPECT_EQ(card->level_label->text(), "Level 1");
    EXPECT_EQ(card->rank_label->text(), "Best run rank: unranked");
    EXPECT_EQ(card->linked_label->text(), "Guest account (not linked)  - offline");
    ASSERT_NE(card->name_field, nullptr);
    EXPECT_TRUE(card->save_button->disabled());
    EXPECT_EQ(card->status_label, nullptr);
    card->go_back();
    ASSERT_EQ(navigations.size(), 1u);
    // No "back" was given in the arguments, so leaving falls back to the title screen.
    EXPECT_EQ(navigations[0].screen, "title");
}

TEST_F(ProfileScreenTest, RenameChecksFirstThenTakesTheServersName) {
    boot();
    RenamingAccount account;
    profile.account = &account;
    ProfileScreen* card = open_card(Var::dict({{"back", "settings"}}));
    ASSERT_FALSE(card->save_button->disabled());
    // The field itself drops control characters; the check still sees the trimmed text.
    for (const char* bad : {"ab", "   x   "}) {
        // "ab" has 2 characters; "   x   " has 7 as typed but 1 once trimmed, so it fails only if
        // the length is taken after trimming.
        card->name_field->set_text(bad);
        card->save_name().detach();
    }
    EXPECT_TRUE(account.names.empty());
    EXPECT_EQ(toasts, (std::vector<std::string>{"Name must be 3-20 characters", "Name must be 3-20 characters"}));
    card->name_field->set_text("  Bramble ");
    card->save_name().detach();
    EXPECT_EQ(account.names, (std::vector<std::string>{"Bramble"}));
    EXPECT_EQ(toasts.back(), "Name updated");
    // The label shows the reply's "Bramble7", not the "Bramble" that was sent.
    EXPECT_EQ(card->name_label->text(), "Bramble7");
}

TEST_F(ProfileScreenTest, AnotherPlayersPopupShowsThePreviewAndBackLeavesTheScreenBelow) {
    boot();
    Node* below = tree.root()->add_child(std::make_unique<Node>("FriendsList"));
    // The meta claims another user_id and "mine", yet the card must follow the id passed to open:
    // "u_5", not the player's own.
    ProfileScreen* card = ProfileScreen::open(*tree.root(), *services, profile, "u_5", "Moss",
                                              Var::dict({{"meta", Var::dict({{"user_id", "u_me"}, {"mine", true}})}}));
    frame();
    ASSERT_TRUE(card->is_popup());
    EXPECT_FALSE(card->is_mine());
    EXPECT_EQ(card->title_text, "Player Profile");
    EXPECT_EQ(card->status_label->text(), "Offline preview");
    EXPECT_EQ(card->record().get("user_id").as_string(), "u_5");
    EXPECT_EQ(card->name_field, nullptr);
    EXPECT_EQ(popups(*tree.root()), 1);
    // A failed request (no gateway) says so and can be tried again.
    ASSERT_NE(card->friend_button, nullptr);
    card->friend_button->activate();
    EXPECT_EQ(toasts.back(), "Could not add friend");
    EXPECT_FALSE(card->friend_button->disabled());
    card->go_back();
    frame();
    EXPECT_EQ(popups(*tree.root()), 0);
    // Closing the popup must not navigate, or the screen below it would be replaced.
    EXPECT_TRUE(navigations.empty());
    EXPECT_EQ(below->get_parent(), tree.root());
}

TEST_F(ProfileScreenTest, ALinkOpensOnATapButNotOnADrag) {
    boot();
    Control* name = tree.root()->add_child(std::make_unique<Control>());
    ProfileScreen::link(*name, *tree.root(), *services, profile, "u_9", "Fern", Var::dict({{"friend", true}}));
    EXPECT_EQ(name->tooltip_text(), "PROF_VIEW");
    // Emits press and release straight on the control's signal, so only the distance between the
    // two points matters, not where the control lies.
    auto click = [&](Vec2 from, Vec2 to) {
        InputEvent down = InputEvent::mouse_button(MouseButton::LEFT, from, true);
        InputEvent up = InputEvent::mouse_button(MouseButton::LEFT, to, false);
        name->gui_input.emit(down);
        name->gui_input.emit(up);
    };
    click({10, 10}, {30, 10});  // a drag across the list
    EXPECT_EQ(popups(*tree.root()), 0);
    // Moves 5 across and 4 down, about 6.4 in all, and still counts as a tap; the 20 above does
    // not.
    click({10, 10}, {15, 14});
    EXPECT_EQ(popups(*tree.root()), 1);
    Control* empty = tree.root()->add_child(std::make_unique<Control>());
    // An empty user id leaves the control unlinked, which shows in the tooltip staying empty.
    ProfileScreen::link(*empty, *tree.root(), *services, profile, "", "Nobody");
    EXPECT_TRUE(empty->tooltip_text().empty());
}

TEST(ProfileScreenTexts, StatValuesAndLinkedMethods) {
    EXPECT_EQ(ProfileScreen::stat_text("best_time_win", 0), "-");
    EXPECT_EQ(ProfileScreen::stat_text("play_time", 125), "2:05");
    // Fractions are dropped, not rounded: 12.7 reads 12, not 13.
    EXPECT_EQ(ProfileScreen::stat_text("runs", 12.7), "12");
    EXPECT_EQ(ProfileScreen::linked_text(Var::dict({{"google", true}, {"email", true}}), true),
              "Linked: Email, Google");
    EXPECT_EQ(ProfileScreen::linked_text(Var::dict(), true), "Guest account (not linked)");
}

}  // namespace
}  // namespace fw
