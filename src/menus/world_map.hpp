#pragma once
// ModesWorldMap: the screen on which the player chooses what to play. The
// maps lie as islands on a night map (or a painted one), locked ones grey
// with a padlock, cleared ones starred; a column on the right picks the
// daily, the weekly and the boss rush; a bar at the bottom describes the
// choice, steps the heat and starts the run. It talks only to Modes, which
// keeps the selection, so leaving and coming back shows the same choice.
//
// The layout is made for 800 x 450 base units. A smaller window scales it
// down by min(1, w / 800, h / 450) and lays it out again in base units; a
// wider one moves the right column and the bottom bar out to its edges.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.hpp"
#include "engine/scene/screen_args.hpp"
#include "engine/task/task.hpp"
#include "engine/ui/control.hpp"
#include "menus/menu_services.hpp"

namespace fw {

class Button;
class Label;
class Modes;
class ResourceLoader;

class ModesWorldMap : public Control, public ScreenArgs {
public:
    static constexpr double BASE_W = 800.0;
    static constexpr double BASE_H = 450.0;
    static constexpr double R = 62.0;
    static constexpr const char* ART_FILE = "assets/worldmap/worldmap.json";
    static constexpr const char* PATH = "scenes/ui/world_map";
    static const std::vector<Vec2>& CENTRES();

    // `services` must outlive the screen; it needs `services.ui.modes`.
    explicit ModesWorldMap(MenuServices& services);

    // The factor the base layout is drawn at in a window of `window` pixels.
    static double scale_for(Vec2 window);
    // A base position moved for a layout of `base` units: right by the width
    // beyond 800 from x 470 on, down by the height beyond 450 from y 390 on.
    static Vec2 shifted(Vec2 base_pos, Vec2 base);

    // Picks map i (of map_list): a locked one answers with a toast.
    void pick_map(size_t i);
    // Steps the heat by d (-1 or +1).
    void step_heat(int d);
    // PLAY: false (with a toast) when the run could not start.
    bool start();
    // The info line's font size, and the smallest it steps down to.
    static constexpr int INFO_FONT = 12;
    static constexpr int INFO_FONT_MIN = 10;
    // Rebuilds labels, buttons and the info line from Modes.
    void refresh();
    void relayout();
    // Fits the info text into its box (see refresh).
    void fit_info();

    // Draws the map under the controls (the scaled view calls it).
    void paint(DrawList& list) const;

    bool uses_art() const { return _art != nullptr; }
    double layout_scale() const { return _scale; }
    Vec2 island_centre(size_t i) const;

    // Borrows, present once built.
    Label* title = nullptr;
    Button* back_button = nullptr;
    std::vector<Button*> islands;
    std::vector<Label*> map_labels;
    Button* daily_button = nullptr;
    Button* ad_button = nullptr;
    Button* weekly_button = nullptr;
    Button* rush_button = nullptr;
    Label* info = nullptr;
    Button* minus_button = nullptr;
    Button* plus_button = nullptr;
    Label* heat_label = nullptr;
    Button* play_button = nullptr;

protected:
    void _ready() override;
    void _resized() override;
    void _process(double dt) override;

private:
    struct Placed {
        Control* control;
        Vec2 base_pos;
        Vec2 size;
    };
    std::string tr(std::string_view key) const;
    void load_art();
    void draw_night(DrawList& list) const;
    void draw_marks(DrawList& list) const;
    std::vector<Vec2> outline(size_t i) const;
    Color palette(size_t i, int k) const;
    Control* place(std::unique_ptr<Control> c, Vec2 base_pos, Vec2 size, bool shifts);
    static Task<void> watch_ad(WeakRef<ModesWorldMap> self, Modes& modes);

    MenuServices& _s;
    Modes* _modes;
    double _clock = 0.0;
    double _scale = 1.0;
    Vec2 _base{BASE_W, BASE_H};
    std::vector<Vec2> _centres;
    std::vector<std::vector<Vec2>> _outlines;
    std::vector<Placed> _placed;  // moved by relayout
    std::vector<Placed> _fixed;   // keep their base position
    Control* _view = nullptr;     // the base layout, scaled
    Control* _bar = nullptr;
    TextureRef _art;
    std::vector<TextureRef> _grey;
    std::vector<double> _star_speed;
    std::vector<Vec2> _stars;
    bool _built = false;
};

// Registers the world map under ModesWorldMap::PATH and Modes::WORLD_MAP_SCENE.
void register_world_map_scene(ResourceLoader& scenes, MenuServices& services);

}  // namespace fw
