#pragma once
// HubScreen (screen "hub"): the garden, a small night diorama of 25 x 14
// cells with five buildings that open the upgrade windows and screens, a
// harvest pot that fills with gold while the player is away, five wandering
// critters and the player's placed decor.
//
// The diorama is 400 x 225 units, drawn at the largest whole scale up to 2
// that fits the window (1 on the 640 x 360 canvas), centred on whole pixels;
// presses are mapped back into diorama units. Like the home screen it is a
// plain full-screen control, not a UIScreen.
//
// While a rewarded advert is awaited the harvest window's buttons stay off,
// so "Collect" cannot empty the pot the advert is doubling.

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/texture.hpp"
#include "engine/scene/screen_args.hpp"
#include "engine/task/task.hpp"
#include "engine/ui/control.hpp"
#include "fx/ui_vfx.hpp"

namespace fw {

class Button;
class Control;
class HubDecor;
class Label;
class VBoxContainer;
struct MenuServices;
class Notifications;
class Translations;

class HubScreen : public Control, public ScreenArgs, public CelebrationLabels {
public:
    static constexpr const char* PATH = "scenes/hub/hub";
    static constexpr Vec2 W{400.0, 225.0};
    static constexpr int GRID_W = 25;
    static constexpr int GRID_H = 14;
    static constexpr double CELL = 16.0;
    static constexpr std::pair<int, int> HARVEST_CELL{14, 8};
    static constexpr uint64_t GROUND_SEED = 11;
    static constexpr double CRITTER_SPEED = 18.0;
    static constexpr double BUBBLE_BOB = 2.0;
    static constexpr double BUBBLE_HALF_S = 0.6;
    static constexpr const char* CRITTER_DIR = "src/cosmetics/art/";
    static constexpr const char* ART_DIR = "assets/sprites/hub_";
    static const std::array<const char*, 5> CRITTERS;
    static const std::vector<std::string>& HERO_ROUTES();
    static const std::vector<std::string>& CLAN_ROUTES();

    struct Building {
        const char* id;
        const char* name;
        int col, row;  // top-left cell of the footprint
        int w, h;      // footprint in cells
        std::vector<std::vector<int>> tiles;
        int scale;
        const char* tint;  // hex, empty for none
    };
    static const std::vector<Building>& BUILDINGS();

    struct Critter {
        std::string name;
        TextureRef sheet;
        Vec2 pos, target;
        bool left = false;
        double wait = 0.0;  // seconds to stand before the next target
        double walk_t = 0.0;
        double hop_t = -1.0;  // seconds into a hop, negative when none
    };

    explicit HubScreen(MenuServices& services, HubDecor* decor = nullptr);

    // The whole scale of the diorama for a window size (1 or 2).
    static int scale_for(Vec2 size);
    // Whether a cell is a path cell, and whether decor may never stand on it.
    static bool is_path(int c, int r);
    bool blocked(int c, int r) const { return _blocked.count({c, r}) > 0; }
    // Screen point to diorama units and back, for the current size.
    Vec2 to_diorama(Vec2 screen) const;
    Vec2 to_screen(Vec2 diorama) const;
    int scale() const { return _scale; }
    Vec2 origin() const { return _origin; }

    // The building whose footprint (or the name 10 units below it) holds a
    // diorama point; -1 for none.
    static int building_at(Vec2 p);
    // A press on the diorama, as the player makes it (diorama units).
    void press(Vec2 p);
    void tap_building(int index);

    // Placed decor that is drawn: known ids on whole cells inside the grid.
    size_t decor_drawn() const { return _decor.size(); }
    const std::vector<Critter>& critters() const { return _critters; }
    std::vector<Critter>& critters() { return _critters; }

    void refresh_bubble();
    void open_harvest();
    void open_upgrades(const std::string& category, const std::string& title);
    void open_market();
    // "Collect" of the harvest window; the gold granted.
    int64_t collect(bool doubled);
    Task<void> collect_doubled();
    // The harvest's own local reminder, set at every collection.
    static constexpr int HARVEST_REMINDER_ID = 3;
    static constexpr int64_t HARVEST_REMINDER_S = 8 * 3600;
    static void schedule_harvest_reminder(Notifications* notifications, const Translations* translations);

    Button* lobby_button = nullptr;
    Label* money = nullptr;
    // Coins of a harvest or a claim fly to the money line.
    Label* celebration_money_label() const override { return money; }
    Button* bubble = nullptr;
    // The open window's body (a borrow), null when none is open.
    VBoxContainer* window_body = nullptr;
    Control* window = nullptr;
    Button* collect_button = nullptr;
    Button* double_button = nullptr;
    bool ad_pending() const { return _ad_pending; }

    // Redraws the placed decor from the decor source.
    void reload_decor();

    // --- Decor mode
    static constexpr const char* DECOR_HINT = "Pick decor, tap grass to place. Tap decor to pick it up.";
    bool editing() const { return _editing; }
    void set_editing(bool on);
    const std::string& selected() const { return _selected; }
    void select_decor(const std::string& id);
    // A press on the grid while editing (diorama units).
    void press_grid(Vec2 p);
    void open_wardrobe();
    Button* style_button = nullptr;
    Button* decor_button = nullptr;
    Label* hint = nullptr;
    Control* strip = nullptr;

protected:
    void _ready() override;
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    struct DecorPiece {
        int c, r;
        std::vector<std::vector<int>> tiles;
        Color glow;
        bool glows = false;
    };

    // One entry of the layer drawn by height: a decor piece or a critter.
    struct LayerItem {
        double y;
        int kind;  // 0 decor, 1 critter
        size_t index;
    };

    void build_hud();
    void layout_hud();
    void refresh_money();
    void pick_target(Critter& c);
    double random01();
    void close_window();
    void fill_upgrades(const std::string& category);
    Control* open_window(const std::string& title);
    void draw_ground(DrawList& list) const;
    void draw_buildings(DrawList& list) const;
    void draw_layer(DrawList& list) const;
    void draw_fireflies(DrawList& list) const;
    void draw_grid(DrawList& list) const;
    void fill_strip();
    void fill_gem_cosmetics(Control& list);
    // A cosmetic pop of the given style at a point of the canvas.
    void pop(Vec2 canvas_point, double strength, const char* style);

    MenuServices& _m;
    HubDecor* _decor_source;
    std::set<std::pair<int, int>> _blocked;
    std::vector<TextureRef> _building_art;
    std::vector<double> _squash;  // seconds into a building's squash, negative when none
    std::vector<Critter> _critters;
    std::vector<DecorPiece> _decor;
    // Reused by every draw, so a frame allocates nothing for the order.
    mutable std::vector<LayerItem> _layer;
    std::vector<std::pair<int, int>> _ground;  // (cell index, tile variant) of the ground cells
    int _scale = 1;
    Vec2 _origin;
    double _t = 0.0;
    double _refresh_t = 0.0;
    uint64_t _rng = 0x2545f4914f6cdd1dull;
    std::string _back = "title";
    bool _ad_pending = false;
    Control* _strip_area = nullptr;  // the strip's sideways scroll
    bool _editing = false;
    std::string _selected;
};

void register_hub_scene(class ResourceLoader& scenes, MenuServices& services, HubDecor* decor);

}  // namespace fw
