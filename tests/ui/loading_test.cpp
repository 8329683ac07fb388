// Loading a report: the open dialog, drops on the drop label, and failed loads.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QComboBox>
#include <QTabWidget>
#include <QUrl>

#include <gmock/gmock.h>

#include "report_texts.h"
#include "ui/widgets/file_drop_label.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Three rows, one without a readable unit count.
constexpr const char* good_report =
    "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n"
    "Store A,ID,Stream,100,\"1,000.50\",2024-01\n"
    "Store B,MY,Download,50,20,2024-02\n"
    "Store C,MY,Download,,20,2024-02\n";

class loading : public window_test {
protected:
    // Sends a drop of `paths` (as file URLs) to `target`; whether the drag was accepted on entry.
    static bool drop_files(QWidget* target, const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths) urls.append(p.startsWith("http") ? QUrl(p) : QUrl::fromLocalFile(p));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        bool accepted = enter.isAccepted();
        if (accepted) {
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
        }
        return accepted;
    }

    void expect_good_report_loaded(const std::string& name) {
        EXPECT_EQ(app->lbl_info->text().toStdString(), "Loaded: " + name + " (dropped: 1)");
        EXPECT_TRUE(app->btn_export->isEnabled());
        ASSERT_TRUE(app->result.has_value());
        EXPECT_EQ(app->data, &app->result->df_cleaned);
        EXPECT_EQ(model(app->tree_summary)->rowCount(), 2);
        EXPECT_EQ(model(app->tree_summary)->text(0, 3), "10.005");
        EXPECT_EQ(model(app->tree_detail_ext)->rowCount(), 2);
        EXPECT_EQ(model(app->tree_region)->rowCount(), 2);
        EXPECT_THAT(column_of(app->tree_raw, 3), ElementsAre("STREAM", "DOWNLOAD"));
        EXPECT_THAT(column_of(app->tree_raw, 5), ElementsAre("1000.5", "20.0"));
        EXPECT_EQ(app->sim_store->count(), 2);
    }
};

TEST_F(loading, the_load_button_opens_the_csv_dialog_and_loads_the_choice) {
    std::string path = write_file("good.csv", good_report);
    dialogs.open_answers.push_back(QString::fromStdString(path));
    QTest::mouseClick(app->btn_load, Qt::LeftButton);
    // The dialog shows text files and workbooks together first, then each kind on its own.
    EXPECT_THAT(dialogs.open_filters,
                ElementsAre("Statements (*.csv *.tsv *.txt *.xlsx *.xlsm *.ods *.xls);;CSV (*.csv);;Workbooks (*.xlsx *.xlsm *.ods *.xls)"));
    EXPECT_TRUE(dialogs.messages.empty());
    expect_good_report_loaded("good.csv");
}

