/*
 * Pins the forms in which input and world state travel: NetInput as a dictionary that passes
 * through JSON text, NetSnapshot as encoded values inside gzip. Numbers are rounded on the way
 * out, so the tests state the exact rounding, limits and saturation. On the way in, a missing or
 * mistyped key becomes a default, while bytes that do not unpack to a map give no snapshot at all.
 * Some payloads are built by hand with the value codec, to reach missing, mistyped and oversized
 * content.
 */
#include "contracts/net.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/data/gzip.hpp"
#include "engine/data/value_codec.hpp"

namespace {

using fw::NetInput;
using fw::NetSnapshot;
using fw::Var;

TEST(NetInput, TextFormSnapsAndMissingKeysTakeDefaults) {
    NetInput in;
    in.tick = 42;
    in.dir = {0.123456, -0.987654};
    in.pos = {100.04, -33.36};
    in.max_hp = 150.0;
    const Var d = in.to_dict();
    // The direction keeps two decimals and the position one: 0.123456 becomes 0.12 and -33.36
    // becomes -33.4.
    EXPECT_DOUBLE_EQ(d.get("x").as_real(), 0.12);
    EXPECT_DOUBLE_EQ(d.get("y").as_real(), -0.99);
    EXPECT_DOUBLE_EQ(d.get("px").as_real(), 100.0);
    EXPECT_DOUBLE_EQ(d.get("py").as_real(), -33.4);
    EXPECT_EQ(d.get("c").as_int(), -1);
    EXPECT_FALSE(d.get("s").as_bool(true));

    // Through JSON text and back, as it travels.
    auto parsed = Var::parse(d.dump());
    ASSERT_TRUE(parsed.has_value());
    const NetInput back = NetInput::from_dict(*parsed);
    EXPECT_EQ(back.tick, 42);
    EXPECT_DOUBLE_EQ(back.dir.x, 0.12);
    EXPECT_DOUBLE_EQ(back.pos.y, -33.4);
    EXPECT_DOUBLE_EQ(back.max_hp, 150.0);

    // Text, null and a list stand where numbers belong. The fields fall back one by one and the
    // input as a whole is still accepted; choice falls back to -1, not 0.
    const NetInput empty = NetInput::from_dict(*Var::parse(R"({"px": "far", "m": null, "c": [1]})"));
    EXPECT_EQ(empty.tick, 0);
    EXPECT_EQ(empty.choice, -1);
    EXPECT_DOUBLE_EQ(empty.pos.x, 0.0);
    EXPECT_DOUBLE_EQ(empty.max_hp, 0.0);
    EXPECT_EQ(NetInput::from_dict(Var::array({1, 2})).tick, 0);
}

TEST(NetSnapshot, QuantisesHalvesAwayFromZeroAndSaturates) {
    // q counts in quarters and uq turns them back, so 1.125 returns as 1.25. The negative half
    // goes to -5, which keeps both directions symmetric, and 0.1 is 0.4 quarters and vanishes.
    EXPECT_EQ(NetSnapshot::q(1.125), 5);  // 4.5 -> 5
    EXPECT_EQ(NetSnapshot::q(-1.125), -5);
    EXPECT_EQ(NetSnapshot::q(0.1), 0);
    // Converting NaN or an out-of-range real to int32_t is undefined in C++, so these inputs need
    // an answer before the conversion.
    EXPECT_EQ(NetSnapshot::q(std::nan("")), 0);
    EXPECT_EQ(NetSnapshot::q(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(NetSnapshot::q(-std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::min());
    EXPECT_DOUBLE_EQ(NetSnapshot::uq(5), 1.25);
}

TEST(NetSnapshot, HpByteNeverZeroAndAZeroMaximumDividesNothing) {
    struct Case {
        double hp, max_hp;
        int byte;
    };
    // The byte is the ratio times 255 with the fraction dropped: 500 of 1000 gives 127.5 and so
    // 127, where q would round up. An infinite maximum counts as nothing to divide by; the plain
    // division would give 0 and end at 1, not 255.
    const Case cases[] = {
        {1.0, 1000.0, 1},                                                       // 0.255 rounds down to 0: kept at 1
        {1000.0, 1000.0, 255}, {500.0, 1000.0, 127},    {5000.0, 1000.0, 255},  // overhealed
        {-5.0, 10.0, 1},       {10.0, 0.0, 255},                                // nothing to divide by
        {10.0, -3.0, 255},     {std::nan(""), 10.0, 1}, {10.0, std::numeric_limits<double>::infinity(), 255},
    };
    for (const Case& c : cases) EXPECT_EQ(NetSnapshot::hp_byte(c.hp, c.max_hp), c.byte) << c.hp << "/" << c.max_hp;

    // The byte is read back from above the flags, whatever the flags hold.
    NetSnapshot s;
    // One entity pairs a full hp byte with few flags, the other the lowest hp byte with all eight
    // flag bits set. If either part spilled into the other, one of the reads below would differ.
    s.add_entity(7, 3, {10.0, -20.25}, 1.0, 0.0, 4 | 128);
    s.add_entity(8, 0, {0.0, 0.0}, 1.0, 1000.0, 255);
    ASSERT_EQ(s.entity_count(), 2u);
    EXPECT_EQ(s.entity_hp_byte(0), 255);
    EXPECT_EQ(s.entity_flags(0), 132);
    EXPECT_EQ(s.entity_hp_byte(1), 1);
    EXPECT_EQ(s.entity_flags(1), 255);
    EXPECT_DOUBLE_EQ(s.entity_pos(0).y, -20.25);
    EXPECT_EQ(s.entity_def(0), 3);
}

TEST(NetSnapshot, BytesRoundTripEveryField) {
    NetSnapshot s;
    s.tick = 1234;
    s.players.push_back(
        Var::dict({{"peer", 2}, {"qx", -40}, {"qy", 12}, {"hp", 80}, {"max_hp", 100}, {"flags", 1}, {"dir", 0}}));
    for (int i = 0; i < 50; ++i) s.add_entity(i + 1, i % 7, {i * 3.25, -i * 1.5}, 50.0 - i, 50.0, i % 3);
    s.events.push_back(Var::dict({{"t", "kill"}, {"x", 3}, {"y", -4}}));
    s.run = Var::dict({{"stage", 2}, {"time", 12.5}, {"level", 4}});
    const std::string bytes = s.to_bytes();
    auto back = NetSnapshot::from_bytes(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->tick, 1234);
    EXPECT_EQ(back->entities, s.entities);
    EXPECT_EQ(back->players, s.players);
    EXPECT_EQ(back->events, s.events);
    EXPECT_EQ(back->run, s.run);
    // The number kinds are checked apart from the values: a real must stay a real and an integer
    // an integer through the codec.
    EXPECT_TRUE(back->run.get("time").is_real());
    EXPECT_TRUE(back->run.get("stage").is_int());
}

TEST(NetSnapshot, MissingKeysGiveDefaultsAndBadBytesGiveNone) {
    // A map without any of the keys, and one with mistyped keys.
    auto empty = NetSnapshot::from_bytes(fw::gzip_compress(fw::encode_value(Var::dict())));
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->tick, 0);
    EXPECT_TRUE(empty->entities.empty());
    EXPECT_TRUE(empty->players.is_array() && empty->players.empty());
    EXPECT_TRUE(empty->run.is_dict() && empty->run.empty());
    auto odd = NetSnapshot::from_bytes(fw::gzip_compress(fw::encode_value(
        Var::dict({{"t", "soon"}, {"p", 3}, {"r", Var::array()}, {"e", Var::array({1, 2, 3, 4, 5, 6})}}))));
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ(odd->tick, 0);
    EXPECT_TRUE(odd->players.is_array());
    EXPECT_TRUE(odd->run.is_dict());
    EXPECT_TRUE(odd->entities.empty());  // not the packed kind

    // A packed list that is not whole entities loses its tail.
    fw::ValueWriter w;
    w.map(1);
    w.key("e");
    const int32_t seven[] = {1, 2, 3, 4, 5, 6, 7};
    w.int32_list(seven);
    // Seven integers hold one whole entity and a remainder. The remainder is dropped and the
    // snapshot kept, so a reader never sees a half-filled entity.
    auto cut = NetSnapshot::from_bytes(fw::gzip_compress(w.bytes()));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->entity_count(), 1u);

    // The refusals go inwards layer by layer: no bytes, text that is not gzip, valid gzip around
    // an array instead of a map, and valid gzip around two bytes that do not give a map.
    EXPECT_FALSE(NetSnapshot::from_bytes("").has_value());
    EXPECT_FALSE(NetSnapshot::from_bytes("plain text").has_value());
    EXPECT_FALSE(NetSnapshot::from_bytes(fw::gzip_compress(fw::encode_value(Var::array({1})))).has_value());
    EXPECT_FALSE(NetSnapshot::from_bytes(fw::gzip_compress(std::string("\x07\x05", 2))).has_value());
    // More than 1 MiB once inflated cannot be read.
    fw::ValueWriter big;
    big.map(1);
    big.key("ev");
    // A run of one letter compresses to far less than the limit, so the refusal must rest on the
    // inflated size. The text alone is MAX_BYTES long; the map header and the key push the content
    // past it.
    big.text(std::string(NetSnapshot::MAX_BYTES, 'k'));
    EXPECT_FALSE(NetSnapshot::from_bytes(fw::gzip_compress(big.bytes())).has_value());
}

}  // namespace
