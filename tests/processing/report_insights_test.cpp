// Insights of a load: periods in calendar or text order, the largest stores and regions, and the
// suspect rows of each kind by count and file line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "processing/insights/period_order.h"
#include "processing/quoted_list.h"
#include "processing/result_bundle.h"
#include "tests/processing/bundle_loading.h"
#include "tests/processing/temp_file.h"

namespace vantoro {
namespace {

using testing_support::known_header;
using testing_support::temp_file;

result_bundle load_rows(const std::string& rows) {
    temp_file file(known_header + rows);
    return process_file(file.path());
}

const data_check& check_of(const result_bundle& b, const std::string& kind) {
    for (const data_check& c : b.insights.checks)
        if (c.kind == kind) return c;
    throw std::runtime_error("no check " + kind);
}

TEST(report_insights, periods_read_in_every_form_and_sort_by_calendar) {
    struct Case { std::string text; std::int64_t key; };
    const Case cases[] = {
        {"2024-01", 20240101},   {"2024/1", 20240101},      {"202401", 20240101},    {"01/2024", 20240101},
        {"1-2024", 20240101},    {"Jan 2024", 20240101},    {"january 2024", 20240101}, {"JAN-24", 20240101},
        {"2024 Jan", 20240101},  {"2024-Q2", 20240401},     {"2024Q2", 20240401},    {"Q2 2024", 20240401},
        {"2024-01-15", 20240115}, {"20240115", 20240115},   {"15.01.2024", 20240115}, {"01/15/2024", 20240115},
        {"15 Jan 2024", 20240115}, {" 2024 ", 20240101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(period_key(c.text), c.key);
    }
    for (const char* not_a_time : {"", "Spring", "2024-13", "Q5 2024", "week 3", "2024-01-01T00:00", "Jän 2024"}) {
        SCOPED_TRACE(not_a_time);
        EXPECT_EQ(period_key(not_a_time), std::nullopt);
    }

    // Months in three forms sort by calendar; units, royalty and rate per period.
    const result_bundle months = load_rows("A,US,S,1,1,Feb 2024\nA,US,S,2,4,2024-01\nA,US,S,3,3,03/2024\n"
                                      "A,US,S,1,1,2024-01\nB,US,S,5,5,\n");
    ASSERT_TRUE(months.insights.periods_in_calendar_order);
    std::vector<std::string> order;
    for (const period_point& p : months.insights.periods) order.push_back(p.period);
    EXPECT_EQ(order, (std::vector<std::string>{"2024-01", "Feb 2024", "03/2024"}));
    EXPECT_EQ(months.insights.periods[0].units, 3);
    EXPECT_EQ(months.insights.periods[0].royalty, 5);
    EXPECT_DOUBLE_EQ(months.insights.periods[0].rate, 5.0 / 3.0);

    // One period that is no time: all of them in text order (code points: upper case first).
    const result_bundle mixed = load_rows("A,US,S,1,1,2024-02\nA,US,S,1,1,Launch\nA,US,S,1,1,2024-01\nA,US,S,1,1,bonus\n");
    EXPECT_FALSE(mixed.insights.periods_in_calendar_order);
    order.clear();
    for (const period_point& p : mixed.insights.periods) order.push_back(p.period);
    EXPECT_EQ(order, (std::vector<std::string>{"2024-01", "2024-02", "Launch", "bonus"}));
}

TEST(report_insights, the_largest_stores_come_first_and_the_rest_are_others) {
    // Twelve stores: royalty 12 down to 1, two of them tied at 5.
    std::string rows;
    const double royalty[] = {12, 11, 10, 9, 8, 7, 6, 5, 5, 3, 2, 1};
    for (int i = 0; i < 12; ++i)
        rows += "S" + std::string(1, static_cast<char>('a' + i)) + ",US,T,1," + std::to_string(royalty[i]) + ",2024-01\n";
    const result_bundle b = load_rows(rows);
    const std::vector<share_row>& top = b.insights.top_stores;
    ASSERT_EQ(top.size(), 11u);
    EXPECT_EQ(*top[0].name, "Sa");
    EXPECT_EQ(*top[7].name, "Sh");  // the tie keeps text order
    EXPECT_EQ(*top[8].name, "Si");
    EXPECT_TRUE(top[10].others);
    EXPECT_EQ(top[10].royalty, 3);  // Sk and Sl
    EXPECT_EQ(top[10].rows, 2u);
    EXPECT_DOUBLE_EQ(top[0].royalty_share, 12.0 / 79.0);
    EXPECT_DOUBLE_EQ(top[0].unit_share, 1.0 / 12.0);
    EXPECT_DOUBLE_EQ(top[0].high, 12 * 1.1);

    // Fewer than ten: no "Others". One region only.
    const result_bundle few = load_rows("A,US,T,2,3,2024-01\nB,,T,1,1,2024-01\n");
    EXPECT_EQ(few.insights.top_stores.size(), 2u);
    ASSERT_EQ(few.insights.top_regions.size(), 2u);
    EXPECT_EQ(few.insights.top_regions[1].name, std::nullopt);  // the rows without a region
}

// Each kind of suspect row, by count and by file line (the header is line 1).
TEST(report_insights, suspect_rows_are_counted_and_named_by_file_line) {
    const std::string rows = "A,US,S,10,1.0,2024-01\n"  // 2
                             "A,US,S,10,1.0,2024-01\n"  // 3: repeats line 2
                             "A,US,S,abc,1.0,2024-01\n"  // 4: dropped
                             "A,US,S,0,5,2024-01\n"     // 5: royalty on zero units
                             "A,US,S,-2,-0.5,2024-01\n"  // 6: a refund
                             "\n"                        // 7: blank, skipped
                             "B,DE,S,3,9,2024-01\n"     // 8: B and DE rest on one row
                             "A,US,S,10,1.0,2024-01\n"  // 9: repeats line 2
                             "A,US,S,10,,2024-01\n"     // 10: dropped (empty royalty)
                             "A,US,S,10,1.0,2024-01\n"; // 11: repeats line 2
    const result_bundle b = load_rows(rows);
    const data_check& dropped = check_of(b, "dropped");
    EXPECT_EQ(dropped.count, 2u);
    EXPECT_EQ(dropped.lines, (std::vector<std::uint32_t>{4, 10}));
    EXPECT_EQ(dropped.details[0], "Units of Sold 'abc' could not be read");
    EXPECT_EQ(dropped.details[1], "Final Royalty is empty");

    EXPECT_EQ(check_of(b, "zero_units").lines, (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(check_of(b, "negative").lines, (std::vector<std::uint32_t>{6}));
    const data_check& repeated = check_of(b, "repeated");
    EXPECT_EQ(repeated.count, 3u);
    EXPECT_EQ(repeated.lines, (std::vector<std::uint32_t>{3, 9, 11}));
    EXPECT_EQ(repeated.details[0], "Repeats line 2");

    const data_check& few = check_of(b, "few_rows");
    EXPECT_EQ(few.count, 2u);  // store B and region DE
    EXPECT_EQ(few.lines, (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(few.details[0], "Store 'B' rests on 1 row; Region 'DE' rests on 1 row");

    // Kept rows keep their file lines.
    EXPECT_EQ(b.row_lines, (std::vector<std::uint32_t>{2, 3, 5, 6, 8, 9, 11}));
}

TEST(report_insights, a_median_far_from_the_mean_is_named) {
    // Store A: rates 0.1, 0.1, 0.1 and one large sale at 1.0: the median 0.1 is far below the
    // mean 1.3 / 4... (total royalty / total units). Store B: all rates 0.5.
    // Region DE, after them: rates 0.5, 0.5 and 2.0 on 1, 1 and 8 units: median 0.5, mean 1.7.
    // Region US: rates 0.1 (three times), 1.0, 0.5 (twice): median 0.3 against a mean of 0.948.
    const result_bundle b = load_rows("A,US,S,1,0.1,2024-01\nA,US,S,1,0.1,2024-01\nA,US,S,1,0.1,2024-01\n"
                                 "A,US,S,100,100,2024-01\nB,US,S,2,1,2024-01\nB,US,S,4,2,2024-01\n"
                                 "C,DE,S,1,0.5,2024-01\nC,DE,S,1,0.5,2024-01\nD,DE,S,8,16,2024-01\n");
    const data_check& median = check_of(b, "median_differs");
    EXPECT_EQ(median.count, 3u);  // store A, regions US and DE
    EXPECT_EQ(median.lines, (std::vector<std::uint32_t>{2, 8}));
    EXPECT_EQ(median.details[0], "Store 'A': median 0.1 per unit against a mean of 0.973786; "
                                 "Region 'US': median 0.3 per unit against a mean of 0.947706");
    EXPECT_EQ(median.details[1], "Region 'DE': median 0.5 per unit against a mean of 1.7");
}

TEST(report_insights, medians_are_judged_as_sorting_each_stores_rates_judges_them) {
    // 140,000 rows of 30,000 stores with 1 to 9 rows each, whose rates cluster around the band's
    // edges (mean ± 10%) so that even counts often put the two middle rates on either side of an
    // edge, plus stores with rows of zero units and stores whose only rate overflows single
    // precision. Amounts are exact in binary, so the test's plain sums equal the load's.
    // Expected: each store's rates sorted, the median taken from the middle, as it reads.
    struct store_rows {
        std::string name;
        std::vector<std::pair<double, double>> rows;  // units, royalty
        std::size_t first_row = 0;
    };
    std::vector<store_rows> stores;
    std::vector<std::size_t> row_store;
    std::uint64_t x = 99;
    auto next = [&x](std::uint64_t n) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return (x >> 33) % n;
    };
    const double rates[] = {0.5, 0.875, 0.9375, 1.0, 1.0625, 1.125, 1.25, 2.0};
    for (std::size_t s = 0; s < 30'000; ++s) stores.push_back({"S" + std::to_string(s), {}, 0});
    for (std::size_t row = 0; row < 140'000; ++row) {
        // Early stores first, so that store ids and first rows follow each other as in a report.
        const std::size_t s = row < stores.size() ? row : next(stores.size());
        double units = static_cast<double>(next(4) + 1), royalty = units * rates[next(8)];
        if (next(50) == 0) units = 0;
        if (s % 5000 == 7) units = 1, royalty = 1e39;
        stores[s].rows.push_back({units, royalty});
        row_store.push_back(s);
    }
    std::string text;
    std::vector<std::size_t> seen(stores.size(), 0);
    for (std::size_t row = 0; row < row_store.size(); ++row) {
        store_rows& store = stores[row_store[row]];
        const auto [units, royalty] = store.rows[seen[row_store[row]]++];
        if (seen[row_store[row]] == 1) store.first_row = row;
        char amounts[96];
        std::snprintf(amounts, sizeof amounts, "%.17g,%.17g", units, royalty);
        text += store.name + ",US,S," + amounts + ",2024-01\n";
    }
    std::vector<std::pair<std::size_t, std::string>> expected;  // first row, detail
    for (const store_rows& store : stores) {
        double units = 0, royalty = 0;
        std::vector<float> store_rates;
        for (const auto& [u, r] : store.rows) {
            units += u;
            royalty += r;
            if (u != 0) store_rates.push_back(static_cast<float>(r / u));
        }
        const double mean = royalty / units;
        if (store_rates.empty() || !std::isfinite(mean)) continue;
        std::sort(store_rates.begin(), store_rates.end());
        const std::size_t n = store_rates.size();
        double median = store_rates[n / 2];
        if (n % 2 == 0) median = (median + store_rates[n / 2 - 1]) / 2;
        if (!std::isfinite(median) || std::fabs(median - mean) <= 0.1 * std::fabs(mean)) continue;
        char median_text[32], mean_text[32];
        std::snprintf(median_text, sizeof median_text, "%.6g", median);
        std::snprintf(mean_text, sizeof mean_text, "%.6g", mean);
        expected.emplace_back(store.first_row, "Store " + quoted_item(store.name) + ": median " + median_text +
                                                   " per unit against a mean of " + mean_text);
    }
    // The one region, US, holds every row: its rates judged the same way.
    std::size_t expected_count = expected.size();
    {
        double units = 0, royalty = 0;
        std::vector<float> region_rates;
        for (const store_rows& store : stores)
            for (const auto& [u, r] : store.rows) {
                units += u;
                royalty += r;
                if (u != 0) region_rates.push_back(static_cast<float>(r / u));
            }
        const double mean = royalty / units;
        std::sort(region_rates.begin(), region_rates.end());
        const std::size_t n = region_rates.size();
        double median = region_rates[n / 2];
        if (n % 2 == 0) median = (median + region_rates[n / 2 - 1]) / 2;
        if (std::isfinite(mean) && std::isfinite(median) && std::fabs(median - mean) > 0.1 * std::fabs(mean)) {
            char median_text[32], mean_text[32];
            std::snprintf(median_text, sizeof median_text, "%.6g", median);
            std::snprintf(mean_text, sizeof mean_text, "%.6g", mean);
            const std::string said = "Region 'US': median " + std::string(median_text) + " per unit against a mean of " +
                                     mean_text;
            ++expected_count;
            // On the first row, beside its store's, or on a line of its own.
            auto first = std::find_if(expected.begin(), expected.end(), [](const auto& e) { return e.first == 0; });
            if (first != expected.end())
                first->second += "; " + said;
            else
                expected.emplace_back(0, said);
        }
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(expected.size(), 1000u);

    temp_file file(known_header + text);
    for (std::size_t threads : {1, 2}) {
        SCOPED_TRACE(threads);
        load_options options;
        options.threads = threads;
        const result_bundle b = process_file(file.path(), options);
        const data_check& median = check_of(b, "median_differs");
        EXPECT_EQ(median.count, expected_count);
        ASSERT_EQ(median.lines.size(), check_lines_kept);
        for (std::size_t i = 0; i < check_lines_kept; ++i) {
            EXPECT_EQ(median.lines[i], expected[i].first + 2);
            EXPECT_EQ(median.details[i], expected[i].second);
        }
    }
}

TEST(report_insights, empty_and_one_row_reports_have_insights_without_rows) {
    const result_bundle empty = load_rows("");
    EXPECT_TRUE(empty.insights.periods.empty());
    EXPECT_TRUE(empty.insights.top_stores.empty());
    ASSERT_EQ(empty.insights.checks.size(), 6u);
    for (const data_check& c : empty.insights.checks) EXPECT_EQ(c.count, 0u) << c.kind;

    const result_bundle one = load_rows("A,US,S,2,1,2024-01\n");
    ASSERT_EQ(one.insights.periods.size(), 1u);
    EXPECT_EQ(one.insights.top_stores.size(), 1u);
    EXPECT_EQ(one.insights.top_stores[0].royalty_share, 1.0);
    EXPECT_EQ(check_of(one, "few_rows").count, 2u);
    EXPECT_EQ(check_of(one, "repeated").count, 0u);
}

}  // namespace
}  // namespace vantoro
