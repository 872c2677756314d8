// The server's network threads: by default one per core it may run on.

#include "core/config.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <vector>

namespace fw::server {
namespace {

TEST(Config, NetworkThreadsFollowTheCoresTheServerMayUse) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &mine)) cpus.push_back(c);
    ASSERT_FALSE(cpus.empty());
    // Pinned to 1, 2, ... cores (as far as this machine lets the test go).
    for (size_t n = 1; n <= cpus.size() && n <= DEFAULT_IO_THREADS + 1; ++n) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(default_io_threads(), std::min<int>(static_cast<int>(n), DEFAULT_IO_THREADS)) << n;
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof mine, &mine), 0);

    auto none = [](std::string_view) { return std::string(); };
    EXPECT_EQ(parse_args({}, none).config->io_threads, 0);
    EXPECT_EQ(parse_args({"--io-threads=6"}, none).config->io_threads, 6);
    EXPECT_FALSE(parse_args({"--io-threads=0"}, none).config);
}

}  // namespace
}  // namespace fw::server
