#pragma once
// Kit: the widgets, cosmetic views, scenery and screen routing the home
// screen and the garden hub are built from (the market uses its icons). All
// persistent effects go through Cosmetics; the kit keeps nothing of its own
// beyond the services it was made with.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/color.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/pixel_rect.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"
#include "ui/cosmetic_menus.hpp"

namespace fw {

class Button;
class Cosmetics;
class Events;
class PanelContainer;
class Particles2D;
class ResourceLoader;
class TileMap;
class Translations;
class UiKit;
class VBoxContainer;

class Kit : public CosmeticMenus {
public:
    static constexpr Color GOLD = Color(1.0, 216 / 255.0, 107 / 255.0);
    static constexpr Color GEM = Color(127 / 255.0, 227 / 255.0, 1.0);
    static constexpr Color DIM = Color(169 / 255.0, 163 / 255.0, 184 / 255.0);
    static constexpr const char* DIM_LAYER = "KitModal";

    struct Services {
        Events& events;
        Cosmetics& cosmetics;
        // The toolkit's theme and button styles; plain widgets without it.
        const UiKit* ui = nullptr;
        const Translations* translations = nullptr;
        // Routing asks the router's own candidate paths for a screen and
        // the registered screens.
        std::function<std::vector<std::string>(std::string_view)> candidates = {};
        const ResourceLoader* scenes = nullptr;
    };

    explicit Kit(Services services) : _s(std::move(services)) {}

    // --- Widgets
    void apply_theme(Control& widget) const;
    std::unique_ptr<Label> label(std::string text, int size = 16, const Color& color = Color::from_hex("f4ecd8"),
                                 HAlign align = HAlign::LEFT) const;
    std::unique_ptr<Button> button(std::string text, std::function<void()> action, std::string style = "",
                                   Vec2 min_size = {0.0, 30.0}) const;
    std::unique_ptr<PanelContainer> panel(double alpha = 0.85) const;
    // A full-screen dim layer with a panel, a title, a close button and a
    // scrolling body; returns the body column for the caller to fill.
    VBoxContainer* modal(Node& parent, const std::string& title) const;
    // Closes the modal holding the body; nothing outside any modal.
    static void close(Node* body);
    static void clear(Node& container);
    std::string tr_name(std::string_view key) const;

    // --- Cosmetic views
    std::unique_ptr<Control> icon(std::string_view id) const;
    std::unique_ptr<Control> item_row(std::string_view id, std::function<void()> on_change) const;
    static const std::vector<std::string>& wardrobe_kinds();
    static std::string kind_name(std::string_view kind);
    // The wardrobe modal's body; tabs in the order given.
    VBoxContainer* wardrobe(Node& parent, std::vector<std::string> kinds = wardrobe_kinds()) const;

    // --- Scenery
    // The tile index of every cell of the rectangle: paths get 25 and take no
    // draw, other cells 0, 0, 0, 0, 1 or 2 by one draw of a generator seeded
    // with `seed`, columns left to right, rows top to bottom.
    static std::map<std::pair<int, int>, int> ground_tiles(const PixelRect& cells, uint64_t seed,
                                                           const std::map<std::pair<int, int>, bool>& paths);
    std::unique_ptr<TileMap> ground(const PixelRect& cells, uint64_t seed = 7,
                                    const std::map<std::pair<int, int>, bool>& paths = {}) const;
    static std::unique_ptr<Particles2D> fireflies(const Rect2& area);

    // --- Routing
    // Navigates through the first existing candidate, else runs the fallback.
    void route(const std::string& screen, const std::vector<std::string>& candidates,
               const std::function<void()>& fallback, const std::string& back = "title") const;
    bool screen_exists(std::string_view screen) const;

    void add_drop_card(Control* parent) override;
    void open_wardrobe(Node& parent) override { wardrobe(parent); }

private:
    Services _s;
};

}  // namespace fw
