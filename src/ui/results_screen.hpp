#pragma once
// ResultsScreen: the screen that closes every run. The overlay host opens it
// on run_ended with the run's result record as its arguments; the screen
// keeps that very record (no copy), so whatever the progression service
// writes into it (the rewards, their doubling mark) is seen by everyone
// holding it.
//
// It shows the outcome, hero and mode, the stage, time, kills, seeds and
// score, the rewards paid into the profile, and offers to double the rewards
// once through a rewarded advert, to play again, to visit the garden, to
// share the run card or to go back to the menu; in co-op it lists the other
// players with a report button each. Leaving shows an interstitial first when one is due.
//
// A record without rewards (one that did not come from the end of a run) is
// recorded here, so a run is never shown without its rewards being paid.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Label;
class ResourceLoader;
struct RunUiServices;

class ResultsScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/results";
    static constexpr double SIDE_MIN_WIDTH = 230.0;
    // The dark ink of the tan inlay's texts.
    static constexpr const char* INLAY_INK = "2b1d12";

    // `services` must outlive the screen.
    explicit ResultsScreen(RunUiServices& services);

    // Shown when the screen is opened without a result: a lost run of the
    // default hero at the first stage.
    static Var default_result();
    // Adds what recording needs to a record that did not come from the end of
    // a run: `won`, `time`, and `map` / `heat` taken from the record, else
    // from the run configuration, else "" / 0.
    static void fill_unrecorded(Var& result, const Var& run_cfg);
    // The rewards text: gold, hero experience and, once doubled, the mark.
    std::string rewards_text() const;

    // The double-rewards button's action: one rewarded advert, then the
    // rewards are paid again. Ignored once doubled and while an advert runs.
    Task<void> double_rewards();
    // Renders and shares the run card through the social service; the
    // saved file's path, "" on failure. The screen stays.
    std::string share();
    // Shows a due interstitial, then navigates. Only the first leave counts.
    Task<void> _leave(std::string screen, Var screen_args);

    // State of this visit.
    Var res;
    int64_t gold = 0;
    int64_t hxp = 0;
    bool doubled = false;

    // Borrows, set once the screen is built; null where a part is absent.
    Label* title_label = nullptr;
    Label* subtitle_label = nullptr;
    Label* stage_value = nullptr;
    Label* time_value = nullptr;
    Label* kills_value = nullptr;
    Label* seeds_value = nullptr;
    Label* score_label = nullptr;
    Label* rewards_label = nullptr;
    // The offer the targeting picked for the end of a run, while shown.
    WeakRef<Control> offer_card;
    // The count-up of the celebrations looks for this screen by it.
    Label* celebration_rewards_label() const override { return rewards_label; }
    Button* double_button = nullptr;
    Button* play_button = nullptr;
    Button* garden_button = nullptr;
    Button* menu_button = nullptr;
    Button* share_button = nullptr;
    // The co-op report rows shown (one per other player of the room).
    int coop_rows = 0;

    // The outcome and the hero line under it.
    double title_area_bottom() const override;

protected:
    void _setup() override;
    void _build() override;

private:
    std::string tr_or(std::string_view key, std::string_view fallback) const;
    std::unique_ptr<Control> make_summary();
    std::unique_ptr<Control> make_side();

    RunUiServices& _s;
    bool _ad_running = false;
    bool _leaving = false;
};

// Registers the screen under ResultsScreen::SCENE_PATH.
void register_results_scene(ResourceLoader& scenes, RunUiServices& services);

}  // namespace fw
