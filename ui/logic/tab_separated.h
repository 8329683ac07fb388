// Cells as tab-separated text, the form spreadsheets and text editors take from the clipboard.
#pragma once

#include <string>
#include <vector>

namespace vantoro {

/// The rows joined by "\n" (no line end after the last row), each row's cells joined by "\t".
/// A cell holding a tab, a line feed or a carriage return, or starting with a double quote, is
/// wrapped in double quotes with its own quotes doubled, so that a spreadsheet pastes it back as
/// one cell; every other cell is written as it is.
std::string tab_separated(const std::vector<std::vector<std::string>>& rows);

}  // namespace vantoro
