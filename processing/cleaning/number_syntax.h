// The strict syntax of a number left in a report cell after cleaning, and its reading.
#pragma once

#include <string_view>

namespace vantoro {

/// Reads `text` as a number when the whole text is: an optional leading "-"; a mantissa of the
/// digits 0 to 9 holding at most one "." and at least one digit ("5", "5.", ".5", "12.50"); then,
/// optionally, "E" or "e", an optional "-" and at least one digit.
///
/// Anything else reads as NaN: the empty text, a lone "-" or ".", "E5", "5E", "5E-", "1.2.3",
/// "5-", "--5", "1e5e5", "1e.5", and also "+5", "1e+5", blanks, commas and the words "inf" and
/// "nan" (std::from_chars alone would accept several of these).
///
/// The value is the double nearest to the decimal text (ties to even), so digits beyond a
/// double's precision are rounded correctly. A magnitude beyond the largest double reads as an
/// infinity of the number's sign, and one below half the smallest subnormal as a zero of its sign:
/// both are what correct rounding gives, and an amount too large to hold stays visibly huge
/// instead of turning into a dropped row. Never throws, never allocates, ignores the C locale.
double parse_cleaned_number(std::string_view text);

}  // namespace vantoro
