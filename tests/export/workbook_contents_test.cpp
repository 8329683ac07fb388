// What an exported workbook holds, read back with openpyxl.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/workbook_writer.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

using ::testing::ElementsAre;
using rows = std::vector<std::vector<std::string>>;

// The position counts as well as the name, because the tests index sheets by number: sheets[0]
// holds store_summary, sheets[1] detail_ext, sheets[2] region and sheets[3] df_cleaned. Reordering
// this list means changing those indexes too.
const std::vector<std::string> sheet_order = {"Store_Summary", "Detail_Extended", "Region_Summary",
                                              "Raw_Cleaned"};

// A small bundle in the shape process_file gives: a store without a name, an infinite and an
// undefined average, a period list, and a cleaned report with one extra column.
result_bundle small_bundle() {
    result_bundle b;
    // The averages are royalty over units: 5 / 0 gives inf, 10 / 40 gives 0.25 and 0 / 4 gives 0.
    // The estimates lie ten percent to either side, 0.225 and 0.275 for 0.25, and an infinite
    // average keeps them infinite.
    b.store_summary = table_of({
        {"Store Name", column::from_texts({"Spotify", "Apple Music", std::nullopt})},
        {"Total_Units", column::numbers({0, 40, 4})},
        {"Total_Royalty", column::numbers({5, 10, 0})},
        {"Avg_Royalty_Per_Play", column::numbers({inf, 0.25, 0})},
        {"Est_Low", column::numbers({inf, 0.225, 0})},
        {"Est_High", column::numbers({inf, 0.275, 0})},
        {"Sales Period", column::from_texts({"2024-01", "2024-01; 2024-02", std::nullopt})},
    });
    // The second row has a negative average. Its Higher Royalty is still the average times 1.1, so
    // -0.125 gives -0.1375, which is the smaller number of the two bounds.
    b.detail_ext = table_of({
        {"Store Name", column::from_texts({"Apple Music", "Apple Music"})},
        {"Sales Type", column::from_texts({"DOWNLOAD", "STREAM"})},
        {"Sales Period", column::from_texts({"2024-01; 2024-02", "2024-01; 2024-02"})},
        {"Sales Region", column::from_texts({"ID", std::nullopt})},
        {"Avg Royalty", column::numbers({0.5, -0.125})},
        {"Higher Royalty", column::numbers({0.55, -0.1375})},
        {"Lower Royalty", column::numbers({0.45, -0.1125})},
    });
    // 15 / 44 needs sixteen digits to survive the round trip, and 0 / 0 gives the undefined
    // average, nan.
    b.region = table_of({
        {"Sales Region", column::from_texts({"ID", std::nullopt})},
        {"Total_Units", column::numbers({44, 0})},
        {"Total_Royalty", column::numbers({15, 0})},
        {"Avg_Royalty_Per_Play", column::numbers({0.3409090909090909, nan})},
        {"Sales Period", column::from_texts({"2024-01; 2024-02", std::nullopt})},
    });
    // "NAN" is a text here, unlike the undefined number in region. 1.5e16 is large enough for
    // Python's repr to switch to an exponent. The empty Artist is a present but empty text, where
    // the missing region is a nullopt.
    b.df_cleaned = table_of({
        {"Store Name", column::from_texts({"Spotify", "Apple Music"})},
        {"Sales Region", column::from_texts({"ID", std::nullopt})},
        {"Sales Type", column::from_texts({"STREAM", "NAN"})},
        {"Sales Period", column::from_texts({"2024-01", "2024-02"})},
        {"Units of Sold", column::numbers({1234567, 0})},
        {"Final Royalty", column::numbers({1.5e16, -inf})},
        {"Artist", column::from_texts({"Café ☕ 東京", ""})},
    });
    return b;
}

