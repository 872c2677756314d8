// vfx_capture: drives the game through scripted effect scenes and saves a
// contact sheet (a grid of screenshots) as one PNG, to review the look of the
// effects without playing.
//
//   fernwhisk --headless --tool=vfx_capture -- [heroes|combat|juice|boom|meta|spectacle] [mode=NAME]
//                                              [out=PATH] [quality=low|high]
//
// Every mode plays on a scratch App and user folder (the player's profile,
// settings and run snapshot are never touched), drawing every frame on a
// headless 640 x 360 display under the lockstep clock. "spectacle" plays a
// run on the shore through the bloom tiers, dusk and lightning, a boss with
// an elite and a champion off screen, the look-ahead, the dawn after the
// boss, deep night and a calm banner: nine full screens, rows of three. Prints
// "VFXCAP saved PATH (W, H)" and exits 0; "VFXCAP no world" or
// "VFXCAP unknown mode NAME" and exits 1.

#include "tools/vfx_capture.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/damage.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/settings.hpp"
#include "core/stats.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/sdl/sdl_renderer.hpp"
#include "fx/combat_vfx.hpp"
#include "fx/fx.hpp"
#include "fx/hero_vfx.hpp"
#include "fx/pixel_vfx.hpp"
#include "heroes/hero_spells.hpp"
#include "heroes/heroes.hpp"
#include "heroes/ult_cutin.hpp"
#include "modes/modes.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "spectacle/spectacle.hpp"
#include "spectacle/spectacle_ambience.hpp"
#include "spectacle/spectacle_offscreen_arrows.hpp"
#include "tools/headless_run.hpp"
#include "tools/tool.hpp"
#include "ui/router.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr double DT = 1.0 / 60.0;
constexpr int SCREEN_W = 640, SCREEN_H = 360;
constexpr const char* MODES[] = {"heroes", "combat", "juice", "boom", "meta", "spectacle"};
constexpr const char* HEROES[] = {"bee", "bunny", "fox", "frog", "hedgehog", "mouse", "owl", "snail"};
constexpr int CELL_W = 160, CELL_H = 120;
// A script that never saves still ends.
constexpr int FRAME_LIMIT = 4000;

bool known_mode(const std::string& m) {
    return std::find(std::begin(MODES), std::end(MODES), m) != std::end(MODES);
}

}  // namespace

// The mode: "mode=NAME", else the last bare word (parsed as key=true).
std::string vfx_capture_mode(const ToolArgs& args) {
    if (args.has("mode")) return args.text("mode");
    std::string mode = "heroes";
    if (!args.all().is_dict()) return mode;
    for (const auto& [key, value] : args.all().as_dict()) {
        if (key == "out" || key == "quality") continue;
        if (value.as_string() == "true") mode = key;
    }
    return mode;
}

