#pragma once
// LevelUpCard: one offer of a level-up chooser, drawn in code around the
// offer's icon, name and effect text.
//
// The card takes the pointer itself (its labels let it through): a release
// of the left button or of a touch on the card announces `pressed`, so the
// pick happens on release; motion over a card that is not focused announces
// `hovered`. Keys and the pad are the chooser's business.
//
// It redraws every frame while it is an evolution or focused (both pulse),
// otherwise only when its state changes.

#include <string>
#include <string_view>

#include "engine/render/color.hpp"
#include "engine/signal/signal.hpp"
#include "engine/ui/control.hpp"
#include "ui/run_icons.hpp"

namespace fw {

class Label;
struct RunUiServices;

class LevelUpCard : public Control {
public:
    static constexpr double W = 150.0;
    static constexpr double H = 196.0;
    static constexpr int ICON_SIZE = 40;
    static constexpr int DELTA_LINES = 4;

    // `services` must outlive the card.
    LevelUpCard(RunUiServices& services, CardInfo info, int idx);

    const CardInfo& info() const { return _info; }
    int idx() const { return _idx; }
    bool focused() const { return _focused; }
    void set_focused(bool on);
    // Banish mode of the chooser is on.
    bool banish() const { return _banish; }
    void set_banish(bool on);
    // An evolution card: drawn in gold, never crossed out.
    bool gold() const { return _info.kind == "evolve"; }
    double clock() const { return _clock; }

    // The band text and its colour ("EVOLUTION", "BONUS", "NEW!", "Lv 2 > 3").
    std::string tag_text() const;
    Color tag_color() const;
    // "weapon", "item", "pal", "spell"; empty for other offer types.
    std::string_view kind_word() const;
    // The colour of the rarity, or of the rarity's frame on a gold card.
    Color rarity_tint() const;
    // The fill behind the card's contents, banish tint included.
    Color background() const;

    Label* name_label() const { return _name; }
    Label* delta_label() const { return _delta; }

    Signal<> pressed;
    Signal<> hovered;

protected:
    void _process(double dt) override;
    void _draw(DrawList& list) override;
    void _gui_input(InputEvent& event) override;

private:
    bool _still() const;
    void _draw_pips(DrawList& list) const;

    RunUiServices& _services;
    CardInfo _info;
    int _idx = 0;
    bool _focused = false;
    bool _banish = false;
    double _clock = 0.0;
    Label* _name = nullptr;
    Label* _delta = nullptr;
};

}  // namespace fw
