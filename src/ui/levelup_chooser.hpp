#pragma once
// LevelUpChooser: the full-screen card picker of a level-up.
//
// The overlay host hands it every offer list of a level-up (and of the ones
// queued behind it) through set_choices; the player's answer goes back to
// Game as a pick, a reroll, a banish or a skip, and Game answers with a new
// list or by leaving LEVELUP. The chooser watches Game's state every frame
// and closes itself once it is anything but LEVELUP.
//
// Every new list locks the card presses, rerolls and skips for LOCK_MS on the
// millisecond clock of the services, so a held or repeated tap cannot pick
// from a list the player has not yet seen. While a rerolling advert plays
// every action is ignored as well: the list it is about to replace must not
// change underneath it.
//
// Keys and the pad are read in the early input pass while the chooser is in
// the tree; pointer presses go to the cards. It keeps running while the game
// is paused. In a co-op room it tells the other players when it is choosing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"
#include "engine/ui/control.hpp"
#include "ui/levelup_card.hpp"
#include "ui/overlay_parts.hpp"

namespace fw {

class Button;
class ColorRect;
class HBoxContainer;
class Label;
class MarginContainer;
class ResourceLoader;
struct RunUiServices;

inline constexpr const char* LEVELUP_SCENE = "scenes/ui/levelup";

class LevelUpChooser : public Control, public ChoicesView {
public:
    using Card = LevelUpCard;

    static constexpr int64_t LOCK_MS = 300;
    static constexpr int MAX_KEYED_CARDS = 4;
    // The co-op message a peer's HUD shows its "choosing..." bubble from.
    static constexpr int64_t NET_OP_LEVELUP_CHOICES = 4;
    static constexpr Color DIM_COLOR{0.05, 0.03, 0.12};
    static constexpr double DIM_ALPHA = 0.62;
    static constexpr double DIM_ALPHA_COOP = 0.3;
    static constexpr Vec2 BUTTON_MIN{132.0, 36.0};
    // Flip-in of a new list: per-card delay, growth and fade.
    static constexpr double FLIP_DELAY = 0.05;
    static constexpr double FLIP_GROW = 0.18;
    static constexpr double FLIP_FADE = 0.1;

    // `services` must outlive the chooser.
    explicit LevelUpChooser(RunUiServices& services);
    ~LevelUpChooser() override;

    // A new offer list: new cards, banish mode off, the focus kept (clamped),
    // the input lock restarted. Ignored once closed.
    void set_choices(const Var& offers) override;
    void reroll();
    void toggle_banish();
    void skip();
    // Only once: announces choosing false and frees the chooser.
    void close();
    // 10 gold per stage, before the gold-gain stat.
    int64_t skip_reward() const;

    // --- State, for tools and tests -----------------------------------------
    const Var& choices() const { return _choices; }
    const std::vector<Card*>& cards() const { return _cards; }
    int focus_i() const { return _focus_i; }
    bool banish_mode() const { return _banish_mode; }
    bool is_open() const { return _open; }
    bool ad_pending() const { return _ad_pending; }
    // The card action: pick, or banish in banish mode.
    void _on_card(int i);
    bool _locked() const;
    void _focus(int i);

    Label* title_label() const { return _title; }
    Label* pending_label() const { return _pending; }
    Label* hint_label() const { return _hint; }
    Button* reroll_button() const { return _reroll_btn; }
    Button* banish_button() const { return _banish_btn; }
    Button* skip_button() const { return _skip_btn; }

protected:
    void _ready() override;
    void _process(double dt) override;
    void _resized() override;

private:
    void _refresh();
    void _flip_in();
    void _apply_margins();
    void _net_choosing(bool on);
    void _step_focus(int dir);
    void _on_input(InputEvent& event);
    bool _handle(const InputEvent& event);
    bool _action(std::string_view action, const InputEvent& event) const;
    // The translation of key with its %d placeholders filled in turn; the
    // built-in text when the key has none.
    std::string _text(const char* key, std::initializer_list<int64_t> values = {}) const;
    Task<void> _reroll_after_ad();

    RunUiServices& _services;
    Var _choices = Var::array();
    std::vector<Card*> _cards;
    // Cards of the lists before, kept alive until the next frame: a card's
    // own press can bring the list that replaces it.
    std::vector<std::unique_ptr<Node>> _retired;
    int _focus_i = 0;
    bool _banish_mode = false;
    int64_t _lock_until = 0;
    bool _open = true;
    bool _ad_pending = false;

    ColorRect* _dim = nullptr;
    MarginContainer* _margins = nullptr;
    Label* _title = nullptr;
    Label* _pending = nullptr;
    Label* _hint = nullptr;
    HBoxContainer* _card_row = nullptr;
    Button* _reroll_btn = nullptr;
    Button* _banish_btn = nullptr;
    Button* _skip_btn = nullptr;
};

// Registers the chooser under LEVELUP_SCENE and tells Game a chooser will
// answer every level-up, so it never picks by itself.
void register_levelup_scene(ResourceLoader& scenes, RunUiServices& services);

}  // namespace fw
