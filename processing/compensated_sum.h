// A running total that keeps the rounding error of each addition (Kahan summation), so the total
// of a long group is as close to the exact sum as a double allows.
#pragma once

#include <cmath>

namespace vantoro {

struct compensated_sum {
    double sum = 0.0;
    double compensation = 0.0;

    void add(double value) {
        const double y = value - compensation;
        const double t = sum + y;
        compensation = (t - sum) - y;
        // Once an infinity is involved the error term is NaN; dropping it keeps the total an
        // infinity (or NaN for +inf + -inf) as plain IEEE addition would give.
        if (std::isnan(compensation)) compensation = 0.0;
        sum = t;
    }
};

}  // namespace vantoro
