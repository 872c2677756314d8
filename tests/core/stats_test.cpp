/*
 * Checks how a StatBlock turns a base value and named lists of modifiers into one number. Reads go
 * through get_stat, which caches its answer; changing a base or a source empties that cache and
 * emits `changed`. The tests follow that loop through defaults, the formula within one source and
 * across several, replacing and removing sources, the cache, and copying a block. Stat keys are
 * strings, so a key outside the defaults table works too, with the caller's fallback as its base.
 */
#include "core/stats.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace fw {
namespace {

Var mods(std::initializer_list<Var> items) {
    return Var::array(items);
}

TEST(Stat, TableHasEveryKeyOnceAndFreshBlockReturnsDefaults) {
    std::set<std::string> keys;
    // The set folds repeated keys together, so 26 counts distinct keys; a stat added to the table
    // needs this number raised.
    for (const auto& e : Stat::DEFAULTS) keys.insert(e.key);
    EXPECT_EQ(keys.size(), 26u);

    StatBlock b;
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::MAX_HP), 100.0);
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::MOVE_SPEED), 80.0);
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::CRIT_CHANCE), 0.05);
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::CRIT_MULT), 1.5);
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::MAGNET), 40.0);
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::AREA), 1.0);
    for (const auto& e : Stat::DEFAULTS) EXPECT_DOUBLE_EQ(b.get_stat(e.key), e.value) << e.key;
    // A key outside the table has no base: the fallback answers.
    EXPECT_DOUBLE_EQ(b.get_stat("not_a_stat", 7.0), 7.0);
    EXPECT_FALSE(Stat::is_stat("not_a_stat"));
    EXPECT_TRUE(Stat::is_stat("container_discount"));
}

struct FormulaCase {
    const char* name;
    Var mods;
    double expected;
};

// The formula is (base + sum of add) * (1 + sum of pct) * product of mul, here over the default
// base of 100. The first case runs (100 + 20) * (1 + 0.1 + 0.1) * 1.5 = 216.
TEST(Stat, FormulaAppliesAddThenSummedPctThenCompoundedMul) {
    // The last cases fix how incomplete entries read: without an op the 5 is added, giving 105,
    // while a mul without a value multiplies by 0 and wipes out the whole stat. An entry whose
    // stat is not text is dropped, so its 9 never reaches the sum.
    const FormulaCase cases[] = {
        {"flat then pct then mul",
         mods({stat_mod("max_hp", "add", 20), stat_mod("max_hp", "pct", 0.1), stat_mod("max_hp", "pct", 0.1),
               stat_mod("max_hp", "mul", 1.5)}),
         (100 + 20) * 1.2 * 1.5},
        // Order inside the list does not matter: the formula groups by op.
        {"mul listed first", mods({stat_mod("max_hp", "mul", 2), stat_mod("max_hp", "add", 50)}), 300},
        {"two +50% add up", mods({stat_mod("max_hp", "pct", 0.5), stat_mod("max_hp", "pct", 0.5)}), 200},
        {"muls compound", mods({stat_mod("max_hp", "mul", 2), stat_mod("max_hp", "mul", 1.5)}), 300},
        {"negative pct", mods({stat_mod("max_hp", "pct", -0.3)}), 70},
        {"mul zero", mods({stat_mod("max_hp", "mul", 0), stat_mod("max_hp", "add", 10)}), 0},
        {"other stats ignored", mods({stat_mod("damage", "mul", 3), stat_mod("max_hp", "add", 1)}), 101},
        {"unknown op ignored", mods({stat_mod("max_hp", "times", 3)}), 100},
        {"missing op is add", mods({Var::dict({{"stat", "max_hp"}, {"value", 5}})}), 105},
        {"missing value is zero", mods({Var::dict({{"stat", "max_hp"}, {"op", "mul"}})}), 0},
        {"junk entries skipped", mods({Var(3), Var("x"), Var::dict({{"stat", 1}, {"value", 9}})}), 100},
    };
    for (const auto& c : cases) {
        StatBlock b;
        b.set_source("s", c.mods);
        EXPECT_DOUBLE_EQ(b.get_stat(Stat::MAX_HP), c.expected) << c.name;
    }
}

TEST(Stat, FormulaSumsAcrossSources) {
    StatBlock b;
    b.set_base(Stat::DAMAGE, 10);
    b.set_source("hub", mods({stat_mod("damage", "add", 5), stat_mod("damage", "pct", 0.25)}));
    b.set_source("trinket:ring", mods({stat_mod("damage", "pct", 0.25), stat_mod("damage", "mul", 2)}));
    b.set_source("env_rage", mods({stat_mod("damage", "mul", 1.5)}));
    // Grouping spans the sources: 10 + 5 = 15, the pcts 0.25 + 0.25 give 1.5, and the muls 2 and
    // 1.5 give 3, so the result is 67.5.
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::DAMAGE), 15 * 1.5 * 3);
    // A stat without a base takes the fallback as its base.
    b.set_source("extra", mods({stat_mod("shield", "add", 2), stat_mod("shield", "mul", 3)}));
    EXPECT_DOUBLE_EQ(b.get_stat("shield", 4.0), 18.0);
}

