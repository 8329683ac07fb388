#include "ui/logic/rate_calculation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/test_numbers.h"

namespace vantoro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using testing_support::inf;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(rate_calculation, formats_fixed_decimals_exactly_with_ties_to_even) {
    struct fixed_case {
        const char* name;
        double value;
        int decimals;
        bool grouped;
        const char* want;
    };
    const fixed_case cases[] = {
        {"grouped whole", 1234567.0, 0, true, "1,234,567"},
        {"tie rounds to even down", 2.5, 0, true, "2"},
        {"tie rounds to even up", 3.5, 0, true, "4"},
        {"exact binary tie at two places", 0.125, 2, true, "0.12"},
        {"exact binary tie rounds up to even", 0.375, 2, true, "0.38"},
        {"not a tie in binary", 2.675, 2, true, "2.67"},  // 2.675 is 2.67499999... as a double
        {"rate with six places", 0.0034567891, 6, false, "0.003457"},
        {"rate is never grouped", 1234.5, 6, false, "1234.500000"},
        {"negative rounding to zero keeps the minus", -0.001, 2, true, "-0.00"},
        {"negative zero keeps the minus", -0.0, 2, true, "-0.00"},
        {"negative grouped", -1234567.891, 2, true, "-1,234,567.89"},
        {"three digits need no comma", 999.0, 0, true, "999"},
        {"four digits", 1000.0, 0, true, "1,000"},
        {"huge values stay positional", 1e20, 2, true, "100,000,000,000,000,000,000.00"},
        {"tiny values stay positional", 1e-20, 6, false, "0.000000"},
        {"infinity", inf, 2, true, "inf"},
        {"negative infinity", -inf, 6, false, "-inf"},
        {"nan", nan, 2, true, "nan"},
        {"negative nan has no sign", -nan, 2, true, "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format_fixed(c.value, c.decimals, c.grouped), c.want);
    }
    // The largest double in full: 309 digits and 102 commas.
    std::string largest = format_fixed(std::numeric_limits<double>::max(), 2, true);
    EXPECT_EQ(largest.size(), 309u + 102u + 3u);
    EXPECT_EQ(largest.substr(0, 8), "179,769,");
}

TEST(rate_calculation, result_line_matches_the_worked_examples) {
    struct line_case {
        double units;
        double rate;
        const char* want;
    };
    const line_case cases[] = {
        {1500, 0.0034567891, "Hasil: 1,500 \u00D7 0.003457 = 5.19"},
        {1234567, 0.0125, "Hasil: 1,234,567 \u00D7 0.012500 = 15,432.09"},
        {1500, inf, "Hasil: 1,500 \u00D7 inf = inf"},
        {0, inf, "Hasil: 0 \u00D7 inf = nan"},
        {2.5, 1, "Hasil: 2 \u00D7 1.000000 = 2.50"},
        {-3, 0.5, "Hasil: -3 \u00D7 0.500000 = -1.50"},
        {nan, 0.5, "Hasil: nan \u00D7 0.500000 = nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(result_line(c.units, c.rate), c.want);
    }
}

// A detail table in processing's column order.
report_table detail(const std::vector<std::optional<std::string>>& stores,
                    const std::vector<std::optional<std::string>>& types,
                    const std::vector<std::optional<std::string>>& regions, const std::vector<double>& avg) {
    std::vector<double> higher, lower;
    for (double a : avg) {
        higher.push_back(a * 1.1);
        lower.push_back(a * 0.9);
    }
    report_table t;
    t.add_column("Store Name", column::from_texts(stores));
    t.add_column("Sales Type", column::from_texts(types));
    t.add_column("Sales Period", column::from_texts(std::vector<std::optional<std::string>>(stores.size(), "2024-01")));
    t.add_column("Sales Region", column::from_texts(regions));
    t.add_column("Avg Royalty", column::numbers(avg));
    t.add_column("Higher Royalty", column::numbers(higher));
    t.add_column("Lower Royalty", column::numbers(lower));
    return t;
}

TEST(rate_calculation, store_choices_are_trimmed_distinct_and_code_point_sorted) {
    report_table t = detail({"beta", " Alpha ", "Alpha", std::nullopt, "Zeta"}, {"A", "A", "B", "A", "A"},
                            {"X", "X", "Y", "X", "X"}, {1, 2, 3, 4, 5});
    EXPECT_THAT(store_choices(t), ElementsAre("Alpha", "Zeta", "beta", "nan"));
    EXPECT_EQ(store_text(t["Store Name"], 1), "Alpha");
    EXPECT_EQ(store_text(t["Store Name"], 3), "nan");
}

TEST(rate_calculation, store_options_are_independent_lists_of_present_values) {
    report_table t = detail({"S", "S", " S", "T", "S"}, {"B", "A", "C", "Z", "A"},
                            {"Y", "X", std::nullopt, "W", "X"}, {1, 2, 3, 4, 5});
    store_options s = options_for_store(t, "S");
    EXPECT_EQ(s.rows, 4u);
    EXPECT_THAT(s.types, ElementsAre("A", "B", "C"));
    EXPECT_THAT(s.regions, ElementsAre("X", "Y"));  // the missing region adds nothing

    store_options none = options_for_store(t, "nobody");
    EXPECT_EQ(none.rows, 0u);
    EXPECT_TRUE(none.types.empty());
    EXPECT_TRUE(none.regions.empty());
}

TEST(rate_calculation, the_first_matching_detail_row_gives_the_rate) {
    // "S" and " S" are one store for the calculator; the first in table order wins.
    report_table t = detail({" S", "S", "S", std::nullopt}, {"A", "A", "B", "A"}, {"X", "X", "Y", "X"},
                            {0.5, 0.25, 2.0, 4.0});
    EXPECT_EQ(find_detail_row(t, "S", "A", "X"), 0u);
    EXPECT_EQ(find_detail_row(t, "S", "B", "Y"), 2u);
    EXPECT_EQ(find_detail_row(t, "S", "A", "Y"), std::nullopt);  // type and region never on one row
    EXPECT_EQ(find_detail_row(t, "nan", "A", "X"), 3u);          // a missing store is "nan"
    EXPECT_EQ(find_detail_row(t, "", "", ""), std::nullopt);     // nothing chosen yet

    rate_query query{"1000", "S", "A", "X", "Higher Royalty"};
    EXPECT_EQ(calculate_rate(&t, query), "Hasil: 1,000 \u00D7 0.550000 = 550.00");
    query.units_text = "1e3";
    query.rate_column = "Lower Royalty";
    EXPECT_EQ(calculate_rate(&t, query), "Hasil: 1,000 \u00D7 0.450000 = 450.00");
    query.type = "B";
    EXPECT_EQ(calculate_rate(&t, query), std::nullopt);
}

TEST(rate_calculation, missing_regions_match_nothing) {
    report_table t = detail({"S"}, {"A"}, {std::nullopt}, {1.0});
    EXPECT_EQ(find_detail_row(t, "S", "A", ""), std::nullopt);
    EXPECT_EQ(find_detail_row(t, "S", "A", "nan"), std::nullopt);
}

TEST(rate_calculation, units_are_read_before_anything_is_looked_up) {
    report_table t = detail({"S"}, {"A"}, {"X"}, {1.0});
    rate_query query{"1,000", "S", "A", "X", "Avg Royalty"};
    EXPECT_THAT([&] { calculate_rate(&t, query); },
                ThrowsMessage<processing_error>(HasSubstr("Total Unit is not a number: '1,000'")));
    query.units_text = "";
    EXPECT_THROW(calculate_rate(nullptr, query), processing_error);  // unreadable units come first
    query.units_text = "5";
    EXPECT_THAT([&] { calculate_rate(nullptr, query); },
                ThrowsMessage<processing_error>(HasSubstr("No report is loaded")));
    query.store = "other";
    EXPECT_EQ(calculate_rate(&t, query), std::nullopt);
}

}  // namespace
}  // namespace vantoro
