// Statements as distributors send them: other encodings, title lines above the header, a closing
// total line, columns chosen by the user or proposed; and the reading faults that refused text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "processing/columns/column_proposal.h"
#include "processing/reading/text_encoding.h"
#include "processing/report_preview.h"
#include "processing/result_bundle.h"
#include "tests/processing/bundle_loading.h"
#include "tests/processing/temp_file.h"

namespace vantoro {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using testing_support::known_header;
using testing_support::load;
using testing_support::store_totals;
using testing_support::temp_file;
using opt = std::optional<std::string>;

std::string failure(const std::string& bytes, const load_options& options = {}) {
    temp_file file(bytes);
    try {
        process_file(file.path(), options);
    } catch (const processing_error& e) {
        return e.what();
    }
    return "";
}

std::string latin_as_utf16le(const std::string& utf8_ascii_or_latin) {
    // Only for texts whose characters are below U+0100 once decoded from UTF-8.
    std::string out;
    for (std::size_t i = 0; i < utf8_ascii_or_latin.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8_ascii_or_latin[i]);
        unsigned code = c;
        if (c >= 0xC0) code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8_ascii_or_latin[++i]) & 0x3F);
        out += static_cast<char>(code & 0xFF);
        out += static_cast<char>(code >> 8);
    }
    return out;
}

// One statement per layout kind, each checked by its per-store totals and how it was read.
TEST(statement_reading, statements_of_every_layout_load_with_the_proposal) {
    struct layout {
        layout(const char* n, std::string b, std::map<std::string, std::pair<double, double>> s,
               text_encoding e = text_encoding::utf8, std::size_t h = 1, std::optional<std::size_t> t = {})
            : name(n), bytes(std::move(b)), stores(std::move(s)), encoding(e), header_line(h), total_line(t) {}
        const char* name;
        std::string bytes;
        std::map<std::string, std::pair<double, double>> stores;
        text_encoding encoding;
        std::size_t header_line;
        std::optional<std::size_t> total_line;
    };
    const std::map<std::string, std::pair<double, double>> two = {{"Northwind", {15, 2.25}},
                                                                   {"Caf\xC3\xA9 Sonoro", {2, 2.1}}};
    const std::string rows = "Northwind,US,Stream,10,1.50,2024-01\nNorthwind,DE,Stream,5,0.75,2024-01\n"
                             "Caf\xC3\xA9 Sonoro,FR,Download,2,2.10,2024-02\n";
    const layout layouts[] = {
        {"the known headers", known_header + rows, two},
        {"other header words", "Retailer,Territory,Usage Type,Streams,Net Revenue,Sale Month\n" + rows, two},
        {"two money columns",
         "Partner,Market,Product Type,Quantity,Gross Revenue,Net Revenue,Statement Period\n"
         "Northwind,US,Stream,10,2.00,1.50,2024-01\nNorthwind,DE,Stream,5,1.00,0.75,2024-01\n"
         "Caf\xC3\xA9 Sonoro,FR,Download,2,3.00,2.10,2024-02\n",
         two},
        {"no sales type", "DSP,Country of Sale,Plays,Earnings (USD),Date\n"
                          "Northwind,US,10,1.50,2024-01\nNorthwind,DE,5,0.75,2024-01\n"
                          "Caf\xC3\xA9 Sonoro,FR,2,2.10,2024-02\n",
         two},
        {"Windows-1252 with the euro sign", "Platform;Territory;Type;# Units Sold;Payable Amount\n"
                                            "Northwind;US;Stream;10;\x80 1,50\nNorthwind;DE;Stream;5;\x80 0,75\n"
                                            "Caf\xE9 Sonoro;FR;Download;2;\x80 2,10\n",
         two, text_encoding::windows_1252},
        {"UTF-16 with a byte-order mark", "\xFF\xFE" + latin_as_utf16le("Store\tTerritory\tQuantity\tTotal Earned\tSale Month\r\n"
                                                               "Northwind\tUS\t10\t1.50\t2024-01\r\n"
                                                               "Northwind\tDE\t5\t0.75\t2024-01\r\n"
                                                               "Caf\xC3\xA9 Sonoro\tFR\t2\t2.10\t2024-02\r\n"),
         two, text_encoding::utf16},
        {"title lines", "Royalty statement,,,,,\nAccount: 12345,,,,,\n,,,,,\n" + known_header + rows, two,
         text_encoding::utf8, 4},
        {"a total line", known_header + rows + "Total,,,17,4.35,\n", two, text_encoding::utf8, 1, 5},
        {"title lines and a total line labelled elsewhere",
         "Statement for March\n\nRetailer,Territory,Quantity,Royalty,Period\n"
         "Northwind,US,10,1.50,2024-01\nNorthwind,DE,5,0.75,2024-01\nCaf\xC3\xA9 Sonoro,FR,2,2.10,2024-02\n"
         ",Grand total:,17,4.35,\n",
         two, text_encoding::utf8, 3, 7},
    };
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.name);
        load_options options;
        options.propose_columns = true;
        const result_bundle b = load(l.bytes, options);
        EXPECT_EQ(store_totals(b), l.stores);
        EXPECT_EQ(b.source.encoding, l.encoding);
        EXPECT_EQ(b.source.header_line, l.header_line);
        EXPECT_EQ(b.source.total_line, l.total_line);
        EXPECT_EQ(b.dropped_rows, 0);
    }
}

