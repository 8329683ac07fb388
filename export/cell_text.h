// Text that a worksheet cell can carry, and how long readers count it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantoro {

// The most characters a cell's text may have, counted the way spreadsheet programs count
// them: in UTF-16 units, so that a character beyond U+FFFF counts twice.
inline constexpr std::size_t max_cell_chars = 32'767;

// The length of `text` as a cell would show it once repaired by make_cell_text (UTF-16 units;
// each byte that is not valid UTF-8 becomes one U+FFFD). Counts at most up to `stop_after` + 1
// and returns as soon as it gets there, so a text of a gigabyte costs no more than a short one.
std::size_t cell_text_length(std::string_view text, std::size_t stop_after = max_cell_chars);

// Writes into `out` (replacing its content) the text of a cell as the workbook can hold it:
// - every byte sequence that is not valid UTF-8, and the two characters that no escape can carry
//   (U+FFFE, U+FFFF), become U+FFFD;
// - the underscore that starts a literal `_xHHHH_` (four hex digits, x in either case) is
//   written as `_x005F_`, the escape of "_" itself. Readers decode `_xHHHH_` as the character
//   U+HHHH (the sheets' XML writes control characters that way), so the literal text would
//   otherwise come back changed: "2024_x000D_01" as "2024", a carriage return, "01".
// Control characters, NUL included, stay: the sheet's XML writes them as _xHHHH_ escapes
// (export/sheet_xml.h). A report can carry such bytes, and one of them written as is makes the
// whole workbook unreadable.
void make_cell_text(std::string_view text, std::string& out);

// The length of a text made by make_cell_text as it is checked against a cell's limit: its code
// points, escapes included.
std::size_t written_length(std::string_view cell_text);

}  // namespace vantoro
