#include "processing/result_bundle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bench/report_generator.h"
#include "tests/test_numbers.h"

namespace vantoro {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;
using testing_support::inf;
using opt = std::optional<std::string>;

// A report file holding exactly `bytes`, removed when the test ends.
class report_file {
public:
    explicit report_file(const std::string& bytes) {
        static int counter = 0;
        path_ = (std::filesystem::temp_directory_path() /
                 ("vantoro_process_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".csv"))
                    .string();
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~report_file() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

result_bundle process_text(const std::string& bytes) {
    report_file file(bytes);
    return process_file(file.path());
}

std::vector<opt> texts(const report_table& t, std::string_view name) {
    const column& c = t[name];
    std::vector<opt> out;
    for (std::size_t i = 0; i < c.size(); ++i)
        out.push_back(c.is_missing(i) ? opt() : opt(std::string(c.text(i))));
    return out;
}

const std::string fixture_dir = std::string(VANTORO_TEST_DATA) + "/process_file/";

TEST(process_file, builds_the_whole_bundle_of_a_semicolon_report_with_bom_and_crlf) {
    // Headers in other spellings, comma-decimal rupiah amounts, one row without a unit count, a
    // row without a region, a zero-unit row and an extra column.
    const result_bundle b = process_file(fixture_dir + "semicolon_bom_crlf.csv");
    EXPECT_EQ(b.dropped_rows, 1);

    const report_table& df = b.df_cleaned;
    EXPECT_EQ(df.names, (std::vector<std::string>{"Sales Period", "Store Name", "Sales Region", "Sales Type",
                                                  "Units of Sold", "Final Royalty", "Catatan"}));
    EXPECT_EQ(texts(df, "Sales Type"), (std::vector<opt>{"STREAM", "STREAM", "AD_SUPPORTED_STREAM", "DOWNLOAD"}));
    EXPECT_EQ(df["Units of Sold"].values(), (std::vector<double>{1000, 500, 0, 200}));
    EXPECT_EQ(df["Final Royalty"].values(), (std::vector<double>{1234.5, 617.25, 10, 50}));
    EXPECT_EQ(texts(df, "Catatan"), (std::vector<opt>{std::nullopt, "promo", std::nullopt, std::nullopt}));

    const report_table& stores = b.store_summary;
    EXPECT_EQ(texts(stores, "Store Name"), (std::vector<opt>{"Toko \xC3\x89lan", "Toko Andi"}));
    EXPECT_EQ(stores["Total_Units"].values(), (std::vector<double>{1500, 200}));
    EXPECT_EQ(stores["Total_Royalty"].values(), (std::vector<double>{1861.75, 50}));
    EXPECT_EQ(stores["Avg_Royalty_Per_Play"].values(), (std::vector<double>{1861.75 / 1500, 0.25}));
    EXPECT_EQ(stores["Est_Low"].values(), (std::vector<double>{1861.75 / 1500 * 0.9, 0.25 * 0.9}));
    EXPECT_EQ(stores["Est_High"].values(), (std::vector<double>{1861.75 / 1500 * 1.1, 0.25 * 1.1}));
    EXPECT_EQ(texts(stores, "Sales Period"), (std::vector<opt>{"2024-01; 2024-02", "2024-03"}));

    // Group order: "Toko Andi" before "Toko Élan" (É is above every ASCII letter).
    const report_table& detail = b.detail_ext;
    EXPECT_EQ(texts(detail, "Store Name"), (std::vector<opt>{"Toko Andi", "Toko \xC3\x89lan", "Toko \xC3\x89lan"}));
    EXPECT_EQ(texts(detail, "Sales Type"), (std::vector<opt>{"DOWNLOAD", "AD_SUPPORTED_STREAM", "STREAM"}));
    EXPECT_EQ(texts(detail, "Sales Region"), (std::vector<opt>{std::nullopt, "Bali", "Jawa Barat"}));
    EXPECT_EQ(texts(detail, "Sales Period"), (std::vector<opt>{"2024-03", "2024-01; 2024-02", "2024-01; 2024-02"}));
    EXPECT_EQ(detail["Avg Royalty"].values(), (std::vector<double>{0.25, inf, 1851.75 / 1500}));

    const report_table& region = b.region;
    EXPECT_EQ(region.names, (std::vector<std::string>{"Sales Region", "Total_Units", "Total_Royalty",
                                                      "Avg_Royalty_Per_Play", "Sales Period"}));
    EXPECT_EQ(texts(region, "Sales Region"), (std::vector<opt>{"Bali", "Jawa Barat", std::nullopt}));
    EXPECT_EQ(region["Avg_Royalty_Per_Play"].values(), (std::vector<double>{inf, 1851.75 / 1500, 0.25}));
    EXPECT_EQ(texts(region, "Sales Period"), (std::vector<opt>{"2024-01", "2024-01; 2024-02", std::nullopt}));
}

TEST(process_file, drops_and_counts_rows_lacking_a_number_and_keeps_other_gaps) {
    const result_bundle b = process_text(
        "Store Name,Sales Region,Sales Type,Sales Period,Units of Sold,Final Royalty\n"
        "A,US,Stream,2024-01,10,1.5\n"
        "A,US,Stream,2024-01,,1.5\n"          // no units
        "A,US,Stream,2024-01,10,\n"           // no royalty
        "A,US,Stream,2024-01,ten,1.5\n"       // units do not read
        ",,,,4,2\n"                           // only the numbers: kept
        "B,US,Stream,2024-01,1,n/a\n");       // "n/a" filters to nothing: missing
    EXPECT_EQ(b.dropped_rows, 4);
    EXPECT_EQ(b.df_cleaned.row_count(), 2u);
    EXPECT_EQ(texts(b.df_cleaned, "Store Name"), (std::vector<opt>{"A", std::nullopt}));
    EXPECT_EQ(texts(b.df_cleaned, "Sales Type"), (std::vector<opt>{"STREAM", "NAN"}));
    EXPECT_EQ(texts(b.store_summary, "Store Name"), (std::vector<opt>{std::nullopt, "A"}));
    EXPECT_EQ(texts(b.store_summary, "Sales Period"), (std::vector<opt>{std::nullopt, "2024-01"}));
}

TEST(process_file, loads_reports_without_usable_rows_as_empty_summaries) {
    struct Case { const char* name; std::string bytes; std::int64_t dropped; };
    const Case cases[] = {
        {"every row lacks a number",
         "Store Name,Sales Region,Sales Type,Sales Period,Units of Sold,Final Royalty\n"
         "A,US,Stream,2024-01,,1\nB,US,Stream,2024-01,none,2\nC,US,Stream,2024-01,3,\n",
         3},
        {"header only", "Store Name,Sales Region,Sales Type,Sales Period,Units of Sold,Final Royalty\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const result_bundle b = process_text(c.bytes);
        EXPECT_EQ(b.dropped_rows, c.dropped);
        EXPECT_EQ(b.df_cleaned.row_count(), 0u);
        EXPECT_EQ(b.df_cleaned.column_count(), 6u);
        EXPECT_EQ(b.store_summary.row_count(), 0u);
        EXPECT_EQ(b.store_summary.column_count(), 7u);
        EXPECT_EQ(b.detail_ext.row_count(), 0u);
        EXPECT_EQ(b.region.row_count(), 0u);
        EXPECT_EQ(b.region.column_count(), 5u);
    }
}

// Which failure a bad file reports first follows the order of the processing steps: reading,
// the required columns, the two numeric columns and the sales type (steps that use them), then
// "Sales Period", then the store and region columns.
TEST(process_file, reports_the_first_failure_in_step_order) {
    const std::string no_period = "CSV harus memiliki kolom 'Sales Period'.";
    struct Case { const char* name; std::string header; std::string message_start; };
    const Case cases[] = {
        {"no Sales Period", "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty", no_period},
        {"lower-case sales period is not it",
         "Store Name,Sales Region,Sales Type,sales period,Units of Sold,Final Royalty", no_period},
        {"a blank before the name is not it",
         "Store Name, Sales Period,Sales Region,Sales Type,Units of Sold,Final Royalty", no_period},
        {"a missing required column wins over a missing Sales Period",
         "Store,Sales Region,Sales Type,Units of Sold,Final Royalty", "Kolom hilang: ['Store Name']\n"},
        {"units held twice fail before Sales Period is checked",
         "Store Name,Sales Region,Sales Type,Units of Sold,units_of_sold,Final Royalty", "Column 'Units of Sold'"},
        {"royalty held twice likewise",
         "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,final royalty", "Column 'Final Royalty'"},
        {"sales type held twice likewise",
         "Store Name,Sales Region,Sales Type,SALES_TYPE,Units of Sold,Final Royalty", "Column 'Sales Type'"},
        {"store name held twice fails only after Sales Period is checked",
         "Store Name,store_name,Sales Region,Sales Type,Units of Sold,Final Royalty", no_period},
        {"region held twice likewise",
         "Store Name,Sales Region,sales region,Sales Type,Units of Sold,Final Royalty", no_period},
        {"with Sales Period, store name held twice names the column",
         "Store Name,store_name,Sales Region,Sales Type,Sales Period,Units of Sold,Final Royalty",
         "Column 'Store Name'"},
        {"with Sales Period, store name and region held twice: the store name is reported",
         "Sales Region,sales region,Store Name,store_name,Sales Type,Sales Period,Units of Sold,Final Royalty",
         "Column 'Store Name'"},
        {"with Sales Period, region held twice names the column",
         "Store Name,Sales Region,sales region,Sales Type,Sales Period,Units of Sold,Final Royalty",
         "Column 'Sales Region'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t fields = std::count(c.header.begin(), c.header.end(), ',') + 1;
        std::string row;
        for (std::size_t i = 0; i < fields; ++i) row += i == 0 ? "1" : ",1";
        report_file file(c.header + "\n" + row + "\n");
        EXPECT_THAT([&] { process_file(file.path()); }, ThrowsMessage<processing_error>(StartsWith(c.message_start)));
    }
}

TEST(process_file, finds_sales_period_behind_a_byte_order_mark) {
    const result_bundle b = process_text(
        "\xEF\xBB\xBFSales Period,Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty\n"
        "2024-05,A,US,Stream,2,1\n");
    EXPECT_EQ(texts(b.store_summary, "Sales Period"), (std::vector<opt>{"2024-05"}));
}

// The bundle records the delimiter the file was read with: the detected one, or the one given.
TEST(process_file, reads_with_the_given_delimiter_and_records_it) {
    const std::string header = "Store Name\xC2\xA7Sales Region\xC2\xA7Sales Type\xC2\xA7Sales Period\xC2\xA7Units of Sold\xC2\xA7"
                               "Final Royalty\n";
    report_file section(header + "A\xC2\xA7US\xC2\xA7Stream\xC2\xA7" "2024-01\xC2\xA7" "4\xC2\xA7" "1,5\n");
    const result_bundle detected = process_file(section.path());
    EXPECT_EQ(detected.delimiter, U'\u00A7');
    const result_bundle given = process_file(section.path(), U'\u00A7');
    EXPECT_EQ(given.delimiter, U'\u00A7');
    EXPECT_EQ(texts(given.df_cleaned, "Store Name"), std::vector<opt>{opt("A")});

    report_file commas("Store Name,Sales Region,Sales Type,Sales Period,Units of Sold,Final Royalty\nA,US,Stream,2024-01,4,2\n");
    EXPECT_EQ(process_file(commas.path()).delimiter, U',');
    // Read at a delimiter it does not hold, the file is one column and lacks the required ones.
    EXPECT_THAT([&] { process_file(commas.path(), U';'); },
                ThrowsMessage<processing_error>(HasSubstr("missing")));
    // A line end or the quote character cannot separate fields.
    for (char32_t refused : {U'\n', U'\r', U'"', char32_t{0}, char32_t{0xD800}, char32_t{0x110000}}) {
        SCOPED_TRACE(static_cast<unsigned>(refused));
        EXPECT_THROW(process_file(commas.path(), refused), processing_error);
    }
}

TEST(process_file, passes_reading_failures_on) {
    EXPECT_THROW(process_file(fixture_dir + "no_such_report.csv"), processing_error);
    EXPECT_THROW(process_text(""), processing_error);
    // A byte that is not UTF-8 fails only when UTF-8 was chosen; detection reads it as Windows-1252.
    report_file latin("Store Name,Sales Region,Sales Type,Sales Period,Units of Sold,Final Royalty\n"
                      "A,US,Stream,2024-01,1,\xFF\n");
    load_options utf8;
    utf8.encoding = text_encoding::utf8;
    EXPECT_THAT([&] { process_file(latin.path(), utf8); },
                ThrowsMessage<processing_error>(HasSubstr("is not UTF-8 text: the first invalid byte is on line 2")));
    EXPECT_EQ(process_file(latin.path()).source.encoding, text_encoding::windows_1252);
}

// Failures that splitting at the wrong delimiter can cause carry the delimiter the file was split
// at, so the window can name it; failures it cannot cause carry none.
TEST(process_file, marks_the_failures_a_wrong_delimiter_can_cause) {
    const std::string header = "Store Name,Sales Region,Sales Type,Sales Period,Units of Sold,Final Royalty\n";
    struct Case { const char* name; std::string bytes; std::optional<char32_t> given; std::optional<char32_t> carried; };
    const Case cases[] = {
        {"a record with more fields than the header", header + "A,US,Stream,2024-01,1,2,3\n", U',', U','},
        {"a quote left open", header + "A,US,\"Stream,2024-01,1,2\n", U',', U','},
        {"required columns not found", "Store Name;Sales Region\nA;ID\n", std::nullopt, U';'},
        {"a header read whole at a delimiter it lacks", header + "A,US,Stream,2024-01,4,2\n", U';', U';'},
        {"an empty file", "", U',', std::nullopt},
        {"no Sales Period", "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty\nA,US,S,1,2\n", U',',
         std::nullopt},
        {"binary data", "\x89PNG\r\n\x1A\n" + header, U',', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report_file file(c.bytes);
        try {
            process_file(file.path(), c.given);
            ADD_FAILURE() << "the load succeeded";
        } catch (const processing_error& e) {
            EXPECT_EQ(e.split_delimiter, c.carried) << e.what();
        }
    }
}

// A store that sold in many periods across many regions: every detail row shows the store's whole
// period list, and all of them point at one stored copy of it, so the bundle grows with the file,
// not with rows x list length.
TEST(process_file, detail_rows_share_their_store_s_period_list) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vantoro_process_periods_" + std::to_string(::getpid()) + ".csv"))
                                 .string();
    const std::size_t file_size = bench::write_many_periods_report(path, 20'000, 500);
    const result_bundle bundle = process_file(path);
    std::remove(path.c_str());

    const column& store_list = bundle.store_summary["Sales Period"];
    const column& detail_lists = bundle.detail_ext["Sales Period"];
    ASSERT_EQ(bundle.store_summary.row_count(), 1u);
    ASSERT_EQ(bundle.detail_ext.row_count(), 500u);
    EXPECT_EQ(store_list.text(0).size(), 20'000u * 8 + 19'999u * 2);  // "W0000000; W0000001; ..."
    EXPECT_EQ(detail_lists.store(), store_list.store());
    for (std::size_t row = 0; row < bundle.detail_ext.row_count(); ++row) {
        EXPECT_EQ(detail_lists.cells()[row].offset, store_list.cells()[0].offset);
        EXPECT_EQ(detail_lists.cells()[row].length, store_list.cells()[0].length);
    }
    // The stored lists of the store and of the regions: each period twice, with its separator.
    const std::size_t lists_size = store_list.store()->size() + bundle.region["Sales Period"].store()->size();
    EXPECT_LT(lists_size, file_size);
}

}  // namespace
}  // namespace vantoro
