#pragma once
// StageSelectScreen: the map chooser on the way from the hero to a run: a
// strip of map tiles, a details panel with the map's best score, three mode
// tabs, a heat stepper and Start Run. The pick becomes the selection of
// Modes, which configures the run the run screen then starts (one start,
// one run_started).

#include <string>
#include <vector>

#include "menus/menu_services.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Label;
class ResourceLoader;

class StageSelectScreen : public UIScreen {
public:
    static constexpr const char* PATH = "scenes/ui/stage_select";
    static constexpr int64_t MAX_HEAT = 10;
    static constexpr const char* DEFAULT_DESC = "Five stages, a mini-boss each, and a big boss at the end.";
    static const std::vector<std::string>& MODES();

    // `services` must outlive the screen.
    explicit StageSelectScreen(MenuServices& services);

    // The profile's "last_map" as a tile index: 0 unless a whole number,
    // clamped into 0 .. count - 1.
    static int64_t remembered_index(const Var& last_map, size_t count);

    // Picks tile i; a locked tile only shows a toast. False when locked.
    bool pick(int64_t i);
    void set_mode(int m);
    void step_heat(int d);
    // Start Run: remembers the tile, hands the pick to Modes and Game's
    // run_cfg, and opens the run screen, which starts the run.
    void start_run();
    void go_back() override;

    const std::string& hero() const { return _hero; }
    int64_t index() const { return _index; }
    const std::string& mode() const { return _mode; }
    int64_t heat() const { return _heat; }
    bool chosen() const { return _chosen; }
    // The chosen map's id, empty before a pick.
    std::string map_id() const;
    bool map_cleared(const std::string& id) const;

    // Borrows, present once built.
    std::vector<Button*> tiles;
    Control* details = nullptr;
    Label* best_label = nullptr;
    Label* heat_label = nullptr;
    Button* start_button = nullptr;

protected:
    void _setup() override;
    void _build() override;

private:
    void rebuild_details();
    std::string tr(std::string_view key) const;

    MenuServices& _s;
    std::vector<std::string> _maps;
    std::string _hero;
    int64_t _index = 0;
    std::string _mode = "solo";
    int64_t _heat = 1;
    bool _chosen = false;
};

void register_stage_select_scene(ResourceLoader& scenes, MenuServices& services);

}  // namespace fw
