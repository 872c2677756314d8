/*
 * Turns enemy hits, kills and player damage into sparks, shake, hit-stop, kill pops and flash
 * colours. The constructor subscribes the three reactions; these pass small gates measured on the
 * real-time `_clock`, then either fire bursts through the hub at once or queue ghosts. Melee
 * swings come in by a direct call and queue trails and kicks. `_process` ages the queues and
 * refreshes `crowd`, which thins ordinary sparks and flashes, and `_draw` paints what is left. It
 * also resets the flash count that `flash_col` spends, so it has to run once per frame.
 */
#include "fx/hit_feel.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "contracts/damage.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/rng/hash.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/fx.hpp"

namespace fw {

const Color HitFeel::CRIT_COL = Color::from_hex("ffd84a");
const Color HitFeel::GOLD = Color::from_hex("fff3a8");

namespace {

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Built on the first call; the keys view string literals, so they stay valid for the whole run.
const std::unordered_map<std::string_view, Color>& palette() {
    static const std::unordered_map<std::string_view, Color> table = {
        {"fire", Color::from_hex("ff8a4a")},   {"burn", Color::from_hex("ff8a4a")},
        {"ice", Color::from_hex("9fe8ff")},    {"freeze", Color::from_hex("9fe8ff")},
        {"chill", Color::from_hex("bfefff")},  {"slow", Color::from_hex("c9d8ff")},
        {"poison", Color::from_hex("9dff7a")}, {"lightning", Color::from_hex("fff36a")},
        {"stun", Color::from_hex("fff36a")},   {"holy", Color::from_hex("fff3c9")},
        {"arcane", Color::from_hex("d69dff")},
    };
    return table;
}

}  // namespace

std::optional<Color> HitFeel::element(std::string_view name) {
    auto it = palette().find(name);
    if (it == palette().end()) return std::nullopt;
    return it->second;
}

HitFeel::HitFeel(Fx& fx, Events& events, Settings& settings, Game& game, const Data* data)
    : CanvasItem("HitFeel"),
      _fx(fx),
      _events(events),
      _settings(settings),
      _game(game),
      _data(data),
      _mat(Material::hit_flash()) {
    set_z_index(Fx::DRAW_ORDER);
    set_material(_mat);
    // Both lists are kept at or under these caps where they are filled, so they do not reallocate
    // later.
    _ghosts.reserve(POP_CAP);
    _trails.reserve(TRAIL_CAP);
    events.enemy_damaged.connect(this,
                                 [this](int64_t id, const DamageInfo& info, double) { on_enemy_damaged(id, info); });
    events.enemy_killed.connect(this, [this](int64_t id, const std::string& def_id, Vec2 pos, const std::string&) {
        on_enemy_killed(id, def_id, pos);
    });
    events.player_damaged.connect(this, [this](double, const std::string&) { on_player_damaged(); });
    set_process(true);
}

HitFeel::~HitFeel() = default;

void HitFeel::set_sprites(KillSpriteSource* sprites, const Object* owner) {
    _sprites = sprites;
    // Without an owner the empty weak pointer reads as expired, so kills then go without sprites.
    _sprites_life = owner ? owner->lifetime() : std::weak_ptr<const void>{};
}

// --- Gates ------------------------------------------------------------------------

void HitFeel::_window() {
    // A window opens at the first event after the last one ran out and does not slide: opened at
    // 1.00, it still covers an event at 1.04, while one at 1.06 starts a new one. Sparks and pops
    // share the window but have separate counts.
    if (_clock - _win >= WINDOW) {
        _win = _clock;
        _sparks_n = 0;
        _pops_n = 0;
    }
}

void HitFeel::_hitstop_gate() {
    if (_fx.reduced_motion()) return;
    // Enemy hits, kills and player damage share this one gap, so a dense fight cannot chain stops
    // into a stall. The start value of -9 lets the first one through.
    if (_clock - _last_stop < HITSTOP_GAP) return;
    _last_stop = _clock;
    _fx.hitstop(HITSTOP);
}

bool HitFeel::_strong_def(const EnemyDef* def) const {
    return def && def->tier != "normal";
}

Vec2 HitFeel::_random_dir() {
    return Vec2::from_angle(_fx.rng.randf_range(0.0, 2.0 * std::numbers::pi));
}

// --- Hits ---------------------------------------------------------------------------

void HitFeel::on_enemy_damaged(int64_t id, const DamageInfo& info) {
    WorldAPI* world = _game.world();
    if (!world || !world->is_alive(static_cast<int32_t>(id))) return;
    // The pointer alone is not enough: a new world may be allocated at the address of a dead one,
    // and the lifetime check catches that.
    if (world != _view || _view_life.expired()) {
        // The run world draws its entities as its own item: the flash rule
        // goes there once per world.
        world->set_material(_mat);
        _view = world;
        _view_life = world->lifetime();
    }
    const EnemyState* st = world->enemies().find(static_cast<int32_t>(id));
    const bool strong = st && _strong_def(st->def.get());
    const Vec2 pos = st ? st->pos : world->entity_pos(static_cast<int32_t>(id));

    if (info.crit || strong) {
        _hitstop_gate();
        // Entries are not removed when they run out, so the map is emptied once it is full and a
        // new id arrives. The enemies dropped this way only lose their exemption from the flash
        // budget.
        if (_strong.size() >= STRONG_CAP && _strong.find(id) == _strong.end()) _strong.clear();
        _strong[id] = _clock + FLASH;
    }
    // Shake comes before the spark budget, so a hit that gets no sparks still shakes: 1.5, or 2.1
    // for a crit.
    _fx.shake(info.crit ? SHAKE_AMOUNT * CRIT_SHAKE_MULT : SHAKE_AMOUNT, SHAKE_TIME);

    _window();
    // Crits and strong enemies pass a spent budget, yet they still count and so use up room for
    // ordinary hits.
    if (_sparks_n >= SPARKS_PER_WINDOW && !info.crit && !strong) return;
    ++_sparks_n;

    // A zero direction has no angle to normalise, so the spray goes a random way.
    const Vec2 dir = info.dir.length_squared() > 0.0 ? info.dir.normalized() : _random_dir();
    // Crit gold wins, then the element, with the status used only when the element is empty. An
    // element name the palette lacks goes straight to the hero colour, without trying the status.
    Color color;
    if (info.crit) {
        color = CRIT_COL;
    } else if (auto el = element(info.element.empty() ? info.status : info.element)) {
        color = *el;
    } else {
        color = _fx.hero_col("b");
    }
    // The full count is also what tells `spark` to skip the crowd thinning, so ordinary hits must
    // stay below `SPARKS_MAX`.
    const int count = (info.crit || strong) ? SPARKS_MAX : static_cast<int>(_fx.rng.randi_range(4, 6));
    spark(pos, dir, color, count, info.crit ? SPARK_SPEED * CRIT_SPEED_MULT : SPARK_SPEED);
}

void HitFeel::spark(Vec2 pos, Vec2 dir, const Color& color, int count, double speed) {
    Particles2D* p = _fx.next_emitter();
    // Small sprays shrink and fade with the crowd: at `crowd` 0.5, `k` is 0.75 and the alpha
    // 0.725.
    const double k = count >= SPARKS_MAX ? 1.0 : lerp(1.0, 0.5, crowd);
    p->set_position(pos);
    // The product is cut to a whole number, so 5 at a factor of 0.5 gives 2; at least one particle
    // is kept.
    p->set_amount(std::max(1, static_cast<int>(count * _fx.particle_factor())));
    p->set_lifetime(0.22);
    p->set_direction(dir);
    p->set_spread(CONE_DEG * std::numbers::pi / 180.0);
    p->set_gravity({});
    p->set_initial_speed(0.5 * speed, speed);
    p->set_damping(2.0 * speed, 3.0 * speed);
    p->set_scale_range(0.5 * k, 0.9 * k);
    p->set_color(k < 1.0 ? color.with_alpha(lerp(1.0, 0.45, crowd)) : color.with_alpha(1.0));
    p->set_seed(_fx.rng.next_u32());
    p->restart();
}

// Full white goes to every flashing enemy while the screen is not crowded, and later only to
// strong tiers and recent strong hits, none of which touch the budget. The rest are counted, and
// from the 25th on they keep their base colour. The softer tint aims at 1.9, below the red of 2
// where the flash material turns a draw white; with `crowd` 1 a base red of 0.5 becomes 1.06.
Color HitFeel::flash_col(const EnemyState& state, const Color& base) {
    if (state.flash <= 0.0) return base;
    if (crowd <= 0.0 || _strong_def(state.def.get())) return WHITE;
    auto it = _strong.find(state.id);
    if (it != _strong.end() && it->second > _clock) return WHITE;
    if (++_flash_n > FLASH_CAP) return base;
    return base.lerp(Color(1.9, 1.9, 1.9, base.a), lerp(1.0, 0.4, crowd));
}

// --- Kills ----------------------------------------------------------------------------

Color HitFeel::_colour(const std::string& kind_id, const TextureRef& texture, const Color& tint) {
    // The first call for a kind settles its colour; later textures and tints are ignored. The tint
    // stays when there is no image or no average comes back.
    auto it = _cols.find(kind_id);
    if (it != _cols.end()) return it->second;
    Color c = tint;
    if (texture && !texture->image().is_empty()) {
        const Image& img = texture->image();
        if (auto avg = img.average_color(0.5, std::max(1, img.width() / 12))) c = avg->lightened(0.15);
    }
    _cols.emplace(kind_id, c);
    return c;
}

void HitFeel::on_enemy_killed(int64_t, const std::string& def_id, Vec2 pos) {
    if (!_game.world()) return;
    std::shared_ptr<const EnemyDef> def;
    // An id found in neither table leaves `def` null, which counts as not strong and brings no
    // texture.
    if (_data) {
        if (_data->has("enemies", def_id)) {
            def = _data->enemy(def_id);
        } else if (_data->has("bosses", def_id)) {
            def = _data->boss(def_id);
        }
    }
    const bool strong = _strong_def(def.get());
    if (strong) {
        _hitstop_gate();
        _fx.pop_text(pos - Vec2{0.0, 18.0}, "POP!", GOLD);
    }
    _window();
    // Strong kills have had their stop and text by now and ignore the pop budget, though they
    // still add to it.
    if (!strong && _pops_n >= POPS_PER_WINDOW) return;
    ++_pops_n;

    // The hue comes from the id's hash, so a kind gets the same tint on each kill.
    const Color tint = Color::from_hsv((string_hash(def_id) % 360) / 360.0, 0.5, 0.95);
    KillSpriteSource* sprites = _sprites_life.expired() ? nullptr : _sprites;
    TextureRef tex = (def && sprites) ? sprites->tex(*def, tint) : nullptr;
    const double size = (def && sprites) ? sprites->enemy_px(*def) : 16.0;
    Ghost g{pos, 0.0, tex, size, _colour(def_id, tex, tint), strong};
    // With no texture to squash, or with the ghost list full, the kill skips the squash and goes
    // straight to shards.
    if (tex && _ghosts.size() < static_cast<size_t>(POP_CAP)) {
        _ghosts.push_back(std::move(g));
        queue_redraw();
    } else {
        _shatter(g);
    }
}

void HitFeel::_shatter(const Ghost& g) {
    // The counts are cut to whole numbers: a strong kill throws 14 shards and 7 gold ones instead
    // of 8 and 4.
    const double m = g.strong ? 1.8 : 1.0;
    _fx._burst(g.pos, g.shard, static_cast<int>(POP_SHARDS * m), 95.0 * m, 0.4, 1.1);
    _fx._burst(g.pos, GOLD, static_cast<int>(4 * m), 55.0 * m, 0.55, 0.7);
}

void HitFeel::on_player_damaged() {
    _hitstop_gate();
    if (!_game.player()) return;
    const Vec2 at = _game.world() ? _game.world()->player_pos() : Vec2{};
    _fx._burst(at, PLAYER_COL, 6, 60.0, 0.3, 0.9);
}

// --- Swings ---------------------------------------------------------------------------

void HitFeel::swing(Vec2 from, double angle, double arc, double radius, bool hit, RecoilTarget* recoil,
                    const Object* recoil_owner, const Color& color) {
    // The oldest trail makes room for the new one.
    if (_trails.size() >= static_cast<size_t>(TRAIL_CAP)) _trails.erase(_trails.begin());
    // White is the default argument and stands for the hero's colour.
    _trails.push_back({from, angle, arc, radius, 0.0, color == Color::WHITE ? _fx.hero_col("b") : color});
    queue_redraw();
    // A miss or reduced motion still leaves the trail; only the recoil is skipped.
    if (!hit || !recoil || _fx.reduced_motion()) return;
    // The kick points against the swing: angle 0 gives (-2.5, 0).
    const Vec2 kick = Vec2::from_angle(angle) * -RECOIL;
    recoil->set_recoil(kick);
    auto life = recoil_owner ? recoil_owner->lifetime() : std::weak_ptr<const void>{};
    // One entry per target: a second swing restarts the running kick, as two entries would
    // overwrite each other's offset every frame.
    for (Kick& k : _kicks) {
        if (k.target == recoil) {
            k = {recoil, life, kick, 0.0};
            return;
        }
    }
    _kicks.push_back({recoil, life, kick, 0.0});
}

// --- Per frame ------------------------------------------------------------------------

void HitFeel::_process(double dt) {
    // The frame's real step: the hub may have changed the time scale earlier
    // in this frame, so dividing by the scale now would be off by that change.
    _clock += get_tree() ? get_tree()->process_delta_real() : dt;
    _flash_n = 0;
    WorldAPI* world = _game.world();
    // 80 living enemies give 0.5.
    crowd = world ? std::clamp((world->enemy_count() - 40) / 80.0, 0.0, 1.0) : 0.0;

    // Tested before ageing, so the frame that removes the last pop or trail still asks for a
    // redraw and clears it from the screen.
    if (!_ghosts.empty() || !_trails.empty()) {
        for (size_t i = 0; i < _ghosts.size();) {
            _ghosts[i].age += dt;
            if (_ghosts[i].age >= POP_TIME) {
                _shatter(_ghosts[i]);
                // Erasing moves the next ghost into slot `i`, so the index advances only when
                // nothing was removed.
                _ghosts.erase(_ghosts.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        for (Trail& t : _trails) t.age += dt;
        std::erase_if(_trails, [](const Trail& t) { return t.age >= TRAIL_TIME; });
        queue_redraw();
    }
    for (Kick& k : _kicks) {
        k.age += dt;
        // The offset fades in a straight line, half of it left after 0.04 s. The clamp makes the
        // last write exactly zero, and it must come before the erase below or the wielder would
        // stay displaced.
        const double f = std::max(0.0, 1.0 - k.age / RECOIL_TIME);
        if (!k.life.expired()) k.target->set_recoil(k.offset * f);
    }
    std::erase_if(_kicks, [](const Kick& k) { return k.life.expired() || k.age >= RECOIL_TIME; });
}

void HitFeel::_draw(DrawList& list) {
    for (const Ghost& g : _ghosts) {
        const double u = g.age / POP_TIME;
        Vec2 f;
        // The first half squashes to 1.25 wide and 0.8 tall; the second starts from those values
        // and stretches to about 1.1 by 1.3.
        if (u < 0.5) {
            const double t = u / 0.5;
            f = {lerp(1.0, 1.25, t), lerp(1.0, 0.8, t)};
        } else {
            const double t = (u - 0.5) / 0.5;
            f = {lerp(1.25, POP_SCALE * 0.85, t), lerp(0.8, POP_SCALE, t)};
        }
        const Vec2 sz = f * g.size;
        // The overbright `WHITE` has a red above 2, so the flash material whites out the sprite in
        // the second half.
        list.texture_rect(g.tex, Rect2(g.pos - sz * 0.5, sz), {}, u < 0.5 ? Color::WHITE : WHITE);
    }
    for (const Trail& t : _trails) {
        const double k = 1.0 - t.age / TRAIL_TIME;
        constexpr int N = 13;
        _pts.resize(N);
        _pt_cols.resize(N);
        for (int j = 0; j < N; ++j) {
            // The 13 points span the arc evenly around `angle`: an arc of 2 at angle 0 runs from
            // -1 to 1.
            const double a = t.angle - t.arc * 0.5 + t.arc * j / (N - 1);
            _pts[j] = t.from + Vec2::from_angle(a) * (0.85 * t.radius);
            // Alpha rises from 0 at the start of the arc to its peak at the end, which makes the
            // trail taper along the swing.
            _pt_cols[j] = t.color.with_alpha(k * (j / 12.0) * 0.9);
        }
        list.polyline_colors(_pts, _pt_cols, 7.0 * k + 1.0);
        // The same points are drawn again as a thin white core over the coloured band, which
        // narrows from 8 towards 1 as the trail ages.
        for (int j = 0; j < N; ++j) _pt_cols[j] = Color(1.0, 1.0, 1.0, k * (j / 12.0) * 0.9);
        list.polyline_colors(_pts, _pt_cols, 2.0);
    }
}

}  // namespace fw
