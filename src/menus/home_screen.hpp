#pragma once
// HomeScreen: the first screen of the game and the hub of every menu. The
// router opens it for "title" (and "home"): a night scene over the lobby
// backdrop with the selected hero idling on a lit spot, three co-op party
// slots beside it, and a head-up layer with the player's badge, the
// currencies, two columns of menu buttons and a large PLAY button under the
// label of the current mode.
//
// It is a plain full-screen control, not a UIScreen: it has no header and
// nowhere to go back to. Buttons of screens the router cannot open yet are
// shown disabled, since the router's placeholder has no way back here.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/texture.hpp"
#include "engine/scene/screen_args.hpp"
#include "engine/ui/control.hpp"
#include "fx/ui_vfx.hpp"
#include "menus/menu_services.hpp"

namespace fw {

class Button;
class Label;
class LobbyBackdrop;
class ResourceLoader;
class VBoxContainer;

// The idle hero on its spotlight: frames of one animation, scaled by whole
// steps, breathing and hopping when tapped.
class HeroStage : public Control {
public:
    static constexpr double ART_HEIGHT = 112.0;
    static constexpr double LIFT = 56.0;
    static constexpr double HOP_LIFT = 86.0;
    static constexpr double HOP_RADIUS = 60.0;

    HeroStage();
    // The whole-number scale for idle art whose first frame is `frame_h`
    // high: floor(112 / H), at least 1 (tall art is drawn at its own size).
    static int art_scale(double frame_h);
    void set_frames(std::vector<TextureRef> frames, double fps, Color tint, std::vector<Rect2> regions = {});
    int scale_steps() const { return _scale; }
    size_t frame_count() const { return _frames.size(); }
    // Starts a hop; false while one is under way.
    bool hop();
    // The drawn lift of the sprite above the pivot now.
    double lift() const;

protected:
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    std::vector<TextureRef> _frames;
    std::vector<Rect2> _regions;  // parts of one sheet; empty: whole textures
    double _fps = 2.5;
    Color _tint = Color::WHITE;
    int _scale = 1;
    double _t = 0.0;
    double _hop_t = -1.0;  // seconds into the hop, negative when none
};

class HomeScreen : public Control, public ScreenArgs, public CelebrationLabels {
public:
    static constexpr const char* PATH = "scenes/hub/home";
    static constexpr double HERO_X = -20.0;
    static constexpr double STAGE_BELOW = 20.0;
    static constexpr int PARTY_SLOTS = 3;
    static constexpr size_t PARTY_NAME_CHARS = 8;
    static const std::vector<double>& PARTY_X();
    static const std::vector<std::string>& HERO_ROUTES();
    static const std::vector<std::string>& CLAN_ROUTES();
    // The two-frame critter sheet that stands in for a hero without idle art.
    static std::string fallback_sheet(std::string_view hero);
    static constexpr const char* SHEET_DIR = "src/cosmetics/art/";

    // Whether a player is blocked (by user id); empty: nobody is.
    using BlockedFn = std::function<bool(const std::string& user_id)>;
    // The other members of the room, in room order, without the local
    // player and without blocked players; a member without a name reads as
    // `unnamed`.
    static std::vector<std::string> party_names(const std::map<int64_t, std::pair<std::string, std::string>>& peers,
                                                int64_t local_peer, const BlockedFn& blocked,
                                                const std::string& unnamed);
    // The caption of party slot i: the first 8 characters of the i-th name,
    // else "+".
    static std::string slot_text(const std::vector<std::string>& names, size_t i);
    // "Daily Kills  3/10" style line of a quest view.
    static std::string quest_line(const Var& quest, const std::string& weekly_word);
    // "120 gold, 5 gems" for a quest's reward bundle (gold, gems, BP XP).
    static std::string quest_reward_text(const Var& reward);

    // `services` must outlive the screen.
    explicit HomeScreen(MenuServices& services);

    BlockedFn is_blocked;

    // Borrows, present once the screen is built.
    LobbyBackdrop* backdrop = nullptr;
    HeroStage* hero_stage = nullptr;
    Label* hero_name_label = nullptr;
    Label* currency_label = nullptr;
    // The home screen's money line takes the coins when no header has counters.
    Label* celebration_money_label() const override { return currency_label; }
    Label* play_label = nullptr;
    Button* play_button = nullptr;
    // The offer the targeting picked for the menu, while shown.
    WeakRef<Control> offer_card;
    Control* badge = nullptr;
    Label* badge_hero_line = nullptr;
    std::vector<Button*> party_slots;
    // Every menu button by the screen (or window) it opens.
    std::map<std::string, Button*, std::less<>> menu_buttons;
    // The open quests window's body, null when none is open.
    VBoxContainer* quests_body = nullptr;

    const std::string& hero() const { return _hero; }
    // Opens the quests window (the quests button).
    void open_quests();
    // PLAY: the world map.
    void play();
    // Lays the stage and the head-up layer out for the current size.
    void relayout();
    void fill_party();
    void rebuild_badge();
    void reload_hero();
    void refresh_currency();
    void refresh_play_label();
    // A tap at a screen position: a hop when it is near the hero.
    bool tap(Vec2 at);

protected:
    void _ready() override;
    void _resized() override;
    void _process(double dt) override;

private:
    std::string tr(std::string_view key) const;
    void build_hud();
    void fill_quests();
    Button* add_menu(Control& column, const std::string& key, const std::string& screen,
                     const std::vector<std::string>& routes, const std::string& style, bool badge);
    void go(const std::string& screen, const std::vector<std::string>& routes);
    bool reachable(const std::string& screen, const std::vector<std::string>& routes) const;

    MenuServices& _s;
    std::string _hero;
    Control* _world = nullptr;
    VBoxContainer* _left = nullptr;
    VBoxContainer* _right = nullptr;
    Control* _currency_row = nullptr;
    Control* _badge_holder = nullptr;
    double _pulse_t = 0.0;
    bool _built = false;
};

// Registers the home screen under HomeScreen::PATH.
void register_home_scene(ResourceLoader& scenes, MenuServices& services);

}  // namespace fw
