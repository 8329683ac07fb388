// Numbers that tests of several programs use as inputs and expected values.
#pragma once

#include <limits>

namespace vantoro::testing_support {

inline constexpr double inf = std::numeric_limits<double>::infinity();

}  // namespace vantoro::testing_support