// What loads without any choice loads the same with the proposal, and never through it.
TEST(statement_reading, known_headers_load_the_same_with_and_without_the_proposal) {
    const std::string report = "Sales Period;STORE_NAME;sales-region;Sales  Type;Units of Sold;FINAL ROYALTY;Note\n"
                               "2024-01;A;US;Stream;1.000;12,5;x\n2024-01;B;;Download;3;1,25;\n";
    load_options proposing;
    proposing.propose_columns = true;
    const result_bundle plain = load(report);
    const result_bundle proposed = load(report, proposing);
    EXPECT_FALSE(plain.source.columns_chosen);
    EXPECT_FALSE(proposed.source.columns_chosen);
    EXPECT_EQ(plain.df_cleaned.names, proposed.df_cleaned.names);
    EXPECT_EQ(store_totals(plain), store_totals(proposed));
    EXPECT_EQ(plain.detail_ext.row_count(), proposed.detail_ext.row_count());
    EXPECT_EQ(plain.source.columns, proposed.source.columns);
    EXPECT_EQ(plain.source.columns.back(), (std::pair<std::string, opt>{"Sales Period", "Sales Period"}));
}

// Without a choice, unknown headers fail exactly as before, marked as a column failure.
TEST(statement_reading, unknown_headers_without_a_choice_fail_as_before) {
    temp_file file("Retailer,Territory,Quantity,Net Revenue,Sale Month\nA,US,1,2,2024-01\n");
    try {
        process_file(file.path());
        ADD_FAILURE() << "the load succeeded";
    } catch (const processing_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Kolom hilang: ['Store Name', 'Sales Region', 'Sales Type', 'Units of Sold', 'Final Royalty']\n"
                  "Kolom tersedia: ['Retailer', 'Territory', 'Quantity', 'Net Revenue', 'Sale Month']");
        EXPECT_TRUE(e.columns_not_found);
    }
    temp_file no_period(known_header.substr(0, known_header.rfind(',')) + "\nA,US,S,1,2\n");
    try {
        process_file(no_period.path());
        ADD_FAILURE() << "the load succeeded";
    } catch (const processing_error& e) {
        EXPECT_EQ(std::string(e.what()), "CSV harus memiliki kolom 'Sales Period'.");
        EXPECT_TRUE(e.columns_not_found);
    }
}

