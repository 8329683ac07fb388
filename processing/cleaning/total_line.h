// Telling a statement's closing total line from a sale.
#pragma once

#include <cstddef>
#include <optional>

#include "processing/report_table.h"

namespace vantoro {

/// The row of `table` that is a total of the rows above it, if any: the last row whose unit count
/// and royalty are both numbers (rows after it, lacking one, are dropped anyway: empty rows a
/// spreadsheet left, a footer note), with at least two rows above it. It is a total when one of
/// its text cells among the first `file_columns` (those that came from the file) reads "Total",
/// "Totals", "Grand total", "Sum" or "Subtotal" (any letter case, an optional colon, or such a
/// word followed by more words, as in "Total for March"), every other such cell is empty, a
/// number, or, outside the store, region, type and period columns, the one text its column holds
/// on every row above (a currency code), and its unit
/// count and royalty both equal the sums of the rows above (within the rounding of a statement
/// written to the cent: half a cent, or a billionth of the sum). `units` and `royalty` are the
/// cleaned number columns.
std::optional<std::size_t> find_total_row(const report_table& table, std::size_t file_columns, std::size_t units,
                                          std::size_t royalty);

}  // namespace vantoro
