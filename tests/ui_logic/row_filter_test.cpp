#include "ui/logic/row_filter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "processing/text_store.h"

namespace vantoro {
namespace {

using ::testing::ElementsAre;
using texts = std::vector<std::optional<std::string>>;

TEST(row_filter, matches_case_insensitively_by_the_heading_sorts_lower_casing) {
    struct match_case {
        const char* name;
        std::string text;
        std::string typed;
        bool matches;
    };
    const match_case cases[] = {
        {"ASCII, any case", "Spotify 1001", "sPOT", true},
        {"inside a word", "Apple Music", "le mu", true},
        {"umlaut typed in capitals", "M\xC3\xBCzik Market", "M\xC3\x9CZIK", true},
        {"accented capital in the text", "\xC3\x84PFEL", "\xC3\xA4pf", true},
        {"Cyrillic", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xD0\xBC\xD0\x9E\xD0\xA1", true},
        {"lower-casing, not folding: SS is not sharp s", "Stra\xC3\x9F" "e", "STRASSE", false},
        {"a Greek word typed up to its sigma", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3\xCE\x91",
         "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", true},
        {"a final sigma in the text", "\xCE\x9F\xCE\x94\xCE\x9F\xCF\x82", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", true},
        {"nothing typed", "abc", "", true},
        {"a different letter", "abc", "abd", false},
        {"longer than the text", "ab", "abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filter_matches(c.text, c.typed), c.matches);
    }
}

// A table of a text column with a missing cell, a number column and a column whose rows share one
// long text (as a store's period list is shared by its detail rows).
report_table mixed_table() {
    const std::string periods(200, 'p');
    auto store = text_store::from_string("Alpha" "beta" "GAMMA" + periods + "Beta");
    std::vector<text_cell> names = {{0, 5}, {5, 4}, {9, 5}, text_cell::missing(), {214, 4}};
    std::vector<text_cell> lists = {{14, 200}, {14, 200}, {14, 200}, {14, 200}, {14, 200}};
    report_table t;
    t.add_column("Name", column::text(store, names));
    t.add_column("Units", column::numbers({5, 6, 7, 8, 9}));
    t.add_column("Periods", column::text(store, lists));
    return t;
}

TEST(row_filter, searches_text_columns_of_every_row_and_counts_past_the_kept_rows) {
    const report_table t = mixed_table();
    const row_search_index index = row_search_index::build(t);
    EXPECT_EQ(index.row_count(), 5u);

    filter_result beta = index.find("BETA", 10);
    EXPECT_EQ(beta.matches, 2u);
    EXPECT_THAT(beta.rows, ElementsAre(1, 4));

    filter_result first_only = index.find("a", 2);  // every name but the missing one holds an "a"
    EXPECT_EQ(first_only.matches, 4u);
    EXPECT_THAT(first_only.rows, ElementsAre(0, 1));

    EXPECT_EQ(index.find("7", 10).matches, 0u);          // numbers are not searched
    EXPECT_EQ(index.find("ppp", 10).matches, 5u);        // the shared text, on every row
    EXPECT_EQ(index.find("alphabeta", 10).matches, 0u);  // no match across two cells
    EXPECT_EQ(index.find("", 3).matches, 5u);
    EXPECT_THAT(index.find("", 3).rows, ElementsAre(0, 1, 2));
}

TEST(row_filter, searches_only_the_columns_it_was_built_for) {
    const report_table t = mixed_table();
    const row_search_index names_only = row_search_index::build(t, {0, 1});
    EXPECT_EQ(names_only.find("ppp", 10).matches, 0u);
    EXPECT_EQ(names_only.find("gamma", 10).matches, 1u);
}

// The index gives what filter_matches() gives cell by cell, on random texts of few letters (so
// that matches are frequent and many cells repeat) mixing ASCII, Greek and accented capitals.
TEST(row_filter, agrees_with_matching_cell_by_cell) {
    const std::vector<std::string> letters = {"a", "B", "c", "\xC3\x89", "\xC3\xA9", "\xCE\xA3", "\xCF\x82", " "};
    std::mt19937 random(7);
    auto word = [&](std::size_t max) {
        std::string w;
        for (std::size_t n = random() % (max + 1); n > 0; --n) w += letters[random() % letters.size()];
        return w;
    };
    texts first, second;
    for (int row = 0; row < 400; ++row) {
        first.push_back(random() % 10 == 0 ? std::nullopt : std::optional<std::string>(word(6)));
        second.push_back(word(3));
    }
    report_table t;
    t.add_column("First", column::from_texts(first));
    t.add_column("Second", column::from_texts(second));
    const row_search_index index = row_search_index::build(t);
    for (int n = 0; n < 60; ++n) {
        const std::string typed = word(3);
        SCOPED_TRACE(typed);
        std::vector<std::size_t> expected;
        for (std::size_t row = 0; row < first.size(); ++row)
            if ((first[row] && filter_matches(*first[row], typed)) || filter_matches(*second[row], typed))
                expected.push_back(row);
        const filter_result found = index.find(typed, 1000);
        EXPECT_EQ(found.matches, expected.size());
        EXPECT_EQ(found.rows, expected);
    }
}

TEST(row_filter, a_cancelled_search_says_so) {
    const row_search_index index = row_search_index::build(mixed_table());
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(index.find("a", 10, &cancel).cancelled);
    cancel = false;
    EXPECT_FALSE(index.find("a", 10, &cancel).cancelled);
}

TEST(row_filter, table_rows_takes_rows_and_columns_in_the_order_given) {
    const report_table t = mixed_table();
    const report_table rows = table_rows(t, {1, 0}, {4, 0});
    ASSERT_EQ(rows.column_count(), 2u);
    EXPECT_THAT(rows.names, ElementsAre("Units", "Name"));
    EXPECT_EQ(rows.row_count(), 2u);
    EXPECT_EQ(rows.columns[0].number(0), 9);
    EXPECT_EQ(rows.columns[1].text(0), "Beta");
    EXPECT_EQ(rows.columns[1].text(1), "Alpha");
    EXPECT_EQ(rows.columns[1].store(), t.columns[0].store());  // texts shared, not copied

    EXPECT_EQ(column_positions(t, {"Periods", "Name"}), (std::vector<std::size_t>{2, 0}));
    EXPECT_THROW(column_positions(t, {"Region"}), processing_error);
}

TEST(row_filter, count_text) {
    struct count_case {
        bool filtering;
        std::size_t matches, total, limit;
        const char* text;
    };
    const count_case cases[] = {
        {false, 3, 3, 2000, "3 rows"},
        {false, 1, 1, 2000, "1 row"},
        {false, 0, 0, 2000, "0 rows"},
        {false, 2500, 2500, 2000, "2,500 rows (first 2,000 shown)"},
        {true, 17, 1204, 2000, "17 of 1,204 rows"},
        {true, 0, 1204, 2000, "0 of 1,204 rows"},
        {true, 2500, 1000000, 500, "2,500 of 1,000,000 rows (first 500 shown)"},
    };
    for (const auto& c : cases) EXPECT_EQ(filter_count_text(c.filtering, c.matches, c.total, c.limit), c.text);
}

}  // namespace
}  // namespace vantoro
