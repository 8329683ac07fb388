// A number cell's text as the sheet's text shows it: the shortest text that reads back as the
// double the cell holds, as std::to_chars writes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantoro {

/// The nearest double to the decimal text `text` ("12.5", "-1.23E-4", "+7"), correctly rounded
/// (beyond the doubles: infinity; below the normal ones: the subnormal); nullopt when `text` is
/// not a number as a whole.
std::optional<double> read_cell_number(std::string_view text);

/// Appends the text std::to_chars writes for the double `text` reads as (a whole number without a
/// fraction); when `text` is not a number, `text` itself.
void append_number_text(std::string& out, std::string_view text);

}  // namespace vantoro
