// The co-op snapshot at the high tier's caps: 400 enemies within reach of
// every partner, four players and 40 kill notices. Measured: its compressed
// size ("bytes"), `to_bytes` and `from_bytes` alone, the host's whole
// broadcast to three partners (player list, counters, culling and encoding
// per partner) and a client's apply of one received snapshot to a warm
// mirror. Targets: under 6 KB; to_bytes under 0.25 ms, from_bytes under
// 0.15 ms, broadcast under 1 ms, apply under 0.2 ms (medians, one core).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/net.hpp"
#include "core/game.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "online/online.hpp"
#include "run/run_scene.hpp"
#include "ui/router.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int ENEMIES = 400;
constexpr int PLAYERS = 4;
constexpr int NOTICES = 40;

// Takes every message and keeps only the size of the last one.
class SinkTransport : public fw::RoomTransport {
public:
    void send(uint8_t, int64_t, std::string_view body) override {
        last_size = body.size();
        ++sent;
    }
    void set_receiver(Receiver) override {}
    size_t last_size = 0;
    size_t sent = 0;
};

// One App in a co-op room of four as peer `local` (1 hosts).
struct CoopMachine {
    CoopMachine(int local, const char* name) : dir(fs::temp_directory_path() / name) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fw::set_log_echo(false);
        fw::AppOptions o;
        o.headless = true;
        app = std::make_unique<fw::App>(o, fw::Files(FW_SOURCE_ROOT, dir));
        app->rng().seed(5);
        std::map<int64_t, fw::Online::Peer> roster;
        for (int i = 1; i <= PLAYERS; ++i) roster[i] = {"P" + std::to_string(i), "u" + std::to_string(i)};
        app->online().attach_room(sink, "bench");
        app->online().set_roster(local, local == 1, roster);
        auto node = app->scenes().load(fw::Main::RUN_SCENE);
        scene = dynamic_cast<fw::RunScene*>(node.get());
        if (!scene) return;
        scene->args = fw::Var::dict({{"hero", "hedgehog"}, {"mode", "coop"}, {"seed", 77}});
        app->tree().root()->add_child(std::move(node));
    }
    ~CoopMachine() {
        app->online().detach_room();
        app.reset();
        fs::remove_all(dir);
    }
    fs::path dir;
    SinkTransport sink;
    std::unique_ptr<fw::App> app;
    fw::RunScene* scene = nullptr;
};

// The host with its crowd and its partners' records, all near the origin.
void fill_host(CoopMachine& host) {
    fw::RunScene& s = *host.scene;
    std::vector<std::string> kinds;
    for (const std::string& id : host.app->data().ids("enemies")) kinds.push_back(id);
    fw::Rng place(9);
    for (int i = 0; s.enemy_count() < ENEMIES && i < 4 * ENEMIES; ++i) {
        const double a = place.randf_range(0.0, 2.0 * std::numbers::pi);
        const fw::Vec2 at = fw::Vec2::from_angle(a) * place.randf_range(20.0, 400.0);
        s.spawn_enemy(kinds[static_cast<size_t>(i) % kinds.size()], at, fw::Var::dict({{"force", true}}));
    }
    int n = 0;
    for (int32_t id : s.enemies().ids()) {
        // Hit points spread over the bar, as in a fight.
        if (fw::EnemyState* st = s.enemies().find(id)) st->hp = st->max_hp * (0.1 + 0.9 * ((n++ % 10) / 10.0));
    }
    for (int peer = 2; peer <= PLAYERS; ++peer) {
        fw::NetInput in;
        in.pos = {40.0 * peer, -30.0 * peer};
        in.max_hp = 120.0;
        host.app->events().net_input_received.emit(peer, in);
    }
}

fw::Var notices() {
    fw::Var out = fw::Var::array();
    for (int i = 0; i < NOTICES; ++i)
        out.push_back(fw::Var::dict({{"t", "kill"}, {"x", 13 * i - 200}, {"y", 250 - 11 * i}}));
    return out;
}

