// A long cell is painted cut, but copied and read to a screen reader whole; and a table lets the
// keyboard out: Tab and Shift+Tab leave it, the arrow keys move inside it.
#include <QAccessible>
#include <QHelpEvent>
#include <QToolTip>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTableView>

#include <gmock/gmock.h>

#include "ui/tables/table_view.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

class whole_cells : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        show_window();
        root.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    }

    // The Detail Store view with three stores, the second named by a text of `length` characters.
    QTableView* show_stores_with_a_long_name(std::size_t length) {
        long_name = std::string(length - 1, 'x') + "!";
        app->result = bundle_with_detail(detail_table({"A", long_name, "C"}, {"S", "S", "S"}, {"X", "X", "X"},
                                                      {1.0, 2.0, 3.0}));
        app->show_detail_ext();
        app->tab_control->setCurrentWidget(app->tab_detail_ext);
        QTableView* tree = app->tree_detail_ext;
        tree->setFocus();
        tree->setCurrentIndex(tree->model()->index(1, 0));
        return tree;
    }

    std::string long_name;
};

TEST_F(whole_cells, a_ten_thousand_character_cell_is_copied_and_read_whole) {
    QTableView* tree = show_stores_with_a_long_name(10'000);
    const QString whole = QString::fromStdString(long_name);
    // Painted cut...
    EXPECT_EQ(tree->model()->index(1, 0).data().toString().size(), 1000);
    // ...but Ctrl+C copies the whole row, the long text in full.
    QApplication::clipboard()->clear();
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(whole + "\tS\t")) << copied.left(40).toStdString();

    // The column menu's Copy does the same.
    QApplication::clipboard()->clear();
    QTest::keyClick(tree, Qt::Key_Menu);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    menu->actions().last()->trigger();
    menu->close();
    EXPECT_EQ(QApplication::clipboard()->text(), copied);

    // A screen reader reads the cell whole, through the table's own accessible face.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(tree);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    QAccessibleInterface* cell = table->tableInterface()->cellAt(1, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), whole);

    // The tooltip stays readable and says how long the text is; it is shown wrapped, so that it
    // does not run off the screen on one line.
    const QString tip = tree->model()->index(1, 0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.endsWith("! (10,000 characters)"));
    const QRect cell_rect = tree->visualRect(tree->model()->index(1, 0));
    QHelpEvent help(QEvent::ToolTip, cell_rect.center(), tree->viewport()->mapToGlobal(cell_rect.center()));
    QApplication::sendEvent(tree->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), wrapped_tooltip(tip));
    QToolTip::hideText();
}

TEST_F(whole_cells, tab_and_shift_tab_leave_a_filled_table_and_arrows_move_inside_it) {
    QTableView* tree = show_stores_with_a_long_name(20);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->currentIndex().row(), 2);
    EXPECT_EQ(QApplication::focusWidget(), tree);

    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        tree->setFocus();
        QTest::keyClick(tree, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* reached = QApplication::focusWidget();
        ASSERT_NE(reached, nullptr);
        EXPECT_NE(reached, tree);
        EXPECT_EQ(tree->currentIndex().row(), 2);  // the table's own cell did not move
    }
    // Tab from the table reaches the widget that comes after it in the window's order.
    tree->setFocus();
    QWidget* after = tree->nextInFocusChain();
    while (after != tree && !(after->isVisible() && after->isEnabled() && (after->focusPolicy() & Qt::TabFocus)))
        after = after->nextInFocusChain();
    QTest::keyClick(tree, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

}  // namespace
}  // namespace vantoro::testing
