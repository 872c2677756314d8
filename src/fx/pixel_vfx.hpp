#pragma once
// PixelVfx: kills as pixel-art explosions played from sprite sheets, tiered
// by the kind: a pop, shock ring, gibs and a scorch mark for a normal kill
// (fire bursts on top for an overkill); a staged chain of fireballs and two
// shockwaves with a screen flash for elites and bosses. It crowns level-ups
// with a pillar, rune circle, star and ring; reddens the screen edges during
// surges and big crowds; and fills late runs with embers and harmless
// lightning.
//
// Besides itself it draws on three surfaces: an additive glow child, a ground
// child in each run world's ground layer (scorch decals) and a screen layer
// (flash and vignette). Every count scales with the quality tier's particle
// factor, read at spawn. It keeps running while paused.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/effect_layers.hpp"
#include "engine/core/object.hpp"
#include "engine/render/color.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Data;
class Events;
class Fx;
class Game;
class Settings;
class TextureCache;
struct DamageInfo;

class PixelVfx : public CanvasItem {
public:
    enum Sheet : uint8_t { POP, FIRE, SHOCK, SCORCH, GIB, BOLT, EMBER, PILLAR, RUNE, STAR, SHEET_COUNT };
    struct SheetInfo {
        std::string_view key;
        std::string_view file;
        int frames;
    };
    static const std::array<SheetInfo, SHEET_COUNT> SHEETS;
    static constexpr int KILLS_PER_FRAME = 8;
    static constexpr double OVERKILL = 0.5;
    static constexpr double SCORCH_TTL = 7.0;
    static constexpr double SURGE_TIME = 3.0;
    static constexpr int SCREEN_LAYER = 5;
    static const Color WARM;  // (1, 0.95, 0.85)

    struct Anim {
        Sheet k = POP;
        Vec2 p;
        double t = 0.0;
        double ttl = 0.0;
        double s = 0.0;
        Color c = Color::WHITE;
        bool glow = false;
        Vec2 sq{1.0, 1.0};
        Vec2 off;
        bool vip = false;
        const EffectBody* n = nullptr;  // followed while `life` holds
        std::weak_ptr<const void> life;
    };
    struct Extra {
        double delay = 0.0;
        bool vip = false;
        Vec2 sq{1.0, 1.0};
        const EffectBody* n = nullptr;
        Vec2 off;
    };
    struct Gib {
        Vec2 p, v;
        double y0 = 0.0, t = 0.0, ttl = 1.0;
        int f = 0;
        Color c;
        double r = 0.0, w = 0.0;
        int b = 0;
        double s = 8.0;
    };
    struct Scorch {
        Vec2 p;
        double t = 0.0;
        int f = 0;
        double s = 0.0;
    };
    struct Ember {
        Vec2 p, v;
        double ph = 0.0;
        int f = 0;
    };

    PixelVfx(Fx& fx, Events& events, Settings& settings, Game& game, const Data* data);
    ~PixelVfx() override;

    // Services that exist only after the hub: sheet files and kind sprites.
    void set_textures(TextureCache* textures) { _textures = textures; }
    void set_sprites(KillSpriteSource* sprites, const Object* owner);

    // The sheet texture of a key, loaded once; null when the file is missing.
    TextureRef tex(Sheet key);
    // One frame of a sheet; nothing when its texture is missing.
    void draw_sheet(DrawList& list, Sheet key, Vec2 pos, double k, double size, double rot = 0.0,
                    const Color& col = Color::WHITE, Vec2 sq = {1.0, 1.0}, int frame = -1);
    // Queues one animation; false when the list is full and it is not "vip".
    bool play(Sheet key, Vec2 pos, double ttl, double size, const Color& col, bool glow, const Extra& extra);
    bool play(Sheet key, Vec2 pos, double ttl, double size, const Color& col = Color::WHITE, bool glow = false);
    void flash(const Color& c, double a);

    // The reactions, also reachable without the bus.
    void on_enemy_damaged(int64_t id);
    void on_enemy_killed(int64_t id, const std::string& def_id, Vec2 pos);
    void on_level_up();
    void on_timeline_event(const Var& ev);

    // Late-game intensity 0..1, recomputed every frame.
    double intensity = 0.0;
    // Seconds until the next decorative lightning; 0 forces one.
    double bolt_timer = 4.0;

    // Caps of the tier in force.
    int anim_cap() const;
    int gib_cap() const;
    int scorch_cap() const;

    const std::vector<Anim>& anims() const { return _anims; }
    const std::vector<Gib>& gibs() const { return _gibs; }
    const std::vector<Scorch>& scorches() const { return _scorches; }
    const std::vector<Ember>& embers() const { return _embers; }
    double flash_strength() const { return _flash; }
    const Color& flash_color() const { return _flash_col; }
    double surge_left() const { return _surge; }
    double clock() const { return _clock; }
    int kills_this_frame() const { return _kills; }
    // Marks kept at most: marks whose kills never came must not pile up.
    static constexpr size_t OVERKILL_MARKS = 512;
    bool overkill_marked(int64_t id) const {
        return std::find(_overkilled.begin(), _overkilled.end(), id) != _overkilled.end();
    }
    // The screen overlay's vignette strength now (0 when none shows).
    double vignette_alpha() const;

    // Drawing of the surfaces (their items call these).
    void draw_ground(DrawList& list);
    void draw_glow(DrawList& list);
    void draw_screen(DrawList& list, Vec2 screen);

protected:
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    class Surface;
    double _q() const;
    bool _reduced() const;
    bool _calm() const;
    double _rand(double a, double b);
    void _spawn_gibs(Vec2 pos, int n, const Color& c, double speed);
    void _scorch(Vec2 pos, double size);
    void _staged(Vec2 pos, const Color& c, double px, int stages, double span);
    void _late(double dt);
    void _ensure_ground();
    Vec2 _player_pos(bool* present) const;

    Fx& _fx;
    Settings& _settings;
    Game& _game;
    const Data* _data;
    TextureCache* _textures = nullptr;
    KillSpriteSource* _sprites = nullptr;
    std::weak_ptr<const void> _sprites_life;

    std::array<TextureRef, SHEET_COUNT> _tex{};
    std::array<bool, SHEET_COUNT> _tex_tried{};
    std::vector<Anim> _anims;
    std::vector<Gib> _gibs;
    std::vector<Scorch> _scorches;
    std::vector<Ember> _embers;
    // Ids marked for an overkill pop; a flat list that keeps its buffer.
    std::vector<int64_t> _overkilled;
    int _kills = 0;
    double _clock = 0.0;
    double _surge = 0.0;
    double _flash = 0.0;
    Color _flash_col = Color::WHITE;

    Surface* _glow = nullptr;
    CanvasLayer* _screen = nullptr;
    Surface* _screen_item = nullptr;
    WeakRef<Node> _ground;
    const void* _ground_world = nullptr;
    std::weak_ptr<const void> _ground_world_life;
};

}  // namespace fw
