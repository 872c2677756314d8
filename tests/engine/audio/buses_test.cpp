/*
 * Checks how volume and mute travel through a tree of named buses that ends at Master. A bus's
 * gain is the product of its own and that of each bus it sends through, so a change on one bus
 * reaches those that lead into it. Sends that would form a loop are refused, because the walk to
 * Master has to end.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_buses.hpp"

namespace {

using fw::AudioBuses;

constexpr double HALF_DB = -6.020599913279624;  // 20 log10(0.5)

TEST(AudioBuses, StandardBusesSendIntoMaster) {
    AudioBuses b;
    EXPECT_EQ(b.send(AudioBuses::MASTER), "");
    for (const char* name : {AudioBuses::MUSIC, AudioBuses::SFX, AudioBuses::UI}) EXPECT_EQ(b.send(name), "Master");
    EXPECT_EQ(b.send("Nope"), "");
    EXPECT_DOUBLE_EQ(b.gain_linear(AudioBuses::MUSIC), 1.0);
}

TEST(AudioBuses, GainIsTheProductAlongTheChain) {
    AudioBuses b;
    ASSERT_TRUE(b.add_bus("Footsteps", AudioBuses::SFX));
    EXPECT_EQ(b.send("Footsteps"), "SFX");
    b.set_volume_db(AudioBuses::MASTER, HALF_DB);
    b.set_volume_db(AudioBuses::SFX, HALF_DB);
    // -20 dB is a factor of 0.1, so the chain gives 0.1 * 0.5 * 0.5 = 0.025.
    b.set_volume_db("Footsteps", -20.0);
    EXPECT_NEAR(b.gain_linear(AudioBuses::MASTER), 0.5, 1e-12);
    EXPECT_NEAR(b.gain_linear(AudioBuses::MUSIC), 0.5, 1e-12);
    EXPECT_NEAR(b.gain_linear(AudioBuses::SFX), 0.25, 1e-12);
    EXPECT_NEAR(b.gain_linear("Footsteps"), 0.025, 1e-12);
    // A bus nobody made plays on Master.
    EXPECT_NEAR(b.gain_linear("Missing"), 0.5, 1e-12);
    // -80 dB and below is silence, where faded-out music sits.
    b.set_volume_db(AudioBuses::MUSIC, -80.0);
    // Exactly zero, where the plain formula would still give 0.0001 for this bus.
    EXPECT_EQ(b.gain_linear(AudioBuses::MUSIC), 0.0);
}

TEST(AudioBuses, MuteAnywhereOnTheChainSilences) {
    AudioBuses b;
    b.add_bus("Footsteps", AudioBuses::SFX);
    b.set_mute(AudioBuses::SFX, true);
    EXPECT_EQ(b.gain_linear("Footsteps"), 0.0);
    EXPECT_EQ(b.gain_linear(AudioBuses::SFX), 0.0);
    EXPECT_EQ(b.gain_linear(AudioBuses::MUSIC), 1.0);
    // Lifted first, so the silence checked next can only come from Master.
    b.set_mute(AudioBuses::SFX, false);
    b.set_mute(AudioBuses::MASTER, true);
    for (const char* name : {"Footsteps", "Music", "UI", "Master", "Missing"})
        EXPECT_EQ(b.gain_linear(name), 0.0) << name;
}

TEST(AudioBuses, SendsCannotLoopOrPointNowhere) {
    AudioBuses b;
    b.add_bus("A");
    b.add_bus("B", "A");
    EXPECT_EQ(b.send("A"), "Master");
    EXPECT_FALSE(b.set_send("A", "B"));  // B already leads to A
    EXPECT_FALSE(b.set_send("A", "A"));
    EXPECT_FALSE(b.set_send(AudioBuses::MASTER, "A"));
    EXPECT_FALSE(b.set_send("A", "Missing"));
    EXPECT_FALSE(b.set_send("Missing", "A"));
    // The refused calls must leave the earlier send as it was.
    EXPECT_EQ(b.send("A"), "Master");
    EXPECT_TRUE(b.set_send("A", AudioBuses::MUSIC));
    b.set_volume_db(AudioBuses::MUSIC, HALF_DB);
    // B was not touched, but its path now runs through A and Music, so it picks up Music's half
    // gain.
    EXPECT_NEAR(b.gain_linear("B"), 0.5, 1e-12);
    // A send to a bus that does not exist yet falls back to Master.
    b.add_bus("C", "Later");
    EXPECT_EQ(b.send("C"), "Master");
}

TEST(AudioBuses, DecibelConversions) {
    EXPECT_NEAR(fw::linear_to_db(0.5), HALF_DB, 1e-9);
    EXPECT_NEAR(fw::db_to_linear(HALF_DB), 0.5, 1e-12);
    EXPECT_EQ(fw::db_to_linear(-80.0), 0.0);
    EXPECT_EQ(fw::linear_to_db(0.0), -80.0);
    EXPECT_NEAR(fw::db_to_linear(6.0), 1.9952623, 1e-6);
}

}  // namespace
