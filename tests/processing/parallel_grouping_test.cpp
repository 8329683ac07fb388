// Grouping and a whole load on several threads give the same ids, groups and totals, to the last
// bit, as on one: each part numbers its keys, the numbers are merged in part order, and totals
// are added in row order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/messy_report.h"
#include "processing/insights/build_insights.h"
#include "processing/reading/csv_reader.h"
#include "processing/result_bundle.h"
#include "processing/summaries/summary_groups.h"
#include "tests/processing/temp_file.h"

namespace vantoro {
namespace {

using testing_support::temp_file;

// Comparing bytes is stricter than ==: it tells 0.0 from -0.0 and sees a difference in the last
// bit, while a NaN equals another NaN of the same bits, as missing numbers need.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same_totals(const group_totals& a, const group_totals& b) {
    EXPECT_TRUE(same_bits(a.units.sum, b.units.sum)) << a.units.sum << " " << b.units.sum;
    EXPECT_TRUE(same_bits(a.royalty.sum, b.royalty.sum)) << a.royalty.sum << " " << b.royalty.sum;
    EXPECT_EQ(a.rows, b.rows);
}

// Texts are compared id by id, so both sides must have numbered the same texts in the same order;
// the same set of texts under other ids fails.
void expect_same_index(const text_key_index& a, const text_key_index& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::uint32_t id = 0; id < a.size(); ++id) {
        ASSERT_EQ(a.is_missing(id), b.is_missing(id)) << id;
        // The text is asked for only when the id stands for a real text, not for the missing cell.
        if (!a.is_missing(id)) {
            ASSERT_EQ(a.text(id), b.text(id)) << id;
        }
    }
}

// The order in which combinations are listed may differ between thread counts, so they are keyed
// by their three ids before comparing. emplace keeps the first of two equal keys, which leaves the
// map smaller than the list and so reveals a duplicate.
std::map<std::array<std::uint32_t, 3>, group_totals> combinations(const summary_groups& g) {
    std::map<std::array<std::uint32_t, 3>, group_totals> found;
    for (std::size_t i = 0; i < g.detail_keys.size(); ++i) found.emplace(g.detail_keys[i], g.detail_totals[i]);
    return found;
}

