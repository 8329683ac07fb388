// The top bar as a user and a screen reader meet it: its controls keep their places whatever the
// file name, the window never grows past the screen for a long name, the status shows a long
// text cut but gives it whole, the Delimiter list has a visible label and its own name, and Tab
// walks the bar in the order it shows.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>

#include <gmock/gmock.h>

#include <QDialogButtonBox>

#include "ui/columns/column_choice_dialog.h"
#include "ui/top_bar/delimiter_picker.h"
#include "ui/widgets/elided_label.h"
#include "ui/top_bar/encoding_picker.h"
#include "wait_until.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

constexpr const char* report_text =
    "Store Name;Sales Region;Sales Type;Units of Sold;Final Royalty;Sales Period\n"
    "Store A;ID;Stream;100;5;2024-01\n";

QString accessible_name(QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); }

class top_bar : public window_test {
protected:
    // The x of each of the bar's controls within the window.
    std::vector<int> places() const {
        std::vector<int> xs;
        for (QWidget* w : bar_controls()) xs.push_back(w->mapTo(&root, QPoint(0, 0)).x());
        return xs;
    }
    std::vector<QWidget*> bar_controls() const {
        return {app->btn_load, app->delimiter_choice->label(), app->cmb_delimiter, app->encoding_choice->label(),
                app->cmb_encoding, app->btn_columns, app->btn_export};
    }
    // Loads the report under a file name of `length` characters.
    QString load_named(int length) {
        const std::string name = std::string(static_cast<std::size_t>(length) - 4, 'n') + ".csv";
        app->load_csv_from_path(write_file(name, report_text));
        QApplication::processEvents();
        return QString::fromStdString(name);
    }
};

TEST_F(top_bar, keeps_its_places_and_the_window_its_width_whatever_the_file_name) {
    show_window();
    const int screen_width = root.screen()->availableGeometry().width();
    const int width_before = root.width();
    std::vector<std::vector<int>> seen;
    for (int length : {5, 200}) {
        SCOPED_TRACE(length);
        const QString name = load_named(length);
        const QString status = "Loaded: " + name + " (dropped: 0)";
        EXPECT_EQ(app->lbl_info->text(), status);
        seen.push_back(places());
        EXPECT_EQ(root.width(), width_before);
        EXPECT_LE(root.width(), screen_width);
        EXPECT_LE(root.minimumSizeHint().width(), screen_width);
        const QPoint export_end = app->btn_export->mapTo(&root, QPoint(app->btn_export->width(), 0));
        EXPECT_LE(export_end.x(), root.width());
        // Screen readers read the whole status, however it is shown.
        EXPECT_EQ(accessible_name(app->lbl_info), status);
    }
    EXPECT_EQ(seen[0], seen[1]);
    // The controls stand left to right in the order Tab takes them.
    EXPECT_TRUE(std::is_sorted(seen[0].begin(), seen[0].end()));

    // The long status shows cut in the middle; its tooltip gives it whole.
    auto* status = qobject_cast<elided_label*>(app->lbl_info);
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->is_cut());
    const QPoint inside(status->width() / 2, status->height() / 2);
    QHelpEvent hover(QEvent::ToolTip, inside, status->mapToGlobal(inside));
    QApplication::sendEvent(status, &hover);
    EXPECT_EQ(QToolTip::text(), app->lbl_info->text());
    QToolTip::hideText();
}

