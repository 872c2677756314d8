#pragma once
// PauseBuild: the middle of the pause modal. On the left a grid of
// everything the hero owns in this run, each tile a focusable button that
// writes the item's details into the label below the grid; on the right a
// sheet of nine key stats. Built once when the modal opens: it shows that
// moment and does not follow the run while open.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/containers.hpp"
#include "ui/run_icons.hpp"

namespace fw {

class Button;
class Label;
class ResourceLoader;
struct RunUiServices;

class PauseBuild : public HBoxContainer {
public:
    struct StatRow {
        std::string_view key;
        std::string_view label;
    };
    static constexpr std::array<StatRow, 9> STATS = {{
        {"damage", "Damage"},
        {"area", "Area"},
        {"cooldown", "Cooldown"},
        {"move_speed", "Speed"},
        {"magnet", "Magnet"},
        {"luck", "Luck"},
        {"max_hp", "Max HP"},
        {"armor", "Armor"},
        {"crit_chance", "Crit"},
    }};
    static constexpr int GRID_COLUMNS = 6;
    static constexpr double TILE = 36.0;
    static constexpr Color EVOLVE_TINT{1.25, 1.1, 0.7};
    static constexpr const char* DETAIL_HINT = "Tap an icon for details";

    // `services` must outlive the panel; it reads the build on construction.
    explicit PauseBuild(RunUiServices& services);

    // The details of an owned item: name, its level out of its maximum, the
    // evolve note and, on the next line, the description.
    static std::string detail_text(const OwnedItem& item);
    // A stat value as the sheet shows it.
    static std::string fmt(std::string_view stat, double v);
    // The hero's current value of the stat, its default when the run has none.
    double stat_value(std::string_view stat) const;

    Label* detail() const { return _detail; }
    const std::vector<Button*>& tiles() const { return _tiles; }
    const std::vector<OwnedItem>& items() const { return _items; }
    // The shown value of each STATS row, in order.
    const std::vector<Label*>& values() const { return _values; }
    // The "-" shown when the hero owns nothing; null otherwise.
    Label* none_label() const { return _none; }

private:
    void _show(size_t i);

    RunUiServices& _services;
    std::vector<OwnedItem> _items;
    std::vector<Button*> _tiles;
    std::vector<Label*> _values;
    Label* _detail = nullptr;
    Label* _none = nullptr;
};

// Registers the panel under the pause modal's build-panel path.
void register_pause_build_scene(ResourceLoader& scenes, RunUiServices& services);

}  // namespace fw
