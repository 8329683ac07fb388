#include "ui/logic/number_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "tests/test_numbers.h"

namespace vantoro {
namespace {

using testing_support::inf;

struct number_case {
    const char* name;
    std::string text;
    std::optional<double> want;
};

TEST(number_reading, accepts_only_the_documented_forms) {
    const number_case cases[] = {
        {"integer", "1000", 1000.0},
        {"padded with blanks", "  12 ", 12.0},
        {"padded with no-break space and tab", "\xC2\xA0\t7\xE3\x80\x80", 7.0},
        {"leading point", ".5", 0.5},
        {"trailing point", "5.", 5.0},
        {"plus sign", "+3.25", 3.25},
        {"minus sign", "-0.125", -0.125},
        {"exponent", "1e3", 1000.0},
        {"capital exponent with sign", "2.5E-2", 0.025},
        {"exponent with plus", "7e+1", 70.0},
        {"leading zeros", "007", 7.0},
        {"inf", "inf", inf},
        {"infinity in mixed case", "InFiNiTy", inf},
        {"negative inf", "-INF", -inf},
        {"positive inf", "+inf", inf},
        {"overflow reads as infinity", "1e999", inf},
        {"negative overflow", "-123456789e400", -inf},
        {"underflow reads as zero", "1e-999", 0.0},
        {"huge exponent digits", "1e99999999999999999999999", inf},
        {"tiny mantissa huge exponent", "0.000001e310", 1e304},
        {"empty", "", std::nullopt},
        {"only blanks", "   ", std::nullopt},
        {"lone point", ".", std::nullopt},
        {"lone sign", "-", std::nullopt},
        {"sign and point", "+.", std::nullopt},
        {"thousands comma", "1,000", std::nullopt},
        {"two points", "1.2.3", std::nullopt},
        {"two signs", "--1", std::nullopt},
        {"bare exponent", "1e", std::nullopt},
        {"exponent sign without digits", "1e+", std::nullopt},
        {"exponent without mantissa", "e5", std::nullopt},
        {"point in the exponent", "1e2.5", std::nullopt},
        {"inner blank", "1 000", std::nullopt},
        {"underscore between digits", "1_000", std::nullopt},
        {"arabic-indic digits", "\xD9\xA1\xD9\xA2", std::nullopt},
        {"fullwidth digit", "\xEF\xBC\x95", std::nullopt},
        {"hexadecimal", "0x10", std::nullopt},
        {"trailing letters", "12abc", std::nullopt},
        {"word with sign and junk", "-infinite", std::nullopt},
        {"currency", "$5", std::nullopt},
        {"trailing minus", "5-", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_number(c.text), c.want);
    }
}

TEST(number_reading, reads_nan_in_any_case_and_sign) {
    for (const char* text : {"nan", "NaN", "NAN", "-nan", "+nan", " nan "}) {
        SCOPED_TRACE(text);
        auto value = read_number(text);
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(std::isnan(*value));
    }
}

TEST(number_reading, keeps_the_sign_of_zero_and_rounds_to_nearest) {
    auto negative_zero = read_number("-0");
    ASSERT_TRUE(negative_zero.has_value());
    EXPECT_TRUE(std::signbit(*negative_zero));
    auto tiny = read_number("-1e-999");
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(*tiny, 0.0);
    EXPECT_TRUE(std::signbit(*tiny));
    // 0.1 is not exact in binary; the nearest double is the literal's.
    EXPECT_EQ(read_number("0.1"), 0.1);
    EXPECT_EQ(read_number("0.0034567891"), 0.0034567891);
    EXPECT_EQ(read_number("4.9406564584124654e-324"), std::numeric_limits<double>::denorm_min());
}

}  // namespace
}  // namespace vantoro