// Each sheet is compared whole, header included, so a wrong cell type, an extra column or a
// shifted row fails the test just as a wrong value does.
TEST(workbook_contents, four_sheets_in_order_each_with_its_table) {
    temp_folder folder;
    std::string path = folder.file("report.xlsx");
    write_workbook(small_bundle(), path);

    read_workbook book = read_back(path);
    // Ends the test when a sheet is missing, since the indexes below would then run past the
    // vector.
    ASSERT_EQ(book.sheet_names(), sheet_order);
    // An infinite number comes back as the text "inf", while a missing text leaves its cell empty.
    // Whole numbers are shown as floats, so 40 reads "n:40.0".
    EXPECT_EQ(book.sheets[0].rows,
              (rows{{"s:Store Name", "s:Total_Units", "s:Total_Royalty", "s:Avg_Royalty_Per_Play",
                     "s:Est_Low", "s:Est_High", "s:Sales Period"},
                    {"s:Spotify", "n:0.0", "n:5.0", "s:inf", "s:inf", "s:inf", "s:2024-01"},
                    {"s:Apple Music", "n:40.0", "n:10.0", "n:0.25", "n:0.225", "n:0.275",
                     "s:2024-01; 2024-02"},
                    {"", "n:4.0", "n:0.0", "n:0.0", "n:0.0", "n:0.0", ""}}));
    EXPECT_EQ(book.sheets[1].rows,
              (rows{{"s:Store Name", "s:Sales Type", "s:Sales Period", "s:Sales Region",
                     "s:Avg Royalty", "s:Higher Royalty", "s:Lower Royalty"},
                    {"s:Apple Music", "s:DOWNLOAD", "s:2024-01; 2024-02", "s:ID", "n:0.5", "n:0.55",
                     "n:0.45"},
                    {"s:Apple Music", "s:STREAM", "s:2024-01; 2024-02", "", "n:-0.125",
                     "n:-0.1375", "n:-0.1125"}}));
    // Unlike inf, nan is not spelled out: the undefined average in the last row is an empty cell,
    // not "s:nan".
    EXPECT_EQ(book.sheets[2].rows,
              (rows{{"s:Sales Region", "s:Total_Units", "s:Total_Royalty",
                     "s:Avg_Royalty_Per_Play", "s:Sales Period"},
                    {"s:ID", "n:44.0", "n:15.0", "n:0.3409090909090909", "s:2024-01; 2024-02"},
                    {"", "n:0.0", "n:0.0", "", ""}}));
    // The missing region and the empty Artist both read "", so the comparison does not tell a
    // nullopt from an empty text.
    EXPECT_EQ(book.sheets[3].rows,
              (rows{{"s:Store Name", "s:Sales Region", "s:Sales Type", "s:Sales Period",
                     "s:Units of Sold", "s:Final Royalty", "s:Artist"},
                    {"s:Spotify", "s:ID", "s:STREAM", "s:2024-01", "n:1234567.0", "n:1.5e+16",
                     "s:Café ☕ 東京"},
                    {"s:Apple Music", "", "s:NAN", "s:2024-02", "n:0.0", "s:-inf", ""}}));
}

// Texts that a spreadsheet would take for a formula or a number when typed stay texts, and
// bytes that XML cannot carry are replaced instead of making the workbook unreadable.
TEST(workbook_contents, texts_stay_texts_and_unwritable_bytes_are_replaced) {
    struct text_case {
        const char* name;
        std::string text;
        // The expected cell as read_back gives it. The "s:" is part of the check: a text taken for
        // a number or a formula would come back with another prefix.
        std::string read;
    };
    // Some literals are split before "cd" because a hex escape takes in all hex digits that
    // follow, so "\xffcd" would be one escape instead of a byte and two letters. The bytes ef bf
    // bd are U+FFFD, the replacement character, in UTF-8. The texts with a NUL give their length,
    // as they would otherwise end at it.
    const std::vector<text_case> cases = {
        {"formula", "=SUM(A1:A2)", "s:=SUM(A1:A2)"},
        {"plus", "+62 812 555", "s:+62 812 555"},
        {"minus", "-5", "s:-5"},
        {"at", "@home", "s:@home"},
        {"number text", "12.50", "s:12.50"},
        {"surrounding blanks", "  padded  ", "s:  padded  "},
        {"markup characters", "<b>R&B</b> \"q\"", "s:<b>R&B</b> \"q\""},
        {"emoji and scripts", "😀 Ünïcödé عربى", "s:😀 Ünïcödé عربى"},
        {"invalid byte", "ab\xff" "cd", "s:ab\xef\xbf\xbd" "cd"},
        {"cut sequence", "caf\xc3", "s:caf\xef\xbf\xbd"},
        // Written as _x0000_, as the other control characters are, and read back as NUL.
        {"zero byte", std::string("a\0b", 3), std::string("s:a\0b", 5)},
        {"U+FFFF", "x\xef\xbf\xbfy", "s:x\xef\xbf\xbdy"},
    };
    texts column_texts;
    // One row per case, in order, so case i is found in row i + 1, below the header.
    for (const auto& c : cases) column_texts.push_back(c.text);
    result_bundle b;
    // Only the cleaned table is filled. The other three keep their default state, and the workbook
    // must still have all four sheets for index 3 to be the right one.
    b.df_cleaned = table_of({{"Text", column::from_texts(column_texts)}});

    temp_folder folder;
    std::string path = folder.file("texts.xlsx");
    write_workbook(b, path);
    read_workbook book = read_back(path);
    ASSERT_EQ(book.sheets.size(), 4u);
    const auto& sheet = book.sheets[3].rows;
    ASSERT_EQ(sheet.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Comparing the whole row also proves that the sheet has a single column.
        EXPECT_EQ(sheet[i + 1], std::vector<std::string>{cases[i].read});
    }
}

