#pragma once
// MoveJuice: makes the hero's movement springy. It squashes and stretches the
// body about the feet (kicks on starting, stopping and sharp turns, settling
// on an underdamped spring), hops while walking, leans into horizontal
// movement, throws dust at the feet and leaves fading ghosts while the hero
// dashes or moves hasted.
//
// A child named "MoveJuice" of the player; it draws its dust and ghosts in
// world coordinates behind the player, and hands the body's transform to the
// player's drawing (MoveJuiceSource). It stops with the player while paused.

#include <vector>

#include "engine/render/color.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/canvas_item.hpp"
#include "player/player.hpp"

namespace fw {

class Fx;

class MoveJuice : public CanvasItem, public MoveJuiceSource {
public:
    static constexpr Vec2 FEET{0.0, 13.0};
    static const Color DUST;  // "e8dcc4"
    static constexpr int DUST_CAP = 40;
    static constexpr double GHOST_TTL = 0.22;
    static constexpr double STIFFNESS = 420.0;
    static constexpr double DAMPING = 20.0;
    // The spring and the dust drag are stepped in slices of at most this, so
    // a long frame cannot make them blow up or reverse.
    static constexpr double MAX_SLICE = 1.0 / 60.0;

    struct Ghost {
        Vec2 pos;
        double age = 0.0;
        Vec2 facing;
        Vec2 scale;
        double lean = 0.0;
    };
    struct Puff {
        Vec2 pos;
        Vec2 vel;
        double age = 0.0;
        double life = 0.3;
        double radius = 2.0;
    };

    // `fx` gives the cosmetic generator, the hero's colour and the two
    // accessibility switches; without it nothing is calm or reduced.
    explicit MoveJuice(Fx* fx);

    // Attaches a juice to the player unless it already has one, and makes it
    // the player's body transform. Returns the juice (the existing one too).
    static MoveJuice* attach(Player& player, Fx* fx);

    Transform2D body_transform(Vec2 base_offset) const override;

    Vec2 sc() const { return _sc; }
    Vec2 off() const { return _off; }
    double rot() const { return _rot; }
    const std::vector<Ghost>& ghosts() const { return _ghosts; }
    const std::vector<Puff>& puffs() const { return _puffs; }

protected:
    void _enter_tree() override;
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    bool _calm() const;
    bool _reduced() const;
    double _rand(double a, double b);
    void _kick(Vec2 target, double k);
    void _emit_puffs(int n, double speed, Vec2 away);

    Fx* _fx;
    Player* _player = nullptr;
    Vec2 _sc{1.0, 1.0};
    Vec2 _sv;
    Vec2 _off;
    double _rot = 0.0;
    double _phase = 0.0;
    bool _moving = false;
    Vec2 _last_dir;
    double _ghost_t = 0.0;
    std::vector<Ghost> _ghosts;
    std::vector<Puff> _puffs;  // oldest first, at most DUST_CAP
    Rng _own_rng;
};

}  // namespace fw
