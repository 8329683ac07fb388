#include "processing/summaries/summaries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "processing/summaries/id_pair_set.h"
#include "processing/summaries/key_index.h"
#include "processing/summaries/summary_groups.h"
#include "processing/summaries/period_lists.h"
#include "processing/cleaning/sales_type.h"
#include "tests/test_numbers.h"

namespace vantoro {
namespace {

using testing_support::inf;
using opt = std::optional<std::string>;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// One kept row of a cleaned report.
struct row {
    opt store, type, region, period;
    double units, royalty;
};

struct summaries {
    report_table store_summary, detail_ext, region;
};

// The summaries of `rows`, built the way the report processing builds them.
summaries summarise(const std::vector<row>& rows) {
    std::vector<opt> stores, types, regions, periods;
    std::vector<double> units, royalty;
    for (const auto& r : rows) {
        stores.push_back(r.store);
        types.push_back(r.type);
        regions.push_back(r.region);
        periods.push_back(r.period);
        units.push_back(r.units);
        royalty.push_back(r.royalty);
    }
    const column store_col = column::from_texts(stores);
    const column type_col = normalize_sales_type_column(column::from_texts(types));
    const column region_col = column::from_texts(regions);
    const column period_col = column::from_texts(periods);
    const column units_col = column::numbers(units), royalty_col = column::numbers(royalty);
    const summary_groups groups =
        gather_summary_groups(store_col, type_col, region_col, period_col, units_col, royalty_col);
    const period_lists store_periods = build_period_lists(groups.stores, groups.periods, groups.store_periods);
    const period_lists region_periods =
        build_period_lists(groups.regions, groups.periods, groups.region_periods);
    return {build_store_summary(groups, store_periods), build_detail_ext(groups, store_periods),
            build_region_summary(groups, region_periods)};
}

// A text column as optional strings (nullopt for missing).
std::vector<opt> texts_of(const report_table& t, std::string_view name) {
    const column& c = t[name];
    std::vector<opt> out;
    for (std::size_t i = 0; i < c.size(); ++i)
        out.push_back(c.is_missing(i) ? opt() : opt(std::string(c.text(i))));
    return out;
}

std::vector<double> numbers(const report_table& t, std::string_view name) { return t[name].values(); }

// Compares doubles exactly, NaN equal to NaN.
void expect_same_numbers(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << got[i];
        else
            EXPECT_EQ(got[i], want[i]);
    }
}

TEST(group_order, is_code_point_order_with_the_missing_key_last) {
    // "Zeta" before "alpha" (upper case first); "bé" after "bz" (é is above every ASCII letter).
    const column keys = column::from_texts(
        {"alpha", std::nullopt, "Zeta", "b\xC3\xA9", "bz", "Zeta", "alpha ", std::nullopt});
    text_key_index index(keys);
    std::vector<std::uint32_t> ids;
    for (std::size_t row = 0; row < keys.size(); ++row) ids.push_back(index.id_of_row(row));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 2, 5, 1}));
    ASSERT_EQ(index.size(), 6u);
    const std::vector<std::uint32_t> order = index.group_order();
    const std::vector<std::string> want = {"Zeta", "alpha", "alpha ", "bz", "b\xC3\xA9"};
    for (std::size_t g = 0; g < want.size(); ++g) EXPECT_EQ(index.text(order[g]), want[g]);
    EXPECT_TRUE(index.is_missing(order[5]));
}

TEST(group_order, of_stores_in_the_detail_table_is_by_code_point) {
    const summaries s = summarise({
        {"alpha", "t", "r", "p", 1, 1},
        {"Zeta", "t", "r", "p", 1, 1},
        {std::nullopt, "t", "r", "p", 1, 1},
        {"\xC3\x89toile", "t", "r", "p", 1, 1},
        {"Alpha", "t", "r", "p", 1, 1},
    });
    EXPECT_EQ(texts_of(s.detail_ext, "Store Name"),
              (std::vector<opt>{"Alpha", "Zeta", "alpha", "\xC3\x89toile", std::nullopt}));
}

