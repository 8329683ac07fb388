// What the Insights tab shows of a report's insights, made ready off the window's thread: the
// numbers each chart draws, the same numbers as a table of texts, a sentence that sums each chart
// up for screen readers, and the data checks in the user's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "processing/insights/report_insights.h"
#include "processing/report_table.h"
#include "processing/result_bundle.h"

namespace vantoro {

/// The rows of a chart's "Show as table" alternative, as shown texts.
struct text_table {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
};

/// The periods chart: royalty and units as bars, royalty per unit as a line, one category per
/// period in the order the insights give.
struct period_chart {
    /// The periods the chart draws: all of them up to chart_period_limit, else the first ones.
    std::vector<std::string> categories;
    std::vector<double> royalty, units;
    std::vector<double> rate;  // NaN where the rate is not finite (no units): no point there
    std::size_t period_count = 0;
    bool calendar_order = false;
    text_table table;         // every period
    std::string description;  // one sentence (or two) summing the chart up
    std::string note;         // what the chart leaves out, or empty
};

/// A share chart (stores or regions): shares of units and of royalty as paired bars, royalty per
/// unit with its ±10% band.
struct share_chart {
    std::vector<std::string> categories;  // distinct names; "Others" last when present
    std::vector<double> unit_share, royalty_share;  // percent, 0..100
    std::vector<double> rate, low, high;            // NaN where not finite
    text_table table;
    std::string description;
};

struct check_line {
    std::uint32_t line = 0;  // file line, the header is line 1
    std::string detail;
    // Where the line is, when the report holds several statements ("jan.csv, line 12"); empty:
    // "Line N" says it.
    std::string place;
};

/// One kind of data check as the list shows it.
struct check_group {
    std::string kind;   // data_check::kind
    std::string title;  // the user's words: "Rows dropped", ...
    std::size_t count = 0;
    std::vector<check_line> lines;
};

struct insights_view {
    period_chart periods;
    share_chart stores;
    share_chart regions;
    std::vector<check_group> checks;
    // Royalty and units per statement, for a report of several statements (else empty).
    share_chart statements;
};

/// The periods a chart draws at most; a table lists them all.
inline constexpr std::size_t chart_period_limit = 120;

/// The view of `insights`.
insights_view make_insights_view(const report_insights& insights);

/// The statements chart: each loaded statement's share of units and of royalty and its royalty
/// per unit, largest royalty first.
share_chart make_statement_chart(const std::vector<statement_info>& statements);

/// Gives every check line of `view` its place among `statements` (file name and the line in that
/// file), from the statements' line offsets.
void place_check_lines(insights_view& view, const std::vector<statement_info>& statements);

/// The user's words for a data check kind; an unknown kind as it is.
std::string check_title(const std::string& kind);

/// The row of df_cleaned read from file line `line`, given each row's file line in table order
/// (ascending, as rows keep file order); nullopt when no kept row comes from that line.
std::optional<std::size_t> row_at_line(const std::vector<std::uint32_t>& row_lines, std::uint32_t line);

/// Each column's name and shown text in row `row` of `table`, in column order.
std::vector<std::pair<std::string, std::string>> row_cells(const report_table& table, std::size_t row);

/// A number's digits ("-1234567.125") with "," between thousands of the whole part.
std::string grouped_digits(std::string digits);

/// A number with "," between thousands and `decimals` digits after the point ("12,345.68");
/// "inf", "-inf" and "" (NaN) as display_number() gives them.
std::string grouped_number(double value, int decimals);

}  // namespace vantoro