// The region of the screen cut for a cell: centred on `centre`, `size`
// large, clipped to the image (a cut near the edge is smaller and is then
// stretched to the cell).
PixelRect vfx_capture_crop(int image_w, int image_h, Vec2 centre, int w, int h) {
    const int x0 = std::clamp(static_cast<int>(std::lround(centre.x - w / 2.0)), 0, image_w);
    const int y0 = std::clamp(static_cast<int>(std::lround(centre.y - h / 2.0)), 0, image_h);
    const int x1 = std::clamp(static_cast<int>(std::lround(centre.x + w / 2.0)), 0, image_w);
    const int y1 = std::clamp(static_cast<int>(std::lround(centre.y + h / 2.0)), 0, image_h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::string vfx_capture_chest(const DefMap& containers) {
    std::string pick = containers.empty() ? std::string() : containers.ids().front();
    for (const auto& rec : containers) {
        auto c = std::dynamic_pointer_cast<const ContainerDef>(rec);
        if (c && (c->rarity == "epic" || c->rarity == "legendary")) pick = c->id;
    }
    return pick;
}

namespace {

class Capture {
public:
    Capture(App& app, Display& display, std::string mode, fs::path out)
        : _app(app), _display(display), _mode(std::move(mode)), _out(std::move(out)) {
        _app.set_display(
            [] {
                DisplayFacts f;
                f.platform = "Linux";
                f.window_size = Vec2(SCREEN_W, SCREEN_H);
                f.screen_size = f.window_size;
                return f;
            },
            [] { return false; }, Vec2(SCREEN_W, SCREEN_H));
    }

    int run() {
        if (_mode == "meta") {
            _cell_w = 264;
            _cell_h = 148;
        } else if (_mode == "spectacle") {
            _cell_w = 320;
            _cell_h = 180;
        } else if (_mode == "juice" || _mode == "boom") {
            _cell_w = 2 * CELL_W;
            _cell_h = 2 * CELL_H;
        }
        _app.loop().iteration(DT);
        if (_mode != "meta") {
            Var run_args = Var::dict({{"hero", "fox"}});
            // A first run would be the tutorial, whose hints cover the top of
            // the screen (this scratch profile only).
            _app.modes().skip_tutorial();
            // The spectacle's sheet shows the shore's rain and lightning.
            if (_mode == "spectacle") {
                run_args["map"] = "shore";
                // The run's map is the one chosen in the menus; the shore
                // opens once the two maps before it are cleared (this scratch
                // profile only).
                _app.save().set_value("cleared_maps", Var::dict({{"meadow", 1}, {"mushroom", 1}}));
                _app.modes().selected["map"] = "shore";
            }
            _app.events().navigate.emit("run", run_args);
            for (const auto& rec : _app.data().defs["enemies"]) {
                auto def = std::dynamic_pointer_cast<const EnemyDef>(rec);
                if (def && def->tier == "normal") {
                    _enemy = def->id;
                    break;
                }
            }
        }
        for (int frame = 1; frame <= FRAME_LIMIT; ++frame) {
            _app.loop().iteration(DT);
            _app.tree().set_pause(false);
            _draw();
            if (_mode == "meta") {
                if (int code = _meta(frame); code >= 0) return code;
                continue;
            }
            if (frame < 40) continue;
            WorldAPI* world = _app.game().world();
            Player* player = _app.game().player();
            if (!world || !player) {
                if (frame > 400) {
                    std::printf("VFXCAP no world\n");
                    return 1;
                }
                continue;
            }
            if (_start < 0) {
                _start = frame;
                // The crowd dies to the hero's weapons; a level-up chooser
                // would cover the scenes, so experience earns nothing and the
                // bar holds part-way to the run's own next level.
                Game& game = _app.game();
                if (game.stats) game.stats->set_base(Stat::XP_GAIN, 0.0);
                _xp_hold = game.xp_next * 3 / 5;
                game.xp = _xp_hold;
                _app.events().xp_gained.emit(0, game.xp, game.xp_next);
            }
            // Grants that bypass the gain (a chest's experience) are taken back.
            if (_app.game().xp > _xp_hold) _app.game().xp = _xp_hold;
            const int k = frame - _start;
            player->iframes_left = 99.0;
            player->invuln_left = 99.0;
            player->hp = player->max_hp;
            // The kills fill the bloom meter, whose banners would cover the
            // effects; only the spectacle's sheet is about the bloom.
            if (_mode != "spectacle") {
                _app.game().bloom = 0.0;
                _app.game().bloom_active = false;
            }
            _keep_crowd(*world, *player, _mode == "spectacle" ? 10 : 24, 70.0, 150.0);
            int code = -1;
            if (_mode == "heroes") code = _heroes(k);
            if (_mode == "combat") code = _combat(k, *world, *player);
            if (_mode == "boom") code = _boom(k, *world, *player);
            if (_mode == "juice") code = _juice(k, *world, *player);
            if (_mode == "spectacle") code = _spectacle(k, *world, *player);
            if (code >= 0) return code;
        }
        return _save();
    }

private:
    // --- Screens and cells ---------------------------------------------------
    void _draw() {
        Canvas canvas(Vec2(SCREEN_W, SCREEN_H));
        _app.apply_world_colour(canvas);
        canvas.draw(*_app.tree().root(), _display.renderer());
    }
    std::optional<Image> _screen() { return _display.renderer().read_pixels(); }

    Vec2 _player_on_image(const Image& img) {
        WorldAPI* world = _app.game().world();
        Camera2D* cam = Canvas::find_current_camera(*_app.tree().root());
        const Vec2 p = world ? world->player_pos() : Vec2{};
        const Vec2 s = cam ? cam->world_to_screen(p) : Vec2(SCREEN_W / 2.0, SCREEN_H / 2.0);
        return {s.x * img.width() / SCREEN_W, s.y * img.height() / SCREEN_H};
    }

    void _add_cell(Image cell, bool row_complete) {
        _row.push_back(std::move(cell));
        if (row_complete || (_mode != "heroes" && _row.size() >= 3)) {
            _rows.push_back(std::move(_row));
            _row.clear();
        }
    }

    void _crop() {
        std::optional<Image> img = _screen();
        if (!img) return;
        const bool big = _mode == "juice" || _mode == "boom";
        const int w = big ? _cell_w : 240, h = big ? _cell_h : 180;
        const PixelRect r = vfx_capture_crop(img->width(), img->height(), _player_on_image(*img), w, h);
        Image cut = Image::create(std::max(1, r.w), std::max(1, r.h));
        cut.blit_rect(*img, r, 0, 0);
        _add_cell(cut.resized(_cell_w, _cell_h, Interpolation::BILINEAR), false);
    }

    void _full(bool row_complete) {
        std::optional<Image> img = _screen();
        if (!img) return;
        _add_cell(img->resized(_cell_w, _cell_h, Interpolation::BILINEAR), row_complete);
    }

    int _save() {
        if (_rows.empty()) {
            log_error("vfx_capture: nothing captured");
            return 1;
        }
        const int w = _cell_w * static_cast<int>(_rows.front().size());
        const int h = _cell_h * static_cast<int>(_rows.size());
        Image sheet = Image::create(w, h, Color::BLACK);
        for (size_t y = 0; y < _rows.size(); ++y)
            for (size_t x = 0; x < _rows[y].size(); ++x)
                sheet.blit_rect(_rows[y][x], _rows[y][x].rect(), static_cast<int>(x) * _cell_w,
                                static_cast<int>(y) * _cell_h);
        std::error_code ec;
        if (_out.has_parent_path()) fs::create_directories(_out.parent_path(), ec);
        if (!save_png(sheet, _out)) {
            log_error(format("vfx_capture: cannot write %s", _out.string().c_str()));
            return 1;
        }
        std::printf("VFXCAP saved %s (%d, %d)\n", _out.string().c_str(), w, h);
        return 0;
    }

    // --- The run ---------------------------------------------------------------
    double _rand(double a, double b) { return _app.fx().rng.randf_range(a, b); }

    // Spawns until `want` live enemies, at most that many attempts a frame,
    // stopping at the first refusal.
    void _keep_crowd(WorldAPI& world, Player& player, int want, double near, double far, double hp = 0.0) {
        if (_enemy.empty()) return;
        tools::spawn_until(
            want, want, [&world] { return world.enemy_count(); },
            [&] {
                const Vec2 at = player.position() + Vec2::from_angle(_rand(0.0, 6.283185307)) * _rand(near, far);
                const int32_t id = world.spawn_enemy(_enemy, at);
                if (EnemyState* st = hp > 0.0 && id >= 0 ? world.enemies().find(id) : nullptr) st->hp = st->max_hp = hp;
                return id;
            });
    }

    void _hit(WorldAPI& world, int32_t id, double amount, bool crit = false, const std::string& element = "") {
        DamageInfo info;
        info.amount = amount;
        info.crit = crit;
        info.source = "cap";
        info.element = element;
        world.damage(id, info);
    }

    // A cast through the hero kit's own paths: the ultimate's cut-in, the
    // hero effects in the forced style (the player stays the fox), then the
    // kit's effect runner, which moves, shields and heals the hero and hits
    // the crowd as in play.
    void _cast(const std::string& hero, Var effects, bool ult) {
        Player* player = _app.game().player();
        HeroVfx* hv = _app.fx().hero_vfx();
        if (!player || !hv) return;
        std::string upper = hero;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string id = hero + "_cap";
        Var spell = Var::dict({{"id", id}, {"effects", effects}, {"is_ult", ult}, {"name_key", "ULT_" + upper}});
        if (ult) _app.heroes().play_cutin(*player, spell);
        hv->cast(player, spell, ult, hero);
        _app.hero_spells().run_effects(*player, effects, id);
    }

    // Ends the cut-ins still on screen, so that a hero's row shows its own
    // cut-in only and the next hero's casts are not drawn under its fade.
    void _end_cutins() {
        Node* root = _app.tree().root();
        for (size_t i = 0; i < root->get_child_count(); ++i)
            if (auto* c = dynamic_cast<UltCutin*>(root->get_child(i))) c->queue_free();
    }

    // --- Scripts (a return of 0 or more ends the tool) -------------------------------
    int _heroes(int k) {
        const int index = k / 90;
        if (index >= 8) return _save();
        const int t = k % 90;
        const std::string hero = HEROES[index];
        if (t == 0) _cast(hero, Var::array({Var::dict({{"type", "nova"}, {"radius", 60}, {"damage", 1}})}), false);
        if (t == 24) _cast(hero, Var::array({Var::dict({{"type", "dash"}, {"distance", 90}})}), false);
        if (t == 40)
            _cast(hero, Var::array({Var::dict({{"type", "shield"}}), Var::dict({{"type", "heal"}, {"amount", 1}})}),
                  false);
        if (t == 56) _cast(hero, Var::array({Var::dict({{"type", "screen"}, {"damage", 1}})}), true);
        if (t == 5 || t == 14 || t == 34 || t == 50) _crop();
        if (t == 68) _full(true);
        if (t == 89) _end_cutins();
        return -1;
    }

    int _combat(int k, WorldAPI& world, Player& player) {
        const Vec2 p = player.position();
        if (k == 0) {
            static constexpr const char* STATUS[] = {"burn", "freeze", "poison", "stun", "chill", "bleed"};
            int i = 0;
            for (int32_t id : std::vector<int32_t>(world.enemies().ids())) world.apply_status(id, STATUS[i++ % 6], 9.0);
        }
        if (k == 20) {
            const double amounts[] = {37, 68, 99};
            for (int j = 0; j < 3; ++j) _app.fx().damage_number(p + Vec2(-40.0 + 40.0 * j, -20.0), amounts[j], j != 1);
            if (CombatVfx* c = _app.fx().combat_vfx()) c->boom(p + Vec2(50.0, 20.0), 40.0, Color::from_hex("ffad5d"));
        }
        if (k == 40) {
            _app.events().enemy_killed.emit(0, "cakewarden", p + Vec2(-40.0, 0.0), "cap");
            const DefMap& bosses = _app.data().defs["bosses"];
            if (!bosses.empty()) _app.events().enemy_killed.emit(0, bosses.ids().front(), p + Vec2(40.0, 0.0), "cap");
        }
        if (k == 60) _app.events().level_up.emit(2);
        if (k == 80)
            _app.events().container_opened.emit(vfx_capture_chest(_app.data().defs["containers"]), 0, Var::array({}));
        if (k == 100) {
            _app.events().sfx_request.emit("env_fire", p + Vec2(-50.0, 10.0));
            _app.events().sfx_request.emit("env_ice", p + Vec2(50.0, 10.0));
            for (int j = 0; j < 30; ++j)
                world.spawn_pickup("xp", p + Vec2(std::cos(0.7 * j), std::sin(0.7 * j)) * (60.0 + 3.0 * j));
        }
        if (k > 100)
            for (Pick& pk : world.picks()) pk.mag = true;
        for (int c : {8, 26, 46, 66, 88, 110})
            if (k == c) _crop();
        return k == 112 ? _save() : -1;
    }

    int _boom(int k, WorldAPI& world, Player& player) {
        k -= 150;
        if (k < 0) return -1;
        const Vec2 p = player.position();
        if (k == 2) {
            _ring.clear();
            for (int i = 0; i < 8 && !_enemy.empty(); ++i) {
                const int32_t id = world.spawn_enemy(_enemy, p + Vec2::from_angle(i * 0.785398) * 56.0);
                if (id >= 0) _ring.push_back(id);
            }
        }
        if (k == 4 || k == 12) {
            for (size_t i = (k == 4 ? 0 : 4); i < std::min<size_t>(_ring.size(), k == 4 ? 4 : 8); ++i) {
                const EnemyState* st = world.enemies().find(_ring[i]);
                if (!st) continue;
                _hit(world, _ring[i], k == 4 ? st->hp : 4.0 * st->max_hp, k == 12);
            }
        }
        if (k == 30) _app.events().enemy_killed.emit(0, "cakewarden", p + Vec2(-30.0, -10.0), "cap");
        if (k == 50) {
            const DefMap& bosses = _app.data().defs["bosses"];
            if (!bosses.empty()) _app.events().enemy_killed.emit(0, bosses.ids().front(), p + Vec2(30.0, -10.0), "cap");
        }
        if (k == 80) _app.events().level_up.emit(2);
        if (k == 100) {
            _app.game().run_time = 1500.0;
            _app.game().stage = 4;
            _keep_crowd(world, player, 180, 90.0, 260.0, 99999.0);
            _app.events().stage_timeline_event.emit(Var::dict({{"type", "wave"}}));
        }
        if (k == 130)
            if (PixelVfx* px = _app.fx().pixel_vfx()) px->bolt_timer = 0.0;
        for (int c : {7, 16, 26, 36, 56, 70, 88, 133})
            if (k == c) _crop();
        if (k == 136) {
            _full(false);
            return _save();
        }
        return -1;
    }

    int _juice(int k, WorldAPI& world, Player& player) {
        k -= 150;
        if (k < 0) return -1;
        const Vec2 p = player.position();
        if (k == 1) player.stick = {1.0, 0.0};
        if (k == 22) player.stick = {-1.0, 0.0};
        if (k == 40) player.stick = {};
        if (k == 56) {
            player.dash_dir = {1.0, 0.0};
            player.dash_left = 0.25;
        }
        if (k == 76) {
            _abc.clear();
            for (Vec2 o : {Vec2(-48.0, -4.0), Vec2(0.0, -34.0), Vec2(48.0, -4.0)}) {
                const int32_t id = _enemy.empty() ? -1 : world.spawn_enemy(_enemy, p + o);
                if (EnemyState* st = world.enemies().find(id)) st->hp = st->max_hp = 99999.0;
                _abc.push_back(id);
            }
        }
        if (_abc.size() == 3) {
            if (k >= 78 && k <= 104 && (k - 78) % 3 == 0) _hit(world, _abc[1], 7.0 + _app.fx().rng.randi_range(0, 4));
            if (k == 80 || k == 96) _hit(world, _abc[0], 48.0, true);
            if (k == 82) _hit(world, _abc[2], 23.0, false, "fire");
            if (k == 98) _hit(world, _abc[2], 23.0, false, "poison");
        }
        if (k == 86) _app.events().player_healed.emit(25.0);
        if (k == 106) _keep_crowd(world, player, 200, 30.0, 170.0, 99999.0);
        if (k > 106) {
            const std::vector<int32_t> ids = world.enemies().ids();
            for (int i = 0; i < 25 && !ids.empty(); ++i) {
                const int32_t id =
                    ids[static_cast<size_t>(_app.fx().rng.randi_range(0, static_cast<int64_t>(ids.size()) - 1))];
                double amount = _rand(4.0, 14.0);
                if (_app.fx().rng.randf() < 0.04) amount *= 4.0;
                _hit(world, id, amount, _app.fx().rng.randf() < 0.1);
            }
        }
        for (int c : {5, 26, 44, 62, 84, 102, 118, 130, 142})
            if (k == c) _crop();
        return k == 142 ? _save() : -1;
    }

    // Pins an enemy at a place beside the hero (it would walk into view).
    void _pin(WorldAPI& world, int32_t id, Vec2 at) {
        if (EnemyState* st = world.enemies().find(id)) {
            st->pos = at;
            st->hp = st->max_hp = 1e7;
        }
    }

    int32_t _spawn_tier(WorldAPI& world, std::string_view tier, Vec2 at) {
        for (const auto& rec : _app.data().defs["enemies"]) {
            auto def = std::dynamic_pointer_cast<const EnemyDef>(rec);
            if (def && def->tier == tier) return world.spawn_enemy(def->id, at);
        }
        return -1;
    }

    int _spectacle(int k, WorldAPI& world, Player& player) {
        // Far enough for a distance label under the boss zoom, near enough
        // that the run does not move it back as a straggler.
        static constexpr Vec2 CHAMPION_AT{-690.0, 500.0};
        Game& game = _app.game();
        const Vec2 p = player.position();
        // The run's own meter drains an idle bloom: the script holds it.
        if (_bloom_hold >= 0.0) {
            game.bloom = _bloom_hold;
            game.bloom_active = _bloom_hold >= 100.0;
        }
        if (k == 10) {
            _full(false);
            _bloom_hold = 70.0;
        }
        if (k == 30) {
            _full(false);
            _bloom_hold = 100.0;
        }
        if (k == 50) {
            _full(false);
            _bloom_hold = -1.0;
            game.bloom = 0.0;
            game.bloom_active = false;
            game.stage = 3;
            game.stage_time = 90.0;
            _app.events().stage_started.emit(3);
        }
        if (k == 200)
            if (SpectacleAmbience* a = _app.spectacle().ambience()) a->set_bolt_countdown(0.0);
        if (k == 204) _full(false);
        if (k == 205) {
            // A boss through the director, as a stage's schedule brings it,
            // then held off screen to the right; one of the boss tier (the
            // director's pool also holds minibosses that fight as bosses).
            std::string boss;
            for (const auto& rec : _app.data().defs["bosses"]) {
                auto def = std::dynamic_pointer_cast<const EnemyDef>(rec);
                if (def && def->tier != "miniboss") {
                    boss = def->id;
                    break;
                }
            }
            if (auto* scene = dynamic_cast<RunScene*>(_app.router().current())) {
                scene->director().fire(Var::dict({{"type", "boss"}, {"enemy", boss}}));
                const int64_t id = scene->director().boss_id();
                _boss = id > 0 ? static_cast<int32_t>(id) : -1;
            }
            _elite = _spawn_tier(world, "elite", p + Vec2{0.0, -380.0});
            _champion = _enemy.empty() ? -1 : world.spawn_enemy(_enemy, p + CHAMPION_AT);
            if (_champion > 0) _app.events().elite_spawned.emit(_champion, _enemy, "swift", true);
        }
        if (k >= 205 && k < 347) {
            _pin(world, _boss, p + Vec2{420.0, 0.0});
            _pin(world, _elite, p + Vec2{0.0, -380.0});
            _pin(world, _champion, p + CHAMPION_AT);
        }
        if (k == 285) _full(false);
        if (k == 286) player.stick = {1.0, 0.0};
        if (k == 346) _full(false);
        if (k == 347) {
            player.stick = {};
            if (_boss > 0) _hit(world, _boss, 1e9);
        }
        if (k == 377) _full(false);
        if (k == 378) {
            game.stage = 5;
            game.stage_time = 170.0;
            _app.events().stage_started.emit(5);
        }
        if (k == 778) _full(false);
        if (k == 779) {
            _app.settings().set_value("reduced_motion", true);
            _app.events().announce.emit("Stage clear!");
        }
        if (k == 790) {
            _full(false);
            return _save();
        }
        return -1;
    }

    int _meta(int f) {
        if (f == 60) {
            Save& save = _app.save();
            _app.events().currency_changed.emit("gold", save.get_currency("gold") + 250);
            _app.events().currency_changed.emit("gems", save.get_currency("gems") + 40);
        }
        if (f == 200) {
            _app.events().navigate.emit("results", Var::dict({{"outcome", "win"},
                                                              {"hero", "fox"},
                                                              {"stage", 3},
                                                              {"time_s", 600.0},
                                                              {"score", 12345},
                                                              {"seeds", 321},
                                                              {"kills", 987}}));
        }
        for (int c : {66, 96, 128, 166, 214, 290})
            if (f == c) _full(false);
        return f == 292 ? _save() : -1;
    }

    App& _app;
    Display& _display;
    std::string _mode;
    fs::path _out;
    std::string _enemy;
    int _cell_w = CELL_W, _cell_h = CELL_H;
    int _start = -1;
    int64_t _xp_hold = 0;
    std::vector<std::vector<Image>> _rows;
    std::vector<Image> _row;
    std::vector<int32_t> _ring;
    std::vector<int32_t> _abc;
    double _bloom_hold = -1.0;
    int32_t _boss = -1, _elite = -1, _champion = -1;
};

}  // namespace

int tool_vfx_capture(App& app, const ToolArgs& args) {
    const std::string mode = vfx_capture_mode(args);
    if (!known_mode(mode)) {
        std::printf("VFXCAP unknown mode %s\n", mode.c_str());
        return 1;
    }
    const std::string quality = args.text("quality", "high") == "low" ? "low" : "high";

    DisplayOptions opts;
    opts.headless = true;
    opts.vsync = false;
    opts.width = SCREEN_W;
    opts.height = SCREEN_H;
    std::unique_ptr<Display> display = Display::open(opts);
    if (!display) {
        log_error("vfx_capture: no display, not even a headless one");
        return 1;
    }
    const fs::path out = fs::absolute(args.text("out", (app.files().user_dir() / ("vfx_" + mode + ".png")).string()));
    // A scratch user folder with the quality written into its settings.
    std::error_code ec;
    const fs::path scratch =
        fs::temp_directory_path() / format("fernwhisk_vfx_capture_%d", static_cast<int>(::getpid()));
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    int code = 1;
    {
        Files files(app.files().root(), scratch);
        {
            Events events;
            Settings settings(events, files);
            settings.set_value("quality", quality);
            settings.save_settings();
        }
        App cap(app.options(), std::move(files));
        code = Capture(cap, *display, mode, out).run();
    }
    fs::remove_all(scratch, ec);
    return code;
}

}  // namespace fw
