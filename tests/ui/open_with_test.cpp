// Opening a report named on the command line ("Open with" in a file manager): the function the
// entry point calls with QApplication's arguments.
#include <QLabel>
#include <QPushButton>

#include <gmock/gmock.h>

#include "ui/open_with.h"
#include "wait_until.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using open_with = window_test;

constexpr const char* two_store_report =
    "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n"
    "Store A,ID,Stream,100,5,2024-01\n"
    "Store B,MY,Download,,20,2024-02\n";

// Whether a load has ended, well or not.
bool load_ended(const App& app) {
    const QString status = app.lbl_info->text();
    return status.startsWith("Loaded: ") || status == "Load failed";
}

TEST_F(open_with, loads_the_named_report_once_the_event_loop_runs) {
    const QString path = QString::fromStdString(write_file("report.csv", two_store_report));
    load_from_arguments(*app, {"vantoro", path});
    EXPECT_EQ(app->lbl_info->text(), "No file loaded");  // nothing before the window is up
    ASSERT_TRUE(wait_until([&] { return load_ended(*app); }));
    EXPECT_EQ(app->lbl_info->text(), "Loaded: report.csv (dropped: 1)");
    EXPECT_TRUE(app->btn_export->isEnabled());
    EXPECT_EQ(model(app->tree_summary)->rowCount(), 1);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.open_filters.empty());  // no open dialog is shown
}

TEST_F(open_with, takes_any_ending_as_the_open_dialog_does_and_several_files_as_one_report) {
    const QString named = QString::fromStdString(write_file("march.txt", two_store_report));
    load_from_arguments(*app, {"vantoro", named, "--verbose"});
    ASSERT_TRUE(wait_until([&] { return load_ended(*app); }));
    QTest::qWait(50);  // a second load would have shown by now
    EXPECT_EQ(app->lbl_info->text(), "Loaded: march.txt (dropped: 1)");
    EXPECT_TRUE(dialogs.messages.empty());

    const QString extra = QString::fromStdString(write_file("april.csv", "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n"
                                                                         "Store Z,ID,Stream,1,1,2024-04\n"));
    app->lbl_info->setText("No file loaded");
    load_from_arguments(*app, {"vantoro", named, extra});
    ASSERT_TRUE(wait_until([&] { return load_ended(*app); }));
    EXPECT_EQ(app->lbl_info->text(), "Loaded: 2 statements (dropped: 1)");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(open_with, a_file_that_cannot_be_loaded_shows_the_usual_error_dialog) {
    const std::string missing = folder.path().toStdString() + "/gone.csv";
    const std::string not_a_report = write_file("notes.csv", "just,some\nwords,here\n");
    for (const std::string& path : {missing, not_a_report}) {
        SCOPED_TRACE(path);
        dialogs.messages.clear();
        app->lbl_info->setText("No file loaded");
        load_from_arguments(*app, {"vantoro", QString::fromStdString(path)});
        ASSERT_TRUE(wait_until([&] { return load_ended(*app); }));
        EXPECT_EQ(app->lbl_info->text(), "Load failed");
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].kind, severity::error);
        EXPECT_EQ(dialogs.messages[0].title, "Error loading file");
        EXPECT_FALSE(app->result.has_value());
    }
}

TEST_F(open_with, no_file_argument_opens_the_empty_window) {
    const QStringList cases[] = {{"vantoro"}, {"vantoro", ""}, {}};
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        load_from_arguments(*app, arguments);
        QTest::qWait(20);
        EXPECT_EQ(app->lbl_info->text(), "No file loaded");
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_FALSE(app->result.has_value());
    }
}

}  // namespace
}  // namespace vantoro::testing
