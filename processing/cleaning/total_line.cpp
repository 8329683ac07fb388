// The total line: a label cell, no text that names a sale, and numbers that are the sums of the
// rows above.
#include "processing/cleaning/total_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "processing/cleaning/numeric_cleaner.h"
#include "processing/summaries/compensated_sum.h"
#include "processing/unicode_text.h"

namespace vantoro {

namespace {

constexpr std::array<std::string_view, 7> total_words = {"grand total", "sub-total", "sub total", "subtotal",
                                                         "totals",      "total",     "sum"};

// The total word `lower` starts with (followed by its end or a blank or colon), or empty.
std::string_view leading_total_word(std::string_view lower) {
    for (std::string_view word : total_words) {
        if (!lower.starts_with(word)) continue;
        if (lower.size() == word.size() || lower[word.size()] == ' ' || lower[word.size()] == ':' ||
            lower[word.size()] == '.')
            return word;
    }
    return {};
}

bool is_month(std::string_view token) {
    static constexpr std::array<std::string_view, 12> months = {"january", "february", "march",     "april",
                                                                "may",     "june",     "july",      "august",
                                                                "september", "october", "november", "december"};
    if (token.ends_with('.')) token.remove_suffix(1);
    if (token.size() < 3) return false;
    return std::any_of(months.begin(), months.end(), [&](std::string_view m) {
        return m == token || (m.starts_with(token) && (token.size() == 3 || (token == "sept")));
    });
}

// A date or year as statements write them: digits with '-', '/' or '.', four digits or more.
bool is_date_like(std::string_view token) {
    int digits = 0;
    for (char c : token) {
        if (c >= '0' && c <= '9') ++digits;
        else if (c != '-' && c != '/' && c != '.') return false;
    }
    return digits >= 4;
}

// What may follow a total word: a period ("for March", "of 2024", "Q1 2024", "March 2024",
// "2024-03", "01/03/2024 - 31/03/2024"). Words that name anything else ("Music", "Eclipse of the
// Heart", "41") do not.
bool is_period_phrase(std::string_view rest) {
    for (std::string_view lead : {"for ", "of ", "in ", "per "})
        if (rest.starts_with(lead)) return true;
    bool month = false, any = false;
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < rest.size()) {
        const std::size_t end = std::min(rest.find_first_of(" ,", at), rest.size());
        if (end > at) tokens.push_back(rest.substr(at, end - at));
        at = end + 1;
    }
    for (std::string_view t : tokens) month = month || is_month(t);
    for (std::string_view t : tokens) {
        any = true;
        if (t == "-" || t == "to" || is_month(t) || is_date_like(t)) continue;
        if (t.size() == 2 && (t[0] == 'q' || t[0] == 'h') && t[1] >= '1' && t[1] <= '4') continue;
        // A day beside a month name: "31 March".
        if (month && t.size() <= 2 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        return false;
    }
    return any;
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

bool is_total_label(std::string_view text) {
    const std::string lower = to_lower(trim(text));
    const std::string_view word = leading_total_word(lower);
    if (word.empty()) return false;
    std::string_view rest = lower;
    rest.remove_prefix(word.size());
    if (!rest.empty() && (rest.front() == ':' || rest.front() == '.')) rest.remove_prefix(1);
    rest = trim(rest);
    if (!rest.empty() && rest.front() == ':') rest = trim(rest.substr(1));
    if (rest.empty()) return true;
    return is_period_phrase(rest);
}

total_row_finding find_total_row(const report_table& table, std::size_t file_columns, std::size_t units,
                                 std::size_t royalty) {
    const column& unit_column = table.columns[units];
    const column& royalty_column = table.columns[royalty];
    if (!unit_column.is_number() || !royalty_column.is_number()) return {};
    std::size_t candidate = table.row_count();
    while (candidate > 0 && (std::isnan(unit_column.number(candidate - 1)) ||
                             std::isnan(royalty_column.number(candidate - 1))))
        --candidate;
    if (candidate < 3) return {};
    const std::size_t row = candidate - 1;
    const double unit_sum = sum_above(unit_column, row);
    const double royalty_sum = sum_above(royalty_column, row);
    if (!matches_sum(unit_column.number(row), unit_sum) || !matches_sum(royalty_column.number(row), royalty_sum))
        return {};

    bool labelled = false;
    bool names_sale = false;
    bool total_word = false;
    for (std::size_t c = 0; c < std::min(file_columns, table.column_count()); ++c) {
        const column& col = table.columns[c];
        if (c == units || c == royalty || !col.is_text() || col.is_missing(row)) continue;
        const std::string_view text = col.text(row);
        if (trim(text).empty()) continue;
        total_word = total_word || !leading_total_word(to_lower(trim(text))).empty();
        if (is_total_label(text)) {
            labelled = true;
            continue;
        }
        // A sale names its store, region, type and period, in words or in digits; a total line
        // names none of them.
        if (is_sale_text_column(table.names[c]) || (std::isnan(read_cell(text, number_reading::first)) &&
                                                     !same_text_above(col, row, text)))
            names_sale = true;
    }
    if (labelled && !names_sale) return {row, std::nullopt};
    if (unit_sum == 0 && royalty_sum == 0 && !total_word) return {};
    return {std::nullopt, row};
}

}  // namespace vantoro
