// Cost of one busy frame: 1,000 textured sprites from one sheet and 500
// circles, recorded by a canvas item that redraws every frame (as the run's
// entity layer does), sorted by the canvas and submitted to a renderer.
// The software renderer's figure includes rasterising 640 x 360 pixels on the
// CPU; the null renderer's figure is recording, sorting and submitting alone.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/render/image.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/sdl_renderer.hpp"

namespace {

constexpr int SPRITES = 1000;
constexpr int CIRCLES = 500;

struct Thing {
    fw::Vec2 pos;
    int frame;
    fw::Color color;
};

class BusyLayer : public fw::CanvasItem {
public:
    BusyLayer() : CanvasItem("busy") {
        fw::Image sheet = fw::Image::create(64, 16, {0.8, 0.6, 0.3, 1.0});
        for (int x = 0; x < 64; x += 16) sheet.fill_rect({x + 4, 4, 8, 8}, {0.2, 0.7, 0.3, 1.0});
        _sheet = fw::Texture::from_image(sheet);
        uint64_t s = 12345;
        auto next = [&s] {  // small LCG: the layout only needs to be fixed, not random
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<double>(s >> 11) / static_cast<double>(1ull << 53);
        };
        for (int i = 0; i < SPRITES + CIRCLES; ++i) {
            _things.push_back({{next() * 640.0, next() * 360.0}, i % 4, fw::Color::from_hsv(next(), 0.5, 0.95)});
        }
    }

protected:
    void _draw(fw::DrawList& l) override {
        for (int i = 0; i < SPRITES; ++i) {
            const Thing& t = _things[static_cast<size_t>(i)];
            l.texture_rect(_sheet, {t.pos - fw::Vec2{8, 8}, {16, 16}}, {t.frame * 16.0, 0, 16, 16}, t.color,
                           i % 3 == 0);
        }
        for (int i = SPRITES; i < SPRITES + CIRCLES; ++i) {
            const Thing& t = _things[static_cast<size_t>(i)];
            l.circle(t.pos, 3.0, t.color.with_alpha(0.8));
        }
    }

private:
    fw::TextureRef _sheet;
    std::vector<Thing> _things;
};

void run_frames(benchmark::State& state, fw::Renderer& renderer) {
    fw::SceneTree tree;
    auto* layer = tree.root()->add_child(std::make_unique<BusyLayer>());
    fw::Canvas canvas({640, 360});
    for (auto _ : state) {
        layer->queue_redraw();
        canvas.draw(*tree.root(), renderer);
    }
    state.counters["draw_calls"] = static_cast<double>(renderer.stats().draw_calls);
    state.counters["commands"] = static_cast<double>(renderer.stats().commands);
}

void BM_BusyFrameSoftware(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    auto r = fw::SdlRenderer::create_software(640, 360);
    if (!r) {
        state.SkipWithError("no software renderer");
        return;
    }
    run_frames(state, *r);
}
BENCHMARK(BM_BusyFrameSoftware)->Unit(benchmark::kMillisecond);

void BM_BusyFrameNull(benchmark::State& state) {
    fw::NullRenderer r(640, 360);
    run_frames(state, r);
}
BENCHMARK(BM_BusyFrameNull)->Unit(benchmark::kMicrosecond);

}  // namespace