// Numbers read back as the very double written, the largest ones included. openpyxl reads a
// number without a point or exponent as an integer, which has no negative zero.
TEST(workbook_contents, numbers_keep_their_value) {
    // The last three sit at the edge of the range of a double. Rounded to 15 digits, the largest
    // would become 1.79769313486232e+308, which is out of range, so the writer must keep more
    // digits than that.
    const numbers values = {0.1, -0.125, 1e-300, 123456789012345.6, -2.5e-7, 42, -0.0,
                            1.7976931348623157e308, -1.7976931348623155e308, 1.797693134862315e308};
    // Matched to values by position, so an entry added to one list needs its partner in the other.
    // The spelling is Python's repr: -2.5e-7 has a two-digit exponent and 42 gains ".0".
    const std::vector<std::string> read = {
        "n:0.1", "n:-0.125", "n:1e-300", "n:123456789012345.6", "n:-2.5e-07", "n:42.0", "n:0.0",
        "n:1.7976931348623157e+308", "n:-1.7976931348623155e+308", "n:1.797693134862315e+308"};
    result_bundle b;
    b.region = table_of({{"Value", column::numbers(values)}});
    temp_folder folder;
    std::string path = folder.file("numbers.xlsx");
    write_workbook(b, path);
    read_workbook book = read_back(path);
    const auto& sheet = book.sheets[2].rows;
    ASSERT_EQ(sheet.size(), values.size() + 1);
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(sheet[i + 1][0], read[i]) << i;
}

// The views show at most 2000 rows; the workbook has them all.
TEST(workbook_contents, long_tables_are_written_in_full_and_in_order) {
    const std::size_t n = 2500;
    temp_folder folder;
    std::string path = folder.file("long.xlsx");
    write_workbook(generated_bundle(n), path);

    read_workbook book = read_back(path);
    ASSERT_EQ(book.sheet_names(), sheet_order);
    for (const auto& sheet : book.sheets) {
        SCOPED_TRACE(sheet.name);
        // The header takes row 0, which makes n + 1 rows and puts record i in row i + 1.
        ASSERT_EQ(sheet.rows.size(), n + 1);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& row = sheet.rows[i + 1];
            // The running number is in the second column of this sheet, as "n:7.0" for i = 7, and
            // in the store name, "s:Store 7", on the others. Asserting instead of expecting stops
            // at the first wrong row rather than reporting thousands.
            if (sheet.name == "Region_Summary") {
                ASSERT_EQ(row[1], "n:" + std::to_string(i) + ".0") << i;
            } else {
                ASSERT_EQ(row[0], "s:Store " + std::to_string(i)) << i;
            }
        }
    }
    // Row n is the last one, record 2499, checked across all its columns; its royalty is half its
    // units, 2499 / 2 = 1249.5.
    EXPECT_EQ(book.sheets[3].rows[n], (std::vector<std::string>{
                                          "s:Store 2499", "s:ID", "s:STREAM", "s:2024-01",
                                          "n:2499.0", "n:1249.5", "s:note 2499"}));
}

// A report whose rows were all dropped still exports its four sheets, each with its header.
TEST(workbook_contents, tables_without_rows_give_header_only_sheets) {
    temp_folder folder;
    std::string path = folder.file("empty.xlsx");
    write_workbook(generated_bundle(0), path);

    read_workbook book = read_back(path);
    ASSERT_EQ(book.sheet_names(), sheet_order);
    EXPECT_EQ(book.sheets[0].rows, (rows{{"s:Store Name", "s:Total_Units", "s:Total_Royalty",
                                          "s:Avg_Royalty_Per_Play", "s:Est_Low", "s:Est_High",
                                          "s:Sales Period"}}));
    // Exactly one row: neither a blank line after the header nor a sheet without any rows will
    // pass.
    for (const auto& sheet : book.sheets) EXPECT_EQ(sheet.rows.size(), 1u) << sheet.name;
    // The header of the cleaned sheet must keep its full width of seven columns without any data
    // below it.
    EXPECT_EQ(book.sheets[3].rows[0].size(), 7u);
}

}  // namespace
}  // namespace vantoro::testing
