#include "cvtest/bench.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace cvtest::bench {
namespace {

TEST(BenchSamples, NearestRankPercentiles) {
    Samples samples;
    EXPECT_EQ(samples.percentile(50), 0);
    for (int64_t ns : {50, 10, 40, 30, 20, 100, 90, 80, 70, 60})
        samples.add(ns);
    EXPECT_EQ(samples.percentile(50), 50);
    EXPECT_EQ(samples.percentile(99), 100);
    EXPECT_EQ(samples.percentile(10), 10);
    EXPECT_EQ(samples.percentile(11), 20);
}

TEST(BenchFigure, GoalsAndRows) {
    struct Case {
        Figure figure;
        bool met;
        const char* row;
    };
    const Case cases[] = {
            {{"hand-off p50", 15, 10, "us", Goal::RatioAtMost, 1.5},
             true,
             "hand-off p50 | 15 us | 10 us | 1.500 | ratio <= 1.5 | yes"},
            {{"hand-off p99", 21, 10, "us", Goal::RatioAtMost, 2},
             false,
             "hand-off p99 | 21 us | 10 us | 2.100 | ratio <= 2 | NO"},
            {{"throughput", 790, 1000, "frames/s", Goal::RatioAtLeast, 0.8},
             false,
             "throughput | 790 frames/s | 1000 frames/s | 0.790 | ratio >= 0.8 | NO"},
            {{"poll p99", 70, 25, "us", Goal::AddedAtMost, 50},
             true,
             "poll p99 | 70 us | 25 us | 2.800 | added <= 50 us | yes"},
            {{"idle cost", 1, 0, "ticks", Goal::AtMost, 0},
             false,
             "idle cost | 1 ticks | - | - | <= 0 ticks | NO"},
            {{"idle cost", 0, 0, "ticks", Goal::AtMost, 0},
             true,
             "idle cost | 0 ticks | - | - | <= 0 ticks | yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(met(c.figure), c.met);
        EXPECT_EQ(row(c.figure), c.row);
    }
}

TEST(BenchFigure, ReportWritesOneFilePerFigure) {
    const std::string dir = std::string(std::getenv("CV_DEVICE_ROOT")) + "/figures";
    ::setenv("CV_BENCH_FIGURES", dir.c_str(), 1);
    report({"road/p50 a", 3, 2, "us", Goal::RatioAtMost, 2});
    std::ifstream in(dir + "/road_p50_a");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "road/p50 a | 3 us | 2 us | 1.500 | ratio <= 2 | yes");
}

} // namespace
} // namespace cvtest::bench
