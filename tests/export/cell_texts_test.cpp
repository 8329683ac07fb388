// Texts come back from a workbook exactly as they were: literal _xHHHH_ sequences, characters
// that grow in XML, control characters, and texts at and over the length a cell holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/cell_text.h"
#include "export/period_list_fit.h"
#include "export/workbook_writer.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

using ::testing::HasSubstr;

TEST(cell_text, literal_escape_forms_get_their_underscore_escaped_and_nothing_else_changes) {
    struct example {
        std::string text;
        std::string written;
    };
    const std::vector<example> examples = {
        {"2024_x000D_01", "2024_x005F_x000D_01"},
        {"_x005F_", "_x005F_x005F_"},
        {"_X0041_ and _x00e9_", "_x005F_X0041_ and _x005F_x00e9_"},
        {"__x0041__", "__x005F_x0041__"},
        {"_x0041__x0042_", "_x005F_x0041__x005F_x0042_"},
        // Not an escape form: too few hex digits, no closing underscore, not hex, no x.
        {"_x004_ _x0041 _x00zz_ _y0041_ _x", "_x004_ _x0041 _x00zz_ _y0041_ _x"},
        {"AD_SUPPORTED_STREAM", "AD_SUPPORTED_STREAM"},
        // Bytes that are not UTF-8 become U+FFFD; NUL stays, for the XML's _x0000_; the escape
        // still applies.
        {std::string("a\xff_x0041_\0b", 11), std::string("a\xEF\xBF\xBD_x005F_x0041_\0b", 19)},
    };
    std::string out;
    for (const auto& e : examples) {
        make_cell_text(e.text, out);
        EXPECT_EQ(out, e.written) << e.text;
    }
}

TEST(cell_text, length_counts_utf16_units_and_stops_early) {
    EXPECT_EQ(cell_text_length("abc"), 3u);
    EXPECT_EQ(cell_text_length("\xC3\xA9\xE6\x9D\xB1"), 2u);         // é 東
    EXPECT_EQ(cell_text_length("\xF0\x9F\x98\x80"), 2u);             // one emoji, two units
    EXPECT_EQ(cell_text_length("\xff\xfe"), 2u);                     // two bad bytes, two U+FFFD
    // A long text is counted only up to just past the limit.
    EXPECT_EQ(cell_text_length(std::string(1'000'000, 'x')), max_cell_chars + 1);
}

// The list keeps whole leading items and names how many it left out; the result always fits.
TEST(period_list_fit, a_list_too_long_for_a_cell_is_cut_at_an_item_and_says_how_many_are_left) {
    std::string list;
    const int periods = 5000;
    for (int i = 0; i < periods; ++i) list += (i ? "; " : "") + std::string("2024-01-") + std::to_string(10000 + i);
    std::string out;
    const std::size_t left_out = fit_period_list(list, out);
    ASSERT_GT(left_out, 0u);
    EXPECT_LE(cell_text_length(out, 1u << 30), max_cell_chars);
    const std::string note = "; \u2026 (" + std::to_string(left_out) + " more)";
    ASSERT_GE(out.size(), note.size());
    EXPECT_EQ(out.substr(out.size() - note.size()), note);
    const std::string kept = out.substr(0, out.size() - note.size());
    EXPECT_EQ(list.substr(0, kept.size() + 2), kept + "; ");  // cut right before a separator
    std::size_t kept_items = 1;
    for (char c : kept) kept_items += c == ';';
    EXPECT_EQ(kept_items + left_out, static_cast<std::size_t>(periods));
    // Nothing more would have fitted.
    EXPECT_GT(kept.size() + 2 + 13 + note.size(), max_cell_chars);

    EXPECT_EQ(fit_period_list("2024-01; 2024-02", out), 0u);
    EXPECT_EQ(out, "2024-01; 2024-02");
    // Not even the first item fits.
    EXPECT_EQ(fit_period_list(std::string(40000, 'p') + "; 2024-02", out), 2u);
    EXPECT_EQ(out, "\u2026 (2 more)");
}

