// A window with a small good report loaded, and the check that it is still what every part of
// the window shows and uses: for tests of loads that must leave it in place.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "window_test_support.h"

namespace vantoro::testing {

constexpr const char* good_report_text =
    "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n"
    "Store A,ID,Stream,100,\"1,000.50\",2024-01\n"
    "Store B,MY,Download,50,20,2024-02\n";

class loaded_report_test : public window_test {
protected:
    // Chooses `text` in a list the way a user does: the list's activation signal fires.
    static void choose(QComboBox* box, const QString& text) {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }

    void load_good_report() {
        app->load_csv_from_path(write_file("good.csv", good_report_text));
        ASSERT_TRUE(dialogs.messages.empty());
        ASSERT_EQ(app->lbl_info->text(), "Loaded: good.csv (dropped: 0)");
    }

    // The good report is still what every part of the window shows and uses; the label reads
    // `label`.
    void expect_good_report_still_loaded(const QString& label = "Load failed") {
        EXPECT_EQ(app->lbl_info->text(), label);
        EXPECT_TRUE(app->btn_export->isEnabled());
        ASSERT_TRUE(app->result.has_value());
        EXPECT_EQ(app->data, &app->result->df_cleaned);
        EXPECT_EQ(app->result->df_cleaned.row_count(), 2u);
        EXPECT_EQ(model(app->tree_summary)->rowCount(), 2);
        EXPECT_EQ(model(app->tree_region)->rowCount(), 2);
        EXPECT_EQ(model(app->tree_detail_ext)->rowCount(), 2);
        EXPECT_EQ(model(app->tree_raw)->rowCount(), 2);
        // The raw preview's second column is "Store Name".
        EXPECT_EQ(column_of(app->tree_raw, 1), (std::vector<std::string>{"Store A", "Store B"}));
        // The calculator still answers from the old report.
        choose(app->sim_store, "Store B");
        choose(app->sim_type, "DOWNLOAD");
        choose(app->sim_region, "MY");
        app->sim_units->setText("10");
        QTest::mouseClick(app->btn_calculate, Qt::LeftButton);
        EXPECT_EQ(app->lbl_result->text(), QString::fromUtf8("Hasil: 10 × 0.400000 = 4.00"));
        out.str("");
    }
};

}  // namespace vantoro::testing
