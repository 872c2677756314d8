#pragma once
// DailyChallengeScreen (screen "daily_challenge"): today's seeded run. The
// left panel shows the day, the rules, the chosen hero, today's best score
// and Change Hero and Play; the right one the day's top 20. Play keeps the
// run's configuration and goes to the run screen, which starts the run from
// the hero, mode and seed it is given: the run is started once, so the
// day's ranked attempt belongs to the run that is played.

#include <string>

#include "engine/task/task.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Label;
class ResourceLoader;
class VBoxContainer;
struct SocialUi;

class DailyChallengeScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/daily_challenge";
    static constexpr const char* BOARD = "daily";
    static constexpr int TOP = 20;

    explicit DailyChallengeScreen(SocialUi& social);

    // The seed reply ({"seed", "day"}) once it came; empty before.
    const Var& daily() const { return _daily; }
    VBoxContainer* top_list() const { return _top; }
    Label* day_label() const { return _day; }
    Button* play_button() const { return _play; }
    // The selected hero (the profile's, else the first hero).
    std::string hero() const;
    void play();
    // Draws the day's top records (as the board gives them).
    void draw_top(const Var& records);

protected:
    void _setup() override;
    void _build() override;

private:
    Task<void> _load();

    SocialUi& _s;
    Var _daily = Var::dict();
    Label* _day = nullptr;
    Button* _play = nullptr;
    VBoxContainer* _top = nullptr;
};

void register_daily_challenge_scene(ResourceLoader& scenes, SocialUi& social);

}  // namespace fw