TEST(statement_reading, a_column_choice_is_taken_as_given) {
    const std::string report = "Retailer,Store Name,Territory,Streams,Gross,Net,Month\n"
                               "A,ignored,US,10,9,4,2024-01\nB,ignored,US,5,8,1,2024-02\n";
    load_options options;
    options.columns = column_choice{{{"Store Name", "Retailer"},
                                     {"Sales Region", "Territory"},
                                     {"Sales Type", std::nullopt},
                                     {"Units of Sold", "Streams"},
                                     {"Final Royalty", "Gross"},
                                     {"Sales Period", "Month"}},
                                    std::nullopt};
    const result_bundle b = load(report, options);
    EXPECT_EQ(store_totals(b), (std::map<std::string, std::pair<double, double>>{{"A", {10, 9}}, {"B", {5, 8}}}));
    // The file's own "Store Name" steps aside; the missing type is one fixed text on every row.
    EXPECT_EQ(b.df_cleaned.names,
              (std::vector<std::string>{"Store Name", "Store Name (not used)", "Sales Region", "Units of Sold",
                                        "Final Royalty", "Net", "Sales Period", "Sales Type"}));
    EXPECT_EQ(b.detail_ext["Sales Type"].text(0), "NOT_IN_REPORT");
    EXPECT_TRUE(b.source.columns_chosen);

    // Meant for other headers, the choice is not used.
    options.columns->for_headers = std::vector<std::string>{"Retailer", "Territory"};
    EXPECT_THAT(failure(report, options), HasSubstr("Kolom hilang"));
    options.columns->for_headers = std::vector<std::string>{"Retailer", "Store Name", "Territory", "Streams",
                                                            "Gross", "Net", "Month"};
    EXPECT_EQ(load(report, options).store_summary.row_count(), 2u);
}