TEST(Stat, SourcesReplaceAndRemoveByName) {
    StatBlock b;
    int changes = 0;
    b.changed.connect([&] { ++changes; });

    b.set_source("trinket:a", mods({stat_mod("armor", "add", 2)}));
    b.set_source("trinket:b", mods({stat_mod("armor", "add", 3)}));
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::ARMOR), 5);

    // Same name replaces, keeping its place in the order.
    b.set_source("trinket:a", mods({stat_mod("armor", "add", 10)}));
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::ARMOR), 13);
    EXPECT_EQ(b.source_names(), (std::vector<std::string>{"trinket:a", "trinket:b"}));

    b.remove_source("trinket:b");
    EXPECT_FALSE(b.has_source("trinket:b"));
    EXPECT_TRUE(b.has_source("trinket:a"));
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::ARMOR), 10);
    // Two sets, one replacement and one removal make four signals; the reads in between add none.
    EXPECT_EQ(changes, 4);

    // Removing a name that is not there does nothing and sends no signal, and asking for its list
    // gives null.
    b.remove_source("never_there");
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(b.source("never_there").is_null());
}

TEST(Stat, EveryChangeEmptiesTheCacheAndEmitsOnce) {
    StatBlock b;
    int changes = 0;
    b.changed.connect([&] { ++changes; });

    EXPECT_DOUBLE_EQ(b.get_stat(Stat::LUCK), 1.0);
    b.set_base(Stat::LUCK, 2.0);
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::LUCK), 2.0);
    EXPECT_EQ(changes, 1);

    // The whole dictionary is one change, so the counter moves by one for four entries. A bool
    // counts as a number, so true makes armor 1.
    b.set_bases(Var::dict({{"luck", 3}, {"magnet", 60}, {"armor", true}, {"dodge", "lots"}}));
    EXPECT_EQ(changes, 2);
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::LUCK), 3.0);
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::MAGNET), 60.0);
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::ARMOR), 1.0);
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::DODGE), 0.0);  // text is not a number: skipped

    b.set_source("x", mods({stat_mod("luck", "add", 1)}));
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::LUCK), 4.0);
    b.remove_source("x");
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::LUCK), 3.0);
}

TEST(Stat, CacheHoldsUntilTheBlockChanges) {
    StatBlock b;
    // Keyed by stat alone: the first fallback sticks for a stat without a base.
    EXPECT_DOUBLE_EQ(b.get_stat("shield", 5.0), 5.0);
    EXPECT_DOUBLE_EQ(b.get_stat("shield", 9.0), 5.0);

    // A list edited in place after set_source is not seen until the next change.
    Var list = mods({stat_mod("pierce", "add", 1)});
    // The block keeps this very list, not a copy, which is why the later push_back can show up at
    // all.
    b.set_source("w", list);
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::PIERCE), 1.0);
    list.push_back(stat_mod("pierce", "add", 1));
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::PIERCE), 1.0);
    // A base change on one stat drops the cached values of the others too: pierce is summed again
    // as 1 + 1, and shield takes its new fallback of 9.
    b.set_base(Stat::AMOUNT, 1);  // any change
    EXPECT_DOUBLE_EQ(b.get_stat(Stat::PIERCE), 2.0);
    EXPECT_DOUBLE_EQ(b.get_stat("shield", 9.0), 9.0);
}

TEST(Stat, DuplicateIsIndependent) {
    StatBlock a;
    Var list = mods({stat_mod("max_hp", "add", 10)});
    a.set_source("hub", list);
    a.set_base(Stat::ARMOR, 2);
    int changes = 0;
    a.changed.connect([&] { ++changes; });

    StatBlockRef b = a.duplicate_block();
    EXPECT_DOUBLE_EQ(b->get_stat(Stat::MAX_HP), 110);
    EXPECT_DOUBLE_EQ(b->get_stat(Stat::ARMOR), 2);
    EXPECT_TRUE(a.source("hub").same_object(list));
    // A list shared by both blocks would let an in-place push on one change the other, so the copy
    // must hold its own.
    EXPECT_FALSE(b->source("hub").same_object(list));

    b->set_source("hub", mods({stat_mod("max_hp", "add", 50)}));
    b->set_base(Stat::ARMOR, 9);
    b->source("hub").push_back(stat_mod("max_hp", "add", 1));
    EXPECT_DOUBLE_EQ(a.get_stat(Stat::MAX_HP), 110);
    EXPECT_DOUBLE_EQ(a.get_stat(Stat::ARMOR), 2);
    EXPECT_EQ(a.source("hub").size(), 1u);
    EXPECT_EQ(changes, 0);  // the copy has no listeners of its own either
}

}  // namespace
}  // namespace fw
