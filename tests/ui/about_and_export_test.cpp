// The About tab and the export button.
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gmock/gmock.h>

#include <iostream>

#include "ui/widgets/link_label.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using about = window_test;
using export_button = window_test;

TEST_F(about, shows_name_credit_and_link_in_segoe_ui) {
    EXPECT_EQ(app->lbl_about_title->text(), "Aplikasi Vantoro versi 2");
    EXPECT_EQ(app->lbl_about_title->font().family(), "Segoe UI");
    EXPECT_EQ(app->lbl_about_title->font().pointSize(), 14);
    EXPECT_TRUE(app->lbl_about_title->font().bold());
    EXPECT_FALSE(app->lbl_about_credit->text().isEmpty());
    EXPECT_EQ(app->lbl_about_credit->font().pointSize(), 10);
    EXPECT_FALSE(app->lbl_about_link->text().isEmpty());
    EXPECT_TRUE(app->lbl_about_link->font().underline());
    EXPECT_EQ(app->lbl_about_link->font().family(), "Segoe UI");
    EXPECT_EQ(app->lbl_about_link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(app->lbl_about_link->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

TEST_F(about, every_press_on_the_link_hands_the_address_over_and_shows_nothing) {
    show_window();
    app->tab_control->setCurrentWidget(app->tab_about);
    dialogs.browser_result = false;  // even a failed hand-over shows nothing
    QTest::mouseClick(app->lbl_about_link, Qt::LeftButton);
    QTest::mouseClick(app->lbl_about_link, Qt::LeftButton);
    QTest::mouseClick(app->lbl_about_link, Qt::RightButton);
    ASSERT_EQ(dialogs.opened_urls.size(), 2u);
    EXPECT_EQ(dialogs.opened_urls[0], QUrl("https://" + app->lbl_about_link->text()));
    EXPECT_EQ(dialogs.opened_urls[1], dialogs.opened_urls[0]);
    EXPECT_TRUE(dialogs.messages.empty());
}

// Captures std::cerr while alive.
class captured_stderr {
public:
    captured_stderr() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~captured_stderr() { std::cerr.rdbuf(previous_); }
    std::string str() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* previous_;
};

TEST_F(export_button, does_nothing_before_a_load) {
    app->export_excel();
    EXPECT_TRUE(dialogs.save_suffixes.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(export_button, asks_for_a_path_writes_and_confirms) {
    app->result = bundle_with_detail(detail_table({"S"}, {"A"}, {"X"}, {2.0}));
    app->btn_export->setEnabled(true);
    const QString path = QDir(folder.path()).filePath("out.xlsx");
    dialogs.save_answers.push_back(path);
    QTest::mouseClick(app->btn_export, Qt::LeftButton);
    ASSERT_EQ(dialogs.save_suffixes.size(), 1u);
    EXPECT_EQ(dialogs.save_suffixes[0], "xlsx");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, severity::info);
    EXPECT_EQ(dialogs.messages[0].title, "Saved");
    EXPECT_EQ(dialogs.messages[0].text, "Saved to " + path);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(2), QByteArray("PK"));  // a zip container
}

TEST_F(export_button, a_cancelled_dialog_does_nothing) {
    app->result = bundle_with_detail(detail_table({"S"}, {"A"}, {"X"}, {2.0}));
    dialogs.save_answers.push_back(std::nullopt);
    app->export_excel();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(export_button, a_failed_write_says_why_in_a_warning_and_on_stderr) {
    app->result = bundle_with_detail(detail_table({"S"}, {"A"}, {"X"}, {2.0}));
    const QString path = QDir(folder.path()).filePath("no such folder/out.xlsx");
    dialogs.save_answers.push_back(path);
    captured_stderr err;
    app->export_excel();
    const std::string said = err.str();
    EXPECT_THAT(said, StartsWith("Export to " + path.toStdString() + " failed: "));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    const std::string reason = said.substr(said.find(" failed: ") + 9, said.size() - said.find(" failed: ") - 10);
    EXPECT_FALSE(reason.empty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, severity::warning);
    EXPECT_EQ(dialogs.messages[0].title, "Export failed");
    EXPECT_THAT(dialogs.messages[0].text.toStdString(), HasSubstr(path.toStdString()));
    EXPECT_THAT(dialogs.messages[0].text.toStdString(), HasSubstr(reason));
    EXPECT_TRUE(app->result.has_value());  // the loaded data stays
}

}  // namespace
}  // namespace vantoro::testing
