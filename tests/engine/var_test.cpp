#include "engine/data/var.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using fw::Var;

TEST(Var, JsonNumbersAreRealsAndWholeRealsDumpAsWhole) {
    auto v = Var::parse(R"({"a": 3, "b": 2.5, "c": -0.0, "d": 1e3, "e": 12345678901234})");
    ASSERT_TRUE(v.has_value());
    for (const char* key : {"a", "b", "c", "d", "e"}) EXPECT_TRUE(v->get(key).is_real()) << key;
    EXPECT_EQ(v->get("a").as_int(), 3);
    EXPECT_EQ(v->get("e").as_int(), 12345678901234);
    EXPECT_EQ(v->dump(), R"({"a":3,"b":2.5,"c":0,"d":1000,"e":12345678901234})");

    // Ints and reals of one value compare equal, so a parsed record matches a built one.
    EXPECT_EQ(v->get("a"), Var(3));
    EXPECT_FALSE(Var(3) == Var(3.5));

    // Text forms: reals without trailing zeros, shortest round trip.
    struct Case {
        Var value;
        const char* text;
    };
    const Case cases[] = {
        {Var(2.0), "2"},          {Var(0.1), "0.1"},   {Var(-7.25), "-7.25"}, {Var(1.0 / 3.0), "0.3333333333333333"},
        {Var(int64_t{-5}), "-5"}, {Var(true), "true"}, {Var(), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.to_text(), c.text);

    // JSON has no NaN or infinity.
    EXPECT_EQ(Var::array({Var(std::nan("")), Var(INFINITY)}).dump(), "[null,null]");
}

TEST(Var, ParseDumpKeepsInsertionOrder) {
    const std::string text = R"({"zeta":1,"alpha":{"y":[3,"x",null,true],"b":false},"mid":"m"})";
    auto v = Var::parse(text);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->as_dict().keys(), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_EQ(v->dump(), text);
    // Keys added later go to the end; overwriting keeps the place.
    (*v)["aaa"] = 5;
    (*v)["zeta"] = "again";
    EXPECT_EQ(v->as_dict().keys(), (std::vector<std::string>{"zeta", "alpha", "mid", "aaa"}));
    // Indented output round-trips to the same value.
    auto again = Var::parse(v->dump(2));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *v);
    EXPECT_EQ(again->dump(), v->dump());
}

TEST(Var, ParseFailures) {
    const char* bad[] = {"", "{", R"({"a":})", "[1,2", "{'a':1}", "nul", R"({"a":1} trailing)", "\"\xff\""};
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(Var::parse(text, &error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // No error sink is fine too.
    EXPECT_FALSE(Var::parse("[").has_value());
    // A scalar document is valid JSON.
    auto scalar = Var::parse(" 42 ");
    ASSERT_TRUE(scalar.has_value());
    EXPECT_EQ(scalar->as_int(), 42);
}

TEST(Var, NestingPastTheLimitDoesNotParse) {
    const int limit = fw::MAX_JSON_DEPTH;
    auto nested = [](int depth, char open, char close, const std::string& inner = "") {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open == '{' ? "{\"k\":" : "[";
        s += inner.empty() ? "1" : inner;
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    struct Case {
        std::string text;
        bool parses;
    };
    const Case cases[] = {
        {nested(limit, '[', ']'), true},
        {nested(limit + 1, '[', ']'), false},
        {nested(limit, '{', '}'), true},
        {nested(limit + 1, '{', '}'), false},
        {nested(100000, '[', ']'), false},
        {nested(50000, '{', '}'), false},
        // Brackets inside text are no nesting, escaped quotes do not end it.
        {"[\"" + std::string(5000, '[') + "\\\"" + std::string(5000, '{') + "\"]", true},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Var::parse(c.text, &error).has_value(), c.parses) << c.text.size() << " " << error;
        if (!c.parses) {
            EXPECT_NE(error.find("nested"), std::string::npos) << error;
        }
    }
}

TEST(Var, DeepValuesAreDestroyedWithoutRecursion) {
    // Far deeper than the stack could take one frame per level.
    constexpr int DEPTH = 300000;
    Var kept;
    {
        Var v = Var::array({1});
        for (int i = 0; i < DEPTH; ++i) {
            Var outer = (i % 2) ? Var::array() : Var::dict();
            if (outer.is_array())
                outer.push_back(std::move(v));
            else
                outer["k"] = std::move(v);
            v = std::move(outer);
            if (i == 10) kept = v;
        }
    }
    // A part held elsewhere survives the rest.
    ASSERT_TRUE(kept.is_dict());
    Var probe = kept;
    for (int i = 0; i < 11; ++i) probe = probe.is_array() ? probe.at(0) : probe.get("k");
    EXPECT_EQ(probe, Var::array({1}));

    // Replacing a deep value by assignment takes it apart the same way.
    Var w = Var::array();
    for (int i = 0; i < DEPTH; ++i) w = Var::array({w});
    w = Var(5);
    EXPECT_EQ(w.as_int(), 5);
}

TEST(Var, RecordsAndListsAreSharedUntilDeepCopy) {
    Var record = Var::dict({{"hp", 10}, {"tags", Var::array({"a"})}});
    Var alias = record;
    alias["hp"] = 3;
    alias["tags"].push_back("b");
    EXPECT_EQ(record.get("hp").as_int(), 3);
    EXPECT_EQ(record.get("tags").size(), 2U);
    EXPECT_TRUE(alias.same_object(record));

    Var copy = record.deep_copy();
    EXPECT_EQ(copy, record);
    EXPECT_FALSE(copy.same_object(record));
    copy["hp"] = 99;
    copy["tags"].push_back("c");
    EXPECT_EQ(record.get("hp").as_int(), 3);
    EXPECT_EQ(record.get("tags").size(), 2U);  // the nested list was copied too
    EXPECT_FALSE(copy.get("tags").same_object(record.get("tags")));
    EXPECT_NE(copy, record);
}

TEST(Var, AsIntTruncatesTowardZeroAndSaturates) {
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
    struct Case {
        double real;
        int64_t whole;
    };
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-0.5, 0},
        {std::nan(""), 0},
        {INFINITY, MAX},
        {-INFINITY, MIN},
        {1e19, MAX},
        {-1e19, MIN},
        {9223372036854775808.0, MAX},   // 2^63, one past the top
        {-9223372036854775808.0, MIN},  // -2^63 fits exactly
        {9007199254740993.0, 9007199254740992},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Var(c.real).as_int(), c.whole) << c.real;
        EXPECT_EQ(fw::saturating_trunc(c.real), c.whole) << c.real;
    }
    // Other kinds: flags read as 0/1, everything else gives the fallback.
    EXPECT_EQ(Var(true).as_int(), 1);
    EXPECT_EQ(Var("12").as_int(-1), -1);
    EXPECT_EQ(Var().as_int(7), 7);
    EXPECT_EQ(Var::dict().as_int(7), 7);
    // Unsigned values beyond int64 saturate instead of wrapping negative.
    EXPECT_EQ(Var(std::numeric_limits<uint64_t>::max()).as_int(), MAX);
}

