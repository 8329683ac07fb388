// Result bundles built by hand for the export tests.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "processing/result_bundle.h"

namespace vantoro::testing {

using texts = std::vector<std::optional<std::string>>;
using numbers = std::vector<double>;

// Inside this namespace the name hides the C library's nan() function, so an unqualified nan is
// this constant. It compares unequal to everything, itself included, so an equality check on it
// fails.
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

// Columns are added in the order listed, so the order of the braces is the order in the table. The
// list is taken by value, which lets the loop move each column out of it without touching anything
// of the caller's.
inline report_table table_of(std::vector<std::pair<std::string, column>> columns) {
    report_table table;
    for (auto& [name, col] : columns) table.add_column(name, std::move(col));
    return table;
}

// A bundle whose four tables have their usual columns and `rows` rows each (the cleaned report
// with one extra column), with values derived from the row number.
inline result_bundle generated_bundle(std::size_t rows) {
    // With zero rows the loop below is skipped, and the tables still get their columns, each built
    // from an empty vector.
    texts stores, regions, types, periods, notes;
    numbers units, royalty, avg, low, high;
    for (std::size_t i = 0; i < rows; ++i) {
        stores.push_back("Store " + std::to_string(i));
        // Even rows are US and odd rows ID, so three rows give US, ID, US.
        regions.push_back(i % 2 ? "ID" : "US");
        types.push_back("STREAM");
        periods.push_back("2024-01");
        notes.push_back("note " + std::to_string(i));
        // Row 0 has zero units and so zero royalty. Royalty is half the units, in line with the
        // average of 0.5: row 3 has 3 units and 1.5.
        units.push_back(static_cast<double>(i));
        royalty.push_back(static_cast<double>(i) * 0.5);
        avg.push_back(0.5);
        low.push_back(0.45);
        high.push_back(0.55);
    }
    result_bundle b;
    // The vectors are passed without a move because later tables use them again.
    b.store_summary = table_of({{"Store Name", column::from_texts(stores)},
                                {"Total_Units", column::numbers(units)},
                                {"Total_Royalty", column::numbers(royalty)},
                                {"Avg_Royalty_Per_Play", column::numbers(avg)},
                                {"Est_Low", column::numbers(low)},
                                {"Est_High", column::numbers(high)},
                                {"Sales Period", column::from_texts(periods)}});
    // The high estimate comes before the low one here, the reverse of store_summary.
    b.detail_ext = table_of({{"Store Name", column::from_texts(stores)},
                             {"Sales Type", column::from_texts(types)},
                             {"Sales Period", column::from_texts(periods)},
                             {"Sales Region", column::from_texts(regions)},
                             {"Avg Royalty", column::numbers(avg)},
                             {"Higher Royalty", column::numbers(high)},
                             {"Lower Royalty", column::numbers(low)}});
    // Nothing is summed per region: there is one row for each generated row, so regions repeat
    // from the third row on.
    b.region = table_of({{"Sales Region", column::from_texts(regions)},
                         {"Total_Units", column::numbers(units)},
                         {"Total_Royalty", column::numbers(royalty)},
                         {"Avg_Royalty_Per_Play", column::numbers(avg)},
                         {"Sales Period", column::from_texts(periods)}});
    b.df_cleaned = table_of({{"Store Name", column::from_texts(stores)},
                             {"Sales Region", column::from_texts(regions)},
                             {"Sales Type", column::from_texts(types)},
                             {"Sales Period", column::from_texts(periods)},
                             {"Units of Sold", column::numbers(units)},
                             {"Final Royalty", column::numbers(royalty)},
                             {"Notes", column::from_texts(notes)}});
    return b;
}

}  // namespace vantoro::testing
