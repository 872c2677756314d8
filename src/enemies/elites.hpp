#pragma once
// Elites: what an elite affix means. The rules (the world's EliteHooks) pack
// an affix into the enemy's flags and act at spawn, on every hit, on contact
// and at the kill; EliteView, one per run in the effects layer, announces and
// marks affix enemies on every peer (co-op clients read them from the flag
// byte of the host's snapshots) and keeps the frost aura on the local hero.
//
// Affix number 7 fits the three flag bits but is no affix; flags carrying it
// (an old snapshot file, a co-op byte) read as none everywhere.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/enemy_sim_hooks.hpp"
#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"
#include "engine/render/color.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Events;
class Game;
class Translations;

class Elites : public EliteHooks {
public:
    static constexpr std::array<std::string_view, 6> AFFIXES{"shielded", "swift",     "splitter",
                                                             "vampiric", "explosive", "frost"};
    static const std::array<Color, 6> COLS;
    static constexpr double FROST_R = 70.0;
    static constexpr double BLAST_R = 56.0;
    static constexpr double BLAST_T = 0.9;
    static constexpr double CHAMPION_SIZE = 1.3;
    static constexpr const char* AURA_SOURCE = "frost_aura";

    // `translations` may be null: labels and texts are then the keys.
    Elites(Game& game, Events& events, const Translations* translations = nullptr);

    // The affix index 0..5 of the flags, -1 for none (number 7 included).
    static int affix(const EnemyState& st);
    static int affix_of_flags(int flags);
    // "AFFIX_" and the affix in upper case.
    static std::string affix_key(int affix);
    std::string tr(std::string_view key) const;
    // "ANNOUNCE_CHAMPION" with the translated affix name in its placeholder.
    std::string announce_text(const std::string& affix_name) const;
    // The plates' labels (tier, affix / affixes), written once.
    void label(EnemyState& st) const;

    // EliteHooks.
    int affix_count() const override { return static_cast<int>(AFFIXES.size()); }
    int flags_for(int affix, bool champion) const override;
    void on_spawn(EnemyState& st, WorldAPI& world) override;
    double absorb(EnemyState& st, double amount) override;
    void on_contact(EnemyState& st, WorldAPI& world) override;
    void on_kill(EnemyState& st, WorldAPI& world) override;

    Game& game() const { return _game; }
    Events& events() const { return _events; }

private:
    Game& _game;
    Events& _events;
    const Translations* _tr;
};

class EliteView : public CanvasItem {
public:
    EliteView(Elites& rules, WorldAPI& world);
    ~EliteView() override;

    // One frame: labels, announcements, the client's blast pictures, the aura.
    void step(double dt);
    bool cold() const { return _cold; }
    bool seen(int32_t id) const { return _seen.count(id) != 0; }

protected:
    void _process(double dt) override { step(dt); }
    void _draw(DrawList& list) override;

private:
    struct Seen {
        int affix;
        Vec2 pos;
    };
    void _set_cold(bool on);

    Elites& _rules;
    WorldAPI& _world;
    double _t = 0.0;
    std::map<int32_t, Seen> _seen;
    int32_t _scanned = 0;  // the highest enemy id already looked at
    bool _cold = false;
    Var _slow;  // the aura's one modifier, made once
};

}  // namespace fw
