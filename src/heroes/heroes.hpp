#pragma once
// Heroes: each hero's kit beyond its basic record. Between runs the menus
// read and change it here (spell loadout, skins); in a run it dresses the
// local hero the moment it is announced (hero level and passive stat
// sources, three spell slots, the ultimate, the skin) and runs the hero
// passive's kill and hurt effects through the spell interpreter.
//
// Unknown heroes, spells and skins answer empty lists, empty records, none
// or false; nothing is reported.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/defs.hpp"
#include "engine/data/var.hpp"
#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class ArtLib;
class Data;
class Events;
class Game;
class HeroSpells;
class Meta;
class Player;
class Save;
struct RunUiServices;

class Heroes {
public:
    static constexpr int LOADOUT_SIZE = 3;
    static constexpr int64_t DEFAULT_CHARGE_KILLS = 100;
    static constexpr double SPELL_CONTROLS_DELAY = 0.3;

    struct Services {
        Events& events;
        Game& game;
        const Data& data;
        Save& save;
        Meta& meta;
        HeroSpells& spells;
        // Hero, portrait and skin textures; none without it.
        ArtLib* art_lib = nullptr;
    };

    explicit Heroes(Services services);
    ~Heroes();
    Heroes(const Heroes&) = delete;
    Heroes& operator=(const Heroes&) = delete;

    int64_t level(std::string_view hero) const;
    Var spells(std::string_view hero) const;
    Var spell(std::string_view hero, std::string_view spell_id) const;
    bool is_spell_unlocked(std::string_view hero, const Var& spell) const;
    // Up to three spell ids: the saved ones that are this hero's, unlocked and
    // not repeated, then the first unlocked spells in catalogue order.
    std::vector<std::string> loadout(std::string_view hero) const;
    void set_loadout(std::string_view hero, const std::vector<std::string>& ids);
    Var loadout_spells(std::string_view hero) const;
    // A copy with "charge" (its "charge_kills") and "is_ult"; empty without one.
    Var ultimate(std::string_view hero) const;
    Var level_mods(std::string_view hero) const;
    Var passive(std::string_view hero) const;

    Var skins(std::string_view hero) const;
    Var skin(std::string_view hero, std::string_view skin_id) const;
    bool skin_owned(std::string_view hero, const Var& skin) const;
    bool buy_skin(std::string_view hero, std::string_view skin_id);
    bool equip_skin(std::string_view hero, std::string_view skin_id);
    std::string equipped_skin(std::string_view hero) const;
    static std::vector<Color> palette_colors(std::string_view palette);
    TextureRef skin_texture(std::string_view hero, std::string_view skin_id) const;
    MaterialRef skin_material(std::string_view hero, std::string_view skin_id);
    TextureRef hero_texture(const HeroDef* record) const;
    TextureRef portrait(const HeroDef* record) const;

    void apply_to_player(Player& player);
    // Shows the ultimate cut-in for the local hero (with an interface).
    void play_cutin(Player& player, const Var& spell);
    // The in-run interface the cut-in and the fallback spell controls are
    // built with; without it neither is shown. It must outlive this service.
    void set_interface(RunUiServices* ui) { _ui = ui; }

    int64_t kills_since_dressed() const { return _kills; }

private:
    std::shared_ptr<const HeroDef> _def(std::string_view hero) const;
    Player* _current_hero() const;
    void _on_kill();
    void _on_hurt();
    void _dress_skin(Player& player, const std::string& skin_id);
    // Attaches the fallback spell controls a moment after the hero entered,
    // when the run has no main HUD by then.
    void _request_spell_controls(Player& player);

    Services _s;
    std::map<std::string, MaterialRef, std::less<>> _palette_materials;
    int64_t _kills = 0;
    double _hurt_next = 0.0;
    RunUiServices* _ui = nullptr;
    std::vector<Connection> _conns;
};

}  // namespace fw