TEST(statement_reading, a_column_choice_that_cannot_be_read_fails_with_a_sentence) {
    const std::string report = "Retailer,Territory,Streams,Net,Month\nA,US,10,4,2024-01\n";
    struct Case { const char* name; column_choice choice; const char* words; };
    const Case cases[] = {
        {"a header the file lacks", {{{"Store Name", "Shop"}}, std::nullopt},
         "takes 'Shop' for 'Store Name', but the report has no column of that name"},
        {"one header for two columns", {{{"Store Name", "Retailer"}, {"Sales Region", "Retailer"}}, std::nullopt},
         "'Retailer' is chosen for both 'Store Name' and 'Sales Region'"},
        {"a column that must be there left out", {{{"Final Royalty", std::nullopt}}, std::nullopt},
         "'Final Royalty' must be a column of the report"},
        {"a name that is no statement column", {{{"Artist", "Retailer"}}, std::nullopt},
         "'Artist', which is not a column a statement needs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_options options;
        options.columns = c.choice;
        options.propose_columns = true;
        EXPECT_THAT(failure(report, options), HasSubstr(c.words));
    }
}

// The proposal prefers what a statement pays over what it grosses, charges or withholds, and
// checks words against values.
TEST(statement_reading, the_proposal_reads_words_and_values) {
    struct Case { const char* name; std::string report; std::vector<opt> picks; };
    const Case cases[] = {
        {"net over gross and price",
         "Unit Price,Gross Revenue,Net Revenue,Quantity,Retailer,Country,Sale Type,Reporting Period\n"
         "0.99,9.90,6.93,10,A,US,Download,2024-01\n",
         {"Retailer", "Country", "Sale Type", "Quantity", "Net Revenue", "Reporting Period"}},
        {"payable over withheld tax, no type or region",
         "Service,Plays,Withheld Tax,Payable,Month\nA,100,0.30,1.20,2024-01\n",
         {"Service", std::nullopt, std::nullopt, "Plays", "Payable", "Month"}},
        {"a units word on a text column is no units column",
         "Platform,Streams Note,Streams,Earnings\nA,high,10,1.5\n",
         {"Platform", std::nullopt, std::nullopt, "Streams", "Earnings", std::nullopt}},
        {"a royalty that must be chosen by hand",
         "Platform,Streams,ISRC\nA,10,USABC1234567\n",
         {"Platform", std::nullopt, std::nullopt, "Streams", std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_file file(c.report);
        const report_preview preview = preview_report(file.path(), {});
        std::vector<opt> picks;
        for (const auto& [name, header] : preview.proposal.picks) picks.push_back(header);
        EXPECT_EQ(picks, c.picks);
        EXPECT_EQ(preview.proposal.for_headers, preview.table.names);
    }
}

TEST(statement_reading, the_header_below_title_lines_is_found_or_taken_as_given) {
    const std::string table = known_header + "A,US,S,1,2,2024-01\nB,US,S,3,4,2024-01\n";
    struct Case { const char* name; std::string bytes; std::size_t line; bool below_title; };
    const Case cases[] = {
        {"header first", table, 1, false},
        {"blank lines first", "\n\r\n" + table, 3, false},
        {"one title line", "Royalty statement March 2024\n" + table, 2, true},
        {"title lines padded to the width", "Statement,,,,,\nAccount,12345,,,,\n,,,,,\n" + table, 4, true},
        {"after a sep line", "sep=,\nTitle\n" + table, 3, true},
        {"unknown headers below a title",
         "Earnings report\nRetailer,Territory,Type,Streams,Net,Month\nA,US,S,1,2,2024-01\n", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_file file(c.bytes);
        const report_preview preview = preview_report(file.path(), {});
        EXPECT_EQ(preview.header_line, c.line);
    }
    // A header line given by the user is taken, even where detection would choose another.
    temp_file titled("Royalty statement\n" + table);
    load_options options;
    options.header_line = 1;
    EXPECT_THAT(failure("Royalty statement\n" + table, options), HasSubstr("has more fields than its header (1)"));
    options.header_line = 2;
    const result_bundle b = load("Royalty statement\n" + table, options);
    EXPECT_EQ(b.df_cleaned.row_count(), 2u);
    EXPECT_TRUE(b.source.header_below_title);
    options.header_line = 9;
    EXPECT_THAT(failure(table, options), HasSubstr("has no line 9 to take as its header"));
}

TEST(statement_reading, only_a_closing_line_of_the_sums_is_a_total_line) {
    const std::string rows = "A,US,S,10,1.50,2024-01\nB,US,S,5,0.75,2024-01\n";
    struct Case { const char* name; std::string last; bool total; };
    const Case cases[] = {
        {"Total in the store column", "Total,,,15,2.25,\n", true},
        {"GRAND TOTAL: in the region column", ",GRAND TOTAL:,,15,2.25,\n", true},
        {"rounded to the cent", "Totals,,,15,2.254,\n", true},
        {"sums that differ", "Total,,,15,2.30,\n", false},
        {"other text in the line", "Total,US,,15,2.25,\n", false},
        {"no label", ",,,15,2.25,\n", false},
        {"a store named like a total that sold", "Total Music,US,S,15,2.25,2024-01\n", false},
        {"followed by rows a spreadsheet left empty", "Total,,,15,2.25,\n,,,,,\n,,,,,\n", true},
        {"followed by a footer note", "Total,,,15,2.25,\nAll amounts in USD,,,,,\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const result_bundle b = load(known_header + rows + c.last);
        EXPECT_EQ(b.source.total_line.has_value(), c.total);
        EXPECT_EQ(b.df_cleaned.row_count(), c.total ? 2u : 3u);
    }
    // A column of one text (the currency) may repeat it on the total line; the line is reported
    // by the file line it stands on.
    const result_bundle currency = load("Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Currency,"
                                        "Sales Period\nA,US,S,10,1.50,USD,2024-01\nB,US,S,5,0.75,USD,2024-01\n"
                                        "\nTotal,,,15,2.25,USD,\n");
    EXPECT_EQ(currency.source.total_line, std::optional<std::size_t>(5));
    EXPECT_EQ(currency.df_cleaned.row_count(), 2u);
    // Two rows and their sum are too few to tell a total from a sale.
    EXPECT_FALSE(load(known_header + "A,US,S,10,1.50,2024-01\nTotal,,,10,1.50,\n").source.total_line);
}

// Text that was once refused as binary, and line numbers after a "sep=" line.
TEST(statement_reading, text_with_stray_control_bytes_loads_and_lines_count_as_an_editor_shows) {
    // A NUL byte inside a store name within the first 4096 bytes.
    const result_bundle nul = load(known_header + std::string("A\0B,US,S,1,2,2024-01\n", 21));
    EXPECT_EQ(nul.store_summary["Store Name"].text(0), std::string("A\0B", 3));

    // Fields split by U+0001, values holding U+0002 and U+0003, more than a dozen rows.
    std::string separated = "Store Name\x01Sales Region\x01Sales Type\x01Units of Sold\x01"
                            "Final Royalty\x01Sales Period\x01Tags\n";
    for (int i = 0; i < 30; ++i) separated += "A\x01US\x01S\x01" "1\x01" "2\x01" "2024-01\x01k\x03v\x02k\x03w\n";
    EXPECT_EQ(load(separated).df_cleaned.row_count(), 30u);

    // A comma file whose fields are padded with U+001E and U+001F.
    std::string padded = known_header;
    for (int i = 0; i < 30; ++i) padded += "A\x1E\x1F,US\x1F,S,1,2,2024-01\n";
    EXPECT_EQ(load(padded).df_cleaned.row_count(), 30u);

    // After "sep=,", the header is line 2 and the bad record line 4, as an editor numbers them.
    EXPECT_THAT(failure("sep=,\n" + known_header + "A,US,S,1,2,2024-01\nB,US,S,1,2,2024-01,x\n"),
                HasSubstr("Line 4 of the file"));
}

// Each single-byte encoding maps every byte as its tables say; UTF-16 in either order, with
// characters beyond the first plane and across the steps the decoder works in.
TEST(statement_reading, encodings_decode_every_byte_and_every_character) {
    struct Case { text_encoding encoding; std::string bytes; std::string text; };
    const Case cases[] = {
        {text_encoding::windows_1252, "\x80\x8A\x9F\xE9\x41", "\xE2\x82\xAC\xC5\xA0\xC5\xB8\xC3\xA9" "A"},
        // Bytes Windows-1252 leaves undefined keep their value as C1 controls.
        {text_encoding::windows_1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {text_encoding::iso_8859_15, "\xA4\xBD\xE9\x80", "\xE2\x82\xAC\xC5\x93\xC3\xA9\xC2\x80"},
        {text_encoding::utf16, std::string("\xFF\xFE" "A\0\xE9\0\x3D\xD8\x00\xDE", 10), "A\xC3\xA9\xF0\x9F\x98\x80"},
        {text_encoding::utf16, std::string("\xFE\xFF\0A\xD8\x3D\xDE\x00", 8), "A\xF0\x9F\x98\x80"},
        // A lone half of a surrogate pair, and a last byte without its partner.
        {text_encoding::utf16, std::string("\xFF\xFE\x00\xD8" "A\0" "B", 7), "\xEF\xBF\xBD" "A\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode_to_utf8(c.bytes, c.encoding)->view(), c.text);
    }

    // 5 MB of UTF-16 whose surrogate pairs straddle the decoder's 4 MiB steps at every offset.
    std::string wide = "\xFF\xFE";
    std::string expected;
    const std::string pair("\x3D\xD8\x00\xDE", 4);
    while (wide.size() < (std::size_t{5} << 20)) {
        wide += std::string("x\0", 2) + pair;
        expected += "x\xF0\x9F\x98\x80";
    }
    EXPECT_EQ(decode_to_utf8(wide, text_encoding::utf16)->view(), expected);

    // Encoding names as users and tools write them.
    EXPECT_EQ(encoding_named("cp1252"), text_encoding::windows_1252);
    EXPECT_EQ(encoding_named("UTF-16LE"), text_encoding::utf16);
    EXPECT_EQ(encoding_named("latin-9"), text_encoding::iso_8859_15);
    EXPECT_EQ(encoding_named("utf8"), text_encoding::utf8);
    EXPECT_EQ(encoding_named("ebcdic"), std::nullopt);
}

// A chosen encoding is used as chosen; the same file read as UTF-8 by choice fails as before.
TEST(statement_reading, a_chosen_encoding_overrides_detection) {
    const std::string latin = known_header + "Caf\xE9,US,S,1,2,2024-01\n";
    load_options options;
    options.encoding = text_encoding::iso_8859_15;
    const result_bundle b = load(latin, options);
    EXPECT_EQ(b.store_summary["Store Name"].text(0), "Caf\xC3\xA9");
    EXPECT_FALSE(b.source.encoding_detected);
    options.encoding = text_encoding::utf8;
    EXPECT_THAT(failure(latin, options), HasSubstr("is not UTF-8 text"));
}

}  // namespace
}  // namespace vantoro
