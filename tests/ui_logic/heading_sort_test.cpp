#include "ui/logic/heading_sort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace vantoro {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The texts in the order the sort puts them.
std::vector<std::string> sorted_texts(const std::vector<std::string>& texts, bool reverse) {
    std::vector<int> ids(texts.size());
    std::iota(ids.begin(), ids.end(), 0);
    std::vector<std::string> out;
    for (std::size_t i : heading_sort_order(texts, ids, reverse)) out.push_back(texts[i]);
    return out;
}

TEST(heading_sort, sorts_by_number_only_when_every_text_reads) {
    struct sort_case {
        const char* name;
        std::vector<std::string> texts;
        std::vector<std::string> ascending;
    };
    const sort_case cases[] = {
        {"numbers", {"10.5", "9.2", "100.0"}, {"9.2", "10.5", "100.0"}},
        {"one empty cell makes the column text", {"10.5", "", "9.2"}, {"", "10.5", "9.2"}},
        {"thousands commas read as numbers", {"1,234.5", "999.0", "12,000"}, {"999.0", "1,234.5", "12,000"}},
        {"infinities around the finite", {"inf", "-inf", "0.0", "-5.0"}, {"-inf", "-5.0", "0.0", "inf"}},
        {"exponent forms", {"1e+16", "9e-05", "0.5"}, {"9e-05", "0.5", "1e+16"}},
        {"text is lower-cased", {"beta", "Alpha", "gamma", "ALPHA2"}, {"Alpha", "ALPHA2", "beta", "gamma"}},
        {"text keeps its commas", {"b,2", "b1", "a"}, {"a", "b,2", "b1"}},
        {"code point order after lower-casing", {"\xC3\x89te", "zeta", "eta"}, {"eta", "zeta", "\xC3\x89te"}},
        {"full case mapping", {"\xC3\x89" "b", "\xC3\xA9" "a"}, {"\xC3\xA9" "a", "\xC3\x89" "b"}},
        {"mixed numbers and words sort as text", {"10", "9", "x"}, {"10", "9", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(sorted_texts(c.texts, false), ElementsAreArray(c.ascending));
        std::vector<std::string> descending(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_THAT(sorted_texts(c.texts, true), ElementsAreArray(descending));
    }
}

TEST(heading_sort, ties_go_by_identifier_and_reverse_with_everything) {
    // Rows shown in the order ids 7, 3, 5, 1; all keys equal except the last.
    std::vector<std::string> texts = {"a", "A", "a", "b"};
    std::vector<int> ids = {7, 3, 5, 1};
    EXPECT_THAT(heading_sort_order(texts, ids, false), ElementsAre(1, 2, 0, 3));
    EXPECT_THAT(heading_sort_order(texts, ids, true), ElementsAre(3, 0, 2, 1));
}

TEST(heading_sort, nan_keys_land_after_every_number) {
    // The sales type NAN reads as a number, so a column of NAN and numbers sorts numerically.
    std::vector<std::string> texts = {"NAN", "inf", "2", "nan", "-1"};
    std::vector<int> ids = {0, 1, 2, 3, 4};
    EXPECT_THAT(heading_sort_order(texts, ids, false), ElementsAre(4, 2, 1, 0, 3));
    EXPECT_THAT(heading_sort_order(texts, ids, true), ElementsAre(3, 0, 1, 2, 4));
}

TEST(heading_sort, handles_empty_views_and_rejects_mismatched_input) {
    EXPECT_TRUE(heading_sort_order(std::vector<std::string>{}, {}, false).empty());
    EXPECT_THROW(heading_sort_order(std::vector<std::string>{"a"}, {}, false), std::invalid_argument);
}

// Rows that show one shared text (every detail row of a store shows its period list) get one key;
// the order is the one the same texts give as separate copies, ties settled by identifier.
TEST(heading_sort, rows_showing_one_shared_text_sort_as_copies_of_it_would) {
    const std::string periods = "W0000001; W0000002; W0000003";
    const std::string amount = "1,234.5";
    const std::string other_amount = "999";
    struct shared_case {
        const char* name;
        std::vector<std::string_view> views;
    };
    const shared_case cases[] = {
        {"texts", {periods, "b", periods, "A", std::string_view(periods).substr(0, 8), periods}},
        {"numbers", {amount, other_amount, amount, "1e3", amount}},
        {"one shared text only", {periods, periods, periods}},
    };
    for (const shared_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> ids(c.views.size());
        std::iota(ids.rbegin(), ids.rend(), 10);  // identifiers against the row order
        const std::vector<std::string> copies(c.views.begin(), c.views.end());
        for (bool reverse : {false, true}) {
            EXPECT_EQ(heading_sort_order(c.views, ids, reverse), heading_sort_order(copies, ids, reverse));
        }
    }
}

}  // namespace
}  // namespace vantoro
