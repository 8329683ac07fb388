#include "ui/logic/delimiter_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

// A scratch report file, removed at the end of the test.
class scratch_report {
public:
    explicit scratch_report(const std::string& text)
        : path_((std::filesystem::temp_directory_path() / ("vantoro_delimiter_choice_" + std::to_string(::getpid()) + ".csv"))
                    .string()) {
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~scratch_report() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(delimiter_choice, a_failed_auto_load_names_the_detected_delimiter_when_it_may_be_the_cause) {
    scratch_report report("Store Name;Sales Region\nA;ID\n");
    const std::string sentence = "The delimiter detected was ';'; another one can be chosen in the Delimiter list.";
    const std::string missing = "Kolom hilang: ['Sales Type']\nKolom tersedia: ['Store Name', 'Sales Region']";
    const std::string too_many = "Line 3 of the file 'x.csv' has more fields than its header (1).";
    const std::string open_quote = "The file 'x.csv' ends inside a quoted field that opens on line 2.";
    const std::string unsplit = "Column 'Units of Sold' is missing from the report.";
    const std::string no_period = "CSV harus memiliki kolom 'Sales Period'.";
    const std::string not_utf8 = "The file 'x.csv' is not UTF-8 text: the first invalid byte is on line 1 (byte offset 3).";
    const std::string empty = "The file 'x.csv' is empty: it has no header line.";

    for (const std::string& message : {missing, unsplit, too_many, open_quote}) {
        SCOPED_TRACE(message);
        const char* gap = message.find('\n') != std::string::npos ? "\n" : " ";
        EXPECT_EQ(load_failure_text(message, report.path(), std::nullopt), message + gap + sentence);
        // With a delimiter of the user's choosing, the message stands alone.
        EXPECT_EQ(load_failure_text(message, report.path(), U','), message);
    }
    for (const std::string& message : {not_utf8, empty, no_period}) {
        SCOPED_TRACE(message);
        EXPECT_EQ(load_failure_text(message, report.path(), std::nullopt), message);
    }
    // A file that vanished since the load cannot be looked at again.
    EXPECT_EQ(load_failure_text(missing, "/nonexistent/report.csv", std::nullopt), missing);
}

}  // namespace
}  // namespace vantoro