TEST(group_order, combines_three_keys_store_then_type_then_region) {
    const summaries s = summarise({
        {std::nullopt, "Stream", "US", "p", 1, 1},
        {"b", "Stream", std::nullopt, "p", 1, 1},
        {"b", "Stream", "US", "p", 1, 1},
        {"b", "Download", "ZA", "p", 1, 1},
        {"a", "Stream", "US", "p", 1, 1},
        {"b", "Stream", "ID", "p", 1, 1},
        {"b", "Stream", "US", "p", 1, 1},  // same combination as the third row
    });
    EXPECT_EQ(texts_of(s.detail_ext, "Store Name"), (std::vector<opt>{"a", "b", "b", "b", "b", std::nullopt}));
    EXPECT_EQ(texts_of(s.detail_ext, "Sales Type"),
              (std::vector<opt>{"STREAM", "DOWNLOAD", "STREAM", "STREAM", "STREAM", "STREAM"}));
    EXPECT_EQ(texts_of(s.detail_ext, "Sales Region"),
              (std::vector<opt>{"US", "ZA", "ID", "US", std::nullopt, "US"}));
}

TEST(group_order, missing_sales_type_is_the_text_nan_in_its_code_point_place) {
    const summaries s = summarise({
        {"s", " \t", "r", "p", 1, 1},  // blanks only: the empty type, a group of its own
        {"s", "Stream", "r", "p", 1, 1},
        {"s", std::nullopt, "r", "p", 1, 1},
        {"s", "Download", "r", "p", 1, 1},
        {"s", "", "r", "p", 1, 1},
    });
    EXPECT_EQ(texts_of(s.detail_ext, "Sales Type"), (std::vector<opt>{"", "DOWNLOAD", "NAN", "STREAM"}));
}

