// The four table views: what they show and how heading clicks sort them.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using views = window_test;

// A store summary of `n` stores, averages falling with the row, units rising.
report_table store_summary_of(std::size_t n) {
    texts stores, periods;
    std::vector<double> units, royalty, avg, low, high;
    for (std::size_t i = 0; i < n; ++i) {
        stores.push_back("Store " + std::to_string(i));
        periods.push_back(std::string("2024-01"));
        units.push_back(static_cast<double>(i + 1));
        avg.push_back(1.0 / static_cast<double>(i + 1));
        royalty.push_back(1.0);
        low.push_back(avg.back() * 0.9);
        high.push_back(avg.back() * 1.1);
    }
    report_table t;
    t.add_column("Store Name", column::from_texts(stores));
    t.add_column("Total_Units", column::numbers(units));
    t.add_column("Total_Royalty", column::numbers(royalty));
    t.add_column("Avg_Royalty_Per_Play", column::numbers(avg));
    t.add_column("Est_Low", column::numbers(low));
    t.add_column("Est_High", column::numbers(high));
    t.add_column("Sales Period", column::from_texts(periods));
    return t;
}

TEST_F(views, summary_shows_the_first_2000_rows_and_sorts_only_those) {
    result_bundle b = bundle_with_detail(detail_table({"S"}, {"A"}, {"X"}, {1.0}));
    b.store_summary = store_summary_of(2500);
    app->result = std::move(b);
    app->show_summary();
    display_table_model* m = model(app->tree_summary);
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m->rowCount(), 2000);
    EXPECT_EQ(m->headings().size(), 7u);
    EXPECT_EQ(m->text(0, 0), "Store 0");
    EXPECT_EQ(m->text(0, 1), "1.0");
    EXPECT_EQ(m->text(1999, 0), "Store 1999");
    EXPECT_EQ(app->tree_summary->horizontalHeader()->sectionSize(0), 150);
    EXPECT_FALSE(app->tree_summary->isSortingEnabled());
    EXPECT_TRUE(app->tree_summary->verticalHeader()->isHidden());

    show_window();
    click_heading(app->tree_summary, 1);  // Total_Units, descending on the second click
    click_heading(app->tree_summary, 1);
    EXPECT_EQ(m->text(0, 1), "2000.0");  // rows beyond the first 2000 never appear
    EXPECT_EQ(m->rowCount(), 2000);
}

TEST_F(views, each_heading_alternates_its_own_direction) {
    result_bundle b = bundle_with_detail(
        detail_table({"b", "C", "a"}, {"T2", "T1", "T3"}, {"X", "Y", "Z"}, {0.5, 0.25, 2.0}));
    app->result = std::move(b);
    app->show_detail_ext();
    show_window();
    QTableView* tree = app->tree_detail_ext;

    click_heading(tree, 0);
    EXPECT_THAT(column_of(tree, 0), ElementsAre("a", "b", "C"));  // lower-cased text order
    click_heading(tree, 0);
    EXPECT_THAT(column_of(tree, 0), ElementsAre("C", "b", "a"));
    click_heading(tree, 4);  // another column starts ascending
    EXPECT_THAT(column_of(tree, 4), ElementsAre("0.25", "0.5", "2.0"));
    click_heading(tree, 0);  // the first column's own direction is ascending again
    EXPECT_THAT(column_of(tree, 0), ElementsAre("a", "b", "C"));

    // A refill resets every heading to ascending.
    click_heading(tree, 4);
    app->show_detail_ext();
    click_heading(tree, 4);
    EXPECT_THAT(column_of(tree, 4), ElementsAre("0.25", "0.5", "2.0"));
}

TEST_F(views, a_column_with_an_empty_cell_sorts_as_text) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    report_table region;
    region.add_column("Sales Region", column::from_texts({std::string("A"), std::string("B"), std::string("C"),
                                                         std::string("D")}));
    region.add_column("Total_Units", column::numbers({10.5, 9.2, 1234.5, 0.0}));
    region.add_column("Total_Royalty", column::numbers({10.5, nan, 9.2, 1.0}));
    region.add_column("Avg_Royalty_Per_Play", column::numbers({1.0, -inf, inf, 0.5}));
    region.add_column("Sales Period", column::from_texts({std::string("p"), std::nullopt, std::string("p"),
                                                         std::string("p")}));
    result_bundle b = bundle_with_detail(detail_table({"S"}, {"A"}, {"X"}, {1.0}));
    b.region = std::move(region);
    app->result = std::move(b);
    app->show_region();

    app->_treeview_sort_column(app->tree_region, 2, false);
    EXPECT_THAT(column_of(app->tree_region, 2), ElementsAre("", "1.0", "10.5", "9.2"));
    app->_treeview_sort_column(app->tree_region, 1, false);
    EXPECT_THAT(column_of(app->tree_region, 1), ElementsAre("0.0", "9.2", "10.5", "1234.5"));
    app->_treeview_sort_column(app->tree_region, 3, true);
    EXPECT_THAT(column_of(app->tree_region, 3), ElementsAre("inf", "1.0", "0.5", "-inf"));
    EXPECT_TRUE(out.str().empty());
}

TEST_F(views, ties_are_settled_by_insertion_order_not_by_the_previous_sort) {
    app->result = bundle_with_detail(
        detail_table({"s1", "s2", "s3", "s4"}, {"B", "A", "B", "A"}, {"Y", "Y", "X", "X"}, {1, 1, 1, 1}));
    app->show_detail_ext();
    QTableView* tree = app->tree_detail_ext;
    app->_treeview_sort_column(tree, 3, false);  // region: s3, s4, s1, s2
    app->_treeview_sort_column(tree, 1, false);  // type: ties by row identifier, not by region
    EXPECT_THAT(column_of(tree, 0), ElementsAre("s2", "s4", "s1", "s3"));
    app->_treeview_sort_column(tree, 1, true);  // reversed, ties included
    EXPECT_THAT(column_of(tree, 0), ElementsAre("s3", "s1", "s4", "s2"));
}

