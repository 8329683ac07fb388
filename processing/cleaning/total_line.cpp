// The total line: a label cell, no other text, and numbers that are the sums of the rows above.
#include "processing/cleaning/total_line.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "processing/cleaning/numeric_cleaner.h"
#include "processing/summaries/compensated_sum.h"
#include "processing/unicode_text.h"

namespace vantoro {

namespace {

bool is_total_label(std::string_view text) {
    std::string lower = to_lower(trim(text));
    if (!lower.empty() && lower.back() == ':') lower.pop_back();
    for (std::string_view word : {"total", "totals", "grand total", "sum", "subtotal", "sub-total", "sub total"}) {
        if (lower == word) return true;
        if (lower.size() > word.size() && lower.compare(0, word.size(), word) == 0 && lower[word.size()] == ' ')
            return true;
    }
    return false;
}

// The sum of rows [0, rows) of a number column, missing values left out.
double sum_above(const column& numbers, std::size_t rows) {
    compensated_sum sum;
    for (std::size_t row = 0; row < rows; ++row) {
        const double v = numbers.number(row);
        if (!std::isnan(v)) sum.add(v);
    }
    return sum.sum;
}

bool matches_sum(double value, double sum) {
    return std::fabs(value - sum) <= std::max(0.005, std::fabs(sum) * 1e-9);
}

}  // namespace

bool is_total_row(const report_table& table, std::size_t file_columns, std::size_t units, std::size_t royalty) {
    const std::size_t rows = table.row_count();
    if (rows < 3) return false;
    const std::size_t last = rows - 1;
    const column& unit_column = table.columns[units];
    const column& royalty_column = table.columns[royalty];
    if (!unit_column.is_number() || !royalty_column.is_number()) return false;
    const double last_units = unit_column.number(last);
    const double last_royalty = royalty_column.number(last);
    if (std::isnan(last_units) || std::isnan(last_royalty)) return false;

    bool labelled = false;
    for (std::size_t c = 0; c < std::min(file_columns, table.column_count()); ++c) {
        const column& col = table.columns[c];
        if (c == units || c == royalty || !col.is_text() || col.is_missing(last)) continue;
        const std::string_view text = col.text(last);
        if (!labelled && is_total_label(text)) {
            labelled = true;
            continue;
        }
        if (trim(text).empty()) continue;
        if (std::isnan(read_cell(text, number_reading::first))) return false;
    }
    if (!labelled) return false;
    return matches_sum(last_units, sum_above(unit_column, last)) &&
           matches_sum(last_royalty, sum_above(royalty_column, last));
}

}  // namespace vantoro
