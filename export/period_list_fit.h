// Shortening a period list that is too long for one cell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "export/cell_text.h"

namespace vantoro {

// Writes into `out` the cell text (as make_cell_text makes it) of the period list `list`, whose
// items are joined by "; ", shortened when needed to at most `max_chars` (counted as
// cell_text_length counts, escapes included, so neither readers nor the workbook library find
// it too long). A shortened list keeps its leading items whole and ends in "; … (N more)", or
// is "… (N more)" alone when not even the first item fits, N being the number of items left
// out. Returns N: 0 when the whole list fits.
std::size_t fit_period_list(std::string_view list, std::string& out, std::size_t max_chars = max_cell_chars);

}  // namespace vantoro
