#pragma once
// BattlePassScreen (screen "battle_pass"): the pass's tiers with their free
// and premium rewards, the tier reached and its experience, and the claims.
// Without a pass record it shows placeholder tiers that every claim refuses.
// Every claim rebuilds the screen by navigating to it again with its own
// arguments, so a pass opened from the garden still leads back there.

#include <cstdint>
#include <string>

#include "engine/data/var.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Label;
class ProgressBar;
struct MenuServices;

class BattlePassScreen : public UIScreen {
public:
    static constexpr const char* PATH = "scenes/ui/battle_pass";
    static constexpr double COLUMN_W = 88.0;

    explicit BattlePassScreen(MenuServices& services);

    // Tier i (from 0) of the placeholder pass shown without a record.
    static Var placeholder_tiers();
    // The tiers shown and the experience per tier (never below 1).
    Var tiers() const;
    int64_t xp_per_tier() const;

    Label* tier_label = nullptr;
    Label* xp_label = nullptr;
    ProgressBar* xp_bar = nullptr;
    Button* claim_all_button = nullptr;
    // The claim button of tier i (from 0) on a track; null outside the pass.
    Button* cell_button(int64_t tier, bool premium) const;

protected:
    void _setup() override;
    void _build() override;

private:
    void claim(int64_t tier, bool premium);
    void claim_all();
    void refresh_cells();
    void rebuild();

    MenuServices& _m;
};

}  // namespace fw
