#pragma once
// EntityView: one immediate-mode layer for every simulated thing of the run
// that is a record rather than a node: world containers, enemies, pickups,
// remote co-op heroes and the pooled projectiles. It reads the run's lists
// and never changes the simulation.
//
// Enemy and pickup sprites are queued per texture and flushed in the order
// each texture was first queued, so the many enemies sharing a sheet go out
// as consecutive draws. The price of that is that enemies are not ordered by
// depth. Everything but the remote heroes is culled by its position against
// the view grown by MARGIN.
//
// With a hit feel, its flash material is installed on the layer: a sprite
// whose modulation has red above 2 draws pure white, so an over-bright
// colour below that is a brightening, not a flash.
//
// Main thread only; drawn after the frame's simulation ticks.

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contracts/enemy_state.hpp"
#include "contracts/world_records.hpp"
#include "engine/render/color.hpp"
#include "engine/render/font.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/transform2d.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Elevation;
class Game;
class HitFeel;
class RunArt;
class Sprites;
class WorldAPI;

struct EntityViewServices {
    EntityViewServices(RunArt& art_, Sprites& sprites_, const Game& game_)
        : art(art_), sprites(sprites_), game(game_) {}

    RunArt& art;
    Sprites& sprites;
    const Game& game;
    // The terrain's height tint; none draws every enemy untinted.
    const Elevation* elevation = nullptr;
    // The hit flash colours and material; none draws enemies in their base colour.
    HitFeel* hit_feel = nullptr;
    // Milliseconds of a clock that keeps running while the game is paused;
    // empty reads the process's steady clock.
    std::function<int64_t()> msec_clock;
};

class EntityView : public CanvasItem {
public:
    static constexpr double MARGIN = 90.0;
    static constexpr Color CHEST_DEFAULT{0.62, 0.4, 0.2};
    static constexpr Color PRICE_OK{0.6, 1.0, 0.7};
    static constexpr Color PRICE_SHORT{1.0, 0.6, 0.6};
    static constexpr Color BAR_BACK{0.0, 0.0, 0.0, 0.6};
    static constexpr Color BAR_FILL{1.0, 0.35, 0.45};
    static constexpr Color HERO_PLACEHOLDER{0.9, 0.8, 0.4};
    static constexpr int PRICE_SIZE = 8;
    // A remote hero counts as walking this long after its last movement.
    static constexpr double HERO_MOVE_HOLD = 0.15;

    // The chest colour of a container id.
    static Color chest_color(std::string_view container_id);
    // The tint of an enemy's status effects (cold before burn before poison).
    static Color status_tint(const EnemyState& st);

    explicit EntityView(EntityViewServices services);

    // The run world whose lists are drawn; nothing is drawn without it.
    const WorldAPI* r = nullptr;

    // What this layer remembers of a remote hero between frames.
    struct RemoteMemory {
        Vec2 pos;
        Vec2 facing{0.0, 1.0};
        double moved_at = 0.0;
    };
    const std::map<int, RemoteMemory>& remote_memory() const { return _rp; }

protected:
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    struct Quad {
        Rect2 dst;
        Rect2 src;
        Color color;
        bool flip = false;
    };
    struct Batch {
        TextureRef texture;
        std::vector<Quad> quads;
    };
    // The things that passed the cull this frame, with what both of their
    // passes need, so the art caches are asked once per thing.
    struct EnemyDraw {
        const EnemyState* st = nullptr;
        TextureRef sheet;
        double s = 0.0;
    };
    struct PickDraw {
        const Pick* pick = nullptr;
        TextureRef strip;
        double ps = 0.0;
        double bob = 0.0;
    };
    struct BarEntry {
        Vec2 pos;
        double s = 0.0;
        double ratio = 0.0;
    };

    double _now_seconds(int64_t* msec = nullptr) const;
    void _queue(const TextureRef& texture, const Quad& quad);
    void _flush(DrawList& list);

    void _draw_containers(DrawList& list, const Rect2& vr, int64_t msec);
    void _draw_enemies(DrawList& list, const Rect2& vr);
    void _draw_pickups(DrawList& list, const Rect2& vr);
    void _draw_remotes(DrawList& list, double now);
    void _draw_projectiles(DrawList& list, const Rect2& vr);

    EntityViewServices _s;
    std::vector<Batch> _q;
    std::unordered_map<TextureId, size_t> _q_index;
    std::vector<EnemyDraw> _seen_enemies;
    std::vector<PickDraw> _seen_picks;
    std::vector<BarEntry> _bars;
    std::map<int, RemoteMemory> _rp;
    Font _font;
    TextCache _text;
};

}  // namespace fw
