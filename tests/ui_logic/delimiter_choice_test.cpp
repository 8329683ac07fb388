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

TEST(delimiter_choice, a_failed_auto_load_names_the_delimiter_when_it_may_be_the_cause) {
    const std::string sentence = "The delimiter detected was ';'; another one can be chosen in the Delimiter list.";
    const std::string missing = "Kolom hilang: ['Sales Type']\nKolom tersedia: ['Store Name', 'Sales Region']";
    const std::string too_many = "Line 3 of the file 'x.csv' has more fields than its header (1).";
    const std::string no_period = "CSV harus memiliki kolom 'Sales Period'.";

    for (const std::string& message : {missing, too_many}) {
        SCOPED_TRACE(message);
        processing_error failure(message);
        failure.split_delimiter = U';';
        const char* gap = message.find('\n') != std::string::npos ? "\n" : " ";
        EXPECT_EQ(load_failure_text(failure, std::nullopt), message + gap + sentence);
        // With a delimiter of the user's choosing, the message stands alone.
        EXPECT_EQ(load_failure_text(failure, U';'), message);
    }
    // A failure that the delimiter cannot cause carries none, and keeps its message alone.
    EXPECT_EQ(load_failure_text(processing_error(no_period), std::nullopt), no_period);
}

}  // namespace
}  // namespace vantoro
