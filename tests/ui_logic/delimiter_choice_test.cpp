#include "ui/logic/delimiter_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "processing/unicode_text.h"

namespace vantoro {
namespace {

using ::testing::ElementsAre;

TEST(delimiter_choice, items_stand_for_their_delimiters) {
    EXPECT_THAT(delimiter_items(), ElementsAre("Auto", ",", ";", "Tab", "|", "Space", "Other\u2026"));
    EXPECT_EQ(delimiter_of_item(","), U',');
    EXPECT_EQ(delimiter_of_item(";"), U';');
    EXPECT_EQ(delimiter_of_item("Tab"), U'\t');
    EXPECT_EQ(delimiter_of_item("|"), U'|');
    EXPECT_EQ(delimiter_of_item("Space"), U' ');
    EXPECT_EQ(delimiter_of_item("Auto"), std::nullopt);
    EXPECT_EQ(delimiter_of_item("Other\u2026"), std::nullopt);
    EXPECT_EQ(delimiter_of_item("tab"), std::nullopt);
}

TEST(delimiter_choice, a_typed_delimiter_is_one_character_or_its_code) {
    struct typed_case {
        const char* text;
        std::optional<char32_t> want;
    };
    const typed_case cases[] = {
        {":", U':'},
        {"\xC2\xA7", U'\u00A7'},           // § takes two bytes
        {"\xE2\x80\xA2", U'\u2022'},       // • takes three
        {" ", U' '},                       // a lone blank is not trimmed away
        {"U+001F", U'\x1F'},
        {"u+1", U'\x01'},
        {"U+00A6", U'\u00A6'},
        {"", std::nullopt},
        {"ab", std::nullopt},
        {"; ", std::nullopt},
        {"\"", std::nullopt},              // encloses fields, cannot separate them
        {"U+000A", std::nullopt},          // a line end
        {"U+0022", std::nullopt},
        {"U+D800", std::nullopt},          // no character
        {"U+110000", std::nullopt},
        {"U+", std::nullopt},
        {"U+1G", std::nullopt},
        {"\xC2", std::nullopt},            // cut UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(typed_delimiter(c.text), c.want);
    }
}

TEST(delimiter_choice, delimiters_are_named_as_the_user_sees_them) {
    EXPECT_EQ(delimiter_display_name(U'\t'), "Tab");
    EXPECT_EQ(delimiter_display_name(U' '), "Space");
    EXPECT_EQ(delimiter_display_name(U'\x1F'), "U+001F");
    EXPECT_EQ(delimiter_display_name(U'\x01'), "U+0001");
    EXPECT_EQ(delimiter_display_name(U'\u00A0'), "U+00A0");
    EXPECT_EQ(delimiter_display_name(U'\uE000'), "U+E000");
    EXPECT_EQ(delimiter_display_name(U';'), ";");
    EXPECT_EQ(delimiter_display_name(U'\u00A7'), "\xC2\xA7");
    EXPECT_EQ(detected_delimiter_note(U';'), "detected: ;");
    EXPECT_EQ(detected_delimiter_note(U'\t'), "detected: Tab");
    EXPECT_EQ(detected_delimiter_sentence(U';'),
              "The delimiter detected was ';'; another one can be chosen in the Delimiter list.");
    EXPECT_EQ(detected_delimiter_sentence(U'\x1F'),
              "The delimiter detected was U+001F; another one can be chosen in the Delimiter list.");
}

// The entry's text as the line edit holds it (UTF-16, where half of a character can be).
TEST(delimiter_choice, other_refuses_what_cannot_split_a_report_with_a_sentence) {
    const std::string one_character = "type one character";
    struct refusal_case {
        const char* name;
        std::u16string typed;
        std::optional<char32_t> delimiter;
        std::string refusal_starts;  // empty: no sentence
    };
    const refusal_case cases[] = {
        {"empty", u"", std::nullopt, ""},
        {"colon", u":", U':', ""},
        {"a character of two code units", u"\U0001F3B5", U'\U0001F3B5', ""},
        {"code of a control", u"U+001F", U'\x1F', ""},
        {"two characters", u"ab", std::nullopt, one_character},
        {"lone high surrogate", std::u16string(1, char16_t(0xD83C)), std::nullopt, "Half of a character"},
        {"lone low surrogate", std::u16string(1, char16_t(0xDFB5)), std::nullopt, "Half of a character"},
        {"surrogate by its code", u"U+D800", std::nullopt, "Half of a character"},
        {"byte-order mark", u"\uFEFF", std::nullopt, "U+FEFF"},
        {"byte-order mark by its code", u"U+FEFF", std::nullopt, "U+FEFF"},
        {"line feed", u"\n", std::nullopt, "A line end"},
        {"carriage return by its code", u"U+000D", std::nullopt, "A line end"},
        {"line separator", u"\u2028", std::nullopt, "A line end"},
        {"double quote", u"\"", std::nullopt, "The double quote"},
        {"NUL", std::u16string(1, char16_t(0)), std::nullopt, "U+0000"},
        {"past the last character", u"U+110000", std::nullopt, "That code is beyond"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const typed_delimiter_reading reading = read_typed_delimiter(c.typed);
        EXPECT_EQ(reading.delimiter, c.delimiter);
        if (c.refusal_starts.empty())
            EXPECT_EQ(reading.refusal, "");
        else
            EXPECT_THAT(reading.refusal, ::testing::StartsWith(c.refusal_starts));
    }
    // The UTF-8 reading refuses the same characters.
    EXPECT_EQ(typed_delimiter("\xEF\xBB\xBF"), std::nullopt);
    EXPECT_EQ(typed_delimiter("\xE2\x80\xA8"), std::nullopt);
}

TEST(delimiter_choice, fields_are_counted_outside_quotes) {
    EXPECT_EQ(field_count("", U','), 0u);
    EXPECT_EQ(field_count("Store Name", U','), 1u);
    EXPECT_EQ(field_count("a,b,,c", U','), 4u);
    EXPECT_EQ(field_count("\"Store, Name\",Units", U','), 2u);
    EXPECT_EQ(field_count("\"say \"\"hi\"\", then\";b", U';'), 2u);
    EXPECT_EQ(field_count("a\xC2\xA7" "b\xC2\xA7" "c", U'\u00A7'), 3u);
    EXPECT_EQ(field_count("a\tb", U'\t'), 2u);
}

TEST(delimiter_choice, a_wider_split_is_the_usual_delimiter_giving_the_most_fields) {
    const std::string semicolons = "Store Name;Sales Region;Sales Type;Units of Sold;Final Royalty;Sales Period";
    const auto wider = wider_split(semicolons, U',');
    ASSERT_TRUE(wider.has_value());
    EXPECT_EQ(wider->delimiter, U';');
    EXPECT_EQ(wider->fields, 6u);
    // Split right already, or no delimiter splits wider.
    EXPECT_EQ(wider_split(semicolons, U';'), std::nullopt);
    EXPECT_EQ(wider_split("Royalty statement", U','), std::nullopt);
    // A comma inside a quoted header does not make the comma wider.
    EXPECT_EQ(wider_split("\"Store, Name\";Units", U';'), std::nullopt);
    // The tab beats the pipe when it gives more fields.
    const auto tab = wider_split("a\tb\tc|d", U',');
    ASSERT_TRUE(tab.has_value());
    EXPECT_EQ(tab->delimiter, U'\t');
}

// A failure that may come from the delimiter gets the hint only when another usual delimiter
// splits the header wider; worded for "Auto" or for a delimiter of the user's choosing.
TEST(delimiter_choice, a_failed_load_names_the_delimiter_only_when_another_would_split_wider) {
    const std::string missing = "Kolom hilang: ['Sales Type']\nKolom tersedia: ['Store Name', 'Sales Region']";
    const std::string too_many = "Line 3 of the file 'x.csv' has more fields than its header (1).";
    const std::string no_period = "CSV harus memiliki kolom 'Sales Period'.";
    const std::string comma_header = "Store Name,Sales Region,Sales Type";
    const std::string semicolon_header = "Store Name;Sales Region;Sales Type";

    struct hint_case {
        const char* name;
        std::string message;
        std::optional<char32_t> split;   // the failure's split_delimiter
        std::optional<char32_t> chosen;  // the list's choice; empty: Auto
        std::string header;
        std::string sentence;            // what follows the message; empty: nothing
    };
    const hint_case cases[] = {
        {"auto, split at ';', the header has commas", missing, U';', std::nullopt, comma_header,
         "The delimiter detected was ';'; another one can be chosen in the Delimiter list."},
        {"auto, one-line message", too_many, U'\t', std::nullopt, comma_header,
         "The delimiter detected was Tab; another one can be chosen in the Delimiter list."},
        {"auto, split right, a column is just missing", missing, U',', std::nullopt, comma_header, ""},
        {"chosen ';' for a comma file", missing, U';', U';', comma_header,
         "The file was split at ';' as chosen in the Delimiter list; at ',' its header has 3 fields instead of "
         "1. Choose ',' or Auto there."},
        {"chosen ',' and right", missing, U',', U',', comma_header, ""},
        {"chosen '|' for a semicolon file", too_many, U'|', U'|', semicolon_header,
         "The file was split at '|' as chosen in the Delimiter list; at ';' its header has 3 fields instead of "
         "1. Choose ';' or Auto there."},
        {"a failure no delimiter causes", no_period, std::nullopt, std::nullopt, semicolon_header, ""},
        {"the header could not be read", missing, U';', std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        processing_error failure(c.message);
        failure.split_delimiter = c.split;
        const char* gap = c.message.find('\n') != std::string::npos ? "\n" : " ";
        EXPECT_EQ(load_failure_text(failure, c.chosen, c.header),
                  c.sentence.empty() ? c.message : c.message + gap + c.sentence);
    }
    EXPECT_EQ(chosen_delimiter_note(U';'), "chosen: ;");
    EXPECT_EQ(chosen_delimiter_note(U'\t'), "chosen: Tab");
}

}  // namespace
}  // namespace vantoro
