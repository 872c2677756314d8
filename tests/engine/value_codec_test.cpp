/*
 * Checks the binary value codec and the gzip functions with round trips and damaged input. The
 * codec is driven both through whole values, encode_value into decode_value, and through
 * ValueWriter and ValueReader, whose reads must follow the order of the writes. Decoding reports a
 * refusal through the ok flag, which the refusal tests set to true beforehand so that a decoder
 * leaving it alone would be caught; gzip_decompress reports one with an empty optional.
 */
#include "engine/data/value_codec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/data/gzip.hpp"

namespace {

using fw::Var;

TEST(ValueCodec, EveryKindComesBackAsItsOwnKind) {
    Var v = Var::dict({{"nil", Var()},
                       {"no", false},
                       {"yes", true},
                       {"small", -3},
                       {"big", std::numeric_limits<int64_t>::min()},
                       {"max", std::numeric_limits<int64_t>::max()},
                       {"real", 2.5},
                       {"whole_real", 4.0},
                       {"text", "héllo"},
                       {"list", Var::array({1, "a", Var::array({2.0})})},
                       {"empty", Var::dict()}});
    bool ok = false;
    const Var back = fw::decode_value(fw::encode_value(v), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back, v);
    // Equality treats an int and a real of one value as the same, so a 4.0 that came back as the
    // int 4 would pass the comparison above. The kinds are therefore checked one by one.
    EXPECT_TRUE(back.get("small").is_int());
    EXPECT_EQ(back.get("big").as_int(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(back.get("max").as_int(), std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(back.get("whole_real").is_real());
    EXPECT_TRUE(back.get("yes").is_bool());
    EXPECT_TRUE(back.get("nil").is_null());
    EXPECT_EQ(back.as_dict().keys(), v.as_dict().keys());
}

TEST(ValueCodec, PackedIntListsKeepTheirTypeAndEveryBit) {
    const std::vector<int32_t> ints = {
        0, 1, -1, 255, 256, -65536, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    fw::ValueWriter w;
    w.map(1);
    w.key("e");
    w.int32_list(ints);
    fw::ValueReader r(w.bytes());
    size_t n = 0;
    std::string key;
    ASSERT_TRUE(r.read_map(n));
    ASSERT_EQ(n, 1u);
    ASSERT_TRUE(r.read_key(key));
    EXPECT_EQ(key, "e");
    EXPECT_EQ(r.peek(), fw::ValueTag::INT32_LIST);
    std::vector<int32_t> back;
    ASSERT_TRUE(r.read_int32_list(back));
    EXPECT_EQ(back, ints);
    EXPECT_TRUE(r.at_end());
    // Read as a plain value it is a list of whole numbers.
    const Var as_var = fw::decode_value(w.bytes());
    ASSERT_EQ(as_var.get("e").size(), ints.size());
    // Index 6 holds the int32 minimum. It must widen with its sign to -2147483648; an unsigned
    // widening would give 2147483648.
    EXPECT_EQ(as_var.get("e").at(6).as_int(), std::numeric_limits<int32_t>::min());
}

TEST(ValueCodec, HostileBytesAreRefusedWithoutReadingPastTheEnd) {
    const std::string good = fw::encode_value(Var::dict({{"a", Var::array({1, 2, 3})}, {"t", "text"}}));
    // Every truncation fails cleanly.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        bool ok = true;
        fw::decode_value(std::string_view(good).substr(0, cut), &ok);
        EXPECT_FALSE(ok) << cut;
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Lengths are spelled out because a string built from a bare literal stops at the first zero
    // byte. The text case splits its literal since a, b and c are hex digits that the \x7f escape
    // would swallow; its length byte claims 127 with three bytes left.
    const std::vector<Case> cases = {
        {"list claims 2^62 items", std::string("\x06\xff\xff\xff\xff\xff\xff\xff\xff\x3f", 10)},
        {"text longer than what is left", std::string("\x05\x7f"
                                                      "abc",
                                                      5)},
        {"packed list longer than what is left", std::string("\x08\x02\x01\x02\x03\x04", 6)},
        {"map key longer than what is left", std::string("\x07\x01\x50\x00", 4)},
        {"varint that never ends", std::string("\x03\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 12)},
        {"unknown tag", std::string("\x63", 1)},
        {"trailing bytes", std::string("\x00\x00", 2)},
        {"real cut short", std::string("\x04\x01\x02", 3)},
    };
    for (const Case& c : cases) {
        bool ok = true;
        EXPECT_TRUE(fw::decode_value(c.bytes, &ok).is_null()) << c.what;
        EXPECT_FALSE(ok) << c.what;
    }
    // Nesting is bounded: 10 000 nested one-item lists do not recurse that deep.
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += std::string("\x06\x01", 2);
    deep += std::string("\x00", 1);
    bool ok = true;
    fw::decode_value(deep, &ok);
    EXPECT_FALSE(ok);
    // The skipping path walks the same nesting, so it has to keep the depth limit as well.
    fw::ValueReader skipper(deep);
    EXPECT_FALSE(skipper.skip());
    // ... while a value at the limit reads.
    std::string shallow;
    for (int i = 0; i < fw::ValueReader::MAX_DEPTH; ++i) shallow += std::string("\x06\x01", 2);
    shallow += std::string("\x00", 1);
    // The refused deep value left ok false, so a true here was written by this call.
    fw::decode_value(shallow, &ok);
    EXPECT_TRUE(ok);
}

TEST(Gzip, RoundTripsAndCapsTheOutput) {
    std::string data;
    for (int i = 0; i < 5000; ++i) data += std::to_string(i * 7919 % 1000);
    const std::string packed = fw::gzip_compress(data);
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);  // the gzip magic
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
    auto back = fw::gzip_decompress(packed);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, data);
    // The fallback "x" tells a failure apart from a successful empty result.
    EXPECT_EQ(fw::gzip_decompress(fw::gzip_compress("")).value_or("x"), "");

    // 2 MiB of zeros squeeze into a few kilobytes and are refused past 1 MiB.
    const std::string bomb = fw::gzip_compress(std::string(2u << 20, '\0'), 9);
    EXPECT_LT(bomb.size(), 8192u);
    EXPECT_FALSE(fw::gzip_decompress(bomb).has_value());
    // The cap is inclusive: output of exactly GZIP_MAX_OUTPUT bytes still comes back.
    EXPECT_TRUE(fw::gzip_decompress(fw::gzip_compress(std::string(fw::GZIP_MAX_OUTPUT, 'a'))).has_value());

    EXPECT_FALSE(fw::gzip_decompress(packed.substr(0, packed.size() / 2)).has_value());
    EXPECT_FALSE(fw::gzip_decompress("not gzip at all").has_value());
    EXPECT_FALSE(fw::gzip_decompress("").has_value());
}

}  // namespace