TEST_F(views, an_empty_table_shows_headings_and_a_click_only_flips_the_direction) {
    result_bundle b = bundle_with_detail(detail_table({}, {}, {}, {}));
    app->result = std::move(b);
    app->show_detail_ext();
    show_window();
    EXPECT_EQ(model(app->tree_detail_ext)->columnCount(), 7);
    EXPECT_EQ(model(app->tree_detail_ext)->rowCount(), 0);
    click_heading(app->tree_detail_ext, 0);
    click_heading(app->tree_detail_ext, 0);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(views, a_failing_sort_prints_a_sort_error_and_keeps_the_direction) {
    app->result = bundle_with_detail(detail_table({"b", "a"}, {"A", "A"}, {"X", "X"}, {1, 2}));
    app->show_detail_ext();
    app->_treeview_sort_column(app->tree_detail_ext, 9, false);
    EXPECT_EQ(out.str(), "Sort error: no column 9 in this view\n");
    show_window();
    click_heading(app->tree_detail_ext, 0);
    EXPECT_THAT(column_of(app->tree_detail_ext, 0), ElementsAre("a", "b"));
}

TEST_F(views, raw_preview_shows_six_columns_of_the_first_500_rows) {
    texts stores, regions, types, periods, extra;
    std::vector<double> units, royalty;
    for (int i = 0; i < 600; ++i) {
        stores.push_back("S" + std::to_string(i));
        regions.push_back(std::string("ID"));
        types.push_back(std::string("STREAM"));
        periods.push_back(std::string("2024-01"));
        extra.push_back(std::string("note"));
        units.push_back(i);
        royalty.push_back(i * 0.5);
    }
    result_bundle b = bundle_with_detail(detail_table({"S"}, {"A"}, {"X"}, {1.0}));
    b.df_cleaned = report_table();
    b.df_cleaned.add_column("Title", column::from_texts(extra));
    b.df_cleaned.add_column("Units of Sold", column::numbers(units));
    b.df_cleaned.add_column("Store Name", column::from_texts(stores));
    b.df_cleaned.add_column("Sales Type", column::from_texts(types));
    b.df_cleaned.add_column("Final Royalty", column::numbers(royalty));
    b.df_cleaned.add_column("Sales Region", column::from_texts(regions));
    b.df_cleaned.add_column("Sales Period", column::from_texts(periods));
    app->result = std::move(b);
    app->data = &app->result->df_cleaned;
    app->show_raw_preview();
    display_table_model* m = model(app->tree_raw);
    EXPECT_THAT(m->headings(), ElementsAre("Sales Period", "Store Name", "Sales Region", "Sales Type",
                                           "Units of Sold", "Final Royalty"));
    ASSERT_EQ(m->rowCount(), 500);
    EXPECT_EQ(m->text(499, 1), "S499");
    EXPECT_EQ(m->text(499, 5), "249.5");
}

// Two stores whose period lists run to about 7,000 characters and differ only at their ends: the
// view shows each cut to 1,000 characters, the tooltip whole with its length, and a heading click sorts by the
// whole texts. Number columns are right-aligned, text columns are not.
TEST_F(views, long_period_lists_are_cut_in_the_view_but_sorted_whole) {
    std::string report = "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n";
    for (int i = 0; i < 300; ++i) {
        char period[32];
        std::snprintf(period, sizeof period, "period-%04d-long-name", i);
        report += std::string("A,ID,Stream,1,1,") + period + "\nB,ID,Stream,1,2," + period + "\n";
    }
    report += "A,ID,Stream,1,1,yyy\nB,ID,Stream,1,2,zzz\n";
    app->load_csv_from_path(write_file("long periods.csv", report));
    ASSERT_TRUE(dialogs.messages.empty());

    display_table_model* m = model(app->tree_summary);
    ASSERT_EQ(m->rowCount(), 2);
    ASSERT_EQ(m->headings().back(), "Sales Period");
    const int periods = 6;
    EXPECT_EQ(m->text(0, 0), "B");  // the higher average first
    const std::string whole = m->text(0, periods);
    ASSERT_GT(whole.size(), 6000u);
    EXPECT_TRUE(whole.ends_with("; zzz"));
    const QString shown = m->data(m->index(0, periods)).toString();
    EXPECT_EQ(shown, QString::fromStdString(whole.substr(0, 999)) + QChar(0x2026));
    EXPECT_EQ(m->data(m->index(0, periods), Qt::ToolTipRole).toString(),
              QString::fromStdString(whole) + " (" + QLocale(QLocale::English).toString(qulonglong(whole.size())) +
                  " characters)");

    const auto alignment = [&](int col) { return m->data(m->index(0, col), Qt::TextAlignmentRole); };
    EXPECT_FALSE(alignment(0).isValid());
    EXPECT_FALSE(alignment(periods).isValid());
    for (int col = 1; col < periods; ++col) EXPECT_EQ(alignment(col).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);

    // The cut texts are equal; the whole ones put A ("…; yyy") first.
    app->_treeview_sort_column(app->tree_summary, periods, false);
    EXPECT_THAT(column_of(app->tree_summary, 0), ElementsAre("A", "B"));
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace vantoro::testing
