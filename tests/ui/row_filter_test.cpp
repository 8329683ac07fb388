// The filter field above each table view: it searches every row of the view's whole table, shows
// the first matches with "N of M rows", lets the heading sort order them, and gives back the
// usual view when emptied.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>

#include "ui/tables/row_filter.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// 2,500 rows of 2,500 stores "Shop 0001".. in ten regions, but row 2,345, the store "Äpfel
// Markt" in "Österreich": far beyond the first 2,000 rows of every view.
std::string big_report() {
    std::string text = "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n";
    char line[128];
    for (int i = 1; i <= 2500; ++i) {
        if (i == 2345)
            std::snprintf(line, sizeof line, "\xC3\x84pfel Markt,\xC3\x96sterreich,Stream,%d,1,2024-01\n", i);
        else
            std::snprintf(line, sizeof line, "Shop %04d,R%d,Stream,%d,1,2024-01\n", i, i % 10, i);
        text += line;
    }
    return text;
}

class row_filters : public window_test {
protected:
    void load_big_report() {
        app->load_csv_from_path(write_file("big.csv", big_report()));
        ASSERT_TRUE(dialogs.messages.empty());
        ASSERT_TRUE(app->lbl_info->text().startsWith("Loaded: big.csv"));
    }

    // Shows the window and makes it the active one, as key shortcuts need.
    void activate_window() {
        show_window();
        root.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    }

    static int rows(QTableView* tree) { return model(tree)->rowCount(); }

    // The shown column named `heading`, top to bottom.
    static std::vector<std::string> column_named(QTableView* tree, const std::string& heading) {
        const auto& names = model(tree)->headings();
        const auto at = std::find(names.begin(), names.end(), heading);
        EXPECT_NE(at, names.end()) << heading;
        return column_of(tree, static_cast<int>(at - names.begin()));
    }

    struct view_case {
        const char* name;
        row_filter* filter;
        QTableView* tree;
        const char* column;  // the column that holds the match
    };
    std::vector<view_case> views() const {
        return {{"store summary", app->filter_summary, app->tree_summary, "Store Name"},
                {"detail", app->filter_detail_ext, app->tree_detail_ext, "Store Name"},
                {"raw preview", app->filter_raw, app->tree_raw, "Store Name"},
                {"region summary", app->filter_region, app->tree_region, "Sales Region"}};
    }
};

TEST_F(row_filters, find_a_row_beyond_the_shown_rows_in_every_view_whatever_the_case) {
    load_big_report();
    for (const view_case& v : views()) {
        SCOPED_TRACE(v.name);
        const bool region = v.filter == app->filter_region;
        // Not shown before: only the first rows are.
        if (!region) {
            ASSERT_THAT(column_named(v.tree, v.column), Each(HasSubstr("Shop")));
        }
        v.filter->field->setText(region ? "\xC3\xB6STERREICH" : "\xC3\xA4PFEL m");
        ASSERT_EQ(rows(v.tree), 1);
        EXPECT_THAT(column_named(v.tree, v.column),
                    ElementsAre(region ? "\xC3\x96sterreich" : "\xC3\x84pfel Markt"));
        EXPECT_EQ(v.filter->lbl_count->text(), region ? "1 of 11 rows" : "1 of 2,500 rows");

        v.filter->field->setText("no such text");
        EXPECT_EQ(rows(v.tree), 0);
        EXPECT_FALSE(model(v.tree)->headings().empty());  // the headings stay
        EXPECT_EQ(v.filter->lbl_count->text(), region ? "0 of 11 rows" : "0 of 2,500 rows");
    }
}

