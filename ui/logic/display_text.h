// The text a table view shows for a cell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "processing/report_table.h"

namespace vantoro {

/// The shown text of a number: the shortest decimal text that reads back as exactly `value`.
/// Plain notation with a point and at least one digit after it when `value` is zero or
/// 1e-4 <= |value| < 1e16 ("1500.0", "0.0034567891", "-0.5", "0.0", "-0.0"); otherwise exponent
/// notation: the shortest digits, a point only when there are several, "e", a sign and at least
/// two exponent digits ("9e-05", "1.5e+16", "1e+100"). Infinities show as "inf" and "-inf", and
/// NaN (a missing number) as the empty text.
std::string display_number(double value);

/// The shown text of one cell: a text cell unchanged, a number as display_number(), and a
/// missing cell of either kind as the empty text.
std::string display_text(const column& col, std::size_t row);

}  // namespace vantoro