TEST(sort_by_average, puts_plus_infinity_first_minus_infinity_after_finite_and_nan_last) {
    struct Case { const char* name; std::vector<double> averages; std::vector<std::uint32_t> want; };
    const Case cases[] = {
        {"bands", {1.0, nan, -inf, inf, -2.0, 3.0}, {3, 5, 0, 4, 2, 1}},
        {"ties keep group order", {2.0, 5.0, 2.0, 5.0}, {1, 3, 0, 2}},
        {"nan ties keep group order", {nan, 1.0, nan}, {1, 0, 2}},
        {"signed zeros are equal", {-0.0, 0.0, -1.0}, {0, 1, 2}},
        {"two infinities of each sign", {-inf, inf, -inf, inf}, {1, 3, 0, 2}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(order_by_average(c.averages), c.want);
    }
}

TEST(store_summary, totals_averages_and_band_with_ieee_division) {
    const summaries s = summarise({
        {"Plain", "t", "r", "p", 100, 2.5},
        {"Plain", "t", "r", "p", 300, 1.5},
        {"Zero units", "t", "r", "p", 0, 5},       // 5 / 0 = +inf: heads the summary
        {"Nothing", "t", "r", "p", 0, 0},          // 0 / 0: undefined, last
        {"Refund", "t", "r", "p", 0, -2},          // -2 / 0 = -inf: after every finite average
        {std::nullopt, "t", "r", "p", 10, 1},      // the missing store is placed by its average
        {"Cancelled", "t", "r", "p", 4, 1},
        {"Cancelled", "t", "r", "p", -4, -1},      // units sum to 0, royalty to 0: undefined
    });
    const report_table& t = s.store_summary;
    EXPECT_EQ(t.names, (std::vector<std::string>{"Store Name", "Total_Units", "Total_Royalty",
                                                 "Avg_Royalty_Per_Play", "Est_Low", "Est_High",
                                                 "Sales Period"}));
    EXPECT_EQ(texts_of(t, "Store Name"), (std::vector<opt>{"Zero units", std::nullopt, "Plain", "Refund",
                                                        "Cancelled", "Nothing"}));
    expect_same_numbers(numbers(t, "Total_Units"), {0, 10, 400, 0, 0, 0});
    expect_same_numbers(numbers(t, "Total_Royalty"), {5, 1, 4, -2, 0, 0});
    expect_same_numbers(numbers(t, "Avg_Royalty_Per_Play"), {inf, 0.1, 0.01, -inf, nan, nan});
    expect_same_numbers(numbers(t, "Est_Low"), {inf, 0.1 * 0.9, 0.01 * 0.9, -inf, nan, nan});
    expect_same_numbers(numbers(t, "Est_High"), {inf, 0.1 * 1.1, 0.01 * 1.1, -inf, nan, nan});
    EXPECT_TRUE(t["Avg_Royalty_Per_Play"].is_missing(4));
}

TEST(store_summary, totals_keep_the_rounding_error_of_each_addition) {
    // Left to right, 0.1 + 0.2 + 0.3 is 0.6000000000000001 and 1e16 + 1 + 1 stays 1e16; the
    // compensated totals are the doubles nearest the exact sums. Infinities add as in IEEE.
    const summaries s = summarise({
        {"a", "t", "r", "p", 1e16, 0.1},
        {"a", "t", "r", "p", 1, 0.2},
        {"a", "t", "r", "p", 1, 0.3},
        {"b", "t", "r", "p", 1, inf},
        {"b", "t", "r", "p", 1, 1},
        {"c", "t", "r", "p", inf, 1},
        {"c", "t", "r", "p", -inf, 1},
    });
    EXPECT_EQ(texts_of(s.store_summary, "Store Name"), (std::vector<opt>{"b", "a", "c"}));
    expect_same_numbers(numbers(s.store_summary, "Total_Units"), {2, 1e16 + 2, nan});
    expect_same_numbers(numbers(s.store_summary, "Total_Royalty"), {inf, 0.6, 2});
}

TEST(store_summary, stores_differing_by_a_trailing_blank_stay_apart) {
    const summaries s = summarise({
        {"Store A", "t", "r", "2024-01", 1, 2},
        {"Store A ", "t", "r", "2024-02", 1, 1},
    });
    EXPECT_EQ(texts_of(s.store_summary, "Store Name"), (std::vector<opt>{"Store A", "Store A "}));
    EXPECT_EQ(texts_of(s.store_summary, "Sales Period"), (std::vector<opt>{"2024-01", "2024-02"}));
    EXPECT_EQ(texts_of(s.detail_ext, "Sales Period"), (std::vector<opt>{"2024-01", "2024-02"}));
}

TEST(detail_ext, keeps_group_order_and_the_seven_columns) {
    const summaries s = summarise({
        {"s", "Stream", "r", "p", 10, 1},     // average 0.1
        {"s", "Download", "r", "p", 1, 1},    // with the next row: average 1.5
        {"s", "Download", "r", "p", 1, 2},
        {"s", "Ad", "r", "p", 0, 3},          // +inf, yet the rows stay in type order
    });
    const report_table& t = s.detail_ext;
    EXPECT_EQ(t.names, (std::vector<std::string>{"Store Name", "Sales Type", "Sales Period",
                                                 "Sales Region", "Avg Royalty", "Higher Royalty",
                                                 "Lower Royalty"}));
    EXPECT_EQ(texts_of(t, "Sales Type"), (std::vector<opt>{"AD", "DOWNLOAD", "STREAM"}));
    expect_same_numbers(numbers(t, "Avg Royalty"), {inf, 1.5, 0.1});
    expect_same_numbers(numbers(t, "Higher Royalty"), {inf, 1.5 * 1.1, 0.1 * 1.1});
    expect_same_numbers(numbers(t, "Lower Royalty"), {inf, 1.5 * 0.9, 0.1 * 0.9});
}

TEST(period_lists, are_distinct_sorted_and_joined_per_store) {
    const summaries s = summarise({
        {"One", "t", "r1", "2024-02", 1, 1},
        {"One", "t", "r1", "2024-01", 1, 1},
        {"One", "t", "r2", "2024-01", 1, 1},
        {"One", "t", "r2", std::nullopt, 1, 1},
        {"One", "t", "r2", " 2024-01", 1, 1},   // compared exactly as written: a period of its own
        {"No period", "t", "r2", std::nullopt, 1, 1},
        {std::nullopt, "t", "r3", "2023-12", 1, 1},  // belongs to no store's list
        {"One", "t", std::nullopt, "2024-03", 1, 1},
    });
    EXPECT_EQ(texts_of(s.store_summary, "Store Name"), (std::vector<opt>{"No period", "One", std::nullopt}));
    EXPECT_EQ(texts_of(s.store_summary, "Sales Period"),
              (std::vector<opt>{"", " 2024-01; 2024-01; 2024-02; 2024-03", std::nullopt}));
    EXPECT_EQ(texts_of(s.region, "Sales Region"), (std::vector<opt>{"r1", "r2", "r3", std::nullopt}));
    EXPECT_EQ(texts_of(s.region, "Sales Period"),
              (std::vector<opt>{"2024-01; 2024-02", " 2024-01; 2024-01", "2023-12", std::nullopt}));
}

TEST(period_lists, detail_rows_carry_the_store_s_whole_list) {
    const summaries s = summarise({
        {"s", "Stream", "r", "2024-01", 1, 1},
        {"s", "Download", "r", "2024-02", 1, 1},
        {"s", "Download", std::nullopt, "2024-02", 1, 1},
        {std::nullopt, "Stream", "r", "2024-03", 1, 1},
    });
    EXPECT_EQ(texts_of(s.detail_ext, "Sales Region"), (std::vector<opt>{"r", std::nullopt, "r", "r"}));
    EXPECT_EQ(texts_of(s.detail_ext, "Sales Period"),
              (std::vector<opt>{"2024-01; 2024-02", "2024-01; 2024-02", "2024-01; 2024-02", std::nullopt}));
}

TEST(period_lists, pair_set_gives_the_same_pairs_as_a_bit_matrix_and_as_a_hash_set) {
    // 40 rows allow a matrix of 4,101 words: 30 owners x 70 periods fit (32 x 128 bits after
    // doubling), 3,000 owners x 300 periods do not and turn the set into a hash set midway.
    struct Case { const char* name; std::uint32_t owners, periods; };
    const Case cases[] = {{"bit matrix", 30, 70}, {"hash set", 3000, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        id_pair_set set(40);
        std::vector<std::uint64_t> want;
        for (std::uint32_t o = 0; o < c.owners; ++o)
            for (std::uint32_t p : {(o * 7) % c.periods, c.periods - 1, (o * 7) % c.periods}) {
                set.insert(o, p);
                want.push_back(std::uint64_t{o} << 32 | p);
            }
        std::sort(want.begin(), want.end());
        want.erase(std::unique(want.begin(), want.end()), want.end());
        std::vector<std::uint64_t> got = set.pairs();
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

TEST(group_order, keys_longer_than_a_key_block_are_kept_whole) {
    const std::string long_key(70'000, 'k');
    const column keys = column::from_texts({long_key + "b", "short", long_key + "a", long_key + "b", "short"});
    text_key_index index(keys);
    std::vector<std::uint32_t> ids;
    for (std::size_t row = 0; row < keys.size(); ++row) ids.push_back(index.id_of_row(row));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 1, 2, 0, 1}));
    EXPECT_EQ(index.group_order(), (std::vector<std::uint32_t>{2, 0, 1}));
}

// The order compares the texts' first bytes as numbers before the texts: it must still be the
// byte order of the whole texts where the first 16 bytes tie, where a text ends inside them,
// where a NUL byte stands against a text's end, and for bytes above 0x7F. Asked again after new
// keys came, it holds them too.
TEST(group_order, is_byte_order_across_the_first_sixteen_bytes) {
    std::vector<std::optional<std::string>> texts;
    const std::string sixteen = "Store 0123456789";
    for (const std::string& head : {std::string(), std::string("Store"), sixteen, sixteen.substr(0, 15)})
        for (const char* tail : {"", "a", "b", "\xff", "ab", "a\xff", "\x80z"}) {
            texts.emplace_back(head + tail);
            texts.emplace_back(head + std::string(1, '\0') + tail);
        }
    texts.emplace_back(std::nullopt);
    const column keys = column::from_texts(texts);
    text_key_index index(keys);
    for (std::size_t row = 0; row + 5 < keys.size(); ++row) index.id_of_row(row);
    const auto check = [&] {
        std::vector<std::string_view> want;
        for (std::uint32_t id = 0; id < index.size(); ++id)
            if (!index.is_missing(id)) want.push_back(index.text(id));
        std::sort(want.begin(), want.end());
        want.erase(std::unique(want.begin(), want.end()), want.end());
        const std::vector<std::uint32_t>& order = index.group_order();
        std::vector<std::string_view> got;
        for (std::uint32_t id : order)
            if (!index.is_missing(id)) got.push_back(index.text(id));
        EXPECT_EQ(got, want);
        EXPECT_EQ(order.size(), index.size());
    };
    check();
    for (std::size_t row = 0; row < keys.size(); ++row) index.id_of_row(row);
    check();
    EXPECT_TRUE(index.is_missing(index.group_order().back()));
}

TEST(sales_type, normalises_blanks_hyphens_and_case) {
    struct Case { const char* name; opt text; std::string want; };
    const Case cases[] = {
        {"hyphen", "ad-supported stream", "AD_SUPPORTED_STREAM"},
        {"spaced hyphen and double blank", "Ad - Supported  Stream", "AD_SUPPORTED_STREAM"},
        {"case unified", "Download", "DOWNLOAD"},
        {"no further merging", "DOWN-LOAD", "DOWN_LOAD"},
        {"trim removes whitespace only", "-Stream-", "_STREAM_"},
        {"surrounding whitespace", " \t stream \xC2\xA0", "STREAM"},
        {"unicode whitespace inside", "ad\xE3\x80\x80" "free", "AD_FREE"},
        {"other dashes stay", "ad\xE2\x80\x93" "free", "AD\xE2\x80\x93" "FREE"},
        {"underscore kept beside a run", "a_ -b", "A__B"},
        {"full case mapping", "stra\xC3\x9F" "e caf\xC3\xA9", "STRASSE_CAF\xC3\x89"},
        {"missing is nan", std::nullopt, "NAN"},
        {"the text nan", "nan", "NAN"},
        {"only hyphens", "--", "_"},
    };
    std::vector<opt> column_texts;
    for (const auto& c : cases) column_texts.push_back(c.text);
    const column normalized = normalize_sales_type_column(column::from_texts(column_texts));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_FALSE(normalized.is_missing(i));
        EXPECT_EQ(normalized.text(i), cases[i].want);
        if (cases[i].text) {
            EXPECT_EQ(normalize_sales_type(*cases[i].text), cases[i].want);
        }
    }
}

TEST(summaries, of_no_rows_are_empty_tables_with_their_columns) {
    const summaries s = summarise({});
    EXPECT_EQ(s.store_summary.row_count(), 0u);
    EXPECT_EQ(s.store_summary.column_count(), 7u);
    EXPECT_EQ(s.detail_ext.row_count(), 0u);
    EXPECT_EQ(s.detail_ext.column_count(), 7u);
    EXPECT_EQ(s.region.row_count(), 0u);
    EXPECT_EQ(s.region.column_count(), 5u);
}

}  // namespace
}  // namespace vantoro
