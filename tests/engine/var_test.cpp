#include <gtest/gtest.h>

#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"

TEST(Var, Placeholder) { EXPECT_TRUE(fw::Var().is_null()); }
