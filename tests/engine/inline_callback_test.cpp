// Callbacks kept inside the object: they run, move and release what they
// captured exactly once, whether they fit the buffer or not.

#include "engine/core/inline_callback.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace fw {
namespace {

TEST(InlineCallback, SmallAndLargeCallablesRunMoveAndReleaseTheirCapturesOnce) {
    auto token = std::make_shared<int>(0);
    std::array<char, 2 * InlineCallback::CAPACITY> ballast{};
    {
        InlineCallback small([token] { ++*token; });
        InlineCallback large([token, ballast] { *token += 10 + ballast[0]; });
        EXPECT_EQ(token.use_count(), 3);
        small();
        large();
        EXPECT_EQ(*token, 11);

        InlineCallback moved = std::move(small);
        EXPECT_FALSE(small) << "the source is empty after a move";
        small();  // an empty callback does nothing
        moved();
        EXPECT_EQ(*token, 12);
        moved = std::move(large);  // the old callable is released first
        EXPECT_EQ(token.use_count(), 2);
        moved();
        EXPECT_EQ(*token, 22);
        moved = nullptr;
        EXPECT_FALSE(moved);
        EXPECT_EQ(token.use_count(), 1);

        InlineCallback again([token] { ++*token; });
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1) << "every capture released with its callback";
}

TEST(InlineCallback, AnEmptyFunctionStaysEmpty) {
    std::function<void()> none;
    InlineCallback cb(none);
    EXPECT_FALSE(cb);
    cb();
    int runs = 0;
    std::function<void()> some = [&runs] { ++runs; };
    InlineCallback full(some);
    ASSERT_TRUE(full);
    full();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace fw