fw::NetSnapshot full_snapshot(CoopMachine& host) {
    fw::NetSnapshot snap;
    fw::Var players = fw::Var::array();
    for (int peer = 1; peer <= PLAYERS; ++peer)
        players.push_back(fw::Var::dict({{"peer", peer},
                                         {"qx", 160 * peer},
                                         {"qy", -120 * peer},
                                         {"hp", 87},
                                         {"max_hp", 120},
                                         {"flags", 0},
                                         {"dir", 0}}));
    const fw::Game& g = host.app->game();
    fw::Var run = fw::Var::dict({{"stage", g.stage},
                                 {"time", 123.45},
                                 {"seeds", 57},
                                 {"level", 12},
                                 {"xp", 40},
                                 {"xp_next", 130},
                                 {"bloom", 42.5},
                                 {"seed", g.run_seed},
                                 {"score", 123456},
                                 {"kills", 789}});
    host.scene->build_snapshot(2, players, notices(), run, snap);
    return snap;
}

void BM_CoopSnapshotBytes(benchmark::State& state) {
    CoopMachine host(1, "fw_bench_coop_bytes");
    if (!host.scene) return state.SkipWithError("no run scene");
    fill_host(host);
    const fw::NetSnapshot snap = full_snapshot(host);
    std::string bytes;
    for (auto _ : state) {
        bytes = snap.to_bytes();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["entities"] = static_cast<double>(snap.entity_count());
}
BENCHMARK(BM_CoopSnapshotBytes)->Unit(benchmark::kMicrosecond);

void BM_CoopSnapshotFromBytes(benchmark::State& state) {
    CoopMachine host(1, "fw_bench_coop_from");
    if (!host.scene) return state.SkipWithError("no run scene");
    fill_host(host);
    const std::string bytes = full_snapshot(host).to_bytes();
    size_t n = 0;
    for (auto _ : state) {
        auto snap = fw::NetSnapshot::from_bytes(bytes);
        n = snap ? snap->entity_count() : 0;
        benchmark::DoNotOptimize(n);
    }
    if (n != static_cast<size_t>(ENEMIES)) state.SkipWithError("the snapshot did not read back whole");
}
BENCHMARK(BM_CoopSnapshotFromBytes)->Unit(benchmark::kMicrosecond);

void BM_CoopHostBroadcast(benchmark::State& state) {
    CoopMachine host(1, "fw_bench_coop_broadcast");
    if (!host.scene) return state.SkipWithError("no run scene");
    fill_host(host);
    fw::RunScene& s = *host.scene;
    fw::Rng place(3);
    for (auto _ : state) {
        state.PauseTiming();
        // Forty kills since the last broadcast, and forty newcomers in their place.
        std::vector<int32_t> ids = s.enemies().ids();
        for (int i = 0; i < NOTICES && i < static_cast<int>(ids.size()); ++i)
            s.sim().kill(ids[static_cast<size_t>(i)], "bench");
        const std::string kind = s.def_ids().empty() ? std::string() : host.app->data().ids("enemies").front();
        for (int i = 0; s.enemy_count() < ENEMIES && i < 2 * NOTICES; ++i) {
            const fw::Vec2 at = fw::Vec2::from_angle(place.randf_range(0.0, 6.28)) * place.randf_range(20.0, 400.0);
            s.spawn_enemy(kind, at, fw::Var::dict({{"force", true}}));
        }
        s.sim().rebuild_hash();
        state.ResumeTiming();
        s.broadcast();
    }
    state.counters["bytes"] = static_cast<double>(host.sink.last_size);
    state.counters["sent"] =
        benchmark::Counter(static_cast<double>(host.sink.sent), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CoopHostBroadcast)->Unit(benchmark::kMicrosecond);

void BM_CoopClientApply(benchmark::State& state) {
    CoopMachine host(1, "fw_bench_coop_host");
    CoopMachine client(2, "fw_bench_coop_client");
    if (!host.scene || !client.scene) return state.SkipWithError("no run scene");
    fill_host(host);
    fw::NetSnapshot snap = full_snapshot(host);
    // A level the client already has, so no offer opens while measuring.
    snap.run["level"] = client.app->game().level;
    const auto received = fw::NetSnapshot::from_bytes(snap.to_bytes());
    if (!received) return state.SkipWithError("the snapshot did not read back");
    client.scene->apply_snapshot(*received);  // the mirror is warm from here on
    for (auto _ : state) client.scene->apply_snapshot(*received);
    state.counters["mirror"] = static_cast<double>(client.scene->enemies().size());
}
BENCHMARK(BM_CoopClientApply)->Unit(benchmark::kMicrosecond);

}  // namespace
