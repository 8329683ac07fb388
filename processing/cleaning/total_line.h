// Telling a statement's closing total line from a sale.
#pragma once

#include <cstddef>
#include <optional>

#include "processing/report_table.h"

namespace vantoro {

/// What the last row of a statement turned out to be.
struct total_row_finding {
    /// The row left out as a total of the rows above it.
    std::optional<std::size_t> total;
    /// A row kept as a sale although its unit count and royalty equal the sums of the rows
    /// above: a sale can add up by chance, so the row stays and the note says so.
    std::optional<std::size_t> kept_equal_to_sums;
};

/// Looks at the last row of `table` whose unit count and royalty are both numbers (rows after it,
/// lacking one, are dropped anyway: empty rows a spreadsheet left, a footer note), with at least
/// two rows above it, whose unit count and royalty both equal the sums of the rows above (within
/// the rounding of a statement written to the cent: half a cent, or a billionth of the sum).
///
/// That row is a total line only when it names no sale. Among the first `file_columns` columns
/// (those that came from the file), at least one text cell is a total label on its own ("Total",
/// "Totals", "Grand total", "Sum", "Subtotal", any letter case, an optional colon or full stop,
/// or such a word followed by a period: "Total for March", "Total 2024-03"), and every other cell
/// is empty or, outside the store, region, type and period columns, a number or the one text its
/// column holds on every row above (a currency code). In the store, region, type and period
/// columns any other text names a sale, even one that reads as a number (a region "360", a store
/// "7digital", a period "202401").
///
/// Otherwise the row is a sale and is reported as kept_equal_to_sums, unless the sums are both
/// zero and no cell begins with a total word (rows of zeros add up to zero by nature).
/// `units` and `royalty` are the cleaned number columns.
total_row_finding find_total_row(const report_table& table, std::size_t file_columns, std::size_t units,
                                 std::size_t royalty);

/// Whether `text` is a total label on its own, as find_total_row reads it.
bool is_total_label(std::string_view text);

}  // namespace vantoro
