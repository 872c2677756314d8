#pragma once
// A headless audio service: a temporary packaged root, a mixer driven by
// hand, a settable clock and a scene tree stepped frame by frame.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/audio/audio_buses.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/wav.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw::test {

class NoProgression : public RunProgression {
public:
    StatBlockRef build_player_stats(const std::string&) override { return StatBlock::create(); }
    void record_run(const Var&) override {}
};

class AudioServiceTest : public ::testing::Test {
protected:
    static constexpr int RATE = 8000;

    void SetUp() override {
        set_log_echo(false);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              (std::string("fw_audio_") + info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "root");
        files = std::make_unique<Files>(dir / "root", dir / "user");
        settings = std::make_unique<Settings>(events, *files);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        set_log_echo(true);
    }

    // A packaged sound of `seconds` of a steady level, as WAVE bytes under any name.
    void add_sound(const std::string& rel, double seconds) {
        std::vector<float> v(static_cast<size_t>(seconds * RATE), 0.25f);
        auto path = dir / "root" / rel;
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(write_file_atomic(path, write_wav(AudioStream::from_f32(RATE, 1, std::move(v)))));
    }

    Audio& start() {
        AudioOptions o;
        o.now = [this] { return now; };
        o.seed = 7;
        o.log = false;
        audio =
            tree.root()->add_child(std::make_unique<Audio>(events, *settings, buses, mixer, *files, &game, nullptr, o));
        return *audio;
    }

    // One frame of `dt` real seconds: the clock moves, the device pulls that
    // much sound, and the tree (and with it the service) runs.
    void frame(double dt, double time_scale = 1.0) {
        now += dt;
        std::vector<float> out(static_cast<size_t>(std::lround(dt * RATE)));
        mixer.mix(out);
        tree.frame(dt * time_scale, dt);
    }
    void frames(double seconds, double dt = 0.05) {
        for (double t = 0; t < seconds - 1e-9; t += dt) frame(dt);
    }

    std::filesystem::path dir;
    Events events;
    std::unique_ptr<Files> files;
    std::unique_ptr<Settings> settings;
    AudioBuses buses;
    AudioMixer mixer{RATE, 1};
    SceneTree tree;
    NoProgression progression;
    Game game{events, tree, progression};
    double now = 100.0;
    Audio* audio = nullptr;
};

}  // namespace fw::test
