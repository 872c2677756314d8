// One frame of the animated prize wheel on the headless SDL renderer: at a
// jackpot just after it came to rest (face into its target, bulbs, rays and
// all three bursts), and turning at full speed (the face blurred at its
// largest radius).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench_doubles.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/sdl_renderer.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/ui_context.hpp"
#include "meta/meta.hpp"
#include "spectacle/spectacle_spin_wheel.hpp"

namespace {

namespace fs = std::filesystem;
constexpr double DT = 1.0 / 60.0;

struct WheelStage {
    WheelStage()
        : scratch(fs::temp_directory_path() / "fw_bench_spin_wheel"),
          files(FW_SOURCE_ROOT, (fs::create_directories(scratch), scratch)),
          data(files),
          save(events, files),
          meta(events, data, save),
          ctx(&translations, {640, 360}) {
        fw::SpinWheelServices s(events, meta);
        auto w = std::make_unique<fw::SpectacleSpinWheel>(std::move(s));
        w->args = fw::Var::dict({{"embedded", true}});
        w->set_context(&ctx);
        wheel = tree.root()->add_child(std::move(w));
        wheel->set_size({640.0, 320.0});
    }
    ~WheelStage() {
        tree.root()->remove_child(wheel);
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
    // Seeds the wheel's rules so that the next spin rolls the jackpot.
    void rig_jackpot() {
        const fw::Var slots = meta._wheel();
        double total = 0.0;
        for (const fw::Var& slot : slots.as_array()) total += std::max(slot.get("weight").as_real(1.0), 0.0);
        for (uint64_t seed = 1; seed < 100000; ++seed) {
            fw::Rng roll;
            roll.seed(seed);
            if (fw::Meta::wheel_slot_for(slots, roll.randf() * total) == wheel->jackpot()) {
                meta.rng().seed(seed);
                return;
            }
        }
    }

    fw::Events events;
    fw::SceneTree tree;
    fs::path scratch;
    fw::Files files;
    fw::Data data;
    fw::Save save;
    fw::Meta meta;
    fw::Translations translations;
    fw::UiContext ctx;
    fw::SpectacleSpinWheel* wheel = nullptr;
};

void frame(WheelStage& st, fw::Canvas& canvas, fw::Renderer& r) {
    st.tree.frame(DT, DT);
    canvas.draw(*st.tree.root(), r);
}

// Runs `body` with a quiet log on a headless software renderer, a wheel and a canvas.
template <class Body>
void with_wheel(Body body) {
    fw::set_log_echo(false);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    {
        auto r = fw::SdlRenderer::create_software(640, 360);
        WheelStage st;
        fw::Canvas canvas({640.0, 360.0});
        body(st, canvas, *r);
    }
    fw::set_log_echo(true);
}

void BM_SpinWheelIdleFrame(benchmark::State& state) {
    with_wheel([&state](WheelStage& st, fw::Canvas& canvas, fw::Renderer& r) {
        for (int i = 0; i < 60; ++i) frame(st, canvas, r);
        for (auto _ : state) frame(st, canvas, r);
    });
}
BENCHMARK(BM_SpinWheelIdleFrame)->Unit(benchmark::kMicrosecond);

// A jackpot's frames from `from` to `from + frames / 60` seconds after the
// wheel came to rest. Each repetition measures the same stretch of the
// celebration, so a faster frame is never credited with frames where bursts
// have already gone.
void jackpot_frames(benchmark::State& state, int from) {
    with_wheel([&state, from](WheelStage& st, fw::Canvas& canvas, fw::Renderer& r) {
        st.rig_jackpot();
        st.wheel->spin(false).detach();
        for (int i = 0; i < 900 && st.wheel->spinning(); ++i) st.tree.frame(DT, DT);
        for (int i = 0; i < from; ++i) frame(st, canvas, r);
        for (auto _ : state) frame(st, canvas, r);
        state.counters["bursts"] = static_cast<double>(st.wheel->burst_count());
        state.counters["rays"] = st.wheel->rays();
        state.counters["flash"] = st.wheel->flash_alpha();
    });
}

// The flash spent (0.5 s) to the glow burst's end (0.9 s): face, bulbs,
// rays at full strength and all three bursts.
void BM_SpinWheelJackpotFrame(benchmark::State& state) {
    jackpot_frames(state, 30);
}
BENCHMARK(BM_SpinWheelJackpotFrame)->Unit(benchmark::kMicrosecond)->Iterations(24);

// The first 0.4 s from 0.1 s: the same under the fading full-screen flash,
// with the rays still coming up.
void BM_SpinWheelJackpotFlashFrame(benchmark::State& state) {
    jackpot_frames(state, 6);
}
BENCHMARK(BM_SpinWheelJackpotFlashFrame)->Unit(benchmark::kMicrosecond)->Iterations(24);

void BM_SpinWheelTurningFrame(benchmark::State& state) {
    with_wheel([&state](WheelStage& st, fw::Canvas& canvas, fw::Renderer& r) {
        // Spins back to back, each measured through its fast part.
        for (auto _ : state) {
            state.PauseTiming();
            if (!st.wheel->spinning() || st.wheel->blur() < 0.5) {
                st.save.set_value("spin", fw::Var::dict({{"day", st.meta.today()}, {"used", 0}}));
                while (st.wheel->spinning()) st.tree.frame(DT, DT);
                st.wheel->spin(false).detach();
                for (int i = 0; i < 40; ++i) st.tree.frame(DT, DT);
            }
            state.ResumeTiming();
            frame(st, canvas, r);
        }
        state.counters["blur"] = st.wheel->blur();
    });
}
BENCHMARK(BM_SpinWheelTurningFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
