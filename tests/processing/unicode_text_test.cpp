#include "processing/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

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
