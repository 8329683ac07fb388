#include "ui/logic/insight_charts.h"
#include "ui/logic/display_text.h"
#include "tests/test_numbers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantoro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::inf;

share_row share(std::optional<std::string> name, double units, double royalty, double unit_share,
                double royalty_share) {
    share_row r;
    r.name = std::move(name);
    r.units = units;
    r.royalty = royalty;
    r.rate = units == 0 ? (royalty == 0 ? std::nan("") : inf) : royalty / units;
    r.low = r.rate * 0.9;
    r.high = r.rate * 1.1;
    r.unit_share = unit_share;
    r.royalty_share = royalty_share;
    r.rows = 3;
    return r;
}

TEST(insight_charts, periods_keep_their_order_and_leave_out_rates_without_units) {
    report_insights in;
    in.periods = {{"2024-01", 100, 5, 0.05}, {"2024-02", 0, 2, inf}, {"2024-03", 50, 10, 0.2}};
    in.periods_in_calendar_order = true;
    const insights_view view = make_insights_view(in);
    const period_chart& p = view.periods;
    EXPECT_THAT(p.categories, ElementsAre("2024-01", "2024-02", "2024-03"));
    EXPECT_THAT(p.royalty, ElementsAre(5, 2, 10));
    EXPECT_THAT(p.units, ElementsAre(100, 0, 50));
    ASSERT_EQ(p.rate.size(), 3u);
    EXPECT_EQ(p.rate[0], 0.05);
    EXPECT_TRUE(std::isnan(p.rate[1]));
    EXPECT_THAT(p.table.rows[1], ElementsAre("2024-02", "2.0", "0.0", "inf"));
    EXPECT_EQ(p.description,
              "Royalty and units for 3 sales periods, from 2024-01 to 2024-03, in calendar order. Royalty is "
              "highest in 2024-03 (10.00); royalty per unit runs from 0.050000 to 0.200000.");
    EXPECT_TRUE(p.note.empty());
}

TEST(insight_charts, a_long_period_list_is_charted_in_part_and_tabled_whole) {
    report_insights in;
    for (int i = 0; i < 130; ++i) in.periods.push_back({"W" + std::to_string(1000 + i), 1, 1, 1});
    const period_chart p = make_insights_view(in).periods;
    EXPECT_EQ(p.categories.size(), chart_period_limit);
    EXPECT_EQ(p.table.rows.size(), 130u);
    EXPECT_EQ(p.period_count, 130u);
    EXPECT_THAT(p.description, HasSubstr("in text order"));
    EXPECT_EQ(p.note, "The chart shows the first 120 of 130 periods; \"Show as table\" lists them all.");
}

TEST(insight_charts, shares_name_every_bar_once_and_sum_up_the_largest) {
    report_insights in;
    in.top_stores = {share("Spotify", 800, 40, 0.8, 0.5), share(std::nullopt, 0, 8, 0, 0.1),
                     share("", 100, 2, 0.1, 0.025), share("Others", 50, 10, 0.05, 0.125)};
    share_row others = share(std::nullopt, 50, 20, 0.05, 0.25);
    others.others = true;
    in.top_stores.push_back(others);
    const share_chart s = make_insights_view(in).stores;
    EXPECT_THAT(s.categories, ElementsAre("Spotify", "(no store)", "(blank)", "Others", "Others (2)"));
    EXPECT_THAT(s.unit_share, ElementsAre(80, 0, 10, 5, 5));
    EXPECT_THAT(s.royalty_share, ElementsAre(50, 10, 2.5, 12.5, 25));
    EXPECT_TRUE(std::isnan(s.rate[1]) && std::isnan(s.low[1]) && std::isnan(s.high[1]));
    EXPECT_DOUBLE_EQ(s.low[0], 0.045);
    EXPECT_THAT(s.table.headings, ElementsAre("Store", "Share of units", "Share of royalty", "Royalty per unit",
                                              "Low (-10%)", "High (+10%)", "Units", "Royalty", "Rows"));
    EXPECT_THAT(s.table.rows[0], ElementsAre("Spotify", "80.00%", "50.00%", "0.05", display_number(0.05 * 0.9),
                                             display_number(0.05 * 1.1), "800.0", "40.0", "3"));
    EXPECT_EQ(s.description,
              "Share of units and of royalty for the 4 stores with the largest royalty and the others. Spotify has "
              "the largest royalty, 50.0% of all royalty and 80.0% of units, at 0.050000 per unit (0.045000 to "
              "0.055000). The other stores together hold 25.0% of royalty.");
}

