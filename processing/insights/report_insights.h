// What a report shows beyond its three summaries: royalty and units per sales period, the stores
// and regions that carry the money, and the rows that deserve a second look. Computed on the
// worker during a load and kept in the result bundle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantoro {

/// One sales period: its totals over the kept rows and royalty per unit (royalty / units, IEEE:
/// infinite on zero units, NaN on 0 / 0).
struct period_point {
    std::string period;
    double units = 0;
    double royalty = 0;
    double rate = 0;
};

/// One bar of a share chart: a store or region (nullopt name: the rows without one), or the
/// "Others" that gathers everything beyond the ten largest.
struct share_row {
    std::optional<std::string> name;
    bool others = false;
    double units = 0;
    double royalty = 0;
    double rate = 0;           // royalty per unit
    double low = 0, high = 0;  // rate x 0.9 and x 1.1
    double unit_share = 0;     // of all kept units, 0..1 (0 when the total is 0)
    double royalty_share = 0;  // of all kept royalty, 0..1
    std::size_t rows = 0;      // kept rows behind it
};

/// One kind of suspect row, with the first of them.
struct data_check {
    /// "dropped", "zero_units", "negative", "few_rows", "repeated" or "median_differs".
    std::string kind;
    /// Rows of that kind; for few_rows and median_differs, the stores and regions concerned.
    std::size_t count = 0;
    /// The file lines (the header is line 1) of the first rows concerned, at most 100, in file
    /// order; for few_rows the rows of the groups concerned, for median_differs the first row of
    /// each store and region concerned.
    std::vector<std::uint32_t> lines;
    /// For each of `lines`, what is suspect about that row, in words: "Final Royalty 'n/a' could
    /// not be read", "Royalty 5 on 0 units", "Store 'A' rests on 3 rows", ...
    std::vector<std::string> details;
};

struct report_insights {
    /// The periods in the order the chart shows them: calendar order when every period reads as a
    /// date or a month (2024-01, 01/2024, Jan 2024, 2024-Q1...), else text order (code points).
    /// Rows without a period are in none.
    std::vector<period_point> periods;
    bool periods_in_calendar_order = false;
    /// The ten stores (regions) with the largest royalty, largest first, then "Others" when there
    /// are more than ten.
    std::vector<share_row> top_stores;
    std::vector<share_row> top_regions;
    /// One entry per kind, always all six, in the order listed at data_check::kind.
    std::vector<data_check> checks;
};

/// How many lines a check keeps, and the row count below which a rate "rests on few rows".
inline constexpr std::size_t check_lines_kept = 100;
inline constexpr std::size_t few_rows_limit = 5;

}  // namespace vantoro
