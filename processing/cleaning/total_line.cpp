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

bool is_sale_text_column(std::string_view name) {
    return name == "Store Name" || name == "Sales Region" || name == "Sales Type" || name == "Sales Period";
}

// Whether every row above `row` holds `text` in `col` (a column of one value, as a currency).
bool same_text_above(const column& col, std::size_t row, std::string_view text) {
    for (std::size_t r = 0; r < row; ++r)
        if (col.is_missing(r) || col.text(r) != text) return false;
    return true;
}

bool matches_sum(double value, double sum) {
    return std::fabs(value - sum) <= std::max(0.005, std::fabs(sum) * 1e-9);
}

}  // namespace

std::optional<std::size_t> find_total_row(const report_table& table, std::size_t file_columns, std::size_t units,
                                          std::size_t royalty) {
    const column& unit_column = table.columns[units];
    const column& royalty_column = table.columns[royalty];
    if (!unit_column.is_number() || !royalty_column.is_number()) return std::nullopt;
    std::size_t candidate = table.row_count();
    while (candidate > 0 && (std::isnan(unit_column.number(candidate - 1)) ||
                             std::isnan(royalty_column.number(candidate - 1))))
        --candidate;
    if (candidate < 3) return std::nullopt;
    const std::size_t row = candidate - 1;

    bool labelled = false;
    for (std::size_t c = 0; c < std::min(file_columns, table.column_count()); ++c) {
        const column& col = table.columns[c];
        if (c == units || c == royalty || !col.is_text() || col.is_missing(row)) continue;
        const std::string_view text = col.text(row);
        if (!labelled && is_total_label(text)) {
            labelled = true;
            continue;
        }
        if (trim(text).empty() || !std::isnan(read_cell(text, number_reading::first))) continue;
        // A sale names its store, region, type and period; a total line names none of them.
        if (is_sale_text_column(table.names[c]) || !same_text_above(col, row, text)) return std::nullopt;
    }
    if (!labelled) return std::nullopt;
    if (!matches_sum(unit_column.number(row), sum_above(unit_column, row)) ||
        !matches_sum(royalty_column.number(row), sum_above(royalty_column, row)))
        return std::nullopt;
    return row;
}

}  // namespace vantoro
