// A number cell's text: the shortest text of the double it holds, whether its text is copied as
// it stands (the usual case) or read and written again.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "processing/reading/number_text.h"

namespace vantoro {
namespace {

std::string shown(std::string_view text) {
    std::string out;
    append_number_text(out, text);
    return out;
}

std::string shortest(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

TEST(number_text, shows_the_shortest_text_of_the_double) {
    const std::pair<const char*, const char*> cases[] = {
        {"5000", "5000"},           {"100000000000000000000", "1e+20"}, {"1E+21", "1e+21"},
        {"0.001", "0.001"},         {"0.0001", "1e-04"},               {"0.000123", "0.000123"},
        {"12.50", "12.5"},          {"007", "7"},                       {"+7", "7"},
        {"-0", "-0"},               {"0.0", "0"},                       {"-1.23E-4", "-0.000123"},
        {"0.30000000000000004", "0.30000000000000004"},                 {"123456789012345", "123456789012345"},
        {"1234567890123456789", "1234567890123456768"},                 {"1e400", "inf"},
        {"4.9406564584124654E-324", "5e-324"},                          {"not a number", "not a number"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(shown(text), want) << text;
}

// Texts of every shape a writer may store, copied or converted: always what to_chars writes for
// the double they read as.
TEST(number_text, agrees_with_reading_and_writing_the_double) {
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int> digits(1, 18), exponent(-30, 30), coin(0, 3);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        if (coin(random) == 0) text += '-';
        const int count = digits(random);
        const int point = std::uniform_int_distribution<int>(0, count)(random);
        for (int d = 0; d < count; ++d) {
            if (d == point && d > 0) text += '.';
            text += static_cast<char>('0' + std::uniform_int_distribution<int>(d == 0 && point > 1 ? 1 : 0, 9)(random));
        }
        if (coin(random) == 0) text += "E" + std::to_string(exponent(random));
        if (coin(random) == 1 && text.find('.') == std::string::npos) text += "00";
        const std::optional<double> value = read_cell_number(text);
        ASSERT_TRUE(value.has_value()) << text;
        const double want = std::strtod(text.c_str(), nullptr);  // glibc's strtod rounds correctly
        ASSERT_EQ(*value, want) << text;
        ASSERT_EQ(shown(text), shortest(want)) << text;
    }
}

TEST(number_text, reads_only_whole_numbers) {
    EXPECT_EQ(read_cell_number("+7"), 7.0);
    EXPECT_EQ(read_cell_number("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(read_cell_number("4.9406564584124654E-324"), 4.9406564584124654e-324);
    EXPECT_FALSE(read_cell_number("1.5x").has_value());
    EXPECT_FALSE(read_cell_number("").has_value());
    EXPECT_FALSE(read_cell_number(" 1").has_value());
}

}  // namespace
}  // namespace vantoro
