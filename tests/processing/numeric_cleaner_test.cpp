/*
 * Checks how the text of amount cells becomes doubles, at three levels that build on one another.
 * The strict number syntax is tested first through parse_cleaned_number, then single cells through
 * read_cell in each of three readings, which differ in what a comma and a point mean, and last
 * whole text columns through clean_numeric, which chooses a reading from the share of missing
 * cells. Tables of cases hold the expected numbers, with NaN standing for text that gives no
 * number. The tests share the helpers below and no state, so they can run in any order.
 */
#include "processing/cleaning/numeric_cleaner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "processing/cleaning/number_syntax.h"
#include "tests/test_numbers.h"

namespace vantoro {
namespace {

using testing_support::inf;
// NaN is the expected value for a text that yields no number. It compares unequal even to itself,
// so a value that may be unread needs isnan or expect_same_number, not a plain EXPECT_EQ.
constexpr double unread = std::numeric_limits<double>::quiet_NaN();

// Equal numbers, both NaN, or equal zeros of the same sign.
void expect_same_number(double got, double want) {
    // The expected value picks the branch: with NaN expected, an equality check would fail even
    // for a correct result.
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << "got " << got;
    } else {
        // The comparison is exact, without a tolerance, so a result that is off by one last bit
        // fails.
        EXPECT_EQ(got, want);
        // Zero and negative zero compare equal, so without the sign bit "-0" or "(0)" read as
        // plain 0 would pass.
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << "got " << got;
    }
}

// A text column from optional texts, nullopt is a missing cell.
column texts(std::vector<std::optional<std::string>> cells) { return column::from_texts(cells); }

// `count` copies of `text` appended to `cells`.
void repeat(std::vector<std::optional<std::string>>& cells, std::optional<std::string> text, int count) {
    // A count of zero or less leaves the cells as they are.
    for (int i = 0; i < count; ++i) cells.push_back(text);
}

TEST(number_syntax, accepts_only_the_strict_forms) {
    // The name labels the case in a failure message, where a text such as "" or " 5" would be hard
    // to recognise.
    struct Case { const char* name; const char* text; double want; };
    const Case cases[] = {
        {"integer",                   "5",        5.0},
        {"negative",                  "-5",       -5.0},
        {"trailing point",            "5.",       5.0},
        {"leading point",             ".5",       0.5},
        {"negative leading point",    "-.5",      -0.5},
        {"decimals",                  "12.50",    12.5},
        {"exponent",                  "1.5e3",    1500.0},
        {"upper exponent",            "1.5E3",    1500.0},
        {"negative exponent",         "15e-1",    1.5},
        {"point before exponent",     "5.e2",     500.0},
        {"leading zeros",             "007",      7.0},
        {"negative zero",             "-0",       -0.0},
        {"empty",                     "",         unread},
        {"lone minus",                "-",        unread},
        {"lone point",                ".",        unread},
        {"minus point",               "-.",       unread},
        {"exponent without mantissa", "E5",       unread},
        {"exponent without digits",   "5E",       unread},
        {"exponent with lone minus",  "5E-",      unread},
        {"second point",              "1.2.3",    unread},
        {"trailing minus",            "5-",       unread},
        {"double minus",              "--5",      unread},
        {"minus inside",              "1-2",      unread},
        {"second exponent",           "1e5e5",    unread},
        {"point after exponent",      "1e.5",     unread},
        {"point in exponent",         "1e5.5",    unread},
        {"plus sign",                 "+5",       unread},
        {"plus in exponent",          "1e+5",     unread},
        {"comma",                     "1,5",      unread},
        {"blank",                     " 5",       unread},
        {"infinity word",             "inf",      unread},
        {"nan word",                  "nan",      unread},
        {"hex",                       "0x10",     unread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The parser gets the text as it stands, without the filtering of read_cell. That is why
        // "+5" is unread here, while read_cell gives 5 for it once the plus is gone.
        expect_same_number(parse_cleaned_number(c.text), c.want);
    }
}

TEST(number_syntax, rounds_correctly_and_saturates_out_of_range) {
    // 9007199254740993 is 2^53 + 1 and lies midway between the doubles 2^53 and 2^53 + 2, so the
    // tie goes to the even 2^53; a single 1 ten places after the point is enough to break the tie
    // upwards. The exponent alone cannot decide the range: 0.0000001e310 is 1e-7 times 1e310, thus
    // 1e303, although 1e310 itself would be infinite. In the same way 0 with a huge exponent must
    // stay 0.
    struct Case { const char* name; const char* text; double want; };
    const Case cases[] = {
        {"more digits than a double holds", "0.1000000000000000055511151231257827", 0.1},
        {"halfway rounds to even",          "9007199254740993",                     9007199254740992.0},
        {"just above halfway rounds up",    "9007199254740993.0000000001",          9007199254740994.0},
        {"largest double",                  "1.7976931348623157e308",               1.7976931348623157e308},
        {"beyond the largest double",       "1.8e308",                              inf},
        {"far beyond, negative",            "-1e400",                               -inf},
        {"absurd exponent",                 "1e99999999999999999999999",            inf},
        {"small fraction with big exponent", "0.0000001e310",                       1e303},
        {"smallest subnormal",              "5e-324",                               5e-324},
        {"below the smallest subnormal",    "1e-400",                               0.0},
        {"negative underflow",              "-1e-400",                              -0.0},
        {"absurd negative exponent",        "-1e-99999999999999999999999",          -0.0},
        {"zero with absurd exponent",       "0e99999999999999999999999",            0.0},
        {"subnormal from a long mantissa",  "12345e-327",                           1.2345e-323},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_same_number(parse_cleaned_number(c.text), c.want);
    }
    // The range limits hold without an exponent too: 1 with 400 zeros is 1e400 and saturates, and
    // a 1 in the 401st decimal place is 1e-401 and becomes positive zero.
    expect_same_number(parse_cleaned_number("1" + std::string(400, '0')), inf);
    expect_same_number(parse_cleaned_number("0." + std::string(400, '0') + "1"), 0.0);
}

// The worked cells, each read alone in each reading.
TEST(numeric_cleaner, reads_each_cell_in_each_reading) {
    // The first reading takes commas as thousands marks and the point as decimal, the second
    // deletes points and takes the comma as decimal, the third deletes commas wherever they stand.
    // So "1,234.56" gives 1234.56, then 1.23456 (from "1,23456"), then 1234.56.
    struct Case { const char* text; double first, second, third; };
    // The letter e survives the filter because it may begin an exponent. "EUR 5" is left as E5,
    // which has no mantissa, and "12.50 EUR" as 12.50E, which has no exponent digits, so both are
    // unread. A percent sign is merely dropped: "50%" is 50, not 0.5.
    const Case cases[] = {
        {"1,234.56",     1234.56,  1.23456,  1234.56},
        {"Rp 1.234,56",  unread,   1234.56,  1.23456},
        {"12,345,678",   12345678, unread,   12345678},
        {"0,5",          unread,   0.5,      5},
        {"1.234",        1.234,    1234,     1.234},
        {"USD 12.50",    12.5,     1250,     12.5},
        {"EUR 5",        unread,   unread,   unread},
        {"1,234e5",      unread,   123400,   123400000},
        // More shapes of the thousands rule: a comma needs exactly three digits after it, then
        // no further digit or exponent letter.
        {"1,2345",       unread,   1.2345,   12345},
        {"1,23",         unread,   1.23,     123},
        {",123",         123,      0.123,    123},
        {"1,234,5",      unread,   unread,   12345},
        {"12.50 EUR",    unread,   unread,   unread},
        {"1,234-",       unread,   unread,   unread},
        {"-",            unread,   unread,   unread},
        {"royalty",      unread,   unread,   unread},
        {"+5",           5,        5,        5},
        {"50%",          50,       50,       50},
        {"$ -1,000.5",   -1000.5,  -1.0005,  -1000.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expect_same_number(read_cell(c.text, number_reading::first), c.first);
        // "12,345,678" fails in this reading because its two commas become two decimal points, and
        // "1.234" grows to 1234 because its point is deleted.
        expect_same_number(read_cell(c.text, number_reading::second), c.second);
        expect_same_number(read_cell(c.text, number_reading::third), c.third);
    }
}

TEST(numeric_cleaner, missing_markers_whitespace_and_foreign_digits) {
    // The accented letter after "Montant" is dropped and not taken for an e, while the plain e in
    // "bersih" stays and leaves e7, an exponent without a mantissa.
    struct Case { const char* name; const char* text; double want; };
    // Some literals are split because a hex escape takes in every hex digit that follows it:
    // unsplit, the 234 after the no-break space would be read as part of the escape.
    const Case cases[] = {
        {"empty",                          "",                               unread},
        {"nan",                            "nan",                            unread},
        {"none",                           "none",                           unread},
        {"na",                             "na",                             unread},
        {"null",                           "null",                           unread},
        {"marker inside blanks",           "  null\t",                       unread},
        {"only whitespace",                " \xC2\xA0 ",                     unread},
        {"upper-case marker is just text", "NULL",                           unread},
        {"no-break spaces around",         "\xC2\xA0" "12\xE2\x80\xAF",      12},
        {"no-break space as thousands",    "1\xC2\xA0" "234",                1234},
        {"apostrophe as thousands",        "1'234",                          1234},
        {"Arabic-Indic digits",            "\xD9\xA1\xD9\xA2\xD9\xA3",       unread},
        {"Arabic-Indic with separator",    "\xD9\xA1\xD9\xA2\xD9\xAB\xD9\xA3", unread},
        {"full-width digits",              "\xEF\xBC\x91\xEF\xBC\x92",       unread},
        {"accented letter is dropped",     "Montant\xC3\xA9 7",              7},
        {"word without e is dropped",      "Jumlah 7",                       7},
        {"an e in a word survives",        "Jumlah bersih 7",                unread},
        {"superscript is no digit",        "7\xC2\xB2",                      7},
        {"invalid UTF-8 dropped",          "\xFF" "42",                      42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No case holds an ASCII comma or point, the characters the readings treat differently, so
        // one expected value serves all three.
        for (auto reading : {number_reading::first, number_reading::second, number_reading::third})
            expect_same_number(read_cell(c.text, reading), c.want);
    }
}

// Brackets mean a negative amount when they enclose every digit; the filter would otherwise
// delete them and flip the sign.
TEST(numeric_cleaner, accounting_brackets_are_negative) {
    // The brackets must belong together: in "(1) (2)" the first opening and the last closing
    // bracket surround both digits but are from different pairs, so the cell is a positive 12.
    // Nested pairs negate once, so "((5))" is -5. The minus in "(1.5e-3)" belongs to the exponent
    // and does not count as a second sign.
    struct Case { const char* text; number_reading reading; double want; };
    const Case cases[] = {
        {"(1,234)",            number_reading::first,  -1234},
        {"(1,234.56)",         number_reading::first,  -1234.56},
        {"($1,234.00)",        number_reading::first,  -1234},
        {"Rp (1.234,56)",      number_reading::second, -1234.56},
        {"(Rp 1.234,56)",      number_reading::second, -1234.56},
        {"(Rp 1.234,56)",      number_reading::third,  -1.23456},
        {"  ( 5 )  ",          number_reading::first,  -5},
        {"((5))",              number_reading::first,  -5},
        {"(1.5e-3)",           number_reading::first,  -0.0015},
        {"(0)",                number_reading::first,  -0.0},
        // A minus inside or before the brackets makes two signs: unread.
        {"(-5)",               number_reading::first,  unread},
        {"-(5)",               number_reading::first,  unread},
        {"(- 1,234)",          number_reading::first,  unread},
        // Brackets that do not enclose all the digits are deleted like any other character.
        {"(1,234",             number_reading::first,  1234},
        {"1,234)",             number_reading::first,  1234},
        {"5 (gross)",          number_reading::first,  5},
        {"(USD) 1,234 (gross)", number_reading::first, 1234},
        {"(1) (2)",            number_reading::first,  12},
        {")5(",                number_reading::first,  5},
        {"1,234-",             number_reading::first,  unread},
        {"(1,234-)",           number_reading::first,  unread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expect_same_number(read_cell(c.text, c.reading), c.want);
    }
    // The first reading reads all four cells, so the column stays with it, and the sign from the
    // brackets has to survive the way through clean_numeric.
    column cleaned = clean_numeric(texts({"(1,234)", "1,000", "(2,500.50)", "300"}));
    EXPECT_THAT(cleaned.values(), testing::ElementsAre(-1234, 1000, -2500.5, 300));
}

TEST(numeric_cleaner, us_style_column_is_read_by_the_first_reading) {
    column cleaned = clean_numeric(texts({"1,234.56", "12,345,678", "1.234", "USD 12.50", "0"}));
    ASSERT_TRUE(cleaned.is_number());
    // Nothing is missing after the first reading, so it is kept. Under the second, "1.234" would
    // turn into 1234 and "USD 12.50" into 1250.
    EXPECT_THAT(cleaned.values(), testing::ElementsAre(1234.56, 12345678, 1.234, 12.5, 0));
}

TEST(numeric_cleaner, comma_decimal_column_switches_to_the_second_reading) {
    // 2 of 5 cells fail the first reading (40%); the second reading reads all five.
    column cleaned = clean_numeric(texts({"0,5", "Rp 1.234,56", "1.234", "7", "12"}));
    // The reading is chosen for the column as a whole: "1.234" becomes 1234 although the first
    // reading could read it as 1.234.
    EXPECT_THAT(cleaned.values(), testing::ElementsAre(0.5, 1234.56, 1234, 7, 12));
}

TEST(numeric_cleaner, second_reading_must_leave_strictly_fewer_missing) {
    // First reading: "0,5" and "2,5" missing (2 of 10, 20%). Second reading: "12,345,678" and
    // "1,234,567" missing (also 2): a tie keeps the first reading, and then the third reading
    // fills the two gaps with 5 and 25.
    std::vector<std::optional<std::string>> tie = {"0,5", "2,5", "12,345,678", "1,234,567", "1.5"};
    // Five plain cells bring the column to ten, so that two unread ones make 20% and pass the 15%
    // threshold. "3" is the same in each reading and does not sway the choice.
    repeat(tie, "3", 5);
    // "1.5" shows which reading won: it stays 1.5 under the first and would be 15 under the
    // second.
    EXPECT_THAT(clean_numeric(texts(tie)).values(),
                testing::ElementsAre(5, 25, 12345678, 1234567, 1.5, 3, 3, 3, 3, 3));

    // One more comma-decimal cell: the second reading now leaves fewer missing and wins.
    std::vector<std::optional<std::string>> better = tie;
    better.push_back("3,5");
    // Of 11 cells the first reading now misses three and the second still two. Two of 11 is about
    // 18%, still above the threshold, so the third reading runs after the second has won.
    column cleaned = clean_numeric(texts(better));
    expect_same_number(cleaned.number(0), 0.5);
    expect_same_number(cleaned.number(1), 2.5);
    expect_same_number(cleaned.number(4), 15);         // "1.5" under the second reading
    expect_same_number(cleaned.number(10), 3.5);
    expect_same_number(cleaned.number(2), 12345678);   // filled by the third reading
}

TEST(numeric_cleaner, thresholds_are_strictly_greater_than_fifteen_percent) {
    // 3 of 20 cells unread by the first reading is exactly 15%: nothing else is tried, so
    // "1.234" stays 1.234 and the comma-decimal cells stay missing.
    std::vector<std::optional<std::string>> at_threshold = {"0,5", "0,25", "0,75", "1.234"};
    repeat(at_threshold, "10", 16);
    column kept = clean_numeric(texts(at_threshold));
    // The second reading would give 0.5 for "0,5" and the third 5, so NaN shows that neither was
    // applied.
    for (int row = 0; row < 3; ++row) expect_same_number(kept.number(row), unread);
    expect_same_number(kept.number(3), 1.234);

    // One more cell unread (4 of 20 = 20%): the second reading takes the column.
    std::vector<std::optional<std::string>> above = at_threshold;
    // This replaces one of the "10" cells, so the column keeps its 20 cells and just the number of
    // unread ones changes.
    above[4] = "1,5";
    column switched = clean_numeric(texts(above));
    // Five values are enough to compare, because the remaining cells are "10", which is 10 in each
    // reading.
    EXPECT_THAT(std::vector<double>(switched.values().begin(), switched.values().begin() + 5),
                testing::ElementsAre(0.5, 0.25, 0.75, 1234, 1.5));

    // Missing cells count as well: 3 of 20 missing is exactly 15%, so "1.234" keeps its
    // first reading...
    std::vector<std::optional<std::string>> three_empty = {std::nullopt, "", "nan", "1.234"};
    repeat(three_empty, "10", 16);
    // "1.234" is the probe: 1.234 means the first reading was kept, 1234 that the second took
    // over.
    expect_same_number(clean_numeric(texts(three_empty)).number(3), 1.234);
    // ...while one unreadable cell more (4 of 20) brings in the second reading.
    three_empty[4] = "2,5";
    // The first reading leaves four cells missing and the second three, as "2,5" is the one cell
    // to be gained. That single cell makes the second strictly better.
    column after = clean_numeric(texts(three_empty));
    expect_same_number(after.number(3), 1234);
    expect_same_number(after.number(4), 2.5);
}

TEST(numeric_cleaner, empty_cells_push_on_to_the_third_reading_which_only_fills_gaps) {
    // 5 of 10 cells empty: every reading leaves at least 40% missing. The second reading wins
    // (it reads the comma decimals), then the third reading fills only the cells still missing.
    std::vector<std::optional<std::string>> cells = {"Rp 1.234,56", "0,5", "1,234e5", "12,345,678",
                                                     "2,5",         "",    std::nullopt, "null",
                                                     " ",           "nan"};
    // The first reading gets a number from "12,345,678" alone and leaves nine cells missing; the
    // second reads the other four amounts and leaves six. The third could read all five amounts,
    // yet it may change row 3 alone, since the other four have numbers by then.
    column cleaned = clean_numeric(texts(cells));
    EXPECT_EQ(cleaned.size(), cells.size());
    expect_same_number(cleaned.number(0), 1234.56);   // not 1.23456
    expect_same_number(cleaned.number(1), 0.5);       // not 5
    // The third reading would give 123400000 here, a thousand times as much.
    expect_same_number(cleaned.number(2), 123400);    // the second reading's number stays
    expect_same_number(cleaned.number(3), 12345678);  // missing in the second reading, filled
    expect_same_number(cleaned.number(4), 2.5);
    // No reading gets a number from an empty cell or a marker, so these rows stay missing and keep
    // their places.
    for (std::size_t row = 5; row < cells.size(); ++row) expect_same_number(cleaned.number(row), unread);
}

TEST(numeric_cleaner, degenerate_columns) {
    // No cells: stays without cells.
    column none = clean_numeric(texts({}));
    // With no cells there is no share of missing ones to weigh, yet the result must still be a
    // number column.
    EXPECT_TRUE(none.is_number());
    EXPECT_EQ(none.size(), 0u);

    // Every cell empty or a marker: all missing, same length.
    column all_missing = clean_numeric(texts({"", std::nullopt, "none", "na", "-", "abc"}));
    // A wrong length ends the test here; an empty result would otherwise pass the loop below
    // without a single check. "-" and "abc" are not markers but end up missing too, as they hold
    // no digit.
    ASSERT_EQ(all_missing.size(), 6u);
    for (double v : all_missing.values()) EXPECT_TRUE(std::isnan(v));

    // A number column is already clean.
    column numbers = column::numbers({1.5, unread, -inf});
    column again = clean_numeric(numbers);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again.number(0), 1.5);
    EXPECT_TRUE(std::isnan(again.number(1)));
    EXPECT_EQ(again.number(2), -inf);
}

TEST(numeric_cleaner, long_cells_and_out_of_range_amounts) {
    // With 300 blanks on each side of the amount the cell is 616 characters long. Neither "USD"
    // nor "gross" holds an e, so "1,234.5" is what remains to be read.
    std::string long_amount = "USD " + std::string(300, ' ') + "1,234.5" + std::string(300, ' ') + "gross";
    std::string long_digits = "1" + std::string(400, '0');
    column cleaned = clean_numeric(texts({long_amount, long_digits, "(" + long_digits + ")", "5"}));
    // An amount too large for a double stays in the column as infinity, and brackets turn it into
    // negative infinity.
    EXPECT_THAT(cleaned.values(), testing::ElementsAre(1234.5, inf, -inf, 5));
}

}  // namespace
}  // namespace vantoro