// Texts that readers must give back unchanged, in a header and in cells.
const std::vector<std::string> tricky_texts = {
    "2024_x000D_01", "_x005F_", "_x0041_", "_X0041_", "a_x00e9_b", "__x0041__", "_x004",
    "x\x01y_x", "tab\there", "line\nbreak", "cr\rhere", " leading and trailing ",
    "&amp; <b> \"q\" 'a' &<>&<>", "Caf\xC3\xA9 \xE2\x98\x95 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80",
};

result_bundle tricky_bundle() {
    result_bundle b = generated_bundle(1);
    texts column_texts(tricky_texts.begin(), tricky_texts.end());
    texts filler(tricky_texts.size(), std::string("x"));
    b.df_cleaned = table_of({{"_x0041_ header", column::from_texts(column_texts)},
                             {"Filler", column::from_texts(filler)}});
    return b;
}

void expect_tricky_texts(const read_sheet& sheet, const char* reader) {
    SCOPED_TRACE(reader);
    ASSERT_EQ(sheet.rows.size(), tricky_texts.size() + 1);
    EXPECT_EQ(sheet.rows[0][0], "s:_x0041_ header");
    for (std::size_t i = 0; i < tricky_texts.size(); ++i) EXPECT_EQ(sheet.rows[i + 1][0], "s:" + tricky_texts[i]);
}

TEST(cell_text, two_independent_readers_give_every_text_back_exactly) {
    temp_folder folder;
    const std::string path = folder.file("texts.xlsx");
    write_workbook(tricky_bundle(), path);

    expect_tricky_texts(read_back(path).sheets.at(3), "openpyxl");
    std::optional<read_workbook> office = read_back_with_libreoffice(path);
    if (!office) GTEST_SKIP() << "LibreOffice (soffice) is not installed: the second reader was not run";
    expect_tricky_texts(office->sheets.at(3), "LibreOffice");
}

// Every "&", "<" and ">" grows to four or five bytes of XML; the sheet is still whole.
TEST(cell_text, texts_that_grow_in_xml_are_written_whole) {
    texts grown;
    for (int i = 0; i < 2000; ++i) grown.push_back(std::string(300, "&<>"[i % 3]) + std::to_string(i));
    result_bundle b = generated_bundle(1);
    b.df_cleaned = table_of({{"Grown", column::from_texts(grown)}});
    temp_folder folder;
    write_workbook(b, folder.file("grown.xlsx"));
    read_workbook book = read_back(folder.file("grown.xlsx"));
    ASSERT_EQ(book.sheets[3].rows.size(), 2001u);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(book.sheets[3].rows[i + 1][0], "s:" + *grown[i]);
}

TEST(cell_text, a_source_text_over_the_limit_fails_and_one_at_the_limit_is_written) {
    temp_folder folder;
    // 32,767 characters exactly, three bytes each: over the limit in bytes, not in characters.
    std::string at_limit;
    for (std::size_t i = 0; i < max_cell_chars; ++i) at_limit += "\xE6\x9D\xB1";
    result_bundle b = generated_bundle(1);
    b.df_cleaned = table_of({{"Long", column::from_texts({at_limit})}});
    write_workbook(b, folder.file("at_limit.xlsx"));
    EXPECT_EQ(read_back(folder.file("at_limit.xlsx")).sheets[3].rows[1][0], "s:" + at_limit);

    struct over {
        const char* name;
        std::string text;
        const char* reason;
    };
    const std::vector<over> cases = {
        {"one character more", at_limit + "x", "the text is longer than the 32,767 characters a cell holds"},
        // A gigabyte-sized cell is refused without being converted first (bad bytes throughout).
        {"a huge text of bad bytes", std::string(std::size_t{1} << 28, '\xff'),
         "the text is longer than the 32,767 characters a cell holds"},
        {"escapes that push it over", std::string(32760, 'x') + "_x0041_",
         "once its literal _xHHHH_ sequences are escaped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        result_bundle big = generated_bundle(1);
        big.store_summary = table_of({{"Store Name", column::from_texts({std::string("ok"), c.text})}});
        try {
            write_workbook(big, folder.file("over.xlsx"));
            ADD_FAILURE() << "no failure";
        } catch (const export_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("the sheet \"Store_Summary\", cell A3: "));
            EXPECT_THAT(e.what(), HasSubstr(c.reason));
        }
    }
}

}  // namespace
}  // namespace vantoro::testing