TEST_F(loading, a_cancelled_open_dialog_changes_nothing) {
    dialogs.open_answers.push_back(std::nullopt);
    app->load_csv();
    EXPECT_EQ(app->lbl_info->text(), "No file loaded");
    EXPECT_FALSE(app->btn_export->isEnabled());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(loading, the_open_dialog_takes_any_ending) {
    std::string path = write_file("report.txt", good_report);
    dialogs.open_answers.push_back(QString::fromStdString(path));
    app->load_csv();
    expect_good_report_loaded("report.txt");
    dialogs.messages.clear();
    // The same file dropped is refused.
    EXPECT_TRUE(drop_files(app->drop_label, {QString::fromStdString(path)}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Invalid file");
    EXPECT_EQ(dialogs.messages[0].text, "Please drop a CSV file.");
}

TEST_F(loading, a_failing_second_load_keeps_the_first_reports_data) {
    std::string good = write_file("good.csv", good_report);
    std::string bad = write_file("bad.csv", "Store,Sales Region\nx,y\n");
    app->load_csv_from_path(good);
    app->sim_store->setCurrentIndex(0);
    app->load_csv_from_path(bad);

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, severity::error);
    EXPECT_EQ(dialogs.messages[0].title, "Error loading file");
    EXPECT_THAT(dialogs.messages[0].text.toStdString(), StartsWith("Kolom hilang: ['Store Name'"));
    EXPECT_EQ(app->lbl_info->text(), "Load failed");
    EXPECT_TRUE(app->btn_export->isEnabled());
    EXPECT_EQ(model(app->tree_summary)->rowCount(), 2);
    EXPECT_EQ(app->sim_store->count(), 2);
    EXPECT_EQ(app->sim_store->currentIndex(), 0);
    ASSERT_TRUE(app->result.has_value());
    EXPECT_EQ(app->result->dropped_rows, 1);
}

TEST_F(loading, a_first_load_that_fails_leaves_export_disabled) {
    app->load_csv_from_path(write_file("missing period.csv",
                                       "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty\na,b,c,1,2\n"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "CSV harus memiliki kolom 'Sales Period'.");
    EXPECT_EQ(app->lbl_info->text(), "Load failed");
    EXPECT_FALSE(app->btn_export->isEnabled());
    EXPECT_FALSE(app->result.has_value());
}

TEST_F(loading, a_report_whose_rows_are_all_dropped_still_loads) {
    app->load_csv_from_path(write_file(
        "empty.csv", "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\na,b,c,x,y,p\n"
                     "a,b,c,,1,p\n"));
    EXPECT_EQ(app->lbl_info->text(), "Loaded: empty.csv (dropped: 2)");
    EXPECT_EQ(model(app->tree_summary)->columnCount(), 7);
    EXPECT_EQ(model(app->tree_summary)->rowCount(), 0);
    EXPECT_EQ(app->sim_store->count(), 0);
}

TEST_F(loading, a_drop_of_several_files_loads_them_together) {
    std::string good = write_file("my report.CSV", good_report);
    std::string other = write_file("other.csv", other_report_text);
    EXPECT_TRUE(drop_files(app->drop_label, {QString::fromStdString(good), QString::fromStdString(other)}));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->lbl_info->text(), "Loaded: 2 statements (dropped: 1)");
    EXPECT_EQ(model(app->tree_summary)->rowCount(), 3);
}

TEST_F(loading, a_drop_without_a_csv_file_is_refused_and_other_files_beside_one_are_passed_over) {
    EXPECT_TRUE(drop_files(app->drop_label, {"/tmp/report.docx", "/tmp/notes.pdf"}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, severity::error);
    EXPECT_EQ(dialogs.messages[0].title, "Invalid file");
    EXPECT_EQ(dialogs.messages[0].text, "Please drop a CSV file.");
    EXPECT_EQ(app->lbl_info->text(), "No file loaded");
    EXPECT_FALSE(app->result.has_value());

    std::string other = write_file("other.csv", other_report_text);
    EXPECT_TRUE(drop_files(app->drop_label, {"/tmp/report.docx", QString::fromStdString(other)}));
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(app->lbl_info->text(), "Loaded: other.csv (dropped: 0)");

    // A workbook's name is taken like a CSV file's: the load itself then reads what it is (here:
    // nothing, so the failure is the load's, not the drop's).
    dialogs.messages.clear();
    EXPECT_TRUE(drop_files(app->drop_label, {"/tmp/no-such-statement.XLSX"}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text, "Please drop a CSV file.");
    EXPECT_THAT(dialogs.messages[0].text.toStdString(), ::testing::HasSubstr("no-such-statement.XLSX"));
}

TEST_F(loading, drags_without_local_files_and_drops_elsewhere_are_not_taken) {
    EXPECT_FALSE(drop_files(app->drop_label, {"https://example.com/report.csv"}));
    // Other widgets never take drops; Qt only delivers drags to widgets that accept them.
    for (QWidget* w : {static_cast<QWidget*>(app->tab_control), static_cast<QWidget*>(app->btn_load),
                       static_cast<QWidget*>(app->lbl_info)})
        EXPECT_FALSE(w->acceptDrops());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(loading, a_dropped_csv_that_does_not_exist_fails_like_any_load) {
    app->drop_csv("{/no such folder/report.csv}");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Error loading file");
    EXPECT_EQ(app->lbl_info->text(), "Load failed");
}

TEST_F(loading, the_status_label_names_the_file_while_it_loads) {
    // The label is set before the work starts and still reads so when the store list fills.
    std::string path = write_file("slow.csv", other_report_text);
    QString seen;
    QObject::connect(app->sim_store->model(), &QAbstractItemModel::rowsInserted,
                     [&] { if (seen.isEmpty()) seen = app->lbl_info->text(); });
    app->load_csv_from_path(path);
    EXPECT_EQ(seen, "Loading: slow.csv");
    EXPECT_EQ(app->lbl_info->text(), "Loaded: slow.csv (dropped: 0)");
}

}  // namespace
}  // namespace vantoro::testing
