// ElevationPreview: starts a run on one biome, walks every ramp and tries to
// climb every plateau face of the terrain around the start, and can save a
// picture of the showcase plateau.
//
//   fernwhisk --headless --tool=ElevationPreview -- [biome=ID] [seed=N] [shot=1] [out=DIR]
//
// Prints "ELEV badramp ..." per ramp that does not lead up, "ELEV climbed ..."
// per face that could be walked up, the summary "ELEV biome=... plateaus=...
// mesas=... ramps=... bad=..." and the "ELEV enemies_by_level" histogram.
// With shot=1 the picture goes to docs/art/elevation_preview_<biome>.png of
// the project folder (or into out=DIR, where the tests keep theirs). The run plays on a scratch user folder; exit code
// 0.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/app.hpp"
#include "art/ground_view.hpp"
#include "contracts/events.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/sdl/image_io.hpp"
#include "modes/modes.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "tools/art_tools.hpp"
#include "tools/headless_run.hpp"
#include "tools/tool.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr double DT = 1.0 / 60.0;
constexpr int MAX_FRAMES = 2000;
constexpr int MAX_W = 800;

std::string rect_text(const TileRect& r) {
    return format("(%d, %d, %d, %d)", r.x, r.y, r.w, r.h);
}

class ElevationPreview : public Node {
public:
    ElevationPreview(App& app, ElevPreviewArgs a, Display& display)
        : Node("ElevationPreview"), _app(app), _a(std::move(a)), _display(display) {
        set_process_mode(ProcessMode::ALWAYS);
        set_physics_process(true);
    }

    bool done() const { return _done; }

    void start() {
        Modes& modes = _app.modes();
        Var cfg = modes.config_for(Var::dict({{"mode", "story"}, {"map", _a.biome}}));
        cfg["map"] = _a.biome;
        cfg["mods"] = modes._mods(cfg);
        modes._pending = cfg;
        Game& g = _app.game();
        g.map_id = _a.biome;
        g.start_run("hedgehog", "solo", _a.seed);
        // The router opens the run scene over the started run, as a mode
        // screen does, so the picture shows the run and not the title.
        _app.events().navigate.emit("run", Var::dict({{"map", _a.biome}}));
    }

protected:
    void _physics_process(double) override {
        if (_done) return;
        if (_app.tree().is_paused()) _app.tree().set_pause(false);
        auto* scene = dynamic_cast<RunScene*>(_app.game().world());
        if (!scene) {
            // Counted from the run scene's first tick; a run that never opens ends the tool.
            if (++_waited > MAX_FRAMES / 2) {
                std::printf("ELEV no run scene\n");
                _done = true;
            }
            return;
        }
        ++_frame;
        if (_frame == 2) {
            GroundView* g = scene->ground();
            if (g && g->biome && g->biome->id != _a.biome) g->set_stage(_app.game().stage, _a.biome);
        }
        if (_frame == 30) _report();
        if (_frame == 40) _showcase(*scene);
        if (_frame == 90) {
            if (_a.shot) _shot();
            _histogram(*scene);
            _done = true;
        }
    }

private:
    void _report() {
        Elevation& e = _app.elevation();
        const ElevationMap* map = e.cur();
        if (!map) {
            std::printf("ELEV no elevation map\n");
            return;
        }
        int plateaus = 0, mesas = 0, ramps = 0, bad = 0;
        for (int cy = -6; cy <= 6; ++cy)
            for (int cx = -6; cx <= 6; ++cx) {
                const Chunk& c = map->chunk_at(cx, cy);
                if (!c.has_plateau()) continue;
                ++plateaus;
                mesas += c.mesa.empty() ? 0 : 1;
                ramps += static_cast<int>(c.ramps.size());
                for (const Ramp& r : c.ramps) {
                    Vec2 p = r.outer;
                    int hl = e.hl_reset(p);
                    for (int i = 0; i < 40; ++i) {
                        Vec2 step = r.inner - p;
                        const double l = step.length();
                        if (l > 1.5) step = step * (1.5 / l);
                        p = e.move(p, step, hl, 5.0);
                        hl = e.hl_after(p, hl);
                    }
                    if (hl != 2 * (r.low + 1)) {
                        ++bad;
                        std::printf("ELEV badramp side=%d low=%d hl=%d rect=%s plat=%s mesa=%s end=(%g, %g)\n", r.side,
                                    r.low, hl, rect_text(r.rect).c_str(), rect_text(c.plat).c_str(),
                                    rect_text(c.mesa).c_str(), p.x / 16.0, p.y / 16.0);
                    }
                }
                Vec2 q{c.plat.x * 16.0 + 40.0, c.plat.end_y() * 16.0 + 20.0};
                if (map->code_at({q.x, c.plat.end_y() * 16.0 - 8.0}) % 2 == 1) continue;
                int hl = e.hl_reset(q);
                for (int i = 0; i < 40; ++i) {
                    q = e.move(q, {0.0, -1.5}, hl, 5.0);
                    hl = e.hl_after(q, hl);
                }
                if (hl >= 2) {
                    ++bad;
                    std::printf("ELEV climbed plat=%s\n", rect_text(c.plat).c_str());
                }
            }
        std::printf("ELEV biome=%s plateaus=%d mesas=%d ramps=%d bad=%d\n", map->biome().c_str(), plateaus, mesas,
                    ramps, bad);
    }

