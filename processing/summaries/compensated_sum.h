// A running total that carries the rounding error of each addition (Neumaier's variant of Kahan
// summation), so a group's total is the exact sum of its values rounded once, in all but
// extreme cases, whatever the number and order of the values.
#pragma once

#include <cmath>

namespace vantoro {

struct compensated_sum {
    // The total so far: the running sum corrected by the low-order parts it has lost.
    double sum = 0.0;

    void add(double value) {
        const double t = running_ + value;
        if (std::isfinite(t)) {
            // The part of the smaller operand that t could not hold; exact in double arithmetic.
            lost_ += std::fabs(running_) >= std::fabs(value) ? (running_ - t) + value : (value - t) + running_;
            running_ = t;
            sum = running_ + lost_;
        } else {
            // Overflow or an infinity: the total is what IEEE addition gives (an infinity, or NaN
            // for +inf + -inf), and stays so; an error term here would only turn it into NaN.
            running_ = t;
            sum = t;
        }
    }

private:
    double running_ = 0.0;
    double lost_ = 0.0;
};

}  // namespace vantoro
