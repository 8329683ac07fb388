// Telling a statement's closing total line from a sale.
#pragma once

#include <cstddef>

#include "processing/report_table.h"

namespace vantoro {

/// Whether the last row of `table` (at least three rows; the columns at `units` and `royalty`
/// already cleaned to numbers; only the first `file_columns` columns came from the file) is a
/// total of the rows above it: one of its text cells from the file reads
/// "Total", "Totals", "Grand total", "Sum" or "Subtotal" (any letter case, an optional colon, or
/// such a word followed by more words, as in "Total for March"), every other text cell is empty
/// or a number, and its unit count and royalty both equal the sums of the rows above (within
/// the rounding of a statement written to the cent: half a cent, or a billionth of the sum).
bool is_total_row(const report_table& table, std::size_t file_columns, std::size_t units, std::size_t royalty);

}  // namespace vantoro
