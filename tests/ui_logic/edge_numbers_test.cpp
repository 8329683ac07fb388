// Numbers at the edges of a double, from the report file to what the views and the calculator
// show: amounts beyond a double's range, subnormals, negative zero, 400-digit numbers, and unit
// and royalty totals that overflow to infinity.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>

#include "processing/summaries/compensated_sum.h"
#include "ui/logic/display_text.h"
#include "ui/logic/rate_calculation.h"
#include "processing/result_bundle.h"
#include "tests/test_numbers.h"

namespace vantoro {
namespace {

using testing_support::inf;

// The shown texts of one summary row, by column name, for the row whose first column is `key`.
std::map<std::string, std::string> shown_cells(const report_table& table, const std::string& key) {
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        if (display_text(table.columns[0], row) != key) continue;
        std::map<std::string, std::string> shown;
        for (std::size_t c = 0; c < table.column_count(); ++c) shown[table.names[c]] = display_text(table.columns[c], row);
        return shown;
    }
    ADD_FAILURE() << "no row " << key;
    return {};
}

TEST(compensated_sum, totals_that_overflow_stay_infinite_however_many_values_follow) {
    const struct {
        const char* name;
        std::vector<double> values;
        double total;  // NaN: the total is NaN
    } cases[] = {
        {"two huge values", {1e308, 1e308}, inf},
        {"three huge values", {1e308, 1e308, 1e308}, inf},
        {"huge values then small ones", {1e308, 1e308, 1.0, -5.0, 1e308}, inf},
        {"negative overflow", {-1e308, -1e308, -1e308, -1e308}, -inf},
        {"an infinity among finite values", {1.0, inf, 2.0, 3.0}, inf},
        {"opposite infinities", {inf, 1.0, -inf}, std::nan("")},
        {"overflow then the opposite infinity", {1e308, 1e308, -inf}, std::nan("")},
        {"large but representable", {1e308, 7e307, -1e308}, 7e307},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        compensated_sum sum;
        for (double v : c.values) sum.add(v);
        if (std::isnan(c.total)) EXPECT_TRUE(std::isnan(sum.sum)) << sum.sum;
        else EXPECT_EQ(sum.sum, c.total);
    }
}

class edge_numbers : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (std::filesystem::temp_directory_path() / ("vantoro_edge_" + std::to_string(::getpid()) + ".csv")).string();
        const std::string many_digits = "1" + std::string(399, '0');            // 1e399: beyond a double
        const std::string tiny_digits = "0." + std::string(399, '0') + "5";    // 5e-400: below the subnormals
        std::ofstream(path_, std::ios::binary)
            << "Store Name,Sales Type,Sales Region,Units of Sold,Final Royalty,Sales Period\n"
            // Units and royalty both overflow their totals: inf / inf is a missing average.
            << "Overflow,Stream,R1,1e308,1e308,P\nOverflow,Stream,R1,1e308,1e308,P\nOverflow,Stream,R1,1e308,1e308,P\n"
            // Only the royalty overflows: an infinite average.
            << "Rich,Stream,R2,10,1e308,P\nRich,Stream,R2,10,1e308,P\nRich,Stream,R2,10,1e308,P\n"
            // A 400-digit unit count is infinite: the average is a zero.
            << "Many,Stream,R3," << many_digits << ",5,P\n"
            // A 400-digit royalty reads as infinity; a vanishing one as zero.
            << "Beyond,Stream,R4,2," << many_digits << ",P\n"
            << "Vanishing,Stream,R5,2," << tiny_digits << ",P\n"
            // Subnormal royalty and average.
            << "Subnormal,Stream,R6,1,4.9e-324,P\n"
            // Negative zero royalty, written plainly and in accounting brackets.
            << "Zero,Stream,R7,4,-0,P\nZero,Stream,R7,4,(0),P\n"
            // A negative overflow.
            << "Refund,Stream,R8,1,-1e400,P\n";
        bundle_ = process_file(path_);
    }
    void TearDown() override { std::remove(path_.c_str()); }

    std::string path_;
    result_bundle bundle_;
};

TEST_F(edge_numbers, summaries_show_the_documented_texts) {
    EXPECT_EQ(bundle_.dropped_rows, 0);
    const struct {
        const char* store;
        const char* units;
        const char* royalty;
        const char* average;
        const char* low;
        const char* high;
    } cases[] = {
        {"Overflow", "inf", "inf", "", "", ""},
        {"Rich", "30.0", "inf", "inf", "inf", "inf"},
        {"Many", "inf", "5.0", "0.0", "0.0", "0.0"},
        {"Beyond", "2.0", "inf", "inf", "inf", "inf"},
        {"Vanishing", "2.0", "0.0", "0.0", "0.0", "0.0"},
        {"Subnormal", "1.0", "5e-324", "5e-324", "5e-324", "5e-324"},
        {"Refund", "1.0", "-inf", "-inf", "-inf", "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        auto shown = shown_cells(bundle_.store_summary, c.store);
        EXPECT_EQ(shown["Total_Units"], c.units);
        EXPECT_EQ(shown["Total_Royalty"], c.royalty);
        EXPECT_EQ(shown["Avg_Royalty_Per_Play"], c.average);
        EXPECT_EQ(shown["Est_Low"], c.low);
        EXPECT_EQ(shown["Est_High"], c.high);
    }
    // Two negative zeros add up to a zero; its sign is not what matters, the text is a zero.
    auto zero = shown_cells(bundle_.store_summary, "Zero");
    EXPECT_THAT(zero["Total_Royalty"], ::testing::AnyOf("0.0", "-0.0"));
    EXPECT_THAT(zero["Avg_Royalty_Per_Play"], ::testing::AnyOf("0.0", "-0.0"));

    // The cleaned rows keep each amount as read: the sign of a negative zero included.
    const report_table& raw = bundle_.df_cleaned;
    std::vector<std::string> royalties;
    for (std::size_t row = 0; row < raw.row_count(); ++row)
        if (raw["Store Name"].text(row) == "Zero") royalties.push_back(display_text(raw["Final Royalty"], row));
    EXPECT_THAT(royalties, ::testing::ElementsAre("-0.0", "-0.0"));
}

TEST_F(edge_numbers, the_calculator_line_shows_infinite_missing_and_tiny_rates) {
    const struct {
        const char* units;
        const char* store;
        const char* region;
        const char* rate_column;
        const char* line;
    } cases[] = {
        {"10", "Overflow", "R1", "Avg Royalty", "Hasil: 10 × nan = nan"},
        {"10", "Rich", "R2", "Higher Royalty", "Hasil: 10 × inf = inf"},
        {"0", "Rich", "R2", "Avg Royalty", "Hasil: 0 × inf = nan"},
        {"3", "Refund", "R8", "Lower Royalty", "Hasil: 3 × -inf = -inf"},
        {"1e20", "Subnormal", "R6", "Avg Royalty", "Hasil: 100,000,000,000,000,000,000 × 0.000000 = 0.00"},
        {"1e400", "Many", "R3", "Avg Royalty", "Hasil: inf × 0.000000 = nan"},
        {"-0", "Zero", "R7", "Avg Royalty", "Hasil: -0 × 0.000000 = -0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.store) + " " + c.units);
        const auto line = calculate_rate(&bundle_.detail_ext, {c.units, c.store, "STREAM", c.region, c.rate_column});
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(*line, c.line);
    }
}

}  // namespace
}  // namespace vantoro