    void _showcase(RunScene& scene) {
        Elevation& e = _app.elevation();
        const ElevationMap* map = e.cur();
        if (!map) return;
        const std::optional<std::pair<int, int>> best = showcase_chunk(*map);
        if (!best) return;  // no plateau near the start: the player stays put
        const Chunk& c = map->chunk_at(best->first, best->second);
        Player* p = scene.player();
        if (!p || c.ramps.empty()) return;
        const Vec2 at = c.ramps.front().outer + Vec2{0.0, 40.0};
        p->set_position(at);
        e.set_p_hl(e.hl_reset(at));
    }

    void _shot() {
        std::optional<Image> img = tools::window_picture(_app, _display);
        if (!img) {
            std::printf("ELEV no picture\n");
            return;
        }
        if (img->width() > MAX_W) {
            const int h = std::max(1, img->height() * MAX_W / img->width());
            img->resize(MAX_W, h, Interpolation::NEAREST);
        }
        const fs::path dir = _a.out.empty() ? _app.files().root() / "docs/art" : fs::path(_a.out);
        const fs::path out = dir / format("elevation_preview_%s.png", _a.biome.c_str());
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
        if (!save_png(*img, out)) std::printf("ELEV could not write %s\n", out.string().c_str());
    }

    void _histogram(RunScene& scene) {
        std::map<int, int> by_level;
        for (int32_t id : scene.sim().enemies().ids())
            if (const EnemyState* st = scene.sim().enemies().find(id)) ++by_level[st->elev];
        std::string text = "{";
        for (const auto& [code, n] : by_level) text += (text.size() > 1 ? ", " : "") + format("%d: %d", code, n);
        std::printf("ELEV enemies_by_level %s}\n", text.c_str());
    }

    App& _app;
    ElevPreviewArgs _a;
    Display& _display;
    int _frame = 0;
    int _waited = 0;
    bool _done = false;
};

}  // namespace

int tool_elevation_preview(App& app, const ToolArgs& args) {
    const ElevPreviewArgs a = read_elev_preview_args(args);
    std::unique_ptr<Display> display = tools::open_headless(640, 360);
    if (!display) {
        std::printf("ELEV no display\n");
        return 0;
    }
    tools::ScratchFolder scratch("fernwhisk_elev_preview");
    {
        App preview(app.options(), Files(app.files().root(), scratch.path()));
        tools::attach_display(preview, *display);
        auto node = std::make_unique<ElevationPreview>(preview, a, *display);
        ElevationPreview* tool = node.get();
        preview.tree().root()->add_child(std::move(node));
        // The start screen settles first, as when the player starts a run.
        for (int i = 0; i < 5; ++i) preview.loop().iteration(DT);
        tool->start();
        for (int i = 0; i < MAX_FRAMES && !tool->done(); ++i) preview.loop().iteration(DT);
        preview.game().end_run("quit");
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace fw
