#pragma once
// ProfileScreen (screen "profile"): one player's card. Avatar in its frame,
// name, title, account level, best-run rank, live-event rank, lifetime stats,
// favourite hero and achievement badges. The own card adds the rename field,
// the account's sign-in methods and the ways to the account screen and the
// avatar picker; another player's card adds a friend request and the report
// and block button.
//
// Reached by navigation (the home screen's badge, the avatar picker's back)
// or opened as a popup over any screen (`open`, or a name made tappable with
// `link`). A popup sits just under the overlay host and closes itself on
// Back; a navigated card goes to its "back" screen.

#include <memory>
#include <string>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"
#include "social/ui/profile_data.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class GridContainer;
class HBoxContainer;
class HFlowContainer;
class Label;
class LineEdit;
class Node;
class ResourceLoader;
class VBoxContainer;
struct RunUiServices;

class ProfileScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/profile";
    static constexpr double LEFT_WIDTH = 250.0;
    static constexpr int AVATAR_PX = 64;
    static constexpr int BADGE_PX = 28;
    // A press that moves further than this before its release is a drag.
    static constexpr double TAP_SLOP = 12.0;
    // Just under the overlay host's layer.
    static constexpr int POPUP_LAYER = 49;

    // Both must outlive the screen.
    ProfileScreen(RunUiServices& services, const ProfileServices& profile);

    // The card as a popup over the scene under `root`: arguments "user_id",
    // "name" and "back" "" with `extra` over them. Returns the card.
    static ProfileScreen* open(Node& root, RunUiServices& services, const ProfileServices& profile,
                               const std::string& user_id, const std::string& name, const Var& extra = Var::dict());
    // Makes `control` open the card for that player when tapped (a press and
    // a release less than TAP_SLOP apart); nothing for an empty id.
    static void link(Control& control, Node& root, RunUiServices& services, const ProfileServices& profile,
                     const std::string& user_id, const std::string& name, const Var& extra = Var::dict());

    bool is_popup() const { return _popup; }
    bool is_mine() const { return _mine; }
    const Var& record() const { return _record; }
    // Shows a record (the fetch's answer, or a test's).
    void show_record(Var record);
    // Fetches the full record and shows it if the card is still open.
    Task<void> reload();
    // The Save button: checks the name, then renames through the account.
    Task<void> save_name();
    // The Add friend button.
    Task<void> add_friend();
    void go_back() override;

    // Borrows of the drawn card (null where a part is absent).
    Label* name_label = nullptr;
    Label* status_label = nullptr;
    Label* level_label = nullptr;
    Label* xp_label = nullptr;
    Label* rank_label = nullptr;
    Label* season_label = nullptr;
    Label* linked_label = nullptr;
    Label* badges_label = nullptr;
    LineEdit* name_field = nullptr;
    Button* save_button = nullptr;
    Button* friend_button = nullptr;
    GridContainer* stats_grid = nullptr;
    HFlowContainer* badge_row = nullptr;

    // The text of a stat value as the grid shows it.
    static std::string stat_text(std::string_view key, double value);
    // "Email, Google" or "Guest account (not linked)", with "  - offline".
    static std::string linked_text(const Var& linked, bool online);

protected:
    void _setup() override;
    void _build() override;

private:
    void draw_card();
    std::unique_ptr<Control> make_left();
    std::unique_ptr<Control> make_right();
    void close_popup();
    void leave_to(const std::string& screen, const std::string& back);

    RunUiServices& _s;
    ProfileServices _p;
    Var _record = Var::dict();
    std::string _user_id;
    std::string _name;
    Var _hint = Var::dict();
    bool _friend = false;
    bool _friend_sent = false;
    bool _friend_running = false;
    std::string _context = "profile";
    bool _popup = false;
    bool _mine = false;
    HBoxContainer* _panels = nullptr;
};

// Registers the card under ProfileScreen::SCENE_PATH. Both must outlive the
// registered factory.
void register_profile_scene(ResourceLoader& scenes, RunUiServices& services, const ProfileServices& profile);

}  // namespace fw
