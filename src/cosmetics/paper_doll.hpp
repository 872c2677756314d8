#pragma once
// PaperDoll: dresses a hero of a run. A child of the hero ("PaperDoll") that
// puts four overlay sprites on it: the main weapon in the hand and one piece
// of gear in each of the head, back and orbit slots. A slot shows the
// equipped cosmetic when it has gear art, else the run's best trinket for
// that slot. The doll follows facing and walk cycle, swings melee weapons and
// kicks ranged ones back when they fire, blinks with the invulnerability
// frames and hides while the hero is dead. Purely visual.
//
// The gear art is carried as rows of palette letters and coloured per item
// the first time a texture is asked for; one process-wide cache serves every
// doll and the menus' icons.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/texture.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class Cosmetics;
class Events;
class Game;
class Player;
class RunIcons;
class WeaponBehavior;

// One overlay sprite of the doll: a texture placed by its top-left corner plus an offset.
class DollSprite : public CanvasItem {
public:
    explicit DollSprite(std::string name) : CanvasItem(std::move(name)) {}
    const TextureRef& texture() const { return _texture; }
    void set_texture(TextureRef t) {
        _texture = std::move(t);
        queue_redraw();
    }
    Vec2 offset() const { return _offset; }
    void set_offset(Vec2 o) {
        _offset = o;
        queue_redraw();
    }

protected:
    void _draw(DrawList& list) override;

private:
    TextureRef _texture;
    Vec2 _offset;
};

class PaperDoll : public Node {
public:
    enum SpriteIndex { BACK = 0, HAND = 1, HEAD = 2, ORBIT = 3 };
    static constexpr double SWING_SEC = 0.2;

    struct Services {
        Events* events = nullptr;
        const Game* game = nullptr;
        Cosmetics* cosmetics = nullptr;
        RunIcons* icons = nullptr;
        // Milliseconds of the program's running clock (not run time); empty
        // reads the process's steady clock.
        std::function<int64_t()> msec;
    };

    PaperDoll(Player& host, Services services);
    ~PaperDoll() override;

    // Slot ("head", "back", "orbit") to an item id that overrides everything
    // for that slot; the preview tool fills it.
    std::map<std::string, std::string> fixed;

    // Re-reads weapon and gear now and clears the dirty flag.
    void refresh();
    // One frame of pose work (the doll's own process calls it).
    void pose(double dt);

    bool dirty() const { return _dirty; }
    const std::string& hand_id() const { return _hand_id; }
    bool hand_is_melee() const { return _melee; }
    double pop_amount() const { return _pop; }
    double attack_timer() const { return _attack; }
    // The item id shown in a slot ("" when hidden), as the last refresh chose it.
    const std::string& slot_item(SpriteIndex i) const { return _slot_ids[i]; }
    DollSprite* sprite(SpriteIndex i) const { return _sprites[i]; }

    // The outlined texture of an art in two colours (hex), from the shared cache.
    static TextureRef tex(std::string_view art, std::string_view main, std::string_view accent);
    // A 10 x 10 outlined miniature of a trinket's icon.
    static TextureRef icon_tex(std::string_view trinket_id, RunIcons* icons);
    // The gear texture of a cosmetic, or null when it has no gear.
    static TextureRef cos_tex(std::string_view cosmetic_id);
    // The art's rows after mirroring (empty for an unknown art).
    static std::vector<std::string> art_rows(std::string_view art);
    static std::vector<std::string> art_names();
    // The hero pixel (from the hero's origin) that the head gear hangs from by
    // its bottom centre, for a facing column (down, up, left, right).
    static Vec2 head_anchor(std::string_view hero, int column);
    // Texture pixel of a weapon art that sits in the hand.
    static Vec2 grip(std::string_view art);

protected:
    void _enter_tree() override;
    void _process(double dt) override;

private:
    struct Look {
        std::string art, main, accent;
    };
    static Look weapon_look(std::string_view weapon_id);
    TextureRef _slot_texture(const std::string& id);
    int64_t _now_msec() const;

    Player& _host;
    Services _services;
    std::array<DollSprite*, 4> _sprites{};
    std::array<std::unique_ptr<DollSprite>, 4> _pending;
    std::array<std::string, 4> _slot_ids;
    WeaponBehavior* _weapon = nullptr;
    std::string _weapon_key;  // the map key of the held weapon, to see it is still there
    std::string _hand_id;
    bool _melee = false;
    int64_t _shots = 0;
    double _attack = 9.0;
    double _pop = 0.0;
    bool _dirty = true;
    bool _dead = false;
    bool _attached = false;
};

}  // namespace fw
