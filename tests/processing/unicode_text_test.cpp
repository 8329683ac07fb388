#include "processing/unicode_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processing/columns/column_resolver.h"
#include "processing/cleaning/sales_type.h"
#include "tests/processing/peak_memory.h"

namespace vantoro {
namespace {

TEST(unicode_text, trims_the_whole_whitespace_set_and_nothing_else) {
    struct Case { const char* name; std::string text; std::string want; };
    const Case cases[] = {
        {"ascii blanks and controls", " \t\n\v\f\r\x1c\x1f" "a b" " \r\n", "a b"},
        {"next line and no-break space", "\xC2\x85\xC2\xA0" "x" "\xC2\xA0", "x"},
        {"ogham, en quad..hair, line and paragraph separators",
         "\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A" "y" "\xE2\x80\xA8\xE2\x80\xA9", "y"},
        {"narrow no-break, medium math, ideographic", "\xE2\x80\xAF\xE2\x81\x9F" "z" "\xE3\x80\x80", "z"},
        {"zero width space is not whitespace", "\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a"},
        {"only whitespace", " \xC2\xA0 ", ""},
        {"inner whitespace kept", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        {"accented letter at the end", "caf\xC3\xA9 ", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trim(c.text), c.want);
    }
}

TEST(unicode_text, case_mapping_is_full_unicode) {
    EXPECT_EQ(to_upper("ad-supported stream"), "AD-SUPPORTED STREAM");
    EXPECT_EQ(to_upper("caf\xC3\xA9"), "CAF\xC3\x89");   // é -> É
    EXPECT_EQ(to_upper("stra\xC3\x9F" "e"), "STRASSE");    // ß -> SS
    EXPECT_EQ(to_lower("R\xC3\x89GION"), "r\xC3\xA9gion");
    EXPECT_EQ(to_lower("STORE_NAME"), "store_name");
}

std::string repeated(const std::string& unit, std::size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// Long texts are mapped in pieces; the pieces are whole characters and the result is the one a
// single mapping gives, the lower-casing of the Greek sigma (final or not by its neighbours)
// included.
TEST(unicode_text, long_texts_map_in_pieces_exactly) {
    const std::string sigma = "\xCE\xA3", small_sigma = "\xCF\x83", final_sigma = "\xCF\x82";
    const std::string alpha = "\xCE\x91", small_alpha = "\xCE\xB1";
    struct Case { const char* name; std::string text; std::string lower; };
    const std::vector<Case> cases = {
        // "ΟΔΟΣ ΑΣΑ, Déjà vu " over and over: short words ending in a final sigma.
        {"words", repeated("\xCE\x9F\xCE\x94\xCE\x9F" + sigma + " " + alpha + sigma + alpha + ", D\xC3\xA9j\xC3\xA0 vu ", 20'000),
         repeated("\xCE\xBF\xCE\xB4\xCE\xBF" + final_sigma + " " + small_alpha + small_sigma + small_alpha +
                      ", d\xC3\xA9j\xC3\xA0 vu ", 20'000)},
        // A sigma where a cut after 64 KiB of ASCII would fall: it is not final, letters follow.
        {"sigma at the piece size", std::string(65534, 'a') + sigma + std::string(70000, 'B'),
         std::string(65534, 'a') + small_sigma + std::string(70000, 'b')},
        // One word of sigmas and alphas: only the last sigma is final.
        {"a word without a safe cut", repeated(alpha + sigma, 50'000),
         repeated(small_alpha + small_sigma, 49'999) + small_alpha + final_sigma},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t pieces = 0;
        std::string joined;
        map_case_in_pieces(c.text, letter_case::lower, [&](std::string_view piece) {
            ++pieces;
            EXPECT_EQ(find_invalid_utf8(piece), std::string::npos) << "a piece cuts a character";
            joined += piece;
        });
        EXPECT_GT(pieces, 1u);
        EXPECT_TRUE(joined == c.lower);
        EXPECT_TRUE(to_lower(c.text) == c.lower);
    }
    EXPECT_TRUE(to_upper(repeated("stra\xC3\x9F" "e ", 30'000)) == repeated("STRASSE ", 30'000));
}

// A huge field costs about its own size once more when its case is mapped, when it is
// normalised as a header or as a sales type (before, the UTF-16 copies took 6 to 13 times).
TEST(unicode_text, a_huge_field_costs_about_its_size) {
    const std::string field = repeated("caf\xC3\xA9 ", 64 << 20 >> 3);  // 64 MB, not ASCII
    const double field_mb = static_cast<double>(field.size()) / (1 << 20);
    std::size_t result_size = 0;
    const double upper_mb = testing_support::peak_growth_mb([&] { result_size = to_upper(field).size(); });
    EXPECT_EQ(result_size, field.size());
    EXPECT_LT(upper_mb, 1.25 * field_mb);
    const double header_mb = testing_support::peak_growth_mb([&] {
        EXPECT_EQ(normalize_column_name(field).substr(0, 13), "caf caf caf c");
    });
    EXPECT_LT(header_mb, 1.25 * field_mb);
    const double type_mb = testing_support::peak_growth_mb([&] {
        EXPECT_EQ(normalize_sales_type(field).substr(0, 11), "CAF\xC3\x89_CAF\xC3\x89");
    });
    EXPECT_LT(type_mb, 1.25 * field_mb);
}

TEST(unicode_text, finds_the_first_invalid_byte) {
    EXPECT_EQ(find_invalid_utf8("plain ascii text, long enough for the fast path"), std::string::npos);
    EXPECT_EQ(find_invalid_utf8("caf\xC3\xA9"), std::string::npos);
    EXPECT_EQ(find_invalid_utf8("abc\xE9" "def"), 3u);             // Latin-1 é
    EXPECT_EQ(find_invalid_utf8("ab\xC0\xAF"), 2u);                // overlong
    EXPECT_EQ(find_invalid_utf8("ab\xED\xA0\x80"), 2u);            // surrogate
    EXPECT_EQ(find_invalid_utf8("0123456789\xE2\x82"), 10u);       // cut short at the end
    EXPECT_EQ(drop_invalid_utf8("a\xFF" "b\xE2\x82" "c"), "abc");
}

TEST(unicode_text, decimal_digits_of_any_script) {
    EXPECT_TRUE(is_decimal_digit(U'7'));
    EXPECT_TRUE(is_decimal_digit(U'\u0663'));  // Arabic-Indic three
    EXPECT_FALSE(is_decimal_digit(U'\u00B2'));  // superscript two is not a decimal digit
    EXPECT_FALSE(is_decimal_digit(U'a'));
}

}  // namespace
}  // namespace vantoro
