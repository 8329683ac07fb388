// What a screen reader gets from the window through Qt's accessibility tree: content labels
// read their current text, and the About link is a link that can be pressed.
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>


#include "ui/widgets/link_label.h"
#include "wait_until.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using screen_reader = window_test;

QAccessibleInterface* face(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
QString name_of(QObject* o) { return face(o)->text(QAccessible::Name); }
QString description_of(QObject* o) { return face(o)->text(QAccessible::Description); }

// Qt tells assistive technology that a label's name changed on every setText, but only while the
// label has no fixed accessible name (the accessibility bridge is not active headless, so the
// announcement itself cannot be watched here).
void expect_changes_are_announced(const QLabel* label) { EXPECT_TRUE(label->accessibleName().isEmpty()); }

TEST_F(screen_reader, reads_the_status_label_as_its_current_text_and_hears_every_change) {
    // Three rows of which two lack a readable unit count; the "&" belongs to the file name.
    const std::string path = write_file("R&D report.csv",
                                        "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n"
                                        "Store A,ID,Stream,100,5,2024-01\n"
                                        "Store B,MY,Download,,20,2024-02\n"
                                        "Store C,MY,Download,x,20,2024-02\n");
    EXPECT_EQ(face(app->lbl_info)->role(), QAccessible::StaticText);
    EXPECT_EQ(name_of(app->lbl_info), "No file loaded");
    EXPECT_EQ(description_of(app->lbl_info), "Status");

    app->load_csv_from_path(path);
    ASSERT_TRUE(wait_until([&] { return app->lbl_info->text().startsWith("Loaded"); }));
    EXPECT_EQ(name_of(app->lbl_info), "Loaded: R&D report.csv (dropped: 2)");
    EXPECT_EQ(app->lbl_info->text(), name_of(app->lbl_info));
    EXPECT_EQ(description_of(app->lbl_info), "Status");
    expect_changes_are_announced(app->lbl_info);

    app->load_csv_from_path(write_file("missing_columns.csv", "a,b\n1,2\n"));
    ASSERT_TRUE(wait_until([&] { return app->lbl_info->text() == "Load failed"; }));
    EXPECT_EQ(name_of(app->lbl_info), "Load failed");
}

TEST_F(screen_reader, reads_file_names_with_markup_as_the_plain_text_shown) {
    app->lbl_info->setText("Loaded: <b>bold</b>.csv (dropped: 0)");
    EXPECT_EQ(app->lbl_info->textFormat(), Qt::PlainText);  // shown as written, tags and all
    EXPECT_EQ(name_of(app->lbl_info), "Loaded: <b>bold</b>.csv (dropped: 0)");
}

TEST_F(screen_reader, reads_the_calculators_result_line_as_it_changes) {
    EXPECT_EQ(name_of(app->lbl_result), "Hasil: -");
    EXPECT_EQ(description_of(app->lbl_result), "Result");

    app->result = bundle_with_detail(detail_table({"S"}, {"A"}, {"X"}, {0.0125}));
    app->populate_simulator_options();
    app->sim_store->setCurrentIndex(0);
    app->on_sim_store_change();
    app->sim_type->setCurrentIndex(0);
    app->sim_region->setCurrentIndex(0);
    app->sim_units->setText("1234567");
    app->btn_calculate->click();
    EXPECT_EQ(name_of(app->lbl_result), QString::fromUtf8("Hasil: 1,234,567 × 0.012500 = 15,432.09"));
    expect_changes_are_announced(app->lbl_result);
}

TEST_F(screen_reader, finds_the_about_link_as_a_link_whose_press_action_opens_the_address) {
    QAccessibleInterface* link = face(app->lbl_about_link);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), app->lbl_about_link->text());
    EXPECT_TRUE(link->state().focusable);
    QAccessibleActionInterface* actions = link->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(dialogs.opened_urls.size(), 1u);
    EXPECT_EQ(dialogs.opened_urls[0], QUrl("https://" + app->lbl_about_link->text()));
}

}  // namespace
}  // namespace vantoro::testing
