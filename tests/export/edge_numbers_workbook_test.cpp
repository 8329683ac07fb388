// A report whose amounts sit at the edges of a double, from the file to the workbook: infinite
// totals are written as the texts "inf" and "-inf", a missing average (inf / inf) as an empty
// cell, subnormals and zeros as numbers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "export/workbook_writer.h"
#include "processing/result_bundle.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

TEST(edge_numbers_workbook, infinite_missing_subnormal_and_zero_amounts_are_written_as_shown) {
    temp_folder folder;
    const std::string report = folder.file("edges.csv");
    std::ofstream(report, std::ios::binary)
        << "Store Name,Sales Type,Sales Region,Units of Sold,Final Royalty,Sales Period\n"
        << "Overflow,Stream,R1,1e308,1e308,P\nOverflow,Stream,R1,1e308,1e308,P\nOverflow,Stream,R1,1e308,1e308,P\n"
        << "Rich,Stream,R2,10,1" << std::string(399, '0') << ",P\n"
        << "Subnormal,Stream,R3,1,4.9e-324,P\n"
        << "Zero,Stream,R4,4,(0),P\n"
        << "Refund,Stream,R5,1,-1e400,P\n";
    const result_bundle bundle = process_file(report);
    const std::string path = folder.file("edges.xlsx");
    write_workbook(bundle, path);
    const read_workbook book = read_back(path);
    ASSERT_EQ(book.sheets.size(), 4u);

    // Store_Summary: Store Name, Total_Units, Total_Royalty, Avg_Royalty_Per_Play, Est_Low, Est_High.
    std::map<std::string, std::vector<std::string>> stores;
    for (std::size_t r = 1; r < book.sheets[0].rows.size(); ++r) {
        const auto& row = book.sheets[0].rows[r];
        stores[row.at(0)] = std::vector<std::string>(row.begin() + 1, row.begin() + 6);
    }
    const std::map<std::string, std::vector<std::string>> expected = {
        {"s:Overflow", {"s:inf", "s:inf", "", "", ""}},
        {"s:Rich", {"n:10.0", "s:inf", "s:inf", "s:inf", "s:inf"}},
        {"s:Subnormal", {"n:1.0", "n:5e-324", "n:5e-324", "n:5e-324", "n:5e-324"}},
        {"s:Zero", {"n:4.0", "n:0.0", "n:0.0", "n:0.0", "n:0.0"}},
        {"s:Refund", {"n:1.0", "s:-inf", "s:-inf", "s:-inf", "s:-inf"}},
    };
    EXPECT_EQ(stores, expected);

    // Raw_Cleaned keeps each row's amounts: the overflowing unit counts are finite one by one.
    const auto& raw = book.sheets[3].rows;
    ASSERT_EQ(raw.size(), 8u);
    EXPECT_THAT(raw[1], ::testing::Contains("n:1e+308"));
    EXPECT_THAT(raw[7], ::testing::Contains("s:-inf"));
}

}  // namespace
}  // namespace vantoro::testing