TEST_F(top_bar, a_column_choice_coming_into_force_moves_nothing_on_the_bar) {
    show_window();
    const std::vector<int> before = places();
    dialogs.column_steps.push_back([](column_choice_dialog& dialog) {
        QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    app->load_csv_from_path(write_file("retailer.csv", "Period,Retailer,Territory,Usage,Plays,Net\n2024-01,A,ID,Stream,1,1\n"));
    QApplication::processEvents();
    ASSERT_NE(app->btn_columns->menu(), nullptr);  // "Columns: chosen"
    EXPECT_EQ(places(), before);
    app->act_detected_columns->trigger();
    QApplication::processEvents();
    EXPECT_EQ(app->btn_columns->menu(), nullptr);
    EXPECT_EQ(places(), before);
}

// The Delimiter list's notes read whole (a note of four parts, the longest refusal of a typed
// delimiter), and none of them moves a control of the bar or the tabs below.
TEST_F(top_bar, every_note_reads_whole_and_moves_nothing) {
    show_window();
    const std::vector<int> bar_before = places();
    const int tabs_before = app->tab_control->mapTo(&root, QPoint(0, 0)).y();
    auto* note = qobject_cast<elided_label*>(app->delimiter_choice->note());
    ASSERT_NE(note, nullptr);
    const auto check = [&](const QString& expected_start) {
        SCOPED_TRACE(expected_start.toStdString());
        QApplication::processEvents();
        if (expected_start.isEmpty())
            EXPECT_TRUE(note->text().isEmpty()) << note->text().toStdString();
        else
            EXPECT_TRUE(note->text().startsWith(expected_start)) << note->text().toStdString();
        EXPECT_TRUE(note->isVisible());
        EXPECT_FALSE(note->is_cut()) << note->text().toStdString();
        EXPECT_EQ(places(), bar_before);
        EXPECT_EQ(app->tab_control->mapTo(&root, QPoint(0, 0)).y(), tabs_before);
    };

    // Title lines, a Windows-1252 byte, a total line: four parts.
    app->load_csv_from_path(write_file("parts.csv",
                                       "Royalty statement 2024\n\n"
                                       "Store Name;Sales Region;Sales Type;Units of Sold;Final Royalty;Sales Period\n"
                                       "Caf\xe9 Store;ID;Stream;100;5;2024-01\n"
                                       "Store B;ID;Stream;100;5;2024-01\n"
                                       "Total;;;200;10;\n"));
    check("detected: ; \u00b7 Windows-1252 \u00b7 header on line 3 \u00b7 total line 6 left out");

    app->cmb_delimiter->setCurrentIndex(app->cmb_delimiter->findText("Other\u2026"));
    QTest::keyClicks(app->delimiter_choice->other_edit(), "\"");
    check("The double quote encloses fields; it cannot separate them.");
    app->delimiter_choice->other_edit()->clear();
    QTest::keyClicks(app->delimiter_choice->other_edit(), "ab");
    check("type one character");
    app->cmb_delimiter->setCurrentIndex(0);
    check("");
}

TEST_F(top_bar, the_delimiter_list_has_a_visible_label_and_keeps_its_own_name) {
    QLabel* label = app->delimiter_choice->label();
    EXPECT_EQ(label->text(), "&Delimiter");
    EXPECT_EQ(label->buddy(), app->cmb_delimiter);
    // Whatever is chosen, the lists are named by what they choose, and their value is the choice.
    for (const QString& item : {QString("Auto"), QString(";"), QString("Tab")}) {
        SCOPED_TRACE(item.toStdString());
        app->cmb_delimiter->setCurrentIndex(app->cmb_delimiter->findText(item));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(app->cmb_delimiter);
        EXPECT_EQ(list->role(), QAccessible::ComboBox);
        EXPECT_EQ(list->text(QAccessible::Name), "Delimiter");
        EXPECT_EQ(list->text(QAccessible::Value), item);
        ASSERT_EQ(list->childCount(), 1);  // the item list, as any combo box has
        EXPECT_EQ(list->child(0)->object(), app->cmb_delimiter->view());
    }
    app->cmb_encoding->setCurrentIndex(app->cmb_encoding->findText("UTF-16"));
    EXPECT_EQ(accessible_name(app->cmb_encoding), "Encoding");
}

// A screen reader that asks a list for its text, or looks for the selected item in its item
// list, learns the choice in force: for both lists, whatever is chosen, with the lists closed.
TEST_F(top_bar, both_lists_give_their_choice_as_text_and_as_the_selected_item) {
    for (QComboBox* combo : {app->cmb_delimiter, app->cmb_encoding}) {
        for (int i = 0; i < combo->count(); ++i) {
            const QString item = combo->itemText(i);
            SCOPED_TRACE((combo->objectName() + ": " + item).toStdString());
            combo->setCurrentIndex(i);
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(combo);
            QAccessibleTextInterface* text = list->textInterface();
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->characterCount(), item.size());
            EXPECT_EQ(text->text(0, text->characterCount()), item);
            EXPECT_EQ(list->text(QAccessible::Value), item);

            QAccessibleInterface* items = list->child(0);
            ASSERT_NE(items, nullptr);
            ASSERT_NE(items->tableInterface(), nullptr);
            const QList<QAccessibleInterface*> selected = items->tableInterface()->selectedCells();
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(selected[0]->text(QAccessible::Name), item);
            EXPECT_TRUE(selected[0]->state().selected);
        }
    }
}

// The note beside the Delimiter list is read as what it says.
TEST_F(top_bar, the_delimiter_note_is_read_as_what_it_says) {
    app->cmb_delimiter->setCurrentIndex(0);
    app->cmb_encoding->setCurrentIndex(0);
    app->load_csv_from_path(write_file("semi.csv", report_text));
    EXPECT_EQ(app->delimiter_choice->note()->text(), "detected: ;");
    EXPECT_EQ(accessible_name(app->delimiter_choice->note()), "detected: ;");
}

TEST_F(top_bar, alt_d_and_tab_reach_the_bars_controls_in_the_order_shown) {
    show_window();
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    load_named(10);  // Columns… and Export Excel take the focus once a report is loaded
    app->btn_load->setFocus();
    QTest::keyClick(app->btn_load, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), app->cmb_delimiter);

    app->btn_load->setFocus();
    const std::vector<QWidget*> order = {app->cmb_delimiter, app->cmb_encoding, app->btn_columns, app->btn_export};
    for (QWidget* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << "reached " << QApplication::focusWidget()->objectName().toStdString() << " instead of "
            << expected->objectName().toStdString();
    }
    // With "Other…" chosen, its entry comes right after the list.
    app->cmb_delimiter->setCurrentIndex(app->cmb_delimiter->findText("Other\u2026"));
    app->cmb_delimiter->setFocus();
    QTest::keyClick(app->cmb_delimiter, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), app->delimiter_choice->other_edit());
}

}  // namespace
}  // namespace vantoro::testing
