// Several statements loaded as one report: the combined figures equal those of one file holding
// every row, whatever each statement's layout, encoding, title lines or total line; duplicates
// are left out; a failing statement costs only itself; currencies are told apart and converted.
#include "processing/statements/statement_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "processing/statements/combine_statements.h"
#include "processing/statements/currencies.h"
#include "processing/statements/same_bytes.h"
#include "processing/statements/work_set.h"
#include "tests/processing/temp_file.h"

namespace vantoro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::temp_file;
using state = statement_info::state;

// Every cell of a table as text (numbers with all their digits), to compare tables whole.
std::vector<std::vector<std::string>> cells_of(const report_table& table) {
    std::vector<std::vector<std::string>> out;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        std::vector<std::string> row;
        for (const column& c : table.columns) {
            if (c.is_missing(r)) {
                row.emplace_back("<missing>");
            } else if (c.is_number()) {
                char digits[32];
                const auto end = std::to_chars(digits, digits + sizeof digits, c.number(r)).ptr;
                row.emplace_back(digits, end);
            } else {
                row.emplace_back(c.text(r));
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

struct sale {
    std::string period, store, region, type, units, royalty;
};

const std::vector<sale> first_quarter = {
    {"2024-01", "Melodia", "ID", "Stream", "100", "0.35"},
    {"2024-01", "Melodia", "MY", "Download", "3", "2.10"},
    {"2024-02", "Soundwave", "ID", "Stream", "1,200", "4.80"},
    {"2024-03", "Soundwave", "SG", "Stream", "n/a", "1.00"},
};
const std::vector<sale> second_quarter = {
    {"2024-04", "Melodia", "ID", "Stream", "250", "0.85"},
    {"2024-05", "Müzik Märket", "TR", "Stream", "40", "0.12"},
    {"2024-06", "Soundwave", "ID", "Ad-Supported Stream", "900", "1.17"},
};
const std::vector<sale> third_quarter = {
    {"2024-07", "Melodia", "MY", "Download", "2", "1.40"},
    {"2024-08", "Müzik Märket", "TR", "Stream", "60", "0.18"},
};

std::string field(const std::string& text, char delimiter) {
    if (text.find(delimiter) == std::string::npos && text.find('"') == std::string::npos) return text;
    return "\"" + text + "\"";
}

// The rows as a plain UTF-8 CSV file with the usual headers.
std::string plain_csv(const std::vector<std::vector<sale>>& parts) {
    std::string out = "Sales Period,Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty\n";
    for (const auto& part : parts)
        for (const sale& s : part)
            out += s.period + "," + field(s.store, ',') + "," + s.region + "," + s.type + "," + field(s.units, ',') +
                   "," + s.royalty + "\n";
    return out;
}

// Another distributor's layout: semicolons, other spellings and order, an extra column.
std::string renamed_layout(const std::vector<sale>& rows) {
    std::string out = "STORE_NAME;Track;sales-region;Sales Type;units of sold;FINAL ROYALTY;Sales Period\r\n";
    for (const sale& s : rows)
        out += s.store + ";Senja;" + s.region + ";" + s.type + ";" + s.units + ";" + s.royalty + ";" + s.period + "\r\n";
    return out;
}

// Windows-1252, tab-separated, with title lines above the header and a closing total line.
std::string titled_1252_with_total(const std::vector<sale>& rows) {
    std::string out = "Royalty statement\nAccount 1234\n\nSales Period\tStore Name\tSales Region\tSales Type\tUnits of Sold\tFinal Royalty\n";
    double units = 0, royalty = 0;
    for (const sale& s : rows) {
        std::string store;
        for (std::size_t i = 0; i < s.store.size(); ++i) {  // UTF-8 ü and ä to their Windows-1252 bytes
            if (s.store.compare(i, 2, "\xC3\xBC") == 0) { store += '\xFC'; ++i; }
            else if (s.store.compare(i, 2, "\xC3\xA4") == 0) { store += '\xE4'; ++i; }
            else store += s.store[i];
        }
        out += s.period + "\t" + store + "\t" + s.region + "\t" + s.type + "\t" + s.units + "\t" + s.royalty + "\n";
        units += std::stod(s.units);
        royalty += std::stod(s.royalty);
    }
    char total[64];
    std::snprintf(total, sizeof total, "Total\t\t\t\t%g\t%.2f\n", units, royalty);
    return out + total;
}

std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

statement_request request(const temp_file& file) {
    statement_request r;
    r.path = file.path();
    return r;
}

statement_set_options one_thread() {
    statement_set_options o;
    o.threads = 1;
    return o;
}

void expect_same_figures(const result_bundle& combined, const result_bundle& single) {
    EXPECT_EQ(cells_of(combined.store_summary), cells_of(single.store_summary));
    EXPECT_EQ(cells_of(combined.detail_ext), cells_of(single.detail_ext));
    EXPECT_EQ(cells_of(combined.region), cells_of(single.region));
    EXPECT_EQ(combined.dropped_rows, single.dropped_rows);
    EXPECT_EQ(combined.df_cleaned.row_count(), single.df_cleaned.row_count());
}

TEST(statement_set, the_figures_of_several_layouts_and_encodings_are_those_of_one_file_holding_every_row) {
    const std::string ascii_q3 = "Sales Period,Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty\n"
                                 "2024-07,Melodia,MY,Download,2,1.40\n";
    struct case_ {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::vector<sale>> rows;
    } cases[] = {
        {"one layout in three files", {plain_csv({first_quarter}), plain_csv({second_quarter}), plain_csv({third_quarter})},
         {first_quarter, second_quarter, third_quarter}},
        {"three layouts", {plain_csv({first_quarter}), renamed_layout(second_quarter), titled_1252_with_total(third_quarter)},
         {first_quarter, second_quarter, third_quarter}},
        {"UTF-16 beside UTF-8", {utf16le(ascii_q3), plain_csv({first_quarter})},
         {{third_quarter[0]}, first_quarter}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<temp_file>> files;
        std::vector<statement_request> requests;
        for (const std::string& bytes : c.files) {
            files.push_back(std::make_unique<temp_file>(bytes));
            requests.push_back(request(*files.back()));
        }
        const temp_file all(plain_csv(c.rows));
        for (std::size_t threads : {1, 3}) {
            statement_set_options options;
            options.threads = threads;
            const result_bundle combined = process_statements(requests, options);
            const result_bundle single = process_file(all.path());
            expect_same_figures(combined, single);
            ASSERT_EQ(combined.statements.size(), c.files.size());
            std::size_t first_row = 0;
            for (const statement_info& s : combined.statements) {
                EXPECT_EQ(s.status, state::loaded) << s.error;
                EXPECT_EQ(s.first_row, first_row);
                first_row += s.rows;
            }
            // Each row names its statement, and file lines stay unique and ascending.
            const column& names = combined.df_cleaned[statement_column_name];
            EXPECT_EQ(names.text(0), combined.statements[0].file_name);
            EXPECT_EQ(names.text(combined.df_cleaned.row_count() - 1), combined.statements.back().file_name);
            EXPECT_TRUE(std::is_sorted(combined.row_lines.begin(), combined.row_lines.end()));
            EXPECT_EQ(std::adjacent_find(combined.row_lines.begin(), combined.row_lines.end()), combined.row_lines.end());
        }
    }
}

TEST(statement_set, a_statement_given_twice_or_repeating_another_is_left_out_until_kept) {
    const temp_file q1(plain_csv({first_quarter}));
    const temp_file q1_again(plain_csv({first_quarter}));
    // A re-download in another layout that overlaps the first quarter by three of its five rows.
    std::vector<sale> overlapping = {first_quarter[0], first_quarter[1], first_quarter[2], second_quarter[0],
                                     second_quarter[1]};
    const temp_file overlap(plain_csv({overlapping}));
    const temp_file q2(plain_csv({second_quarter}));

    const result_bundle bundle =
        process_statements({request(q1), request(q1_again), request(overlap), request(q2)}, one_thread());
    ASSERT_EQ(bundle.statements.size(), 4u);
    EXPECT_EQ(bundle.statements[1].status, state::same_bytes);
    EXPECT_EQ(bundle.statements[1].duplicate_of, 0u);
    EXPECT_EQ(bundle.statements[2].status, state::overlapping);
    EXPECT_EQ(bundle.statements[2].duplicate_of, 0u);
    EXPECT_DOUBLE_EQ(bundle.statements[2].repeated_share, 3.0 / 5.0);
    EXPECT_EQ(bundle.statements[3].status, state::loaded);
    const temp_file kept_rows(plain_csv({first_quarter, second_quarter}));
    expect_same_figures(bundle, process_file(kept_rows.path()));

    // Kept by the user, its rows count.
    std::vector<statement_request> keep = {request(q1), request(overlap)};
    keep[1].keep_overlapping = true;
    const result_bundle kept = process_statements(keep, one_thread());
    EXPECT_EQ(kept.statements[1].status, state::loaded);
    const temp_file both(plain_csv({first_quarter, overlapping}));
    expect_same_figures(kept, process_file(both.path()));

    // Fewer than half repeated: both count.
    std::vector<sale> one_repeat = {first_quarter[0], second_quarter[0], second_quarter[1]};
    const temp_file little(plain_csv({one_repeat}));
    const result_bundle mostly_new = process_statements({request(q1), request(little)}, one_thread());
    EXPECT_EQ(mostly_new.statements[1].status, state::loaded);
}

TEST(statement_set, a_statement_column_of_the_file_stands_beside_the_one_naming_the_file) {
    const temp_file own("Statement,Sales Period,Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty\n"
                        "ST-9,2024-01,Melodia,ID,Stream,1,1\n");
    const temp_file plain(plain_csv({second_quarter}));
    const result_bundle bundle = process_statements({request(own), request(plain)}, one_thread());
    EXPECT_EQ(bundle.df_cleaned.names[0], "Statement");
    EXPECT_EQ(bundle.df_cleaned["Statement (in file)"].text(0), "ST-9");
    EXPECT_EQ(bundle.df_cleaned["Statement"].text(0), bundle.statements[0].file_name);
}

TEST(statement_set, a_failing_statement_is_listed_with_its_reason_and_the_rest_load) {
    const temp_file good(plain_csv({first_quarter}));
    const temp_file no_store("Sales Period,Retailer,Sales Region,Sales Type,Units of Sold,Final Royalty\n2024-01,A,ID,Stream,1,1\n");
    const temp_file good_too(plain_csv({second_quarter}));
    const result_bundle bundle = process_statements({request(good), request(no_store), request(good_too)}, one_thread());
    EXPECT_EQ(bundle.statements[1].status, state::failed);
    EXPECT_TRUE(bundle.statements[1].columns_not_found);
    EXPECT_THAT(bundle.statements[1].error, HasSubstr("Kolom hilang: ['Store Name']"));
    const temp_file both(plain_csv({first_quarter, second_quarter}));
    expect_same_figures(bundle, process_file(both.path()));

    // None usable: the load fails, listing each statement's reason.
    const temp_file empty("");
    try {
        process_statements({request(no_store), request(empty)}, one_thread());
        FAIL() << "no statement could load";
    } catch (const statements_failed& e) {
        EXPECT_THAT(e.what(), HasSubstr("None of the 2 statements could be loaded"));
        ASSERT_EQ(e.statements.size(), 2u);
        EXPECT_EQ(e.statements[0].status, state::failed);
        EXPECT_EQ(e.statements[1].status, state::failed);
    }

    // One statement alone fails as a load of that file does.
    EXPECT_THROW(process_statements({request(no_store)}, one_thread()), processing_error);
}

TEST(statement_set, a_remembered_layout_reads_a_statement_with_the_same_headers_and_no_other) {
    const std::string headers = "Period,Retailer,Territory,Usage,Plays,Net";
    const temp_file next_quarter(headers + "\n2024-04,Melodia,ID,Stream,10,0.5\n");
    const temp_file other_headers("Period,Retailer,Territory,Usage,Plays,Net,Extra\n2024-04,Melodia,ID,Stream,10,0.5,x\n");
    column_choice layout;
    layout.for_headers = std::vector<std::string>{"Period", "Retailer", "Territory", "Usage", "Plays", "Net"};
    layout.picks = {{"Store Name", "Retailer"}, {"Sales Region", "Territory"}, {"Sales Type", "Usage"},
                    {"Units of Sold", "Plays"}, {"Final Royalty", "Net"}, {"Sales Period", "Period"}};
    statement_set_options options = one_thread();
    options.layouts = {layout};
    const result_bundle bundle = process_statements({request(next_quarter), request(other_headers)}, options);
    EXPECT_EQ(bundle.statements[0].status, state::loaded);
    EXPECT_TRUE(bundle.statements[0].source.layout_remembered);
    EXPECT_EQ(bundle.statements[1].status, state::failed);
    EXPECT_TRUE(bundle.statements[1].columns_not_found);
    EXPECT_EQ(bundle.statements[0].headers, *layout.for_headers);
}

TEST(statement_set, royalties_in_several_currencies_are_flagged_until_rates_convert_them) {
    const temp_file euros("Sales Period,Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty (EUR)\n"
                          "2024-01,Melodia,ID,Stream,10,2.00\n2024-01,Sonora,ID,Stream,10,1.00\n");
    const temp_file dollars("Sales Period,Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Currency\n"
                            "2024-02,Melodia,ID,Stream,10,3.00,usd\n2024-02,Sonora,ID,Stream,5,1.00,GBP\n");
    const result_bundle mixed = process_statements({request(euros), request(dollars)}, one_thread());
    EXPECT_THAT(mixed.currencies.found, ElementsAre("EUR", "USD", "GBP"));
    EXPECT_TRUE(mixed.currencies.mixed_unconverted());
    EXPECT_THAT(mixed.statements[0].currencies, ElementsAre("EUR"));
    EXPECT_THAT(mixed.statements[1].currencies, ElementsAre("USD", "GBP"));

    statement_set_options options = one_thread();
    options.rates = exchange_rates{"USD", {{"EUR", 1.1}, {"GBP", 1.25}}};
    const result_bundle converted = process_statements({request(euros), request(dollars)}, options);
    EXPECT_FALSE(converted.currencies.mixed_unconverted());
    EXPECT_EQ(converted.currencies.converted_to, "USD");
    const report_table& rows = converted.df_cleaned;
    const column& royalty = rows["Final Royalty"];
    EXPECT_EQ(royalty.number(0), 2.00 * 1.1);
    EXPECT_EQ(royalty.number(2), 3.00);
    EXPECT_EQ(royalty.number(3), 1.00 * 1.25);
    EXPECT_EQ(rows["Original Royalty"].number(3), 1.00);
    EXPECT_EQ(rows["Original Currency"].text(3), "GBP");
    // Melodia: 2.00 EUR and 3.00 USD.
    const report_table& stores = converted.store_summary;
    for (std::size_t r = 0; r < stores.row_count(); ++r)
        if (stores["Store Name"].text(r) == "Melodia") EXPECT_EQ(stores["Total_Royalty"].number(r), 2.00 * 1.1 + 3.00);

    // A rate left out keeps the warning for that currency.
    options.rates = exchange_rates{"USD", {{"EUR", 1.1}}};
    const result_bundle partly = process_statements({request(euros), request(dollars)}, options);
    EXPECT_THAT(partly.currencies.missing_rates, ElementsAre("GBP"));
    EXPECT_TRUE(partly.currencies.mixed_unconverted());

    // One statement in one currency: no warning, figures as a load of the file.
    const result_bundle alone = process_statements({request(euros)}, one_thread());
    EXPECT_FALSE(alone.currencies.mixed_unconverted());
    expect_same_figures(alone, process_file(euros.path()));
}

TEST(statement_set, currency_words_are_told_from_other_words) {
    EXPECT_EQ(currency_in_header("Earnings (USD)"), "USD");
    EXPECT_EQ(currency_in_header("Net Revenue in GBP"), "GBP");
    EXPECT_EQ(currency_in_header("NET ROYALTY"), std::nullopt);
    EXPECT_EQ(currency_in_header("Final Royalty"), std::nullopt);
    report_table t;
    t.add_column("Customer Currency", column::from_texts({"IDR"}));
    t.add_column("Partner Share Currency", column::from_texts({"USD"}));
    EXPECT_EQ(currency_column(t), 1u);
}

TEST(statement_set, cancel_stops_the_whole_load) {
    const temp_file a(plain_csv({first_quarter})), b(plain_csv({second_quarter}));
    work_progress progress;
    progress.request_cancel();
    EXPECT_THROW(process_statements({request(a), request(b)}, one_thread(), &progress), work_cancelled);
}

TEST(statement_set, a_work_set_saved_opens_again_and_says_which_statements_moved_or_changed) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("vantoro_work_set_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "old" / "sub");
    const auto write = [](const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; };
    write(home / "old" / "q1.csv", plain_csv({first_quarter}));
    write(home / "old" / "sub" / "q2 | odd\\name.csv", renamed_layout(second_quarter));
    write(home / "old" / "q3.csv", plain_csv({third_quarter}));

    work_set set;
    for (const fs::path& p : {home / "old" / "q1.csv", home / "old" / "sub" / "q2 | odd\\name.csv", home / "old" / "q3.csv"}) {
        statement_request r;
        r.path = p.string();
        const file_fingerprint print = fingerprint_file(r.path);
        set.statements.push_back(r);
        set.saved_prints.emplace_back(print.size, print.hash);
    }
    set.statements[1].options.delimiter = U';';
    set.statements[1].options.encoding = text_encoding::utf8;
    set.statements[1].options.header_line = 1;
    set.statements[1].keep_overlapping = true;
    column_choice choice;
    choice.picks = {{"Store Name", "STORE_NAME"}, {"Sales Type", std::nullopt}};
    choice.for_headers = std::vector<std::string>{"STORE|NAME", "line\nend"};
    set.statements[1].options.columns = choice;
    set.rates = exchange_rates{"USD", {{"EUR", 1.08}, {"GBP", 0.1 + 0.2}}};
    save_work_set(set, (home / "old" / "year.vantoro").string());

    // Read back as written.
    std::vector<std::string> notes;
    const work_set same = open_work_set((home / "old" / "year.vantoro").string(), notes);
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(same.statements.size(), 3u);
    EXPECT_EQ(same.statements[1].path, set.statements[1].path);
    EXPECT_EQ(same.statements[1].options.delimiter, U';');
    EXPECT_EQ(same.statements[1].options.encoding, text_encoding::utf8);
    EXPECT_EQ(same.statements[1].options.header_line, 1u);
    EXPECT_TRUE(same.statements[1].keep_overlapping);
    EXPECT_EQ(same.statements[1].options.columns->picks, choice.picks);
    EXPECT_EQ(same.statements[1].options.columns->for_headers, choice.for_headers);
    EXPECT_EQ(same.rates->target, "USD");
    EXPECT_EQ(same.rates->rates[1].second, 0.1 + 0.2);

    // The folder moves (q1 with the work set), q2 is gone, q3 changes.
    fs::create_directories(home / "new");
    fs::rename(home / "old" / "q1.csv", home / "new" / "q1.csv");
    fs::rename(home / "old" / "year.vantoro", home / "new" / "year.vantoro");
    fs::remove(home / "old" / "sub" / "q2 | odd\\name.csv");
    write(home / "old" / "q3.csv", plain_csv({third_quarter, second_quarter}));
    notes.clear();
    const work_set moved = open_work_set((home / "new" / "year.vantoro").string(), notes);
    EXPECT_THAT(notes, ElementsAre(HasSubstr("q1.csv moved"), HasSubstr("is no longer at"),
                                   HasSubstr("q3.csv changed since the work set was saved")));
    EXPECT_EQ(moved.statements[0].path, (home / "new" / "q1.csv").string());
    const result_bundle loaded = process_statements(moved.statements, one_thread());
    EXPECT_EQ(loaded.statements[0].status, state::loaded);
    EXPECT_EQ(loaded.statements[1].status, state::failed);
    EXPECT_EQ(loaded.statements[2].status, state::loaded);

    EXPECT_THROW(parse_work_set("not a work set\n"), processing_error);
    EXPECT_THAT([] { parse_work_set("Vantoro work set 1\ndelimiter U+003B\n"); },
                ::testing::ThrowsMessage<processing_error>(HasSubstr("line 2")));
    fs::remove_all(home);
}

}  // namespace
}  // namespace vantoro
