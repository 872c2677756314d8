#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "monetize/offers.hpp"

namespace {

// An adult player past the second run, whose clock moves two days per call
// so every packaged offer stays eligible and each pick is logged and kept.
struct OffersRig {
    explicit OffersRig(const char* tag)
        : user(std::filesystem::temp_directory_path() / (std::string(tag) + std::to_string(::getpid()))),
          files(FW_SOURCE_ROOT, user),
          data(files) {
        std::filesystem::remove_all(user);
        std::filesystem::create_directories(user);
        fw::Offers::Hooks hooks;
        hooks.now = [this] { return now += 2 * 86400.0; };
        hooks.is_child = [] { return false; };
        hooks.is_online = [] { return false; };
        hooks.seed = 7;
        offers = std::make_unique<fw::Offers>(events, files, &data, hooks);
        for (int i = 0; i < 3; ++i) events.run_ended.emit(fw::Var::dict({{"outcome", "death"}}));
    }
    ~OffersRig() {
        offers.reset();
        std::error_code ec;
        std::filesystem::remove_all(user, ec);
    }

    std::filesystem::path user;
    fw::Files files;
    fw::Data data;
    fw::Events events;
    double now = 1.7e9;
    std::unique_ptr<fw::Offers> offers;
};

}  // namespace

// One offer choice over the packaged catalogue, its log line included.
static void BM_OffersPickOffer(benchmark::State& state) {
    fw::set_log_echo(false);
    OffersRig rig("fw_bench_offers_");
    int picked = 0;
    for (auto _ : state) picked += rig.offers->pick_offer("run_end") != nullptr;
    state.counters["picked"] = benchmark::Counter(picked, benchmark::Counter::kAvgIterations);
    fw::set_log_echo(true);
}
BENCHMARK(BM_OffersPickOffer)->Unit(benchmark::kMicrosecond);

// The end-of-run advert choice, the widest candidate list.
static void BM_OffersPickAdPrompt(benchmark::State& state) {
    fw::set_log_echo(false);
    OffersRig rig("fw_bench_prompts_");
    for (auto _ : state) benchmark::DoNotOptimize(rig.offers->pick_ad_prompt("run_end"));
    fw::set_log_echo(true);
}
BENCHMARK(BM_OffersPickAdPrompt)->Unit(benchmark::kMicrosecond);
