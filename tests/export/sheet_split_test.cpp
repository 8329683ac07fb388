// Nothing is lost at any size: tables longer than a sheet go on over further sheets, and
// period lists longer than a cell are shortened visibly and reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "export/workbook_writer.h"
#include "export/workbook_writer_internal.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(sheet_split, a_long_table_goes_on_over_further_sheets_right_after_it) {
    result_bundle b = generated_bundle(3);
    numbers units;
    for (int i = 0; i < 8; ++i) units.push_back(i);
    b.df_cleaned = table_of({{"Units of Sold", column::numbers(units)}});
    b.store_summary = generated_bundle(4).store_summary;  // one row more than a sheet holds here
    temp_folder folder;
    const std::string path = folder.file("split.xlsx");
    workbook_detail::write_workbook(b, path, {.max_data_rows = 3});

    read_workbook book = read_back(path);
    EXPECT_THAT(book.sheet_names(),
                ElementsAre("Store_Summary", "Store_Summary (2)", "Detail_Extended", "Region_Summary", "Raw_Cleaned",
                            "Raw_Cleaned (2)", "Raw_Cleaned (3)"));
    const auto& raw = book.sheets[4].rows;
    EXPECT_EQ(raw, (std::vector<std::vector<std::string>>{
                       {"s:Units of Sold"}, {"n:0.0"}, {"n:1.0"}, {"n:2.0"}}));
    EXPECT_EQ(book.sheets[5].rows, (std::vector<std::vector<std::string>>{
                                       {"s:Units of Sold"}, {"n:3.0"}, {"n:4.0"}, {"n:5.0"}}));
    EXPECT_EQ(book.sheets[6].rows, (std::vector<std::vector<std::string>>{{"s:Units of Sold"}, {"n:6.0"}, {"n:7.0"}}));
    ASSERT_EQ(book.sheets[1].rows.size(), 2u);
    EXPECT_EQ(book.sheets[1].rows[0][0], "s:Store Name");
    EXPECT_EQ(book.sheets[1].rows[1][0], "s:Store 3");
}

struct sheet_count {
    std::string name;
    long rows;
    long last_row;
    double first_column_sum;
};

std::vector<sheet_count> count_rows(const std::string& path) {
    const std::string script = std::string(VANTORO_TEST_DATA) + "/../export/count_rows.py";
    FILE* pipe = ::popen(("/usr/bin/python3 '" + script + "' '" + path + "'").c_str(), "r");
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << output;
    std::vector<sheet_count> sheets;
    std::istringstream lines(output);
    std::string hex;
    sheet_count s;
    while (lines >> hex >> s.rows >> s.last_row >> s.first_column_sum) {
        s.name.clear();
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) s.name += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        sheets.push_back(s);
    }
    return sheets;
}

// 1,100,000 rows at the real limit of 1,048,575 rows below the header: a narrow table keeps
// the run short. Read back independently, every row is there, in order.
TEST(sheet_split, more_rows_than_a_sheet_holds_are_all_exported) {
    constexpr long rows = 1'100'000;
    constexpr long per_sheet = 1'048'575;
    numbers index(rows);
    for (long i = 0; i < rows; ++i) index[static_cast<std::size_t>(i)] = static_cast<double>(i + 1);
    result_bundle b = generated_bundle(2);
    b.df_cleaned = table_of({{"Row", column::numbers(index)}});
    temp_folder folder;
    const std::string path = folder.file("big.xlsx");
    write_workbook(b, path);

    const std::vector<sheet_count> sheets = count_rows(path);
    ASSERT_EQ(sheets.size(), 5u);
    EXPECT_EQ(sheets[3].name, "Raw_Cleaned");
    EXPECT_EQ(sheets[3].rows, per_sheet + 1);
    EXPECT_EQ(sheets[3].last_row, per_sheet + 1);
    EXPECT_EQ(sheets[3].first_column_sum, per_sheet * (per_sheet + 1.0) / 2);
    EXPECT_EQ(sheets[4].name, "Raw_Cleaned (2)");
    EXPECT_EQ(sheets[4].rows, rows - per_sheet + 1);
    EXPECT_EQ(sheets[4].last_row, rows - per_sheet + 1);
    EXPECT_EQ(sheets[4].first_column_sum, rows * (rows + 1.0) / 2 - per_sheet * (per_sheet + 1.0) / 2);
}

TEST(sheet_split, an_overlong_period_list_is_shortened_and_reported_but_a_source_text_is_not) {
    std::string periods;
    for (int i = 0; i < 4000; ++i) periods += (i ? "; " : "") + std::string("P-") + std::to_string(100000 + i);
    result_bundle b = generated_bundle(2);
    b.store_summary = table_of({{"Store Name", column::from_texts({"A", "B"})},
                                {"Sales Period", column::from_texts({std::string("2024-01"), periods})}});
    b.detail_ext = table_of({{"Store Name", column::from_texts({"B", "B"})},
                             {"Sales Period", column::from_texts({periods, periods})}});
    temp_folder folder;
    const std::string path = folder.file("lists.xlsx");
    const export_outcome outcome = write_workbook(b, path);

    EXPECT_THAT(outcome.shortened_cells,
                ElementsAre(HasSubstr("sheet \"Store_Summary\", row 3, column B (Sales Period): "),
                            HasSubstr("sheet \"Detail_Extended\", row 2, column B (Sales Period): "),
                            HasSubstr("sheet \"Detail_Extended\", row 3, column B (Sales Period): ")));
    read_workbook book = read_back(path);
    const std::string shown = book.sheets[0].rows[2][1];
    EXPECT_EQ(shown.substr(0, 20), "s:P-100000; P-100001");
    EXPECT_THAT(shown, ::testing::EndsWith(" more)"));
    EXPECT_THAT(shown, HasSubstr("; \u2026 ("));
    EXPECT_EQ(book.sheets[1].rows[1][1], shown);
    EXPECT_EQ(book.sheets[0].rows[1][1], "s:2024-01");

    // The same text in the cleaned report is the file's own and fails the export.
    b.df_cleaned = table_of({{"Sales Period", column::from_texts({periods})}});
    try {
        write_workbook(b, path);
        ADD_FAILURE() << "no failure";
    } catch (const export_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("the sheet \"Raw_Cleaned\", cell A2: the text is longer than"));
    }
}

}  // namespace
}  // namespace vantoro::testing