// Takes a copy, so the groups under test keep their order. Repeated pairs stay in, so a pair
// listed twice on one side alone is still a difference.
std::vector<std::uint64_t> sorted(std::vector<std::uint64_t> pairs) {
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

void expect_same_groups(const summary_groups& a, const summary_groups& b) {
    expect_same_index(a.stores, b.stores);
    expect_same_index(a.types, b.types);
    expect_same_index(a.regions, b.regions);
    expect_same_index(a.periods, b.periods);
    for (std::size_t i = 0; i < a.store_totals.size(); ++i) expect_same_totals(a.store_totals[i], b.store_totals[i]);
    for (std::size_t i = 0; i < a.region_totals.size(); ++i) expect_same_totals(a.region_totals[i], b.region_totals[i]);
    for (std::size_t i = 0; i < a.period_totals.size(); ++i) expect_same_totals(a.period_totals[i], b.period_totals[i]);
    // The ids in the keys mean the same on both sides only because the indexes compared above
    // number their texts alike.
    const auto ca = combinations(a), cb = combinations(b);
    ASSERT_EQ(ca.size(), cb.size());
    ASSERT_EQ(ca.size(), a.detail_keys.size()) << "a combination listed twice";
    for (const auto& [key, totals] : ca) {
        // The key must be known to exist before at(), which throws for an absent one and would
        // hide which check failed.
        ASSERT_TRUE(cb.count(key));
        expect_same_totals(totals, cb.at(key));
    }
    ASSERT_EQ(a.row_stores.size(), b.row_stores.size());
    for (std::size_t row = 0; row < a.row_stores.size(); ++row) ASSERT_EQ(a.row_stores[row], b.row_stores[row]);
    EXPECT_EQ(sorted(a.store_periods), sorted(b.store_periods));
    EXPECT_EQ(sorted(a.region_periods), sorted(b.region_periods));
}

// The members stand in the order in which make_columns fills them by position, so moving one would
// silently swap columns of the same type.
struct report_columns {
    column stores, types, regions, periods, units, royalty;
};

// `rows` rows whose region column has `regions` distinct texts (and some missing cells), with
// amounts whose sums round differently in every order.
report_columns make_columns(std::size_t rows, std::size_t regions) {
    std::vector<std::optional<std::string>> stores, types, region_texts, periods;
    std::vector<double> units, royalty;
    // A fixed start value makes the same rows in each run. It must not be zero, because the shifts
    // and xors below would then give zero forever.
    std::uint64_t x = 88172645463325252ULL;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (std::size_t row = 0; row < rows; ++row) {
        // One draw feeds the whole row; the columns take different remainders and bit ranges of
        // it.
        const std::uint64_t r = next();
        stores.push_back(r % 97 == 0 ? std::nullopt : std::optional<std::string>("Store " + std::to_string(r % 700)));
        types.push_back(std::string(r % 3 == 0 ? "STREAM" : "DOWNLOAD"));
        region_texts.push_back(r % 101 == 0 ? std::nullopt
                                            : std::optional<std::string>("R" + std::to_string((r >> 20) % regions)));
        periods.push_back(r % 89 == 0 ? std::nullopt : std::optional<std::string>("2024-" + std::to_string(r % 12)));
        units.push_back(static_cast<double>((r >> 8) % 1000));
        // Odd draws add a million to a fraction below 0.1. With 420,000 rows and 60 regions, a
        // region has about 7,000 rows and sums to about 3.5e9, where neighbouring doubles lie
        // about 4.8e-7 apart. Steps of 1e-7 are then rounded at each addition, so another order of
        // adding can end in other bits.
        royalty.push_back(static_cast<double>((r >> 12) % 1000000) * 1e-7 + 1e6 * static_cast<double>(r % 2));
    }
    // Types are interned (equal texts share a cell), as the normalised column holds them.
    text_store_builder type_store;
    // append gives the place of the text in the store, and the cells below use it as their offset,
    // so all rows of one type point at the same bytes.
    const std::size_t stream = type_store.append("STREAM"), download = type_store.append("DOWNLOAD");
    std::vector<text_cell> type_cells;
    // Each type was given a text above, so dereferencing the optional needs no check.
    for (const auto& t : types)
        type_cells.push_back({static_cast<std::uint32_t>(*t == "STREAM" ? stream : download),
                              static_cast<std::uint32_t>(t->size())});
    return {column::from_texts(stores), column::text(type_store.finish(), type_cells), column::from_texts(region_texts),
            column::from_texts(periods), column::numbers(units), column::numbers(royalty)};
}

// The thread count is the one thing that varies between calls on the same columns, so a difference
// in the result must come from it.
summary_groups group(const report_columns& c, std::size_t threads) {
    return gather_summary_groups(c.stores, c.types, c.regions, c.periods, c.units, c.royalty, nullptr, threads);
}

TEST(ParallelGrouping, OneTwoAndThreeThreadsGiveTheSameGroupsAndTotals) {
    // Few regions: every combination in one table, on up to three threads (three parts need
    // 3 x 131,072 rows); 70,000 regions: ids beyond 16 bits and combinations in hash maps.
    struct shape {
        std::size_t regions, rows;
        std::vector<std::size_t> threads;
    };
    // 420,000 rows exceed the 393,216 that three parts need. 280,000 exceed the 262,144 for two
    // parts but not the need of three, so the second shape runs on two threads.
    for (const shape& s : {shape{60, 420'000, {2, 3}}, shape{70'000, 280'000, {2}}}) {
        const std::size_t regions = s.regions;
        SCOPED_TRACE(regions);
        const report_columns c = make_columns(s.rows, regions);
        const summary_groups one = group(c, 1);
        // Regions are drawn at random, about four rows for each of the 70,000, so some do not
        // occur. This makes sure that enough did for the ids to pass 16 bits; otherwise the shape
        // would not test what it is for.
        if (regions > 65'535) {
            ASSERT_GT(one.regions.size(), 65'535u);
        }
        for (std::size_t threads : s.threads) {
            SCOPED_TRACE(threads);
            expect_same_groups(one, group(c, threads));
        }
    }
}

void expect_same_table(const report_table& a, const report_table& b) {
    ASSERT_EQ(a.names, b.names);
    ASSERT_EQ(a.row_count(), b.row_count());
    for (std::size_t c = 0; c < a.column_count(); ++c) {
        const column& x = a.columns[c];
        const column& y = b.columns[c];
        // The type decides how cells are compared below, so it has to match first.
        ASSERT_EQ(x.type(), y.type());
        for (std::size_t row = 0; row < x.size(); ++row) {
            if (x.is_number()) {
                ASSERT_TRUE(same_bits(x.number(row), y.number(row))) << a.names[c] << " row " << row;
            } else {
                ASSERT_EQ(x.text_form(row), y.text_form(row)) << a.names[c] << " row " << row;
            }
        }
    }
}

TEST(ParallelGrouping, AMessyStatementLoadsTheSameOnOneAndOnTwoThreads) {
    // The file starts empty and gives the report writer a path to fill.
    temp_file file("");
    bench::write_messy_report(file.path(), 300'000);
    load_options one_thread, two_threads;
    one_thread.threads = 1;
    two_threads.threads = 2;
    const result_bundle a = process_file(file.path(), one_thread);
    const result_bundle b = process_file(file.path(), two_threads);
    expect_same_table(a.df_cleaned, b.df_cleaned);
    expect_same_table(a.store_summary, b.store_summary);
    expect_same_table(a.detail_ext, b.detail_ext);
    expect_same_table(a.region, b.region);
    EXPECT_EQ(a.dropped_rows, b.dropped_rows);
    EXPECT_EQ(a.row_lines, b.row_lines);
    // The sizes must agree before both lists are read with the same index.
    ASSERT_EQ(a.insights.checks.size(), b.insights.checks.size());
    for (std::size_t i = 0; i < a.insights.checks.size(); ++i) {
        EXPECT_EQ(a.insights.checks[i].count, b.insights.checks[i].count);
        EXPECT_EQ(a.insights.checks[i].lines, b.insights.checks[i].lines);
    }

    // Without the insights (a benchmark's setting) the tables are the same and the insights empty.
    load_options without = two_threads;
    without.insights = false;
    const result_bundle c = process_file(file.path(), without);
    expect_same_table(b.df_cleaned, c.df_cleaned);
    expect_same_table(b.detail_ext, c.detail_ext);
    EXPECT_TRUE(c.insights.checks.empty());
    EXPECT_TRUE(c.insights.periods.empty());
    // Shows that this file does yield periods, so their absence in c comes from the setting and
    // not from the data.
    EXPECT_FALSE(b.insights.periods.empty());
}

TEST(ParallelChecks, RepeatedRowsAreFoundAsOneThreadFindsThem) {
    // 200,000 rows of 20,000 distinct records, each repeated up to ten times at scattered
    // places, with near-repeats that differ in one cell.
    // Expected: each line that equals an earlier line, named with the first line it equals.
    std::string text = "Store,Period,Units,Royalty\n";
    std::uint64_t x = 12345;
    std::map<std::string, std::uint32_t> first_line;
    std::size_t repeats = 0;
    std::vector<std::string> first_details;
    for (int row = 0; row < 200'000; ++row) {
        // The low bits of such a generator repeat after short cycles, so the record is taken from
        // the bits above the 33rd.
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint64_t record = (x >> 33) % 20'000;
        // The units are the record number itself, so different records differ in at least that
        // cell. About one row in 50 gets 0.5 as its royalty, which makes the near-repeats.
        const std::string line = "S" + std::to_string(record % 700) + ",2024-0" + std::to_string(record % 9 + 1) +
                                 "," + std::to_string(record) + "," + ((x >> 20) % 50 == 0 ? "0.5" : "0.25");
        text += line + "\n";
        const auto [at, added] = first_line.try_emplace(line, static_cast<std::uint32_t>(row + 2));
        if (added) continue;
        // The count goes up for each repeat, while the details stop at the limit, as the check
        // itself is expected to do.
        if (++repeats <= check_lines_kept) first_details.push_back("Repeats line " + std::to_string(at->second));
    }
    temp_file file(text);
    read_settings settings;
    // repeated_rows_check takes the record hashes from the read, so they are requested here.
    settings.record_hashes = true;
    const report_read read = read_report(file.path(), settings);
    const data_check one = repeated_rows_check(read.table, read.record_hashes, read.row_lines, 1);
    // Each of the 20,000 records has two possible royalties, so at most 40,000 lines are distinct
    // and at least 160,000 are repeats.
    ASSERT_GT(one.count, 100'000u);
    EXPECT_EQ(one.count, repeats);
    EXPECT_EQ(one.details, first_details);
    ASSERT_EQ(one.lines.size(), check_lines_kept);
    // On more threads, and in rounds of a part of the rows each.
    for (const auto& [threads, rows_per_round] : {std::pair{2, 1 << 21}, std::pair{3, 1 << 21}, std::pair{1, 50'000},
                                                 std::pair{2, 30'000}}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, rounds of " << rows_per_round);
        // A round of 2,097,152 rows takes the whole file at once, while 50,000 makes four rounds
        // and 30,000 seven, so repeats must also be found across rounds.
        const data_check several =
            repeated_rows_check(read.table, read.record_hashes, read.row_lines, threads, rows_per_round);
        EXPECT_EQ(one.count, several.count);
        EXPECT_EQ(one.lines, several.lines);
        EXPECT_EQ(one.details, several.details);
    }
}

TEST(ParallelChecks, RowsWhoseHashesCollideAreComparedCellByCell) {
    // Every row gets the same hash: only equal cells make a repeat, and each repeat names the
    // first row it equals.
    temp_file file("Store,Units\nA,1\nB,2\nA,1\nC,3\nB,2\nA,1\n");
    read_settings settings;
    const report_read read = read_report(file.path(), settings);
    mapped_array<std::uint32_t> same_hash(read.table.row_count());
    // One shared value makes the hashes useless for telling rows apart, which leaves the decision
    // to the cells.
    for (std::size_t row = 0; row < read.table.row_count(); ++row) same_hash.push_back(42);
    for (std::size_t threads : {1, 2}) {
        const data_check check = repeated_rows_check(read.table, same_hash, read.row_lines, threads);
        EXPECT_EQ(check.count, 3u);
        EXPECT_EQ(check.lines, (std::vector<std::uint32_t>{4, 6, 7}));
        EXPECT_EQ(check.details, (std::vector<std::string>{"Repeats line 2", "Repeats line 3", "Repeats line 2"}));
    }
}

}  // namespace
}  // namespace vantoro
