#include "ui/logic/display_text.h"
#include "ui/logic/view_slice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantoro {
namespace {

using ::testing::ElementsAre;

struct display_case {
    const char* name;
    double value;
    const char* want;
};

TEST(display_text, numbers_show_shortest_round_trip_digits) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const display_case cases[] = {
        {"whole number gets .0", 1500.0, "1500.0"},
        {"small fraction", 0.0034567891, "0.0034567891"},
        {"negative half", -0.5, "-0.5"},
        {"zero", 0.0, "0.0"},
        {"negative zero", -0.0, "-0.0"},
        {"one tenth", 0.1, "0.1"},
        {"sum with binary noise", 0.1 + 0.2, "0.30000000000000004"},
        {"lowest plain magnitude", 1e-4, "0.0001"},
        {"just below plain range", 9e-05, "9e-05"},
        {"largest plain whole number", 9999999999999998.0, "9999999999999998.0"},
        {"first exponent magnitude", 1e16, "1e+16"},
        {"exponent with point", 1.5e16, "1.5e+16"},
        {"negative exponent form", -2.5e-7, "-2.5e-07"},
        {"three exponent digits", 1e100, "1e+100"},
        {"smallest subnormal", 5e-324, "5e-324"},
        {"largest double", 1.7976931348623157e308, "1.7976931348623157e+308"},
        {"whole with trailing zeros", 1230000.0, "1230000.0"},
        {"many digits before the point", 123456.789, "123456.789"},
        {"positive infinity", inf, "inf"},
        {"negative infinity", -inf, "-inf"},
        {"missing number", std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(display_number(c.value), c.want);
    }
}

TEST(display_text, every_shown_number_reads_back_exactly) {
    // The shortest text must still be enough: reading it back gives the same double.
    const double values[] = {1.0 / 3.0, 2.0 / 3.0 * 1e-4, 123456789.123456789, 5e-324, 0.1 + 0.7, 1e15 + 0.3};
    for (double v : values) {
        std::string shown = display_number(v);
        SCOPED_TRACE(shown);
        double back = 0.0;
        auto [end, ec] = std::from_chars(shown.data(), shown.data() + shown.size(), back);
        EXPECT_EQ(ec, std::errc());
        EXPECT_EQ(end, shown.data() + shown.size());
        EXPECT_EQ(back, v);
    }
}

TEST(display_text, cells_show_text_unchanged_and_missing_as_empty) {
    column texts = column::from_texts({std::string("  Store A "), std::nullopt, std::string("")});
    column numbers = column::numbers({42.0, std::numeric_limits<double>::quiet_NaN()});
    EXPECT_EQ(display_text(texts, 0), "  Store A ");
    EXPECT_EQ(display_text(texts, 1), "");
    EXPECT_EQ(display_text(texts, 2), "");
    EXPECT_EQ(display_text(numbers, 0), "42.0");
    EXPECT_EQ(display_text(numbers, 1), "");
}

report_table sample_table(std::size_t rows) {
    std::vector<std::optional<std::string>> stores;
    std::vector<double> units;
    for (std::size_t r = 0; r < rows; ++r) {
        stores.push_back("S" + std::to_string(r));
        units.push_back(static_cast<double>(r));
    }
    report_table t;
    t.add_column("Store Name", column::from_texts(stores));
    t.add_column("Units of Sold", column::numbers(units));
    t.add_column("Sales Period", column::from_texts(std::vector<std::optional<std::string>>(rows, "2024-01")));
    return t;
}

// The display texts of one row of `table`, as a view shows them.
std::vector<std::string> shown_row(const report_table& table, std::size_t row) {
    std::vector<std::string> texts;
    for (const column& col : table.columns) texts.push_back(display_text(col, row));
    return texts;
}

TEST(display_text, a_view_slice_keeps_only_the_first_rows) {
    report_table shown = view_slice(sample_table(2500), 2000);
    EXPECT_THAT(shown.names, ElementsAre("Store Name", "Units of Sold", "Sales Period"));
    ASSERT_EQ(shown.row_count(), 2000u);
    EXPECT_THAT(shown_row(shown, 0), ElementsAre("S0", "0.0", "2024-01"));
    EXPECT_THAT(shown_row(shown, 1999), ElementsAre("S1999", "1999.0", "2024-01"));

    EXPECT_EQ(view_slice(sample_table(3), 2000).row_count(), 3u);
    report_table empty = view_slice(sample_table(0), 2000);
    EXPECT_EQ(empty.names.size(), 3u);
    EXPECT_EQ(empty.row_count(), 0u);
}

TEST(display_text, a_view_slice_picks_named_columns_in_the_asked_order) {
    report_table t = sample_table(2);
    t.add_column("Sales Period", column::from_texts({std::string("x"), std::string("y")}));
    report_table shown = view_slice(t, {"Sales Period", "Store Name"}, 500);
    // A name held by two columns shows both, in table order.
    EXPECT_THAT(shown.names, ElementsAre("Sales Period", "Sales Period", "Store Name"));
    EXPECT_THAT(shown_row(shown, 1), ElementsAre("2024-01", "y", "S1"));
    EXPECT_THROW(view_slice(t, {"Store Name", "Final Royalty"}, 500), processing_error);
}

}  // namespace
}  // namespace vantoro
