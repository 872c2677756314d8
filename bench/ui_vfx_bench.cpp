// One frame of the menu celebrations at their fullest: 140 chips, a few
// rings and 12 coin flyers on their way to a shown gold counter. Update,
// draw-list recording and a NullRenderer walk per frame. "allocs_per_frame"
// must stay 0 once warm.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "alloc_count.hpp"
#include "bench_doubles.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "fx/fx.hpp"
#include "fx/ui_vfx.hpp"

namespace {

namespace fs = std::filesystem;

class Header : public fw::Control, public fw::CelebrationLabels {
public:
    Header() : fw::Control("Header") {}
    fw::Label* gold = nullptr;
    fw::Label* celebration_gold_label() const override { return gold; }
};

void BM_UiVfxFrame(benchmark::State& state) {
    fw::set_log_echo(false);
    const fs::path user = fs::temp_directory_path() / "fw_bench_ui_vfx";
    fs::create_directories(user);
    fw::Files files(FW_SOURCE_ROOT, user);
    fw::Events events;
    fw::SceneTree tree;
    fw_bench::Progression progression;
    fw::Settings settings(events, files);
    fw::Game game(events, tree, progression);
    fw::Save save(events, files);
    fw::Fx* fx = tree.root()->add_child(std::make_unique<fw::Fx>(events, settings, game));
    fw::UiVfx::Services s{events, game, save, *fx, nullptr, {}, {}, {}, {}, {}};
    s.pointer = [] { return fw::Vec2(120.0, 300.0); };
    s.viewport = [] { return fw::Vec2(640.0, 360.0); };
    fw::UiVfx* vfx = fx->set_ui_vfx(std::make_unique<fw::UiVfx>(std::move(s)));
    Header* header = tree.root()->add_child(std::make_unique<Header>());
    auto label = std::make_unique<fw::Label>("0", "Gold");
    label->set_position({560.0, 8.0});
    label->set_size({48.0, 16.0});
    header->gold = header->add_child(std::move(label));

    fw::NullRenderer renderer;
    fw::Canvas canvas({640.0, 360.0});
    // A tiny step keeps every chip and coin in the air while each frame does its full work.
    constexpr double STEP = 1e-6;
    auto frame = [&] {
        tree.frame(STEP, STEP);
        canvas.draw(*tree.root(), renderer);
    };
    for (int i = 0; i < 4; ++i) vfx->confetti({320.0, 180.0}, 40);
    vfx->pop({200.0, 100.0}, fw::Fx::SUCCESS);
    vfx->coins_to("gold", 1000);
    for (int i = 0; i < 120; ++i) frame();  // warm: lists and draw arrays grown

    state.counters["allocs_per_frame"] = fw_bench::timed_allocations_per_step(state, frame);
    state.counters["chips"] = static_cast<double>(vfx->chips());
    state.counters["flyers"] = static_cast<double>(vfx->flyers());
    state.counters["rings"] = static_cast<double>(vfx->rings());
    tree.root()->remove_child(header);
    tree.root()->remove_child(fx);
    fw::set_log_echo(true);
}
BENCHMARK(BM_UiVfxFrame)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
