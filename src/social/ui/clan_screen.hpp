#pragma once
// ClanScreen (screen "clan"): finding, making and joining a clan and, once
// in one, its weekly goals and chest, its members, its emote chat and the
// week's clan board, as tabs. A thin layer over the social service: every
// view asks the service and draws its reply; a reply that comes after its
// view was replaced (a tab switch, a rebuild) is dropped. Back goes to the
// "back" argument ("hub" without one).

#include <array>
#include <cstdint>
#include <string>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class LineEdit;
class ResourceLoader;
class Safety;
class Social;
class VBoxContainer;
struct RunUiServices;

class ClanScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/clan";
    static constexpr std::array<const char*, 4> ROLES = {"Leader", "Elder", "Member", "Pending"};
    enum Tab { GOALS = 0, MEMBERS = 1, CHAT = 2, CLANS = 3 };
    static constexpr size_t CHAT_SHOWN = 12;

    ClanScreen(RunUiServices& services, Social& social, Safety& safety);

    // The role text of a member's role (clamped to the four roles).
    static const char* role_text(int64_t role);
    // Plain below 10000, then one decimal with "k", from a million with "M".
    static std::string number_text(int64_t n);
    // "%dd %dh" of the whole hours of `seconds`.
    static std::string reset_text(int64_t seconds);
    // "%d gems", "%d gold" and "cosmetic" for the keys present, joined by ", ".
    static std::string reward_text(const Var& reward);
    // A bar's fill of `value` towards `target`, 0..1; a target of 0 is met.
    static double fill(int64_t value, int64_t target);

    // Refreshes the clan, then draws the find view or the clan view.
    Task<void> rebuild();
    // Draws the find view or the clan view for the service's clan as it is.
    void show_view();
    // Draw a reply: the found clans (find view), and the goals, members and
    // board tabs (clan view).
    void draw_clans(const Var& clans);
    void draw_goals(const Var& status);
    void draw_members(const Var& members);
    void draw_board(const Var& clans);
    void show_tab(int tab);
    // Presses the tab's button, as the player would.
    void pick_tab(int tab);
    Task<void> search(std::string text);
    Task<void> create(std::string name);
    Task<void> join(std::string group_id);
    Task<void> leave();
    Task<void> open_chest();

    // What is drawn, for tests and tools (borrows).
    VBoxContainer* pane() const { return _pane; }
    VBoxContainer* clan_list() const { return _list; }
    LineEdit* name_field() const { return _name; }
    int tab() const { return _tab; }
    bool in_clan_view() const { return _clan_view; }
    bool chat_open() const { return _tab == CHAT && _clan_view; }

protected:
    void _setup() override;
    void _build() override;

private:
    void build_find();
    void build_clan();
    Task<void> goals_tab(uint64_t generation);
    Task<void> members_tab(uint64_t generation);
    void chat_tab();
    void draw_chat_log();
    Task<void> board_tab(uint64_t generation);
    std::string tr_or(std::string_view key, std::string_view fallback) const;

    RunUiServices& _s;
    Social& _social;
    Safety& _safety;
    uint64_t _generation = 0;
    int _tab = GOALS;
    bool _clan_view = false;
    VBoxContainer* _pane = nullptr;
    VBoxContainer* _list = nullptr;
    VBoxContainer* _chat_log = nullptr;
    Label* _count = nullptr;  // the header's members/max
    HBoxContainer* _tabs = nullptr;
    LineEdit* _name = nullptr;
    LineEdit* _search = nullptr;
};

void register_clan_scene(ResourceLoader& scenes, RunUiServices& services, Social& social, Safety& safety);

}  // namespace fw