TEST_F(row_filters, show_the_first_matches_up_to_each_views_limit) {
    load_big_report();
    struct limit_case {
        row_filter* filter;
        QTableView* tree;
        int shown;
        const char* label;
    };
    const limit_case cases[] = {
        {app->filter_summary, app->tree_summary, 2000, "2,499 of 2,500 rows (first 2,000 shown)"},
        {app->filter_detail_ext, app->tree_detail_ext, 2000, "2,499 of 2,500 rows (first 2,000 shown)"},
        {app->filter_raw, app->tree_raw, 500, "2,499 of 2,500 rows (first 500 shown)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTest::keyClicks(c.filter->field, "SHOP");
        EXPECT_EQ(rows(c.tree), c.shown);
        EXPECT_EQ(c.filter->lbl_count->text(), c.label);
        EXPECT_THAT(column_named(c.tree, "Store Name"), Each(HasSubstr("Shop")));
    }
}

TEST_F(row_filters, the_heading_sort_orders_the_matches) {
    load_big_report();
    show_window();
    app->filter_summary->field->setText("shop 24");  // Shop 2400 to Shop 2499
    ASSERT_EQ(rows(app->tree_summary), 100);
    click_heading(app->tree_summary, 0);
    click_heading(app->tree_summary, 0);  // descending
    std::vector<std::string> names = column_named(app->tree_summary, "Store Name");
    EXPECT_EQ(names.front(), "Shop 2499");
    EXPECT_EQ(names.back(), "Shop 2400");
    EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));

    app->_treeview_sort_column(app->tree_summary, 1, false);  // Total_Units, ascending
    EXPECT_EQ(column_named(app->tree_summary, "Total_Units").front(), "2400.0");
    EXPECT_EQ(rows(app->tree_summary), 100);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(row_filters, an_emptied_field_gives_back_exactly_the_unfiltered_view) {
    load_big_report();
    activate_window();
    for (const view_case& v : views()) {
        SCOPED_TRACE(v.name);
        const int shown = rows(v.tree);
        std::vector<std::vector<std::string>> before;
        for (int c = 0; c < model(v.tree)->columnCount(); ++c) before.push_back(column_of(v.tree, c));
        const QString label = v.filter->lbl_count->text();

        app->tab_control->setCurrentWidget(v.tree->parentWidget());
        v.filter->field->setFocus();
        QTest::keyClicks(v.filter->field, "r1");
        EXPECT_LT(rows(v.tree), shown);
        QTest::keyClick(v.filter->field, Qt::Key_Escape);  // Escape empties the field
        EXPECT_TRUE(v.filter->field->text().isEmpty());
        ASSERT_EQ(rows(v.tree), shown);
        for (int c = 0; c < model(v.tree)->columnCount(); ++c) EXPECT_EQ(column_of(v.tree, c), before[c]);
        EXPECT_EQ(v.filter->lbl_count->text(), label);
    }
    EXPECT_EQ(app->filter_summary->lbl_count->text(), "2,500 rows (first 2,000 shown)");
    EXPECT_EQ(app->filter_raw->lbl_count->text(), "2,500 rows (first 500 shown)");
    EXPECT_EQ(app->filter_region->lbl_count->text(), "11 rows");
}

TEST_F(row_filters, ctrl_f_goes_to_the_current_views_field_and_a_new_load_empties_them) {
    load_big_report();
    activate_window();
    for (const view_case& v : views()) {
        SCOPED_TRACE(v.name);
        app->tab_control->setCurrentWidget(v.tree->parentWidget());
        v.tree->setFocus();
        QTest::keyClick(v.tree, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), v.filter->field);
        QTest::keyClicks(QApplication::focusWidget(), "shop 1");
        EXPECT_EQ(v.filter->field->text(), "shop 1");
    }
    // On a tab without a view the keys leave the focus where it is.
    app->tab_control->setCurrentWidget(app->tab_simulator);
    app->sim_units->setFocus();
    QTest::keyClick(app->sim_units, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), app->sim_units);

    load_big_report();
    for (const view_case& v : views()) {
        SCOPED_TRACE(v.name);
        EXPECT_TRUE(v.filter->field->text().isEmpty());
        EXPECT_GT(rows(v.tree), 10);
    }
}

}  // namespace
}  // namespace vantoro::testing
