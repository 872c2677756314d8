#pragma once
// The hero screens between runs:
//  - HeroSelectScreen ("hero_select"): a strip of every hero; for the chosen
//    one its picture, level and description, tabs of information, skins and
//    spells, and buttons to its upgrade tree, to unlock it or to play it
//    (Play leads on to the stage select);
//  - HeroTreeScreen ("hero_tree"): the hero's talent tree in tiers by depth,
//    nodes bought for gold. A hero without a tree shows a demo tree that
//    cannot be bought.

#include <string>
#include <vector>

#include "menus/menu_services.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Label;
class ResourceLoader;

class HeroSelectScreen : public UIScreen {
public:
    static constexpr const char* PATH = "scenes/ui/hero_select";
    static constexpr const char* NO_DESC = "A brave dream critter.";
    static constexpr int MAX_SPELLS = 3;

    // `services` must outlive the screen.
    explicit HeroSelectScreen(MenuServices& services);

    void pick(const std::string& hero);
    void set_tab(int tab);
    // Presses the spell button of `spell_id` (the spells tab).
    void toggle_spell(const std::string& spell_id);
    // The skin cell's button (the skins tab).
    void use_skin(const std::string& skin_id);
    void unlock();
    void play();

    const std::string& selected() const { return _sel; }
    int tab() const { return _tab; }
    // The skin swatch colour: the hero's colour, mixed 55 % toward the skin's
    // own hue for a skin with a cost.
    static Color skin_color(const Color& hero, const std::string& skin_id, bool paid);

    // Borrows, present once built.
    std::vector<Button*> hero_buttons;
    Control* tab_panel = nullptr;
    Label* name_label = nullptr;
    Label* spells_heading = nullptr;
    Button* action_button = nullptr;
    Label* unlock_line = nullptr;

protected:
    void _setup() override;
    void _build() override;

private:
    void draw_details();
    void fill_tab();
    void fill_info(Control& into);
    void fill_skins(Control& into);
    void fill_spells(Control& into);
    std::string tr_or(std::string_view key, std::string_view fallback) const;

    MenuServices& _s;
    std::string _sel;
    int _tab = 0;
    Control* _details = nullptr;
};

class HeroTreeScreen : public UIScreen {
public:
    static constexpr const char* PATH = "scenes/ui/hero_tree";
    static constexpr int MAX_DEPTH = 20;

    explicit HeroTreeScreen(MenuServices& services);

    // The demo tree of a hero without a tree of its own: 9 nodes "mock0" to
    // "mock8" in three chains of three.
    static Var demo_tree();
    // Parent steps up to a root (at most 20), stopping at a parent that is
    // not in the list.
    static int depth_of(const Var& nodes, size_t i);
    // "max hp +5%, damage +2" of a node's modifiers.
    static std::string mods_text(const Var& mods);

    void buy(const std::string& node_id, int64_t cost);
    void redraw();
    void go_back() override;

    const std::string& hero() const { return _hero; }
    int redraw_count() const { return _redraws; }
    // Node buttons by node id (borrows).
    std::vector<std::pair<std::string, Button*>> node_buttons;
    std::vector<Label*> tier_headings;

protected:
    void _setup() override;
    void _build() override;

private:
    MenuServices& _s;
    std::string _hero;
    Control* _columns = nullptr;
    int _redraws = 0;
};

// Registers both hero screens.
void register_hero_scenes(ResourceLoader& scenes, MenuServices& services);

}  // namespace fw
