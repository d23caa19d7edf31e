#include "ChartScale.h"

#include <cmath>
#include <initializer_list>

ChartScale ChartScale::For(double highest)
{
    if (!(highest > 0))
        highest = 1;
    // The smallest round step that needs no more than MaxTicks ticks.
    const double power = std::pow(10.0, std::floor(std::log10(highest / MaxTicks)));
    double step = 10 * power;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (highest / (factor * power) <= MaxTicks + 1e-9) {
            step = factor * power;
            break;
        }
    }
    // A value exactly on a tick ends the axis there, even after rounding.
    const double ticks = std::ceil(highest / step - 1e-9);
    return {ticks * step, step};
}
