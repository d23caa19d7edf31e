#pragma once

// The value axis of a chart: from 0 to Top in ticks of Step, a round number
// (1, 2 or 5 times a power of ten) so that the labels read well, with Top at
// or just above the highest value and no more than MaxTicks ticks above 0.
struct ChartScale
{
    static constexpr int MaxTicks = 6;

    double Top;
    double Step;

    // The scale for values from 0 to highest; a highest of 0 or less gets
    // the scale of 1.
    static ChartScale For(double highest);
    // Where value lies on the axis, 0 at the bottom, 1 at Top.
    double Fraction(double value) const { return value / Top; }
};
