// The value axis of the coincidence chart.

#include "ChartScale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ChartScaleTest, RoundsUpToARoundStep)
{
    const struct
    {
        double highest, top, step;
    } cases[] = {
        {0.0762, 0.08, 0.02},                  // German text
        {0.0385, 0.04, 0.01},                  // letters at random
        {0.06, 0.06, 0.01},                    // on a tick: no tick above
        {0.0601, 0.08, 0.02},                  // just above: a coarser step, not a seventh tick
        {1.0, 1.0, 0.2},                       // one letter only
        {0.003, 0.003, 0.0005}, {0, 1.0, 0.2}, // nothing to show
        {-1, 1.0, 0.2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.highest);
        const ChartScale scale = ChartScale::For(c.highest);
        EXPECT_NEAR(scale.Top, c.top, 1e-12);
        EXPECT_NEAR(scale.Step, c.step, 1e-12);
    }
}

// Over many values: the axis holds the highest, ends within a step of it
// and has at most MaxTicks ticks of 1, 2 or 5 times a power of ten.
TEST(ChartScaleTest, EveryScaleHoldsItsValueTightly)
{
    for (double highest = 1e-4; highest < 10; highest *= 1.037) {
        SCOPED_TRACE(highest);
        const ChartScale scale = ChartScale::For(highest);
        EXPECT_GE(scale.Top, highest * (1 - 1e-12));
        EXPECT_LT(scale.Top - scale.Step, highest);
        EXPECT_LE(std::lround(scale.Top / scale.Step), ChartScale::MaxTicks);
        const double mantissa = scale.Step / std::pow(10.0, std::floor(std::log10(scale.Step) + 1e-9));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 5) < 1e-9)
            << mantissa;
        EXPECT_DOUBLE_EQ(scale.Fraction(scale.Top), 1.0);
    }
}

} // namespace
