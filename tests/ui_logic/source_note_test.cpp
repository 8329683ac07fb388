#include "ui/logic/source_note.h"

#include <gtest/gtest.h>

namespace vantoro {
namespace {

TEST(source_note, names_what_detection_chose_and_what_the_reader_left_out) {
    struct note_case {
        const char* what;
        bool delimiter_detected;
        text_encoding encoding;
        bool encoding_detected;
        std::size_t header_line;
        std::optional<std::size_t> total_line;
        const char* note;
    };
    const note_case cases[] = {
        {"all chosen", false, text_encoding::windows_1252, false, 1, std::nullopt, ""},
        {"detected UTF-8 is no news", true, text_encoding::utf8, true, 1, std::nullopt, "detected: ;"},
        {"chosen delimiter, detected encoding", false, text_encoding::windows_1252, true, 1, std::nullopt,
         "detected: Windows-1252"},
        {"both detected", true, text_encoding::utf16, true, 1, std::nullopt, "detected: ; \u00B7 UTF-16"},
        {"header below titles", true, text_encoding::utf8, true, 4, std::nullopt,
         "detected: ; \u00B7 header on line 4"},
        {"everything", true, text_encoding::iso_8859_15, true, 3, 120,
         "detected: ; \u00B7 ISO-8859-15 \u00B7 header on line 3 \u00B7 total line 120 left out"},
        {"only a total line", false, text_encoding::utf8, false, 1, 9, "total line 9 left out"},
    };
    for (const note_case& c : cases) {
        SCOPED_TRACE(c.what);
        report_source source;
        source.encoding = c.encoding;
        source.encoding_detected = c.encoding_detected;
        source.header_line = c.header_line;
        source.header_below_title = c.header_line > 1;
        source.total_line = c.total_line;
        EXPECT_EQ(loaded_source_note(U';', c.delimiter_detected, source), c.note);
    }
}

TEST(source_note, tells_of_what_the_reader_kept_in_doubt) {
    report_source source;
    source.encoding_detected = false;
    source.last_row_equals_sum_above = 14;
    EXPECT_EQ(loaded_source_note(U',', false, source), "line 14 kept as a sale: it equals the sum of the rows above");
    source.last_row_equals_sum_above.reset();
    source.stray_bytes = 1;
    source.stray_byte_lines = {7};
    EXPECT_EQ(loaded_source_note(U',', false, source), "1 byte not UTF-8, read as Windows-1252 (line 7)");
    source.stray_bytes = 9;
    source.stray_byte_lines = {7, 9};
    EXPECT_EQ(loaded_source_note(U',', false, source), "9 bytes not UTF-8, read as Windows-1252 (first on lines 7, 9)");
}

// A workbook names the sheet read, never a delimiter or an encoding, and counts rows.
TEST(source_note, a_workbook_names_its_sheet_and_counts_rows) {
    report_source source;
    source.kind = report_source::file_kind::xlsx;
    source.encoding = text_encoding::windows_1252;  // whatever it holds, it is no news for a workbook
    source.sheets = {"Summary", "Royalties"};
    source.sheet = 1;
    EXPECT_EQ(loaded_source_note(U',', true, source), "sheet: Royalties");
    source.header_line = 3;
    source.header_below_title = true;
    source.total_line = 40;
    EXPECT_EQ(loaded_source_note(U',', true, source),
              "sheet: Royalties \u00B7 header on row 3 \u00B7 total row 40 left out");
}

}  // namespace
}  // namespace vantoro
