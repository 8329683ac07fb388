// Text that a worksheet cell can carry.
#pragma once

#include <string>
#include <string_view>

namespace vantoro {

// Writes into `out` (replacing its content) the text of a cell as the workbook can hold it: the
// text itself, except that every byte sequence that is not valid UTF-8, and every character
// that XML cannot carry at all (U+0000, U+FFFE, U+FFFF), becomes U+FFFD. Other control
// characters stay: the workbook library escapes them. A report can carry such bytes, and one
// of them written as is makes the whole workbook unreadable.
void make_cell_text(std::string_view text, std::string& out);

}  // namespace vantoro
