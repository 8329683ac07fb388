// Reading a number from a text that the user typed or sees in a table.
#pragma once

#include <optional>
#include <string_view>

namespace vantoro {

/// Reads `text` as one number, or returns nullopt when it is not one.
///
/// Accepted, after trimming surrounding whitespace (the whitespace set of unicode_text.h):
/// - an optional "+" or "-", then the digits 0 to 9 with at most one decimal point among or
///   around them and at least one digit (".5" and "5." read, "." does not), then optionally
///   "e" or "E", an optional sign and at least one digit;
/// - in any letter case and with an optional sign, one of the words "inf", "infinity", "nan".
///
/// Everything else is refused, the empty text included. In particular "_" between digits
/// ("1_000") and decimal digits of other scripts ("١٢") are refused: a typed unit count or a
/// shown cell that holds them is more likely a typing slip than a number, and refusing keeps the
/// accepted forms exactly those listed above.
///
/// A value beyond the range of a double reads as an infinity of its sign, and one too small to
/// hold reads as a zero of its sign. The value is the double nearest to the decimal text.
/// Never throws; does not depend on the C locale.
std::optional<double> read_number(std::string_view text);

}  // namespace vantoro