TEST(Var, LookupsNeverFail) {
    Var record = Var::dict({{"a", 1}});
    EXPECT_TRUE(record.get("missing").is_null());
    EXPECT_EQ(record.get("missing", Var(5)).as_int(), 5);
    EXPECT_TRUE(Var(3).get("a").is_null());
    EXPECT_TRUE(Var::array({1}).at(4).is_null());
    EXPECT_EQ(Var("x").as_string("fb"), "x");
    EXPECT_EQ(Var(1).as_string("fb"), "fb");
    // Reading a key does not create it; operator[] on null makes a record.
    EXPECT_FALSE(record.has("missing"));
    Var fresh;
    fresh["k"]["deep"] = 1;
    EXPECT_EQ(fresh.dump(), R"({"k":{"deep":1}})");
}

TEST(Var, EraseKeepsOrderAndIndex) {
    fw::Dict d{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
    EXPECT_TRUE(d.erase("b"));
    EXPECT_FALSE(d.erase("b"));
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"a", "c", "d"}));
    // Lookups after the shift still find the right values.
    ASSERT_NE(d.find("d"), nullptr);
    EXPECT_EQ(d.find("d")->as_int(), 4);
    EXPECT_EQ(d.find("c")->as_int(), 3);
    d["b"] = 5;  // a re-added key goes to the end
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"a", "c", "d", "b"}));
    EXPECT_TRUE(d.erase("a"));
    EXPECT_TRUE(d.erase("b"));
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(d.find("d")->as_int(), 4);
    EXPECT_EQ(Var(d).dump(), R"({"c":3,"d":4})");
}

TEST(Var, RecordsFindEveryKeyAcrossTheSizeWhereTheIndexStarts) {
    // Small records are searched in order, larger ones through their index:
    // growing past that size and shrinking back must find the same keys.
    fw::Dict d;
    std::vector<std::string> model;
    for (int i = 0; i < 20; ++i) {
        d["key_number_" + std::to_string(i)] = i;
        model.push_back("key_number_" + std::to_string(i));
        for (int j = 0; j <= i; ++j) ASSERT_EQ(d.find(model[static_cast<size_t>(j)])->as_int(), j) << i;
        EXPECT_EQ(d.find("missing"), nullptr);
    }
    // Erase from the front, the middle and the end down to nothing.
    while (!model.empty()) {
        const size_t at = (model.size() * 5 / 3) % model.size();
        const std::string gone = model[at];
        ASSERT_TRUE(d.erase(gone));
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        EXPECT_EQ(d.find(gone), nullptr);
        EXPECT_EQ(d.keys(), model);
        for (const std::string& k : model) ASSERT_NE(d.find(k), nullptr) << k;
    }
    for (int i = 0; i < 12; ++i) d["again_" + std::to_string(i)] = i;
    EXPECT_EQ(d.find("again_11")->as_int(), 11);
    EXPECT_EQ(d.find("again_0")->as_int(), 0);
}

TEST(Var, ValueOfOneKeyAssignedToAnother) {
    // Both keys are new, so the second lookup grows the record while the
    // first reference is still in use.
    Var record = Var::dict();
    for (int i = 0; i < 3; ++i) record[std::to_string(i)] = i;
    record["src"] = Var::dict({{"x", 1}});
    record["dst"] = record["src"];
    record["copy_of_new"] = record["brand_new"];
    EXPECT_EQ(record.get("dst").get("x").as_int(), 1);
    EXPECT_TRUE(record.get("dst").same_object(record.get("src")));
    EXPECT_TRUE(record.get("copy_of_new").is_null());
    for (int i = 0; i < 40; ++i) record["k" + std::to_string(i)] = record["v" + std::to_string(i)];
    EXPECT_EQ(record.size(), 3U + 4U + 80U);
}

}  // namespace
