#pragma once
// LeaderboardsScreen (screen "leaderboards"): tabs over the best-run, daily
// and co-op boards and the player's friends. Each row shows the rank, the
// avatar, the name and the score, with the report button on every row but
// the player's own; the top three are in the gold accent, the player's own
// row in a highlight of its own, and the whole row opens the profile card.
// Friends have no rank or score: their rows show "-" and whether they are
// online. Only the answer for the tab chosen last is drawn.

#include <cstdint>
#include <string>

#include "engine/task/task.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class ResourceLoader;
class VBoxContainer;
struct SocialUi;

class LeaderboardsScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/leaderboards";
    static constexpr const char* BOARDS[] = {"best_run", "daily", "coop", "friends"};
    static constexpr const char* TAB_NAMES[] = {"Best Run", "Daily", "Co-op", "Friends"};
    static constexpr int LIMIT = 50;
    static constexpr int AVATAR_PX = 22;

    explicit LeaderboardsScreen(SocialUi& social);

    int tab() const { return _tab; }
    VBoxContainer* list() const { return _list; }
    // Clears the list and asks for the tab's entries.
    void show_tab(int tab);
    // Draws the rows of one answer (as received) for the tab shown.
    void draw_rows(const Var& entries);

protected:
    void _setup() override;
    void _build() override;

private:
    Task<void> _load(int tab, uint64_t generation);

    SocialUi& _s;
    int _tab = 0;
    uint64_t _generation = 0;
    VBoxContainer* _list = nullptr;
};

void register_leaderboards_scene(ResourceLoader& scenes, SocialUi& social);

}  // namespace fw
