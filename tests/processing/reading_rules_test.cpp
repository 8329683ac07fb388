// The reading rules never drop or alter a sale: small statements shaped like the ones where a
// total line, a title line, a header, a stray byte or a repeated row once cost a sale or changed
// a name, each checked by the rows and totals that must come out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <optional>
#include <string>
#include <vector>

#include "processing/cleaning/total_line.h"
#include "processing/insights/build_insights.h"
#include "processing/reading/csv_reader.h"
#include "processing/reading/text_encoding.h"
#include "processing/result_bundle.h"
#include "tests/processing/bundle_loading.h"
#include "tests/processing/temp_file.h"

namespace vantoro {
namespace {

using ::testing::HasSubstr;
using testing_support::known_header;
using testing_support::load;
using testing_support::store_totals;
using testing_support::temp_file;
using totals = std::map<std::string, std::pair<double, double>>;

load_options proposing() {
    load_options options;
    options.propose_columns = true;
    return options;
}

// A last row whose numbers equal the sums above is left out only when it names no sale.
TEST(reading_rules, a_sale_that_adds_up_is_never_taken_for_a_total_line) {
    struct Case {
        const char* name;
        std::string bytes;
        totals stores;
        std::optional<std::size_t> total_line, kept_line;
    };
    const std::string two = "A,US,S,10,1.50,2024-01\nB,US,S,5,0.75,2024-01\n";
    const std::string titled_header =
        "Store Name,Sales Region,Sales Type,Title,Units of Sold,Final Royalty,Sales Period\n";
    const Case cases[] = {
        {"a store named Total Music, region and period in digits",
         known_header + two + "Total Music,360,S,15,2.25,202401\n",
         {{"A", {10, 1.5}}, {"B", {5, 0.75}}, {"Total Music", {15, 2.25}}}, std::nullopt, 4},
        {"an empty store beside a title that starts with Total",
         titled_header + "A,US,S,Song,10,1.50,2024-01\nB,US,S,Song,5,0.75,2024-01\n"
                         ",US,S,Total Eclipse of the Heart,15,2.25,2024-01\n",
         {{"A", {10, 1.5}}, {"B", {5, 0.75}}, {"", {15, 2.25}}}, std::nullopt, 4},
        {"an artist Sum 41 at a store that reads as a number",
         "Store Name,Sales Region,Sales Type,Artist,Units of Sold,Final Royalty,Sales Period\n"
         "A,US,S,X,10,1.50,2024-01\nB,US,S,Y,5,0.75,2024-01\n7digital,,,Sum 41,15,2.25,\n",
         {{"A", {10, 1.5}}, {"B", {5, 0.75}}, {"7digital", {15, 2.25}}}, std::nullopt, 4},
        {"a store Total Radio below rows of nothing",
         known_header + "A,US,S,0,0,2024-01\nB,US,S,0,0,2024-01\nTotal Radio,US,S,0,0,2024-01\n",
         {{"A", {0, 0}}, {"B", {0, 0}}, {"Total Radio", {0, 0}}}, std::nullopt, 4},
        {"rows of nothing and a sale of nothing", known_header + "A,US,S,0,0,2024-01\nB,US,S,0,0,2024-01\n"
                                                                  "C,US,S,0,0,2024-01\n",
         {{"A", {0, 0}}, {"B", {0, 0}}, {"C", {0, 0}}}, std::nullopt, std::nullopt},
        {"a period in digits on a total line names a sale", known_header + two + "Total,,,15,2.25,202401\n",
         {{"A", {10, 1.5}}, {"B", {5, 0.75}}, {"Total", {15, 2.25}}}, std::nullopt, 4},
        {"no label: kept and noted", known_header + two + ",,,15,2.25,\n",
         {{"A", {10, 1.5}}, {"B", {5, 0.75}}, {"", {15, 2.25}}}, std::nullopt, 4},
        // Total lines as statements write them are still left out.
        {"Total on its own", known_header + two + "Total,,,15,2.25,\n", {{"A", {10, 1.5}}, {"B", {5, 0.75}}}, 4,
         std::nullopt},
        {"Grand total: in the region column", known_header + two + ",Grand total:,,15,2.25,\n",
         {{"A", {10, 1.5}}, {"B", {5, 0.75}}}, 4, std::nullopt},
        {"Total for March", known_header + two + "Total for March,,,15,2.25,\n", {{"A", {10, 1.5}}, {"B", {5, 0.75}}},
         4, std::nullopt},
        {"Subtotal 2024-01 in a title column",
         titled_header + "A,US,S,Song,10,1.50,2024-01\nB,US,S,Song,5,0.75,2024-01\n,,,Subtotal 2024-01,15,2.25,\n",
         {{"A", {10, 1.5}}, {"B", {5, 0.75}}}, 4, std::nullopt},
        {"Sum. with a currency repeated",
         "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Currency,Sales Period\n"
         "A,US,S,10,1.50,EUR,2024-01\nB,US,S,5,0.75,EUR,2024-01\nSum.,,,15,2.25,EUR,\n",
         {{"A", {10, 1.5}}, {"B", {5, 0.75}}}, 4, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const result_bundle b = load(c.bytes);
        EXPECT_EQ(store_totals(b), c.stores);
        EXPECT_EQ(b.source.total_line, c.total_line);
        EXPECT_EQ(b.source.last_row_equals_sum_above, c.kept_line);
    }
}

TEST(reading_rules, total_labels_are_total_words_alone_or_with_a_period) {
    for (const char* label : {"Total", "TOTALS:", "Grand Total", "sum", "Subtotal:", "Total for March",
                              "Total March 2024", "Total: Q1 2024", "Totals 01/03/2024 - 31/03/2024", "Total."})
        EXPECT_TRUE(is_total_label(label)) << label;
    for (const char* label : {"Total Music", "Total Eclipse of the Heart", "Sum 41", "Totally Records", "Summit",
                              "Total Radio FM", "Subtotal Records", ""})
        EXPECT_FALSE(is_total_label(label)) << label;
}

// Rows of a table are data, never title lines; the first line stays the header unless a later
// line is clearly a better one.
TEST(reading_rules, data_rows_are_never_taken_for_title_lines_or_for_the_header) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t header_line;
        totals stores;
        std::int64_t dropped;
    };
    const std::string second = "Retailer,Territory,Quantity,Royalty,Period\nC,FR,2,2.10,2024-02\nD,US,1,1.00,2024-02\n";
    const totals four = {{"A", {10, 1.5}}, {"B", {5, 0.75}}, {"C", {2, 2.1}}, {"D", {1, 1}}};
    const std::string more_rows = "B,US,Stream,10,1.50,,March\nC,US,Stream,5,0.75,,March\nC,DE,Stream,5,0.75,,March\n"
                                  "C,FR,Stream,10,1.50,,March\n";
    const totals after_promo = {{"B", {10, 1.5}}, {"C", {20, 3}}};
    const Case cases[] = {
        {"a statement pasted under one whose header ends with a delimiter",
         "Retailer,Territory,Quantity,Royalty,Period,\nA,US,10,1.50,2024-01\nB,DE,5,0.75,2024-01\n" + second, 1, four,
         1},
        {"the same below a title line",
         "Statement March,,,,\nRetailer,Territory,Quantity,Royalty,Period,\nA,US,10,1.50,2024-01\n"
         "B,DE,5,0.75,2024-01\n" + second,
         2, four, 1},
        {"a header with one empty name over a row of words in the number columns",
         "Store,Territory,Type,Quantity,Royalty,,Month\nA,US,Stream,promo,none,free,March\n" + more_rows, 1,
         after_promo, 1},
        {"the same row further down",
         "Store,Territory,Type,Quantity,Royalty,,Month\nB,US,Stream,1,0.10,,March\n"
         "A,US,Stream,promo,none,free,March\n" + more_rows,
         1, {{"B", {11, 1.6}}, {"C", {20, 3}}}, 1},
        // Title lines above a header are still found.
        {"title lines padded to the width", "Royalty statement,,,,\nAccount,12345,,,\n" + second, 3,
         {{"C", {2, 2.1}}, {"D", {1, 1}}}, 0},
        {"a title line of four names and a gap over the known headers",
         "Label: X,Period: March,Currency: USD,Account: Y,,\n" + known_header + "C,FR,S,2,2.10,2024-02\n"
         "D,US,S,1,1.00,2024-02\n",
         2, {{"C", {2, 2.1}}, {"D", {1, 1}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const result_bundle b = load(c.bytes, proposing());
        EXPECT_EQ(b.source.header_line, c.header_line);
        EXPECT_EQ(store_totals(b), c.stores);
        EXPECT_EQ(b.dropped_rows, c.dropped);
    }
}

// One stray byte in a UTF-8 report is read as the Windows-1252 character it stands for; every
// other character stays as written. A byte-order mark is dropped whatever the encoding.
TEST(reading_rules, a_stray_byte_changes_no_other_name) {
    struct Case {
        const char* name;
        std::string bytes;
        totals stores;
        text_encoding encoding;
        std::size_t stray;
        std::vector<std::size_t> lines;
    };
    const std::string muzik = "M\xC3\xBCzik M\xC3\xA4rket";  // "Müzik Märket"
    const std::string rows = muzik + ",TR,S,10,1.50,2024-01\n" + muzik + ",DE,S,5,0.75,2024-01\n";
    const std::string note_header =
        "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period,Note\n";
    const Case cases[] = {
        {"a Windows-1252 e-acute pasted into the last row", known_header + rows + "Caf\xE9,FR,S,2,2.10,2024-02\n",
         {{muzik, {15, 2.25}}, {"Caf\xC3\xA9", {2, 2.1}}}, text_encoding::utf8, 1, {4}},
        {"a file cut inside its last character",
         note_header + muzik + ",TR,S,10,1.50,2024-01,\n" + muzik + ",DE,S,5,0.75,2024-01,fee \xE2\x82",
         {{muzik, {15, 2.25}}}, text_encoding::utf8, 2, {3}},
        {"stray bytes on several lines, CRLF line ends",
         "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\r\n" + muzik +
             ",TR,S,10,1.50,2024-01\r\nCaf\xE9,FR,S,2,2.10,2024-02\r\nCaf\xE9,FR,S,1,1.00,2024-02\r\n",
         {{muzik, {10, 1.5}}, {"Caf\xC3\xA9", {3, 3.1}}}, text_encoding::utf8, 2, {3, 4}},
        {"a UTF-8 byte-order mark and a stray byte further on", "\xEF\xBB\xBF" + known_header + rows +
                                                                     "Caf\xE9,FR,S,2,2.10,2024-02\n",
         {{muzik, {15, 2.25}}, {"Caf\xC3\xA9", {2, 2.1}}}, text_encoding::utf8, 1, {4}},
        // Without a multi-byte character, or with fewer of them than stray bytes, the file is
        // Windows-1252, as before.
        {"Windows-1252 throughout", known_header + "Caf\xE9,FR,S,2,2.10,2024-02\nK\xF6ln,DE,S,1,1.00,2024-02\n",
         {{"Caf\xC3\xA9", {2, 2.1}}, {"K\xC3\xB6ln", {1, 1}}}, text_encoding::windows_1252, 0, {}},
        {"Windows-1252 with a chance pair that reads as UTF-8",
         known_header + "Caf\xE9 \xC2\xA3,FR,S,2,2.10,2024-02\nK\xF6ln \xE9t\xE9,DE,S,1,1.00,2024-02\n",
         {{"Caf\xC3\xA9 \xC3\x82\xC2\xA3", {2, 2.1}}, {"K\xC3\xB6ln \xC3\xA9t\xC3\xA9", {1, 1}}},
         text_encoding::windows_1252, 0, {}},
        {"Windows-1252 behind a UTF-8 byte-order mark",
         "\xEF\xBB\xBF" + known_header + "Caf\xE9,FR,S,2,2.10,2024-02\nK\xF6ln,DE,S,1,1.00,2024-02\n",
         {{"Caf\xC3\xA9", {2, 2.1}}, {"K\xC3\xB6ln", {1, 1}}}, text_encoding::windows_1252, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const result_bundle b = load(c.bytes);
        EXPECT_EQ(store_totals(b), c.stores);
        EXPECT_EQ(b.source.encoding, c.encoding);
        EXPECT_EQ(b.source.stray_bytes, c.stray);
        EXPECT_EQ(b.source.stray_byte_lines, c.lines);
    }
    // The cut character's bytes are kept as the characters they are in Windows-1252.
    const result_bundle cut = load(note_header + muzik + ",TR,S,10,1.50,2024-01,\n" + muzik + ",DE,S,5,0.75,2024-01,fee \xE2\x82");
    EXPECT_EQ(cut.df_cleaned["Note"].text(1), "fee \xC3\xA2\xE2\x80\x9A");
    // A UTF-8 chosen by the user still has to be UTF-8 throughout.
    load_options utf8;
    utf8.encoding = text_encoding::utf8;
    temp_file chosen(known_header + rows + "Caf\xE9,FR,S,2,2.10,2024-02\n");
    EXPECT_THAT([&] { process_file(chosen.path(), utf8); },
                ::testing::ThrowsMessage<processing_error>(HasSubstr("is not UTF-8 text")));
}

// Rows are repeats when their cells are equal as the reader read them, however the records were
// written.
TEST(reading_rules, repeated_rows_are_found_by_their_cells) {
    struct Case {
        const char* name;
        std::string rows;
        std::size_t repeats;
        std::vector<std::string> first_lines;  // "line: detail" of the check's notes
    };
    const std::string row = "A,US,S,10,1.50,2024-01";
    const Case cases[] = {
        {"the same bytes", row + "\n" + row + "\n", 1, {"3: Repeats line 2"}},
        {"the last line without a line end", row + "\n" + row, 1, {"3: Repeats line 2"}},
        {"CRLF and LF", row + "\r\n" + row + "\n", 1, {"3: Repeats line 2"}},
        {"quoted and not", row + "\n\"A\",\"US\",S,\"10\",1.50,2024-01\n", 1, {"3: Repeats line 2"}},
        {"a quote doubled inside a field", "\"A \"\"x\"\"\",US,S,1,2,2024-01\nA \"x\",US,S,1,2,2024-01\n", 1,
         {"3: Repeats line 2"}},
        {"a trailing delimiter", row + ",\n" + row + "\n", 1, {"3: Repeats line 2"}},
        {"a short record and its empty cells written out", "A,US,S,10,1.50\nA,US,S,10,1.50,\n", 1,
         {"3: Repeats line 2"}},
        {"a quoted field holding a line break", "\"A\nB\",US,S,1,2,2024-01\n\"A\nB\",US,S,1,2,2024-01\n", 1,
         {"4: Repeats line 2"}},
        // Cells that differ as read are no repeat, though the bytes look alike.
        {"spacing that the reader keeps", row + "\n" + "A ,US,S,10,1.50,2024-01\n", 0, {}},
        {"a delimiter inside quotes", "\"A,US\",S,1,2,2024-01\nA,US,S,1,2,2024-01\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const result_bundle b = load(known_header + c.rows);
        const data_check& repeated = *std::find_if(b.insights.checks.begin(), b.insights.checks.end(),
                                                   [](const data_check& d) { return d.kind == "repeated"; });
        EXPECT_EQ(repeated.count, c.repeats);
        std::vector<std::string> notes;
        for (std::size_t i = 0; i < repeated.lines.size(); ++i)
            notes.push_back(std::to_string(repeated.lines[i]) + ": " + repeated.details[i]);
        EXPECT_EQ(notes, c.first_lines);
    }
}

// Many rows written in every way a row can be written, on two threads and in small rounds: every
// repeat is found, as a plain map of the rows' cells counts them.
TEST(reading_rules, every_repeat_of_a_long_report_is_found) {
    std::mt19937 random(7);
    std::vector<std::vector<std::string>> rows;
    std::string text = known_header;
    std::map<std::vector<std::string>, int> seen;
    std::size_t expected = 0;
    for (int i = 0; i < 150000; ++i) {
        std::vector<std::string> cells;
        if (!rows.empty() && random() % 8 == 0) {
            cells = rows[random() % rows.size()];
        } else {
            cells = {"Store " + std::string(random() % 40, 'x') + std::to_string(random() % 500),
                     "R" + std::to_string(random() % 3), random() % 5 == 0 ? "" : "S",
                     std::to_string(random() % 20), std::to_string(random() % 7) + "." + std::to_string(random() % 100),
                     "2024-0" + std::to_string(1 + random() % 3)};
        }
        rows.push_back(cells);
        expected += seen[cells]++ > 0;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) text += ',';
            const bool quote = random() % 4 == 0;
            text += quote ? "\"" + cells[c] + "\"" : cells[c];
        }
        switch (random() % 4) {
            case 0: text += "\r\n"; break;
            case 1: text += ",\n"; break;
            default: text += "\n";
        }
    }
    temp_file file(text);
    read_settings settings;
    settings.record_hashes = true;
    settings.threads = 2;
    const report_read read = read_report(file.path(), settings);
    for (const std::size_t per_round : {std::size_t{1} << 21, std::size_t{5000}})
        EXPECT_EQ(repeated_rows_check(read.table, read.record_hashes, read.row_lines, 2, per_round).count, expected);
}

// A few NUL bytes inside the fields of a short report are text: the rows load with them.
TEST(reading_rules, a_few_nul_bytes_in_a_short_report_are_text) {
    using namespace std::string_literals;
    const std::string report = known_header + "Sp\0tify,ID,S,1,5.19,2024-01\nSp\0tify,ID,S,1,5.19,2024-01\n"s +
                               "Deezer,FR,S,2,1.00,2024-01\nDeez\0er,FR,S\0,2,1.00,2024-01\0\n"s +
                               "Deezer,FR,S,2,1.00,2024\0-01\n"s;
    ASSERT_LT(report.size(), 300u);
    ASSERT_EQ(std::count(report.begin(), report.end(), '\0'), 6);
    const result_bundle b = load(report);
    EXPECT_EQ(store_totals(b), (totals{{"Sp\0tify"s, {2, 10.38}}, {"Deezer", {4, 2}}, {"Deez\0er"s, {2, 1}}}));
    EXPECT_EQ(b.df_cleaned.row_count(), 5u);
}

// Loads `path` with its address space capped a little above what the process uses before the
// load, and exits 0 after printing the failure's words (2: another failure, 1: none).
[[noreturn]] void load_with_little_memory(const std::string& path) {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{40} << 20);
    rlimit limit{};
    limit.rlim_cur = cap;
    limit.rlim_max = cap;
    ::setrlimit(RLIMIT_AS, &limit);
    load_options options;
    options.threads = 1;
    try {
        process_file(path, options);
    } catch (const processing_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::_Exit(0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "other: %s\n", e.what());
        std::_Exit(2);
    }
    std::_Exit(1);
}

// A load that runs out of memory says so in words, with what it would need.
TEST(reading_rules, a_load_out_of_memory_says_so_in_words) {
    std::string report = known_header;
    while (report.size() < (std::size_t{48} << 20)) report += "Northwind Records,US,Stream,10,1.50,2024-01\n";
    temp_file file(report);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(load_with_little_memory(file.path()), ::testing::ExitedWithCode(0),
                "Not enough memory to load this report: it needs about 0\\.[0-9] GB\\.");
}

}  // namespace
}  // namespace vantoro