TEST(insight_charts, an_empty_report_has_nothing_to_chart_and_says_so) {
    const insights_view view = make_insights_view(report_insights{});
    EXPECT_TRUE(view.periods.categories.empty());
    EXPECT_TRUE(view.stores.categories.empty());
    EXPECT_TRUE(view.regions.categories.empty());
    EXPECT_EQ(view.periods.description, "No sales periods to chart: no kept row names a sales period.");
    EXPECT_EQ(view.stores.description, "No stores to chart: the report has no kept rows.");
    EXPECT_EQ(view.regions.description, "No regions to chart: the report has no kept rows.");
    EXPECT_TRUE(view.checks.empty());
}

TEST(insight_charts, one_store_and_one_period) {
    report_insights in;
    in.periods = {{"2024-05", 4, 2, 0.5}};
    in.top_regions = {share("ID", 4, 2, 1, 1)};
    const insights_view view = make_insights_view(in);
    EXPECT_EQ(view.periods.description,
              "Royalty and units for 1 sales period, 2024-05, in text order. Royalty is highest in 2024-05 (2.00); "
              "royalty per unit is 0.500000.");
    EXPECT_EQ(view.regions.description,
              "Share of units and of royalty for the one region. ID has the largest royalty, 100.0% of all royalty "
              "and 100.0% of units, at 0.500000 per unit (0.450000 to 0.550000).");
}

TEST(insight_charts, checks_in_the_users_words_with_each_line_and_its_detail) {
    report_insights in;
    for (const char* kind : {"dropped", "zero_units", "negative", "few_rows", "repeated", "median_differs", "new"})
        in.checks.push_back({kind, 0, {}, {}});
    in.checks[1] = {"zero_units", 2, {4, 9}, {"Royalty 5 on 0 units", "Royalty 1 on 0 units"}};
    const insights_view view = make_insights_view(in);
    std::vector<std::string> titles;
    for (const check_group& g : view.checks) titles.push_back(g.title);
    EXPECT_THAT(titles, ElementsAre("Rows dropped", "Royalty on zero units", "Negative units or royalty",
                                    "Rates resting on fewer than 5 rows", "Rows repeated exactly",
                                    "Median rate differs from the mean by more than 10%", "new"));
    ASSERT_EQ(view.checks[1].lines.size(), 2u);
    EXPECT_EQ(view.checks[1].count, 2u);
    EXPECT_EQ(view.checks[1].lines[1].line, 9u);
    EXPECT_EQ(view.checks[1].lines[1].detail, "Royalty 1 on 0 units");
}

TEST(insight_charts, a_file_line_finds_its_kept_row) {
    const std::vector<std::uint32_t> lines = {2, 3, 5, 9};
    EXPECT_EQ(row_at_line(lines, 2), 0u);
    EXPECT_EQ(row_at_line(lines, 9), 3u);
    EXPECT_EQ(row_at_line(lines, 4), std::nullopt);   // a dropped row's line
    EXPECT_EQ(row_at_line(lines, 10), std::nullopt);
    EXPECT_EQ(row_at_line({}, 1), std::nullopt);

    report_table t;
    t.add_column("Store Name", column::from_texts({std::string("A"), std::nullopt}));
    t.add_column("Units of Sold", column::numbers({3, 0.5}));
    EXPECT_THAT(row_cells(t, 1), ElementsAre(std::pair<std::string, std::string>("Store Name", ""),
                                             std::pair<std::string, std::string>("Units of Sold", "0.5")));
    EXPECT_TRUE(row_cells(t, 2).empty());
}

TEST(insight_charts, grouped_numbers) {
    EXPECT_EQ(grouped_number(1234567.891, 2), "1,234,567.89");
    EXPECT_EQ(grouped_number(-1234.5, 0), "-1,234");
    EXPECT_EQ(grouped_number(999, 1), "999.0");
    EXPECT_EQ(grouped_number(0.0125, 6), "0.012500");
    EXPECT_EQ(grouped_number(inf, 2), "inf");
    EXPECT_EQ(grouped_number(std::nan(""), 2), "");
}

}  // namespace
}  // namespace vantoro
